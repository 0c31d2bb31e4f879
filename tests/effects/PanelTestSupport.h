#pragma once

// Helpers of the effect panel tests.

#include "core/resources/SxResourceArchive.h"
#include "tests/TestPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The first component of that name below root (depth first), or null. */
inline juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;

        if (auto* found = findNamed (*child, name))
            return found;
    }

    return nullptr;
}

/** The program's archive for the paper lists while it lives: the tests' product folder
    has another name than the archive beside them.
*/
struct ProgramArchive
{
    ProgramArchive() { setResourceArchiveFile (juce::File (VANTROKE_BINARY_DIR).getChildFile ("Vantroke.bin")); }
    ~ProgramArchive() { setResourceArchiveFile ({}); }
};
