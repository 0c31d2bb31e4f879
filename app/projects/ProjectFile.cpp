/*
 * Turns the bytes of a project file into settings, a photo and a resolution, and writes projects
 * in the VER3 form. Reading goes from readProjectFile, which checks the size and loads the whole
 * file, to readProjectData, which picks the form from the first four bytes. VER3 and VER2 carry
 * the photo inside the settings, while the oldest form has it after them. Saving goes through
 * writeProjectSave, which puts the photo into the settings, encodes the thumbnail and passes both
 * to writeProjectFile.
 */
#include "app/projects/ProjectFile.h"

#include "app/presets/PresetFile.h"

#include "core/files/SxAtomicFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySetFile.h"
#include "panels/presets/PresetFiles.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr size_t projectWriteBuffer = 16384;

/** Reads settings in byte form that must fill exactly [data, data + size). */
bool readWholeByteForm (const char* data, size_t size, SxPropertySet& settings)
{
    // The end is located before parsing, so bytes left over after the settings are refused rather
    // than ignored.
    const auto end = findByteFormEnd (data, size);

    if (! end.has_value() || *end != size)
        return false;

    juce::MemoryInputStream in (data, size, false);
    return settings.readFromStream (in);
}

juce::Result readPhotoFromSettings (ProjectFileContents& contents)
{
    // Starts false, and a non-null photo is not enough: the read must also report that it was
    // complete.
    bool complete = false;
    contents.photo = SxImageRgbaBytes::createFromPropertySet (contents.settings, projectPhotoKey, false, &complete);

    if (contents.photo == nullptr || contents.photo->isEmpty() || ! complete)
        return juce::Result::fail ("The project's photo is missing or damaged.");

    return juce::Result::ok();
}

juce::Result readOldestForm (const char* data, size_t size, ProjectFileContents& contents)
{
    // The text is bounded by the file: without its closing zero byte it is cut off.
    const auto* textStart = data + 4;
    // The caller has checked that size is at least 4, so size - 4 cannot wrap. At exactly 4
    // nothing is searched and the text counts as cut off.
    const auto* zero = static_cast<const char*> (std::memchr (textStart, 0, size - 4));

    if (zero == nullptr)
        return juce::Result::fail ("The project's settings are cut off.");

    const auto textBytes = (size_t) (zero - textStart);

    // The JUCE calls take an int length, so the size is bounded before the cast; a larger one
    // could turn negative.
    if (textBytes > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (textStart, (int) textBytes))
        return juce::Result::fail ("The project's settings are not text.");

    const auto xml = parsePropertySetXml (juce::String::fromUTF8 (textStart, (int) textBytes));

    if (xml == nullptr || ! contents.settings.restoreFromPlistXml (*xml))
        return juce::Result::fail ("The project's settings do not read.");

    // The + 1 steps over the zero byte: with 100 bytes of text the zero is at 104 and the photo
    // starts at 105. If the zero is the last byte, the stream is empty.
    const auto imageOffset = (size_t) (zero - data) + 1;
    juce::MemoryInputStream in (data + imageOffset, size - imageOffset, false);
    bool complete = false;
    contents.photo = SxImageRgbaBytes::readFromStream (in, &complete);

    if (contents.photo == nullptr || contents.photo->isEmpty() || ! complete)
        return juce::Result::fail ("The project's photo is missing or damaged.");

    return juce::Result::ok();
}
} // namespace

//==============================================================================
float readProjectResolution (const SxPropertySet& settings, const juce::String& key)
{
    if (! settings.containsKey (key))
        return 72.0f;

    const auto value = settings.getValue (key, {}).getFloatValue();
    // The finite test also stops infinity, which the comparison alone would let through. A stored
    // 300 is kept; 0 or -5 gives 72.
    return std::isfinite (value) && value > 0.0f ? value : 72.0f;
}

