#pragma once

// The contact sheets the build-time generators write beside their output: every picture
// once on the kit's grey and once on a checkerboard, with its name and size beneath.

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One picture of a contact sheet and the caption under it. */
struct GenSheetEntry
{
    juce::String caption;
    juce::Image image;
};

/** Draws the entries in rows of columns cells (each picture reduced to fit, never enlarged)
    and writes the sheet as PNG when its bytes changed. False when it cannot be written.
*/
bool genWriteContactSheet (const std::vector<GenSheetEntry>& entries, int columns, const juce::File& target);
