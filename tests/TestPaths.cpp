/*
 * Turns two build-supplied macros into constants; the header's extern declarations give them
 * external linkage.
 */
#include "tests/TestPaths.h"

const char* const vantrokeTestSourceDir = VANTROKE_TEST_SOURCE_PATH;
const char* const vantrokeTestBinaryDir = VANTROKE_TEST_BINARY_PATH;
