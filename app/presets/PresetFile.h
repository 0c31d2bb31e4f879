#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;

//==============================================================================
// Preset files as the application reads and writes them. A preset file is one of:
//   "VER3": magic, the thumbnail offset and length (32-bit little-endian), the settings in
//           byte form, then a JPEG thumbnail;
//   "VER2": magic and the settings in byte form;
//   XML:    the settings' plist XML form (the built-in presets);
//   lines:  the oldest form, plain text lines.
// Any thread unless said otherwise.

/** The largest preset file read; larger files load nothing. */
inline constexpr juce::int64 maxPresetFileBytes = (juce::int64) 256 << 20;

/** The side of the square thumbnail a saved preset carries. */
inline constexpr int presetThumbnailSize = 400;

/** The form a preset file was read in. */
enum class PresetFileForm
{
    unreadable, // missing, empty, too large, or nothing readable
    ver3,
    ver2,
    xml,
    lines
};

/** What a preset file holds. */
struct PresetFileContents
{
    PresetFileForm form = PresetFileForm::unreadable;
    SxPropertySet settings; // the pairs of the "VER3", "VER2" and XML forms
    juce::StringArray lines; // the lines of the text form

    /** Whether the file gave at least one pair. */
    bool hasSettings() const { return settings.getAllProperties().size() > 0; }
};

/** Reads the bytes of a preset file. The first four bytes choose the form: "VER3" skips
    its two thumbnail fields without looking at them, "VER2" starts the settings at once,
    anything else is parsed as XML (through the sanitising parser). Text that is not XML
    becomes lines when withTextLines is set (an empty text gives none); otherwise the form
    is unreadable. A damaged byte form keeps the pairs read before the damage.
*/
PresetFileContents readPresetData (const void* data, size_t size, bool withTextLines);

/** The same for a file; a missing, empty or unreadable file, or one larger than
    maxPresetFileBytes, gives an unreadable result.
*/
PresetFileContents readPresetFile (const juce::File& file, bool withTextLines);

/** A layer preset: the extension ".prel", or a preset extension in a folder named
    "Layer_Presets".
*/
bool isLayerPresetFile (const juce::File& file);

/** Whether a preset name can name a file in the preset folder: not empty, not "." or "..",
    no path separator and no zero character.
*/
bool isUsablePresetName (const juce::String& name);

//==============================================================================
/** The 400 x 400 thumbnail of a picture: the picture scaled with area averaging to cover
    the square (aspect kept, centred, the overflow cropped equally on both sides),
    composited over opaque grey (127, 127, 127), so transparent parts show grey. Null for
    an empty picture.
*/
std::unique_ptr<SxImageRgbaBytes> makePresetThumbnail (const SxImageRgbaBytes& picture);

/** The thumbnail encoded as JPEG at quality 0.85; empty for an empty picture. */
juce::MemoryBlock encodePresetThumbnail (const SxImageRgbaBytes& picture);

/** The bytes of a "VER3" preset: "VER3", 12 + n (n = the settings' byte-form size), the
    thumbnail's size, the settings, then the thumbnail bytes.
*/
juce::MemoryBlock makeVer3PresetData (const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg);

/** Writes a "VER3" preset so that the target is either the complete new file or left as
    it was (written beside it, then renamed over it). False when the folder is missing or
    the write fails.
*/
bool writeVer3PresetFile (const juce::File& target, const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg);

/** The bytes of a "VER2" preset: "VER2", then the settings in byte form. */
juce::MemoryBlock makeVer2PresetData (const SxPropertySet& settings);

/** Writes a "VER2" preset the way writeVer3PresetFile writes its form. */
bool writeVer2PresetFile (const juce::File& target, const SxPropertySet& settings);

//==============================================================================
/** Empties the application's data folder: every entry directly inside it whose name does
    not begin with a dot goes, with everything below it; entries beginning with a dot stay
    with their contents. A symbolic link is removed, never followed.

    The folder must be the product folder itself: nothing happens (false) when it is a
    symbolic link, the file-system root, the home folder, the per-user configuration
    folder, or an ancestor of any of them, or when its name is empty or begins with a dot.
    Returns true when every entry it had to remove is gone.
*/
bool clearDataFolderContents (const juce::File& productFolder);
