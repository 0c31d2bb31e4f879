#pragma once

// The list of everything the resource archive holds: which folder, which name, how
// each picture is drawn and how it is stored.

#include "TexPlane.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** One picture of the archive. Exactly one of makeGrey and makeColour is set. */
struct TexEntryRecipe
{
    juce::String folder;
    juce::String name; ///< the name the program asks for
    bool tiles = false; ///< drawn as a seamless tile
    int optionPercent = 0; ///< above 0: listed in the folder's option record
    juce::String thumbnailFolder; ///< not empty: a small twin goes there under the same name
    std::function<TexPlane()> makeGrey;
    std::function<TexColourPlane()> makeColour;
};

/** Every entry, in archive order. */
std::vector<TexEntryRecipe> texBuildCatalogue();

/** The stored name of an entry: its name with the extension of its encoding. */
juce::String texStoredName (const TexEntryRecipe& recipe);

/** The option text of a folder: "name percent" for every entry that has a percentage. */
juce::String texOptionText (const std::vector<TexEntryRecipe>& catalogue, const juce::String& folder);
