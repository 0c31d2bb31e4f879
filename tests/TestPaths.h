#pragma once

// The checkout and the build folder, for tests that read files from one or leave pictures in
// the other. The paths are compiled into one file of each test program (TestPaths.cpp), so no
// other file's compile names them and a compiler cache serves a checkout in any folder.

extern const char* const vantrokeTestSourceDir;
extern const char* const vantrokeTestBinaryDir;

#define VANTROKE_SOURCE_DIR vantrokeTestSourceDir
#define VANTROKE_BINARY_DIR vantrokeTestBinaryDir
