/*
 * Returns the compile-time VANTROKE_EXECUTABLE path, which Program inserts before its arguments.
 */
#include "tests/app/AppEnvironmentSupport.h"

const char* vantrokeProgramPath()
{
    return VANTROKE_EXECUTABLE;
}
