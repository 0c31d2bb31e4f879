#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/** The decoration catalogue compiled into the program: the pictures of the text and
    decoration tools (alignment icons, the calendar button, the item handles, the text
    editor's backgrounds), as PNG files in three parallel tables in table order (generated
    at build time).
*/
extern const char* const sxFunStuffImageNames[];
extern const int sxFunStuffImageSizes[];
extern const unsigned char* const sxFunStuffImageData[];
extern const int sxFunStuffImageCount;

//==============================================================================
/** Finds the entry whose name equals name exactly (case matters), the first in table
    order. On a hit stores its bytes and byte count and returns true; otherwise stores null
    and 0 and returns false. Any thread.
*/
bool findFunStuffImage (const juce::String& name, const void*& data, int& size);

/** The entry of that exact name decoded to a colour image; null when no name matches, the
    entry is empty or it does not decode. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> loadFunStuffImage (const juce::String& name);

/** The same as a single-channel image ((R + G + B) / 3 of each pixel). Any thread. */
std::unique_ptr<SxImageAlphaByte> loadFunStuffGrayImage (const juce::String& name);

/** Makes every entry reachable through the image registry under its bare name (so that
    loadImageResource finds it before any file of that name), in table order. A start-up
    call beside installUiCatalogue: once, on the message thread, before any lookup runs on
    another thread; a second call does nothing.
*/
void initFunStuffImageCatalogue();
