#pragma once

#include "core/base/SxSmartPtr.h"
#include "core/properties/SxPropertySet.h"

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;

//==============================================================================
// Project files: a whole document (the photo at full resolution with its resolution, the
// layer stack, the colour history and a thumbnail). Three forms are read:
//   "VER3": magic, the thumbnail offset and length (32-bit little-endian), the settings in
//           byte form, then a JPEG thumbnail (the form written);
//   "VER2": magic, then the settings in byte form;
//   oldest: a 32-bit value (ignored), the settings as NUL-terminated plist XML text, then
//           the photo as an image block.
// Project files come from outside: every field is checked before anything is allocated
// or sought to, and a file that fails any check gives nothing. Any thread.

/** The largest project file read (the header's 32-bit offsets cannot describe more). */
inline constexpr juce::int64 maxProjectFileBytes = (juce::int64) std::numeric_limits<juce::int32>::max();

/** The key of the photo inside a project's settings. */
inline constexpr const char* projectPhotoKey = "ORIG_IMAGE";

/** The form a project file was read in. */
enum class ProjectFileForm
{
    ver3,
    ver2,
    oldest
};

/** What a project file holds, read into temporaries. */
struct ProjectFileContents
{
    ProjectFileForm form = ProjectFileForm::ver3;
    SxPropertySet settings; // the layer stack, the colour history and the resolution keys
    std::unique_ptr<SxImageRgbaBytes> photo; // always present in a successful read
    float dpiX = 72.0f, dpiY = 72.0f;
};

/** Reads the bytes of a whole project file into contents. Fails (contents unspecified)
    for: fewer than 4 bytes; a "VER3" header whose offset is not where its settings end or
    whose offset + length is not the size; settings in byte form that are damaged or do not
    end where the form says; oldest-form text without its closing zero byte, not UTF-8 or
    not a settings plist; a photo that is missing, damaged or of a refused size. The
    message names what was wrong. */
juce::Result readProjectData (const void* data, size_t size, ProjectFileContents& contents);

/** The same for a file: a missing, empty or unreadable file, or one larger than
    maxProjectFileBytes, fails too. */
juce::Result readProjectFile (const juce::File& file, ProjectFileContents& contents);

/** The resolution a project stores, or 72 when the value is missing, not a number or not
    positive. */
float readProjectResolution (const SxPropertySet& settings, const juce::String& key);

/** Writes a "VER3" project: "VER3", 12 + n (n = the settings' byte-form size), the
    thumbnail's size, the settings, then the thumbnail. The target is either the complete
    new file or left as it was; its folder is created when missing. Fails when the
    settings are too large for the header's 32-bit fields or the write fails. */
juce::Result writeProjectFile (const juce::File& target, const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg);

/** What a project save writes, gathered on the message thread so that the worker that
    encodes and writes it reads nothing the user may change meanwhile: the settings (layer
    stack and colour history), the photo (shared: a new photo replaces it rather than
    changing it) with its resolution, and a copy of the picture for the thumbnail. */
struct ProjectSaveData
{
    SxPropertySet settings;
    SxRef<SxImageRgbaBytes> photo;
    float dpiX = 72.0f, dpiY = 72.0f;
    std::unique_ptr<SxImageRgbaBytes> thumbnailPicture; // null: no thumbnail
};

/** Stores the photo under projectPhotoKey and the resolution ("doc_WidthDPI",
    "doc_HeightDPI"); false (nothing stored) for a photo too large to store. */
bool storeProjectPhoto (SxPropertySet& set, const SxImageRgbaBytes& photo, float dpiX, float dpiY);

/** Writes the gathered project (photo stored into its settings, thumbnail encoded) with
    writeProjectFile. Fails without a photo, for a photo too large to store, when memory
    runs out or when the write fails. Any thread. */
juce::Result writeProjectSave (ProjectSaveData& data, const juce::File& target);
