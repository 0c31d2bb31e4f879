// The mask tests build tools and add-ons on real views: JUCE runs as the program has it,
// with the compiled-in images and a temporary product folder.

#include "tests/widgets/KitTestMain.h"

int main (int argc, char** argv)
{
    return runKitDisplayTests (argc, argv);
}
