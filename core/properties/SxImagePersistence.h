#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// Limits and shared pieces of image persistence. The operations themselves are
// members of SxImageRgbaBytes and SxImageAlphaByte (saveToPropertySet,
// createFromPropertySet, writeToStream, readFromStream, the cache and page files).
//
// Stored forms: a compressed pixel block is a zlib stream holding a flag byte (0),
// the width and height as signed 16-bit little-endian values and the raw pixels
// (A, R, G, B bytes per colour pixel, one byte per alpha pixel). Cache and page
// files hold the 16-bit width and height and the raw colour pixels.

/** The largest width or height the 16-bit size fields can hold. */
constexpr int maxStoredImageSide = 32767;

/** The most pixels an image read from stored data may have (1 GiB of colour
    pixels). Larger sizes in a file or property set are refused before anything is
    allocated, and larger images are not written. */
constexpr juce::int64 maxImagePixels = (juce::int64) 1 << 28;

/** True when an image of this size can be written to the stored forms: both sides
    0..32767 and at most maxImagePixels pixels. */
bool canStoreImageSize (int width, int height) noexcept;

/** The cache file of that name in the product folder; an invalid file (and a jassert)
    when the name is not a plain file name. */
juce::File getCacheFile (const juce::String& fileName);

/** Deletes the cache file of that name in the product folder. Returns true when no
    such file remains. Any thread. */
bool deleteCacheFile (const juce::String& fileName);
