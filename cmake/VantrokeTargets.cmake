# Helpers that turn the source folders into libraries, tests and tools, and keep the
# library graph in the allowed direction.

function (vantroke_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra)
endfunction()

# The layers, lowest first. A folder library may depend only on folders of its own or a
# lower layer; folders of one layer (filters, artistic, masks, brushes, gpu and effects
# sit side by side) may use only those declared before them, so the graph has no cycle.
set (VANTROKE_LAYERS platform core guilib widgets effects panels app)

# vantroke_folder_library (<folder> LAYER <layer>
#                          [DEPENDS <folders>...]          folder libraries its sources call
#                          [PUBLIC_PACKAGES <targets>...]  packages its public headers expose
#                          [PRIVATE_PACKAGES <targets>...] packages only its sources use
#                          [TEST_DEPENDS <folders>...]     further folder libraries its tests call
#                                                          (any layer: tests are not in the graph)
#                          [TEST_PACKAGES <targets>...]    packages its tests use themselves
#                          [OUTSIDE <sub-folders>...])     sub-folders that belong to targets of a
#                                                          higher layer (a build-time program that
#                                                          runs higher libraries, and what it
#                                                          produces): left out of the folder's
#                                                          library and of its include check
#
# vt_<folder> holds every .cpp/.c inside <folder>/ and its sub-folders, except "main" and
# "generator", which hold programs rather than library code, and the OUTSIDE sub-folders.
# A folder without sources yet gives an interface library with the same dependencies.
function (vantroke_folder_library folder)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "LAYER"
                           "DEPENDS;PUBLIC_PACKAGES;PRIVATE_PACKAGES;TEST_DEPENDS;TEST_PACKAGES;OUTSIDE")
    if (arg_UNPARSED_ARGUMENTS)
        message (FATAL_ERROR "vantroke_folder_library (${folder}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    list (FIND VANTROKE_LAYERS "${arg_LAYER}" layer)
    if (layer LESS 0)
        message (FATAL_ERROR "vantroke_folder_library (${folder}): LAYER must be one of ${VANTROKE_LAYERS}")
    endif()

    get_property (declared GLOBAL PROPERTY VANTROKE_FOLDERS)
    if (folder IN_LIST declared)
        message (FATAL_ERROR "vantroke_folder_library (${folder}): declared twice")
    endif()

    # The folder itself and everything it reaches; its sources may include only these.
    set (reach ${folder})
    foreach (dependency IN LISTS arg_DEPENDS)
        if (NOT dependency IN_LIST declared)
            message (FATAL_ERROR "Library graph: ${folder} depends on ${dependency}, which is not declared "
                                 "before it (declare folders lowest first)")
        endif()
        get_property (dependency_layer GLOBAL PROPERTY VANTROKE_LAYER_${dependency})
        if (dependency_layer GREATER layer)
            list (GET VANTROKE_LAYERS ${dependency_layer} higher)
            message (FATAL_ERROR "Library graph: ${folder} (layer ${arg_LAYER}) must not depend on "
                                 "${dependency} (the higher layer ${higher})")
        endif()
    endforeach()
    foreach (dependency IN LISTS arg_DEPENDS)
        get_property (dependency_reach GLOBAL PROPERTY VANTROKE_REACH_${dependency})
        list (APPEND reach ${dependency_reach})
    endforeach()
    list (REMOVE_DUPLICATES reach)

    set_property (GLOBAL APPEND PROPERTY VANTROKE_FOLDERS ${folder})
    set_property (GLOBAL PROPERTY VANTROKE_LAYER_${folder} ${layer})
    set_property (GLOBAL PROPERTY VANTROKE_REACH_${folder} ${reach})
    set_property (GLOBAL PROPERTY VANTROKE_TEST_DEPENDS_${folder} ${arg_TEST_DEPENDS})
    set_property (GLOBAL PROPERTY VANTROKE_TEST_PACKAGES_${folder} ${arg_TEST_PACKAGES})
    set_property (GLOBAL PROPERTY VANTROKE_OUTSIDE_${folder} ${arg_OUTSIDE})

    set (libraries)
    foreach (dependency IN LISTS arg_DEPENDS)
        list (APPEND libraries vt_${dependency})
    endforeach()

    file (GLOB_RECURSE sources CONFIGURE_DEPENDS
          "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
    list (FILTER sources EXCLUDE REGEX "/${folder}/(main|generator)/")
    foreach (outside IN LISTS arg_OUTSIDE)
        list (FILTER sources EXCLUDE REGEX "/${folder}/${outside}/")
    endforeach()
    set (target vt_${folder})

    if (sources)
        add_library (${target} STATIC ${sources})
        target_include_directories (${target} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
        # A folder's headers include the headers of the folders it depends on.
        target_link_libraries (${target} PUBLIC ${libraries} ${arg_PUBLIC_PACKAGES} PRIVATE ${arg_PRIVATE_PACKAGES})
        vantroke_warnings (${target})
    else()
        add_library (${target} INTERFACE)
        target_include_directories (${target} INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
        target_link_libraries (${target} INTERFACE ${libraries} ${arg_PUBLIC_PACKAGES})
    endif()
endfunction()

# Every folder library, for tools that exercise the whole program (benchmarks, fuzzers).
function (vantroke_add_all_libraries_target name)
    get_property (folders GLOBAL PROPERTY VANTROKE_FOLDERS)
    add_library (${name} INTERFACE)
    foreach (folder IN LISTS folders)
        target_link_libraries (${name} INTERFACE vt_${folder})
    endforeach()
endfunction()

# Writes what each folder may include for the include check (cmake/CheckLibraryGraph.cmake)
# and registers the check as the test "LibraryGraph".
function (vantroke_add_library_graph_test)
    get_property (folders GLOBAL PROPERTY VANTROKE_FOLDERS)
    set (rules "# Generated from the folder table in CMakeLists.txt.\n")
    string (APPEND rules "set (GRAPH_FOLDERS \"${folders}\")\n")
    foreach (folder IN LISTS folders)
        get_property (layer GLOBAL PROPERTY VANTROKE_LAYER_${folder})
        get_property (reach GLOBAL PROPERTY VANTROKE_REACH_${folder})
        get_property (test_depends GLOBAL PROPERTY VANTROKE_TEST_DEPENDS_${folder})
        set (test_reach ${reach})
        foreach (dependency IN LISTS test_depends)
            if (NOT dependency IN_LIST folders)
                message (FATAL_ERROR "vantroke_folder_library (${folder}): TEST_DEPENDS names ${dependency}, which is no folder library")
            endif()
            get_property (dependency_reach GLOBAL PROPERTY VANTROKE_REACH_${dependency})
            list (APPEND test_reach ${dependency_reach})
        endforeach()
        list (REMOVE_DUPLICATES test_reach)
        # Test support headers: those of the folder's own tests and of any folder below it.
        set (test_support)
        foreach (other IN LISTS folders)
            get_property (other_layer GLOBAL PROPERTY VANTROKE_LAYER_${other})
            if (other STREQUAL folder OR other IN_LIST test_reach OR other_layer LESS layer)
                list (APPEND test_support ${other})
            endif()
        endforeach()
        get_property (outside GLOBAL PROPERTY VANTROKE_OUTSIDE_${folder})
        string (APPEND rules "set (GRAPH_OUTSIDE_${folder} \"${outside}\")\n")
        string (APPEND rules "set (GRAPH_REACH_${folder} \"${reach}\")\n")
        string (APPEND rules "set (GRAPH_TEST_REACH_${folder} \"${test_reach}\")\n")
        string (APPEND rules "set (GRAPH_TEST_SUPPORT_${folder} \"${test_support}\")\n")
    endforeach()
    set (rules_file "${CMAKE_BINARY_DIR}/library-graph-rules.cmake")
    file (WRITE "${rules_file}" "${rules}")
    add_test (NAME LibraryGraph
              COMMAND "${CMAKE_COMMAND}" -DRULES=${rules_file} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                      -P "${CMAKE_SOURCE_DIR}/cmake/CheckLibraryGraph.cmake")
    set_tests_properties (LibraryGraph PROPERTIES LABELS graph)
endfunction()

# tests_<folder> holds tests/<folder>/*.cpp and links the folder's library, the further
# folders and packages its line in the table names for tests; a main.cpp there replaces
# gtest_main (display tests that need JUCE's message loop bring their own).
# Definitions that name a file or folder of the build (a program, the archive, a generated
# folder), set on the few files that read them rather than on their whole target: a compile
# that names the build's folder is compiled again in a checkout in any other folder, where
# the compiler cache serves every other file.
#   vantroke_path_definitions (FILES <sources> DEFINITIONS <NAME="value">...)
function (vantroke_path_definitions)
    cmake_parse_arguments (arg "" "" "FILES;DEFINITIONS" ${ARGN})
    set_property (SOURCE ${arg_FILES} APPEND PROPERTY COMPILE_DEFINITIONS ${arg_DEFINITIONS})
endfunction()

function (vantroke_add_folder_tests folder)
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if (NOT sources)
        return()
    endif()
    set (target tests_${folder})
    # The longest one test may take; the program's watchdog prints every thread's stack and
    # ends a test a minute before that.
    set (timeout 300)
    add_executable (${target} ${sources} "${CMAKE_SOURCE_DIR}/tests/TestWatchdog.cpp" "${CMAKE_SOURCE_DIR}/tests/TestPaths.cpp")
    # The only file whose compile names the checkout's and the build's folders (see TestPaths.h).
    set_source_files_properties ("${CMAKE_SOURCE_DIR}/tests/TestPaths.cpp" PROPERTIES COMPILE_DEFINITIONS
        "VANTROKE_TEST_SOURCE_PATH=\"${CMAKE_SOURCE_DIR}\";VANTROKE_TEST_BINARY_PATH=\"${CMAKE_BINARY_DIR}\"")
    get_property (test_depends GLOBAL PROPERTY VANTROKE_TEST_DEPENDS_${folder})
    get_property (test_packages GLOBAL PROPERTY VANTROKE_TEST_PACKAGES_${folder})
    list (TRANSFORM test_depends PREPEND vt_)
    target_link_libraries (${target} PRIVATE vt_${folder} ${test_depends} ${test_packages} GTest::gtest)
    if (EXISTS "${CMAKE_SOURCE_DIR}/tests/${folder}/main.cpp")
        target_link_libraries (${target} PRIVATE GTest::gmock)
    else()
        target_link_libraries (${target} PRIVATE GTest::gtest_main GTest::gmock)
    endif()
    target_compile_definitions (${target} PRIVATE VANTROKE_TEST_TIMEOUT_SECONDS=${timeout})
    vantroke_warnings (${target})
    # A test program starts once per suite. Linked at a fixed address it has no relative
    # relocations to apply and no data pages to copy for them (2.5 million under
    # AddressSanitizer: a third of a small suite's processor time). ThreadSanitizer's
    # runtime wants a position-independent program.
    if (NOT VANTROKE_TSAN)
        target_link_options (${target} PRIVATE -no-pie)
    endif()
    set (environment "")
    if (VANTROKE_TSAN)
        set (environment "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
        if (EXISTS "${CMAKE_SOURCE_DIR}/tests/tsan.supp")
            string (APPEND environment ":suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
        endif()
    endif()
    # The real-program tests start the application for each test and wait for its window.
    set (each_alone "")
    if (folder STREQUAL "app")
        set (each_alone "ProgramWindow")
    endif()
    vantroke_add_test_suites (${target} ${folder} ${timeout} "${environment}" "${each_alone}")
endfunction()

# One ctest test per GoogleTest suite of the program, listed when ctest runs (after the build,
# so no configure step runs the program); the list is made again when the program changes.
function (vantroke_add_test_suites target label test_seconds environment each_alone)
    set (tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set (include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    set (discovery "${CMAKE_SOURCE_DIR}/cmake/TestSuiteDiscovery.cmake")
    file (GENERATE OUTPUT "${include_file}" CONTENT
"# A build of some test programs only (scripts/tsan.sh with SUITES) lists only theirs; in
# any other run a missing program fails below.
if (DEFINED ENV{VANTROKE_SOME_TESTS_BUILT} AND NOT EXISTS [=[$<TARGET_FILE:${target}>]=])
    return()
endif()
if (NOT EXISTS [=[${tests_file}]=]
    OR [=[$<TARGET_FILE:${target}>]=] IS_NEWER_THAN [=[${tests_file}]=]
    OR [=[${include_file}]=] IS_NEWER_THAN [=[${tests_file}]=]
    OR [=[${discovery}]=] IS_NEWER_THAN [=[${tests_file}]=])
    execute_process (COMMAND [=[${CMAKE_COMMAND}]=] [=[-DPROGRAM=$<TARGET_FILE:${target}>]=]
                             [=[-DWORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}]=] [=[-DTESTS_FILE=${tests_file}]=]
                             [=[-DLABEL=${label}]=] [=[-DTEST_SECONDS=${test_seconds}]=]
                             [=[-DENVIRONMENT=${environment}]=] [=[-DEACH_ALONE=${each_alone}]=]
                             -P [=[${discovery}]=]
                     RESULT_VARIABLE listed)
    if (NOT listed EQUAL 0)
        message (FATAL_ERROR [=[Could not list the test suites of ${target}]=])
    endif()
endif()
include ([=[${tests_file}]=])
")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
