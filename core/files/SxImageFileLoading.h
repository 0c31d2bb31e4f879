#pragma once

#include "core/image/SxImageSizeLimit.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/** Which decoder a file name selects: names ending (case ignored) in "TIF" or "TIFF"
    go to libtiff, "JPG" or "JPEG" to the GUI library with the EXIF orientation
    applied, anything else to the GUI library. Only the name after the last '/' or '\'
    counts, and there is no dot test ("photoTIF" is TIFF).
*/
enum class SxImageFileKind
{
    tiff,
    jpeg,
    other
};

SxImageFileKind getImageFileKind (const juce::String& path);

/** What loadImageFile learned besides the pixels. */
struct SxImageFileDetails
{
    /** The decoder's image properties: "resX", "resY" and the kept JPEG segments
        ("markerCount", "Marker"n, "MarkerData"n). When the pixels were turned by the
        EXIF orientation, the orientation inside the kept Exif segment reads 1, so a
        saved copy is not turned a second time. Empty for TIFF files.
    */
    juce::NamedValueSet properties;

    /** EXIF orientation of a JPEG name (0 when none), and whether the pixels were turned. */
    int exifOrientation = 0;
    bool turned = false;

    /** EXIF X and Y resolution of a JPEG name, 0 when the file has none. */
    float exifResolutionX = 0.0f;
    float exifResolutionY = 0.0f;

    /** TIFF XResolution and YResolution tags, 0 when absent. */
    float tiffResolutionX = 0.0f;
    float tiffResolutionY = 0.0f;
};

/** Decodes an image file into a new image, upright as the camera meant it: TIFF names
    through libtiff, others through the GUI library's formats; JPEG names are turned by
    their EXIF orientation (3, 6 and 8). Returns null when the file does not open or
    decode, or when the image is larger than getMaximumImagePixels (the image-size
    limit, core/image/SxImageSizeLimit.h). Details, when
    given, receive the properties and resolutions. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> loadImageFile (const juce::String& path, SxImageFileDetails* details = nullptr);

/** loadImageFile for a file already in memory; path only chooses the decoder. */
std::unique_ptr<SxImageRgbaBytes> loadImageFileFromMemory (const juce::String& path, const void* data, size_t size,
                                                           SxImageFileDetails* details = nullptr);

/** Decodes a TIFF held in memory (bottom-up RGBA raster turned top-down, bytes A, R, G,
    B); null when libtiff cannot read it or it is too large. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> decodeTiffImage (const void* data, size_t size, SxImageFileDetails* details = nullptr);

/** The pixel size that an encoded PNG, JPEG or GIF (its first frame) declares in its
    header, read without decoding. False when the bytes start as none of those, or the
    header is cut short before the size. Any thread.
*/
bool readEncodedImageSize (const void* data, size_t size, juce::int64& width, juce::int64& height);

//==============================================================================
/** Rewrites the orientation inside the Exif APP1 segment kept in a decoded JPEG's
    properties ("Marker"n = 225, "MarkerData"n) to 1. True when a value was rewritten.
    Call it exactly when the pixels were turned by that orientation.
*/
bool resetExifOrientationInProperties (juce::NamedValueSet& properties);

//==============================================================================
/** Asks for one existing image file with the native "Image Selection" dialog
    ("*.jpg;*.jpeg;*.png;*.tiff;*.tif"). Returns its full path, or an empty string when
    cancelled. Message thread (runs a modal loop).
*/
juce::String chooseImageFile();

/** chooseImageFile, then loadImageFile of the chosen path; null when cancelled or not
    decodable. Message thread.
*/
std::unique_ptr<SxImageRgbaBytes> chooseAndLoadImageFile();

/** A user-interface image: the image registry first, then the compiled-in resources,
    then the file of that name. Null when none gives an image. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> loadImageResource (const juce::String& nameOrPath);

/** A single-channel user-interface image ((R + G + B) / 3): the image registry first,
    then the file of that name. Null when neither gives an image. Any thread.
*/
std::unique_ptr<SxImageAlphaByte> loadAlphaImageResource (const juce::String& nameOrPath);

/** Decodes an encoded image from the stream when one is given, else from the memory
    block; null when nothing decodes or when neither a stream nor a non-empty block
    is given. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> decodeImageRgba (const void* data, size_t size, juce::InputStream* stream);

/** decodeImageRgba, then a single-channel image of (R + G + B) / 3; null when nothing
    decodes. Any thread.
*/
std::unique_ptr<SxImageAlphaByte> decodeImageAlpha (const void* data, size_t size, juce::InputStream* stream);