juce::Result readProjectData (const void* data, size_t size, ProjectFileContents& contents)
{
    // The four-byte comparisons and the size - 4 below rely on this minimum.
    if (data == nullptr || size < 4)
        return juce::Result::fail ("The file is too short to be a project.");

    const auto* bytes = static_cast<const char*> (data);

    try
    {
        if (std::memcmp (bytes, "VER3", 4) == 0)
        {
            // The stored offset must be where the settings end and the thumbnail must run
            // to the end of the file: anything else is forged or damaged.
            if (! hasConsistentVer3Layout (data, size))
                return juce::Result::fail ("The project's header does not match its contents.");

            // The offset counts from the start of the file, header included: 5012 means 5000 bytes
            // of settings starting at byte 12. The layout check has to come first, because an
            // offset below 12 would make the subtraction wrap.
            const auto offset = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
            contents.form = ProjectFileForm::ver3;

            if (! readWholeByteForm (bytes + 12, offset - 12, contents.settings))
                return juce::Result::fail ("The project's settings are damaged.");
        }
        else if (std::memcmp (bytes, "VER2", 4) == 0)
        {
            contents.form = ProjectFileForm::ver2;

            if (! readWholeByteForm (bytes + 4, size - 4, contents.settings))
                return juce::Result::fail ("The project's settings are damaged.");
        }
        else
        {
            contents.form = ProjectFileForm::oldest;
            const auto result = readOldestForm (bytes, size, contents);

            if (result.failed())
                return result;
        }

        // The oldest form has already read its photo from behind the text; the other two take it
        // from the settings just parsed.
        if (contents.form != ProjectFileForm::oldest)
        {
            const auto result = readPhotoFromSettings (contents);

            if (result.failed())
                return result;
        }
    }
    catch (const std::bad_alloc&)
    {
        contents.photo.reset();
        return juce::Result::fail ("There is not enough memory to open the project.");
    }

    contents.dpiX = readProjectResolution (contents.settings, "doc_WidthDPI");
    contents.dpiY = readProjectResolution (contents.settings, "doc_HeightDPI");
    return juce::Result::ok();
}

juce::Result readProjectFile (const juce::File& file, ProjectFileContents& contents)
{
    const auto size = file.getSize();

    if (! file.existsAsFile())
        return juce::Result::fail ("The project file does not exist.");

    // Checked before loading, so the size of the file bounds the allocation.
    if (size <= 0 || size > maxProjectFileBytes)
        return juce::Result::fail ("The file is empty or too large to be a project.");

    juce::MemoryBlock data;

    try
    {
        // Comparing with the size taken earlier catches a short read and a file that changed
        // length in between.
        if (! file.loadFileAsData (data) || (juce::int64) data.getSize() != size)
            return juce::Result::fail ("The project file could not be read.");
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("There is not enough memory to open the project.");
    }

    return readProjectData (data.getData(), data.getSize(), contents);
}

juce::Result writeProjectFile (const juce::File& target, const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg)
{
    const auto settingsBytes = propertySetToBytes (settings);
    const auto offset = (juce::int64) 12 + (juce::int64) settingsBytes.getSize();

    // The sum is made in 64 bits. Keeping it within the limit also makes both casts to int below
    // fit. Settings of 5000 bytes and a thumbnail of 3000 give an offset of 5012 and a file of
    // 8012 bytes.
    if (offset + (juce::int64) thumbnailJpeg.getSize() > maxProjectFileBytes)
        return juce::Result::fail ("The project is too large to be saved.");

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("The folder \"" + target.getParentDirectory().getFullPathName() + "\" could not be created.");

    // The order is the one readProjectData expects, and writeInt stores little-endian as the
    // reader decodes it. The chain stops at the first write that fails, and its false result is
    // what reports the failure.
    const bool written = writeFileAtomically (target, projectWriteBuffer, [&] (juce::OutputStream& out)
                                              { return out.write ("VER3", 4)
                                                       && out.writeInt ((int) offset)
                                                       && out.writeInt ((int) thumbnailJpeg.getSize())
                                                       && out.write (settingsBytes.getData(), settingsBytes.getSize())
                                                       && out.write (thumbnailJpeg.getData(), thumbnailJpeg.getSize()); });

    if (! written)
        return juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written.");

    return juce::Result::ok();
}

//==============================================================================
bool storeProjectPhoto (SxPropertySet& set, const SxImageRgbaBytes& photo, float dpiX, float dpiY)
{
    if (! photo.saveToPropertySet (set, projectPhotoKey, false))
        return false;

    set.setValue ("doc_WidthDPI", dpiX);
    set.setValue ("doc_HeightDPI", dpiY);
    return true;
}

juce::Result writeProjectSave (ProjectSaveData& data, const juce::File& target)
{
    if (! data.photo)
        return juce::Result::fail ("There is no photo to save as a project.");

    try
    {
        // The photo is stored into data.settings itself, so the save changes the data it was
        // handed.
        if (! storeProjectPhoto (data.settings, *data.photo, data.dpiX, data.dpiY))
            return juce::Result::fail ("The photo is too large to be stored in a project.");

        // Without a picture the block is empty and the header gets a thumbnail length of 0.
        const auto thumbnail = data.thumbnailPicture != nullptr ? encodePresetThumbnail (*data.thumbnailPicture) : juce::MemoryBlock();
        return writeProjectFile (target, data.settings, thumbnail);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("There is not enough memory to save the project.");
    }
}
