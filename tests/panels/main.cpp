/*
 * Passes the command line to runKitDisplayTests and returns its result as exit code.
 */
#include "tests/widgets/KitTestMain.h"

int main (int argc, char** argv)
{
    return runKitDisplayTests (argc, argv);
}
