#pragma once

#include <juce_core/juce_core.h>

class SxImageRgbaBytes;

/** Encodes the image as a baseline JPEG (4:2:0, integer DCT, standard Huffman tables)
    straight from its rows, with the same settings, JFIF density and kept segments as
    the GUI library's patched JPEG encoder: "resX" and "resY" (dots per inch, 72 when
    absent), and "markerCount", "Marker"n and "MarkerData"n (base64) for the APPn and
    comment segments, written after the JFIF header in their order. Quality is 0..1
    (0.85 when negative). Translucent pixels are written with their colour, alpha dropped.

    Returns false for an empty image or when the library or the stream fails. Any thread.
*/
bool encodeJpegImage (const SxImageRgbaBytes& image, float quality, const juce::NamedValueSet& properties,
                      juce::OutputStream& out);
