/*
 * Turns preset bytes into settings or text lines and back, and empties the data folder.
 * readPresetFile bounds the size and loads the bytes; readPresetData then picks the form from the
 * first four of them and falls back to XML, then to plain lines. Writing builds the complete block
 * in memory before the atomic writer touches the disk. The folder clearing is separate from the
 * presets and rests on lstat, which sees a link itself and not its target. Nothing is kept between
 * calls.
 */
#include "app/presets/PresetFile.h"

#include "core/files/SxAtomicFile.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySetFile.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uint32_t thumbnailGrey = 0x7f7f7fffu; // opaque (127, 127, 127)
constexpr size_t presetWriteBuffer = 16384;

PresetFileContents readByteForm (const char* data, size_t size, PresetFileForm form)
{
    PresetFileContents contents;
    // The false makes the stream read the caller's bytes in place, without a copy, so they must
    // stay alive until the settings are read.
    juce::MemoryInputStream in (data, size, false);
    contents.settings.readFromStream (in);
    // Set whatever the stream gave: a known magic followed by no readable pair still reports its
    // form, and hasSettings() tells the difference.
    contents.form = form;
    return contents;
}

bool isSymbolicLink (const juce::File& file)
{
    struct stat info;
    // A path that lstat cannot look up counts as no link.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** Removes an entry and, for a real folder, everything below it; links are unlinked. */
bool removeTree (const juce::File& entry)
{
    struct stat info;
    const auto path = entry.getFullPathName();

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return true; // already gone

    if (! S_ISDIR (info.st_mode))
        return ::unlink (path.toRawUTF8()) == 0;

    bool removed = true;

    // removeTree stands first in the && so that one failed child does not keep its siblings from
    // being removed.
    for (const auto& child : entry.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        removed = removeTree (child) && removed;

    // rmdir takes only an empty folder, so it has to come after the children.
    return ::rmdir (path.toRawUTF8()) == 0 && removed;
}

bool isSameOrAncestorOf (const juce::File& folder, const juce::File& other)
{
    return folder == other || other.isAChildOf (folder);
}
} // namespace

//==============================================================================
PresetFileContents readPresetData (const void* data, size_t size, bool withTextLines)
{
    PresetFileContents contents;

    if (data == nullptr || size == 0)
        return contents;

    const auto* bytes = static_cast<const char*> (data);

    // The thumbnail fields of "VER3" are skipped unread: what a file claims there never
    // changes the settings it loads.
    if (size >= 4 && std::memcmp (bytes, "VER3", 4) == 0)
        return size >= 12 ? readByteForm (bytes + 12, size - 12, PresetFileForm::ver3) : contents;

    if (size >= 4 && std::memcmp (bytes, "VER2", 4) == 0)
        return readByteForm (bytes + 4, size - 4, PresetFileForm::ver2);

    // The text is bounded by the data's size; a zero byte ends it early. Bytes that are not
    // well-formed UTF-8 are no preset of ours (JUCE would read past a cut sequence).
    const auto textBytes = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());

    if (! juce::CharPointer_UTF8::isValidString (bytes, textBytes))
        return contents;

    const auto text = juce::String::fromUTF8 (bytes, textBytes);

    // XML is tried before lines because any XML text would also split into lines.
    if (auto xml = parsePropertySetXml (text))
    {
        contents.settings.restoreFromPlistXml (*xml);
        contents.form = PresetFileForm::xml;
        return contents;
    }

    if (withTextLines && text.isNotEmpty())
    {
        // Two lines that each end in a line break split into three strings, the last one empty;
        // the step below brings that back to two.
        contents.lines.addLines (text);

        // A closing line break ends the last line; it does not start another.
        if (contents.lines.size() > 1 && contents.lines[contents.lines.size() - 1].isEmpty())
            contents.lines.remove (contents.lines.size() - 1);

        contents.form = PresetFileForm::lines;
    }

    return contents;
}

PresetFileContents readPresetFile (const juce::File& file, bool withTextLines)
{
    const auto size = file.getSize();

    // The limit is 256 << 20 = 268435456 bytes, and a file of exactly that size is still read.
    // Testing it before the load keeps a huge file out of memory.
    if (size <= 0 || size > maxPresetFileBytes || ! file.existsAsFile())
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return readPresetData (data.getData(), data.getSize(), withTextLines);
}

bool isLayerPresetFile (const juce::File& file)
{
    if (file.hasFileExtension ("prel"))
        return true;

    // The prefix test accepts ".pre" and longer extensions such as ".preset". Only the direct
    // parent folder counts, and its name must match in case.
    return file.getFileExtension().startsWithIgnoreCase (".pre") && file.getParentDirectory().getFileName() == "Layer_Presets";
}

