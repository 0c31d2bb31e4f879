# Builds JUCE once per build folder from a patched copy of Debian's module tree.
#
# The program changes a few functions inside JUCE's own dispatch and codecs, where
# subclassing cannot reach, so the build copies the system modules into the build
# folder and applies our patch series (guilib/juce_patches/*.patch) in name order.
# A patch that does not apply cleanly stops the configure step.

set (VANTROKE_JUCE_SOURCE_DIR "/usr/share/juce/modules" CACHE PATH "Pristine JUCE module tree")
set (VANTROKE_JUCE_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "JUCE's CMake helpers")
set (VANTROKE_JUCEAIDE "/usr/lib/x86_64-linux-gnu/juce/juceaide" CACHE FILEPATH "juceaide tool")

if (NOT EXISTS "${VANTROKE_JUCE_SOURCE_DIR}/juce_core/juce_core.h")
    message (FATAL_ERROR "JUCE modules not found in ${VANTROKE_JUCE_SOURCE_DIR}: install juce-modules-source")
endif()

set (VANTROKE_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics
                           juce_gui_basics juce_gui_extra juce_cryptography)

file (GLOB VANTROKE_JUCE_PATCHES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/guilib/juce_patches/*.patch")
list (SORT VANTROKE_JUCE_PATCHES)

set (patched_root "${CMAKE_BINARY_DIR}/juce")
set (patched_modules "${patched_root}/modules")

# Re-copy and re-patch only when the patch series changed.
set (series_hash "")
foreach (p IN LISTS VANTROKE_JUCE_PATCHES)
    file (SHA256 "${p}" h)
    get_filename_component (n "${p}" NAME)
    string (APPEND series_hash "${n}:${h};")
endforeach()
string (SHA256 series_hash "${series_hash}${VANTROKE_JUCE_SOURCE_DIR}")

set (stamp_file "${patched_root}/series.stamp")
set (old_hash "")
if (EXISTS "${stamp_file}")
    file (READ "${stamp_file}" old_hash)
endif()

if (NOT old_hash STREQUAL series_hash OR NOT EXISTS "${patched_modules}/juce_core/juce_core.h")
    message (STATUS "Preparing patched JUCE modules in ${patched_modules}")
    file (REMOVE_RECURSE "${patched_modules}")
    file (MAKE_DIRECTORY "${patched_modules}")
    foreach (m IN LISTS VANTROKE_JUCE_MODULES)
        file (COPY "${VANTROKE_JUCE_SOURCE_DIR}/${m}" DESTINATION "${patched_modules}")
    endforeach()

    find_program (PATCH_TOOL patch REQUIRED)
    foreach (p IN LISTS VANTROKE_JUCE_PATCHES)
        get_filename_component (n "${p}" NAME)
        execute_process (COMMAND "${PATCH_TOOL}" -p1 -F0 -N --no-backup-if-mismatch -i "${p}"
                         WORKING_DIRECTORY "${patched_modules}"
                         RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if (NOT rc EQUAL 0)
            file (REMOVE "${stamp_file}")
            message (FATAL_ERROR "JUCE patch ${n} does not apply:\n${out}${err}")
        endif()
        message (STATUS "  applied ${n}")
    endforeach()
    file (WRITE "${stamp_file}" "${series_hash}")
endif()

foreach (p IN LISTS VANTROKE_JUCE_PATCHES)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${p}")
endforeach()

# JUCE's own CMake helpers, without find_package (which would register the
# unpatched system modules).
include ("${VANTROKE_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include ("${VANTROKE_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

if (NOT TARGET juce::juceaide)
    add_executable (juce::juceaide IMPORTED)
    set_target_properties (juce::juceaide PROPERTIES IMPORTED_LOCATION "${VANTROKE_JUCEAIDE}")
endif()

foreach (m IN LISTS VANTROKE_JUCE_MODULES)
    juce_add_module ("${patched_modules}/${m}" ALIAS_NAMESPACE juce)
endforeach()

find_package (PkgConfig REQUIRED)
pkg_check_modules (VT_CURL REQUIRED IMPORTED_TARGET libcurl)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)

# One static library holds every JUCE module, compiled once for the whole build.
add_library (vantroke_juce STATIC)
target_link_libraries (vantroke_juce
    PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
            juce::juce_gui_basics juce::juce_gui_extra juce::juce_cryptography
    PUBLIC  ZLIB::ZLIB PNG::PNG JPEG::JPEG ${CMAKE_DL_LIBS} pthread rt)

# libcurl is opened on the first web request (JUCE_LOAD_CURL_SYMBOLS_LAZILY) rather than
# linked: its thirty-odd dependencies would otherwise be loaded and relocated before
# main on every start, network or not. Only its headers are needed here, and the switch
# only where JUCE's web code is compiled.
target_include_directories (vantroke_juce PRIVATE ${VT_CURL_INCLUDE_DIRS})
set_source_files_properties ("${patched_modules}/juce_core/juce_core.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_LOAD_CURL_SYMBOLS_LAZILY=1)

# The maker's web host. POST requests to it carry the added Host and Connection lines
# (guilib/juce_patches); requests to any other server never do.
set (VANTROKE_MAKER_WEB_HOST "www.orlomet.com" CACHE STRING "The maker's web host")

target_compile_definitions (vantroke_juce PUBLIC
    JUCE_MAKER_WEB_HOST="${VANTROKE_MAKER_WEB_HOST}"
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XCURSOR=1
    JUCE_APPLICATION_NAME_STRING="Vantroke"
    JUCE_APPLICATION_VERSION_STRING="1.8")

# Consumers see the same include paths and definitions the library was built with.
target_include_directories (vantroke_juce INTERFACE
    $<TARGET_PROPERTY:vantroke_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (vantroke_juce INTERFACE
    $<TARGET_PROPERTY:vantroke_juce,COMPILE_DEFINITIONS>)
set_target_properties (vantroke_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE is third-party code: its warnings are not ours to fix.
target_compile_options (vantroke_juce PRIVATE -w)
