# Run by ctest (through a test include file): lists the GoogleTest suites of one test program
# and writes a ctest test per suite to TESTS_FILE. A suite's tests run one after another in
# one process (`--gtest_filter=Suite.*`): a test process's start-up (dynamic linking, JUCE,
# a private X server for display tests, the sanitizers' runtime) costs several times what a
# typical test does, so it is paid once per suite rather than once per test.
#
# Inputs: PROGRAM, WORKING_DIR, TESTS_FILE, LABEL, TEST_SECONDS (the longest one test may take;
# the program's watchdog dumps stacks a minute before), ENVIRONMENT (optional, one entry),
# EACH_ALONE (optional, suites separated by commas whose tests each get a process of their own:
# tests that take many seconds, mostly waiting, which would otherwise run one after another).

cmake_minimum_required (VERSION 3.25)

execute_process (COMMAND "${PROGRAM}" --gtest_list_tests
                 WORKING_DIRECTORY "${WORKING_DIR}"
                 TIMEOUT 120
                 OUTPUT_VARIABLE listing
                 RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}")
endif()

string (REPLACE ";" "\\;" listing "${listing}")
string (REPLACE "\n" ";" lines "${listing}")
string (REPLACE "," ";" each_alone "${EACH_ALONE}")

# A ctest test: name, the program's filter, how many tests it runs.
set (script "")
function (add_ctest name filter count)
    # ctest ends the process only after every test had its full time; the watchdog inside
    # ends a hung test first, with its stacks.
    math (EXPR timeout "60 + ${TEST_SECONDS} * ${count}")
    string (APPEND script
        "add_test ([=[${name}]=] \"${PROGRAM}\" [=[--gtest_filter=${filter}]=])\n"
        "set_tests_properties ([=[${name}]=] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIR}\""
        " TIMEOUT ${timeout} COST ${count} LABELS ${LABEL}")
    if (ENVIRONMENT)
        string (APPEND script " ENVIRONMENT [=[${ENVIRONMENT}]=]")
    endif()
    string (APPEND script ")\n")
    set (script "${script}" PARENT_SCOPE)
endfunction()

set (suites)
set (suite "")
foreach (line IN LISTS lines)
    if (line MATCHES "^([^ .#]+)\\.")
        set (suite "${CMAKE_MATCH_1}")
        if (suite MATCHES "^DISABLED_")
            set (suite "")
        else()
            list (APPEND suites "${suite}")
            set (count_${suite} 0)
        endif()
    elseif (NOT suite STREQUAL "" AND line MATCHES "^  ([^ ]+)")
        set (test "${CMAKE_MATCH_1}")
        if (NOT test MATCHES "^DISABLED_")
            math (EXPR count_${suite} "${count_${suite}} + 1")
            if (suite IN_LIST each_alone)
                add_ctest ("${suite}.${test}" "${suite}.${test}" 1)
            endif()
        endif()
    endif()
endforeach()

foreach (suite IN LISTS suites)
    if (NOT count_${suite} EQUAL 0 AND NOT suite IN_LIST each_alone)
        add_ctest ("${suite}" "${suite}.*" ${count_${suite}})
    endif()
endforeach()
file (WRITE "${TESTS_FILE}" "${script}")
