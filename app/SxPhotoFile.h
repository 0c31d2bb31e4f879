#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;

//==============================================================================
/** A photo decoded for opening, before it becomes the document. */
struct SxDecodedPhoto
{
    std::unique_ptr<SxImageRgbaBytes> image;

    /** The decoder's properties ("resX", "resY", the kept JPEG segments with the EXIF
        orientation reset to 1 when the pixels were turned); empty for TIFF files.
    */
    juce::NamedValueSet properties;

    /** Dots per inch: EXIF (JPEG names) or the TIFF tags when present, else the
        decoder's density, else 72.
    */
    float dpiX = 72.0f;
    float dpiY = 72.0f;
};

/** True when the opening road sends the file to libtiff: its name ends (case ignored) in
    "TIF" or "TIFF", or its lower-cased extension contains "tif" ("x.tifx").
*/
bool isTiffPhotoName (const juce::String& path);

/** Decodes a photo file: TIFF names through libtiff, everything else through the GUI
    library's readers; JPEG names ("JPG", "JPEG") that start with the JPEG marker are
    turned upright by their EXIF orientation. Returns false (photo untouched) when the
    file does not open or decode, or is too large to hold. Any thread.
*/
bool decodePhotoFile (const juce::File& file, SxDecodedPhoto& photo);

/** Starts decoding file on a worker, so that the next decodePhotoFile of the same, unchanged
    file takes the result instead of decoding again (a batch run reads its photo while the
    program starts). A read-ahead already started is kept. Any thread.
*/
void startPhotoReadAhead (const juce::File& file);

/** Waits for a read-ahead and drops what it decoded unless it was taken. Any thread. */
void discardPhotoReadAhead();
