#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;

//==============================================================================
// The hand-off files through which a host photo editor passes a picture to the program
// and takes the edited picture back. All numbers are little-endian 32-bit signed values;
// a string is its byte length (terminating zero included), then the bytes. The files
// come from another program: every length and size is checked against the others and
// against the bytes present before anything is allocated. Any thread.

/** Host codes (hostKind) the program recognises. */
enum HostCode
{
    hostNone = 0,
    hostPhotoshop = 2,
    hostLightroom = 4,
    hostPhotos = 8,
    hostPaintShop = 9,
    hostAffinity = 10
};

/** The exit code that ends a host session whose hand-off files are missing or bad. */
inline constexpr int hostSessionExitCode = 174;

/** The file names in the user's profile folder. */
inline constexpr const char* hostFlagFileName = ".OrloFlag.dat";
inline constexpr const char* hostImageFileName = ".OrloImg.dat";
inline constexpr const char* hostDataFileName = ".OrloData.dat";
inline constexpr const char* hostActionDataFileName = ".OrloActionData.dat";

/** The image description the host writes, in file order. */
struct HostImageRecord
{
    int hiPlane = 0, loPlane = 0, left = 0, top = 0, right = 0, bottom = 0, imageMode = 0;
    juce::int32 rowBytes = 0;
    int hasMask = 0;
    int maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    juce::int32 maskRowBytes = 0;

    int getWidth() const noexcept { return right - left; }
    int getHeight() const noexcept { return bottom - top; }
    int getExtraPlanes() const noexcept { return hiPlane - loPlane; }
};

/** The host image file as the host writes it. */
struct HostImageFile
{
    juce::String effectName;
    juce::int32 repeatLength = 0; // non-zero: apply the stored action data again, unseen
    HostImageRecord record;
    juce::MemoryBlock profile, pixels, mask;
};

/** Reads the header (the effect name and the repeat length). Fails for a string or
    length that is negative, empty or runs past the data. */
juce::Result readHostImageHeader (const void* data, size_t size, HostImageFile& file);

/** Reads the whole file: the header, skips the repeat data, then the record and the
    three blocks. Fails when a length runs past the data, the record's rectangle is
    empty, negative or outside 16-bit values, the picture would exceed the largest image,
    or a row length is negative or too short for the pixel layout it announces. */
juce::Result readHostImageFile (const void* data, size_t size, HostImageFile& file);

/** Bytes per pixel of the host layout, or 0 for a combination the program does not know
    (whose picture then stays transparent black). 16-bit layouts take two bytes a sample. */
int getHostBytesPerPixel (const HostImageRecord& record, bool requiresOriginalSize) noexcept;

/** The picture of a read file converted into the program's pixels, and the host mask
    (one byte a pixel, inverted: 255 - value) in mask: from the selection plane of a
    5-plane layout, overwritten by the mask block when hasMask is set and one is present;
    empty when the file has neither (the whole picture is selected). Rows past the pixel
    block stay 0. */
std::unique_ptr<SxImageRgbaBytes> convertHostPixels (const HostImageFile& file, bool requiresOriginalSize, std::vector<uint8_t>& mask);

/** The result in the host's layout: (result height) x rowBytes bytes; mask (one byte a
    pixel of the result, not inverted; may be empty) feeds the selection plane. Pixels
    outside the record's row length stay 0; an unknown layout gives all zeros. */
juce::MemoryBlock encodeHostPixels (const SxImageRgbaBytes& result, const HostImageRecord& record, bool requiresOriginalSize, const std::vector<uint8_t>& mask);

/** The host image file the program writes back: the application name, the action data
    text, then the pixel block with its length. */
juce::MemoryBlock makeHostReturnFile (const juce::String& applicationName, const juce::String& actionData, const juce::MemoryBlock& pixels);

/** The host code for a host text (the parent program's path or the command line):
    "lightroom" 4, "photoshop" 2, "paintShop" 9 (contained, any case), a file name
    without extension equal to "Photo" or a text containing "Affinity" 10; else 0. */
int recogniseHost (const juce::String& hostText);

/** The largest action-data file read. */
inline constexpr size_t maxHostActionDataBytes = (size_t) 16 << 20;

/** The action data the program hands back and the host supplies again for a repeat: the
    settings' XML property-set form under the root element "actionData". */
juce::String makeHostActionData (const SxPropertySet& settings);

/** Reads action data into settings. Fails (settings untouched) for empty data, data
    larger than maxHostActionDataBytes, or anything but an XML property set with at least
    one pair. */
juce::Result readHostActionData (const void* data, size_t size, SxPropertySet& settings);