bool isUsablePresetName (const juce::String& name)
{
    // Only the two special entries are refused for their dots; names such as "a.b" or "..x" pass.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}

//==============================================================================
std::unique_ptr<SxImageRgbaBytes> makePresetThumbnail (const SxImageRgbaBytes& picture)
{
    if (picture.isEmpty())
        return nullptr;

    // The resize changes the image in place, so it works on a clone and leaves the caller's
    // picture alone.
    auto covered = picture.clone();
    // The box is inclusive: corners at 0 and 399 make 400 pixels a side.
    covered->resizeToFill ({ 0.0f, 0.0f, (float) presetThumbnailSize - 1.0f, (float) presetThumbnailSize - 1.0f }, sxQualityAreaAverage);

    auto thumbnail = std::make_unique<SxImageRgbaBytes> (presetThumbnailSize, presetThumbnailSize);
    // The grey must be there first, since compositeOver blends the picture onto what the thumbnail
    // already holds.
    thumbnail->fill (thumbnailGrey);
    compositeOver (*thumbnail, *covered);
    return thumbnail;
}

juce::MemoryBlock encodePresetThumbnail (const SxImageRgbaBytes& picture)
{
    const auto thumbnail = makePresetThumbnail (picture);

    if (thumbnail == nullptr)
        return {};

    juce::Image image;
    thumbnail->toJuceImage (image);

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);

    // JPEG has no alpha channel; the thumbnail is already opaque over grey, so the change to RGB
    // loses nothing.
    if (! jpeg.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out))
        return {};

    return out.getMemoryBlock();
}

juce::MemoryBlock makeVer3PresetData (const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg)
{
    const auto settingsBytes = propertySetToBytes (settings);
    juce::MemoryOutputStream out;
    out.write ("VER3", 4);
    // The header takes 12 bytes: the magic and two 4-byte integers, which writeInt stores
    // little-endian on every machine. With 100 bytes of settings and a 5000-byte thumbnail the
    // fields are 112 and 5000, and the whole block is 5112 bytes.
    out.writeInt ((int) (12 + settingsBytes.getSize()));
    out.writeInt ((int) thumbnailJpeg.getSize());
    // Both blocks go in raw, with no length in front, so the header fields are what locates the
    // thumbnail.
    out << settingsBytes;
    out << thumbnailJpeg;
    return out.getMemoryBlock();
}

bool writeVer3PresetFile (const juce::File& target, const SxPropertySet& settings, const juce::MemoryBlock& thumbnailJpeg)
{
    const auto data = makeVer3PresetData (settings, thumbnailJpeg);
    return writeFileAtomically (target, presetWriteBuffer, [&data] (juce::OutputStream& out)
                                { return out.write (data.getData(), data.getSize()); });
}

juce::MemoryBlock makeVer2PresetData (const SxPropertySet& settings)
{
    juce::MemoryOutputStream out;
    out.write ("VER2", 4);
    // The settings start at byte 4 and run to the end, just as readPresetData takes them.
    out << propertySetToBytes (settings);
    return out.getMemoryBlock();
}

bool writeVer2PresetFile (const juce::File& target, const SxPropertySet& settings)
{
    const auto data = makeVer2PresetData (settings);
    return writeFileAtomically (target, presetWriteBuffer, [&data] (juce::OutputStream& out)
                                { return out.write (data.getData(), data.getSize()); });
}

//==============================================================================
bool clearDataFolderContents (const juce::File& productFolder)
{
    const auto name = productFolder.getFileName();

    // isDirectory() follows links, so a link to a folder would pass it; the link test has to be
    // made separately.
    if (name.trim().isEmpty() || name.startsWithChar ('.') || isSymbolicLink (productFolder) || ! productFolder.isDirectory())
        return false;

    // Never a folder that holds the user's other data.
    const juce::File root ("/");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Refuses a folder that is one of the three or contains one. With the home folder /home/u,
    // both /home/u and /home are refused, while a product folder below the configuration folder
    // passes.
    for (const auto& guarded : { root, home, getUserConfigFolder() })
        if (isSameOrAncestorOf (productFolder, guarded))
            return false;

    // The folder itself may sit below a link (a moved configuration folder); what counts is
    // that the path names a real folder whose entries are removed one by one.
    bool removed = true;

    // The listing includes hidden entries, so the name test is what spares them. It applies at
    // this level only: removeTree also deletes dot entries inside a folder that goes.
    for (const auto& entry : productFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (! entry.getFileName().startsWithChar ('.'))
            removed = removeTree (entry) && removed;

    // Also true when there was nothing to remove.
    return removed;
}
