#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One drawn brush-sheet entry: a PNG atlas or its property-list description. */
struct TexBrushSheetEntry
{
    juce::String name;       ///< the name the program asks for
    juce::String storedName; ///< with the extension of its encoding
    juce::MemoryBlock data;
    juce::Image preview;     ///< the atlas (null for a description)
};

/** The brush sheet (alpha frames of seeded noise, a transparent 2-pixel border round
    each), the normal sheet laid out like it and the fade-mask sheet, each followed by
    its description. The same bytes on every run. */
std::vector<TexBrushSheetEntry> texBuildBrushSheets();
