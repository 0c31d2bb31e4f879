#pragma once

#include "core/image/SxImageCaches.h"

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
// The selective-mask wizard's three tips pages, compiled into the program (drawn at build
// time). Entries in table order: "SelectiveMask_WizardPage_01", "..._03", "..._02".

/** The entry's bytes and byte count for an exact name; null and 0 (false) otherwise. */
bool findSelectiveMaskTipsImage (const juce::String& name, const void*& data, int& size);

/** The entry name of a file name: cut at its first ".", blanks and points made "_", and
    only letters, digits and "_" kept. */
juce::String selectiveMaskTipsEntryName (const juce::String& fileName);

/** A new stream over the entry of the file name (see above), or null. */
std::unique_ptr<juce::InputStream> createSelectiveMaskTipsStream (const juce::String& fileName);

/** The pages decoded once and kept under their names: in colour, or as the mean of each
    pixel's red, green and blue. Null for an unknown name. Message thread. */
class SelectiveMaskTipsImages
{
public:
    SxImageRgbaBytes* getColourImage (const juce::String& name);
    SxImageAlphaByte* getGrayImage (const juce::String& name);

private:
    SxColorImageCache colourCache;
    SxGrayImageCache grayCache;
};
