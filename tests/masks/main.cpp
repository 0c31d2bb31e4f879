// The mask tests build the tools and add-ons; the display tests drive them in the
// application window: JUCE runs as the program has it, with the compiled-in images and a
// temporary product folder.

#include "tests/widgets/KitTestMain.h"

int main (int argc, char** argv)
{
    return runKitDisplayTests (argc, argv);
}
