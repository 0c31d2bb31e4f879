#pragma once

#include <juce_core/juce_core.h>

class SxImageRgbaBytes;

//==============================================================================
// Writing a finished picture to a file, and the rules that name that file. Nothing
// here touches the application component: the save road and batch mode call these
// with the picture, the resolution and the opened photo's properties.

/** The writers a name selects, by how the name ends (case ignored). */
enum class SxSaveFormat
{
    unsupported,
    png, // "png": JUCE's PNG writer, alpha kept, resolution as pixels per metre
    jpeg, // "jpg" or "jpeg": flattened onto white, density and kept marker segments
    tiff // "tiff" or "tif": uncompressed 8-bit RGBA with resolution tags
};

/** The writer for a path, by its last characters (case ignored); there is no dot test,
    so "photopng" selects PNG. Any thread.
*/
SxSaveFormat getSaveFormatForName (const juce::String& path);

/** The file the save chooser starts at: the remembered "ImagePath" (imagePathSetting),
    taking the opened photo's extension when one is open (currentFile not empty); when
    the extension is then none of ".tiff", ".tif", ".jpg", ".jpeg" and ".png" (case
    ignored) it becomes ".png". Any thread.
*/
juce::File getProposedSaveFile (const juce::String& imagePathSetting, const juce::File& currentFile);

/** A chosen name without an extension takes the extension of the remembered
    "ImagePath"; any other name is returned unchanged. Any thread.
*/
juce::File addMissingSaveExtension (const juce::File& chosen, const juce::String& imagePathSetting);

/** Claims an output file: the requested file when it does not exist, else the first of
    "base (1).ext", "base (2).ext" and so on that does not (base is the path without the
    extension at its end; separator is what goes before the parenthesis, a blank for batch
    runs). The claimed name is created empty and
    exclusively, so two runs side by side never pick the same name; the writer then
    replaces it whole. Returns the claimed file, or a non-existent file with error set
    when no name can be created (missing or read-only folder). Any thread.
*/
juce::File claimNumberedOutputFile (const juce::File& requested, juce::String& error, const juce::String& separator = " ");

/** Writes the picture to target by the writer its name selects (getSaveFormatForName).
    The bytes go to a temporary file in the target's folder that replaces the target only
    when complete, so a failure leaves any earlier file as it was.

    PNG and JPEG carry the properties (the opened photo's "resX", "resY" and kept JPEG
    segments) with "resX" and "resY" set to dpiX and dpiY; a JPEG is first flattened
    onto opaque white IN PLACE (the picture is the caller's last use of it). TIFF writes
    the picture's own straight-alpha pixels with XResolution dpiX and YResolution dpiY
    and marks the fourth sample as unassociated alpha.

    Returns an error with a message a user can act on for an unsupported name, an empty
    picture or a failed write. Any thread, one writer per picture.
*/
juce::Result writeImageFile (const juce::File& target, SxImageRgbaBytes& picture, float dpiX, float dpiY, const juce::NamedValueSet& properties);

/** Encodes the picture as an uncompressed 8-bit RGBA TIFF (one strip per row, rows top
    first, samples red, green, blue, alpha; ExtraSamples unassociated alpha; XResolution
    and YResolution as given, no ResolutionUnit). False when libtiff fails. Any thread.
*/
bool encodeTiffImage (const SxImageRgbaBytes& picture, float dpiX, float dpiY, juce::MemoryBlock& out);

/** The message a save failure into target shows. */
juce::String getSaveFailedMessage (const juce::File& target);

/** The message for a name whose type no writer takes. */
juce::String getUnsupportedSaveTypeMessage (const juce::File& target);

//==============================================================================
/** Bytes a full-size render of an input of width x height pixels may take at its peak,
    on top of the photo already held: the composite and the effect's working images,
    and the writer's copy.
*/
int64_t estimateFullSizeRenderBytes (int inputWidth, int inputHeight) noexcept;

/** Ok when the estimate fits into availableBytes (a negative value means unknown and
    passes); otherwise an error saying the photo is too large for the memory left.
*/
juce::Result checkFullSizeRenderMemory (int inputWidth, int inputHeight, int64_t availableBytes);
