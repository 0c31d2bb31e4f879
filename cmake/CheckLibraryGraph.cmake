# Include check of the library graph, run as the test "LibraryGraph":
#   cmake -DRULES=<build>/library-graph-rules.cmake -DSOURCE_DIR=<source> -P CheckLibraryGraph.cmake
#
# Reads the quoted include lines of every source and header in the folder libraries and
# their tests. A folder may include its own headers and those of the folders its library
# depends on (directly or through them); a folder's tests may also include what its line
# names for tests, and the test support headers of their own folder and of lower layers.
# A header of a higher library would compile (all folders share one include root), so
# this check is what keeps the direction. Benchmarks and fuzzers may include anything.

cmake_minimum_required (VERSION 3.22)

if (NOT RULES OR NOT SOURCE_DIR)
    message (FATAL_ERROR "usage: cmake -DRULES=<rules file> -DSOURCE_DIR=<source dir> -P CheckLibraryGraph.cmake")
endif()
include ("${RULES}")

set (violations 0)
set (checked 0)

# Checks every file under <directory>, except those in its sub-folders <outside> (they
# belong to targets of a higher layer): includes of a folder outside <allowed> and of
# test support outside <allowed_tests> (tests/<folder>/...) are violations; what lies in
# tests/ itself every test program has.
function (check_directory directory what allowed allowed_tests outside)
    file (GLOB_RECURSE files "${SOURCE_DIR}/${directory}/*.h" "${SOURCE_DIR}/${directory}/*.hpp"
                             "${SOURCE_DIR}/${directory}/*.cpp" "${SOURCE_DIR}/${directory}/*.c")
    foreach (sub IN LISTS outside)
        list (FILTER files EXCLUDE REGEX "^${SOURCE_DIR}/${directory}/${sub}/")
    endforeach()
    foreach (file IN LISTS files)
        math (EXPR checked "${checked} + 1")
        file (STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        file (RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        foreach (line IN LISTS lines)
            string (REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
            string (REGEX MATCH "^[^/]+" top "${included}")
            set (bad "")
            if (included MATCHES "^tests/[^/]+$")
                # The few files in tests/ itself are linked into every test program.
            elseif (top STREQUAL "tests")
                string (REGEX MATCH "^tests/([^/]+)/" unused "${included}")
                if (NOT CMAKE_MATCH_1 IN_LIST allowed_tests)
                    set (bad "the test support of ${CMAKE_MATCH_1}")
                    set (may "the test support of: ${allowed_tests}")
                endif()
            elseif (top IN_LIST GRAPH_FOLDERS AND NOT top IN_LIST allowed)
                set (bad "${top}")
                set (may "${allowed}")
            endif()
            if (bad)
                message (SEND_ERROR "${name} includes \"${included}\": ${what} may include only "
                                    "${may} (not ${bad}). Add the folder to its line in the "
                                    "table in CMakeLists.txt if the layers allow it, or move the code.")
                math (EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
    set (violations ${violations} PARENT_SCOPE)
    set (checked ${checked} PARENT_SCOPE)
endfunction()

foreach (folder IN LISTS GRAPH_FOLDERS)
    check_directory ("${folder}" "${folder}" "${GRAPH_REACH_${folder}}" "" "${GRAPH_OUTSIDE_${folder}}")
    check_directory ("tests/${folder}" "tests/${folder}" "${GRAPH_TEST_REACH_${folder}}"
                     "${GRAPH_TEST_SUPPORT_${folder}}" "")
endforeach()

if (violations GREATER 0)
    message (FATAL_ERROR "Library graph: ${violations} include(s) against the allowed direction")
endif()
message (STATUS "Library graph: ${checked} files follow the allowed direction")
