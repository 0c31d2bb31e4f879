#pragma once

// The kit's and the application's display tests: the GUI library as the program has it,
// the compiled-in images installed, and settings in a temporary product folder, never the
// user's own.

#include "core/properties/SxProductFolder.h"
#include "resources/SxFunStuffCatalogue.h"
#include "resources/SxUiCatalogue.h"
#include "tests/guilib/GuiTestMain.h"

inline int runKitDisplayTests (int argc, char** argv)
{
    const juce::TemporaryFile productFolder;
    setProductFolder (productFolder.getFile());
    const int result = runDisplayTests (argc, argv, []
                                        {
                                            installUiCatalogue();
                                            initFunStuffImageCatalogue();
                                        });
    productFolder.getFile().deleteRecursively();
    return result;
}
