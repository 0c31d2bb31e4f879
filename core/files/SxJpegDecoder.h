#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;

/** Decodes a JPEG held in memory straight into a new image (bytes A, R, G, B, opaque),
    with the image properties of the GUI library's patched JPEG decoder: "resX" and
    "resY" (72, or the JFIF density in dots per inch), and "markerCount", "Marker"n and
    "MarkerData"n for the APPn and comment segments. Same pixels as that decoder, with
    no intermediate juce::Image.

    Returns null for data that is not a complete, readable JPEG, for an image of more
    than maxPixels pixels, or when memory runs out. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> decodeJpegImage (const void* data, size_t size, juce::NamedValueSet* properties,
                                                   juce::int64 maxPixels);
