// The display tests need JUCE's message manager on the thread that runs them and the
// program's GUI library settings installed, as the application has them.

#include "tests/guilib/GuiTestMain.h"

int main (int argc, char** argv)
{
    return runDisplayTests (argc, argv);
}
