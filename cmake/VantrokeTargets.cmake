# Helpers that turn the source folders into libraries, tests and tools.

function (vantroke_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra)
endfunction()

# vt_<folder> holds every .cpp directly inside <folder>/ (and its sub-folders, except
# "main" and "generator", which hold programs rather than library code).
function (vantroke_add_folder_libraries folders base)
    set (previous ${base})
    foreach (folder IN LISTS folders)
        file (GLOB_RECURSE sources CONFIGURE_DEPENDS
              "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
        list (FILTER sources EXCLUDE REGEX "/${folder}/(main|generator)/")
        set (target vt_${folder})
        if (sources)
            add_library (${target} STATIC ${sources})
            target_include_directories (${target} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
            vantroke_warnings (${target})
            if (previous)
                target_link_libraries (${target} PUBLIC ${previous})
            endif()
        else()
            add_library (${target} INTERFACE)
            target_include_directories (${target} INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
            if (previous)
                target_link_libraries (${target} INTERFACE ${previous})
            endif()
        endif()
        set (previous ${target})
    endforeach()
endfunction()

# tests_<folder> holds tests/<folder>/*.cpp; a main.cpp there replaces gtest_main
# (display tests that need JUCE's message loop bring their own).
function (vantroke_add_folder_tests folder)
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if (NOT sources)
        return()
    endif()
    set (target tests_${folder})
    add_executable (${target} ${sources})
    target_link_libraries (${target} PRIVATE vt_${folder} GTest::gtest)
    if (EXISTS "${CMAKE_SOURCE_DIR}/tests/${folder}/main.cpp")
        target_link_libraries (${target} PRIVATE GTest::gmock)
    else()
        target_link_libraries (${target} PRIVATE GTest::gtest_main GTest::gmock)
    endif()
    target_compile_definitions (${target} PRIVATE
        VANTROKE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        VANTROKE_BINARY_DIR="${CMAKE_BINARY_DIR}")
    vantroke_warnings (${target})
    gtest_discover_tests (${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                          PROPERTIES TIMEOUT 300 LABELS ${folder})
endfunction()
