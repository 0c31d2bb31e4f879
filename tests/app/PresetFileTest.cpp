// Preset files as the application reads and writes them: the four forms, the "VER3"
// layout, the square thumbnail, and the data wipe that must stay inside the product folder.

#include "app/presets/PresetFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "panels/presets/PresetFiles.h"
#include "tests/app/AppEnvironmentSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Checks preset files at the byte level, then the thumbnails made for them, then the wipe of the
// data folder. Layout tests build bytes by hand or with the writer and pass them to the readers,
// so offsets and lengths are compared with figures worked out independently. Thumbnail tests paint
// coloured bands and look at which colour survives at chosen pixels, using the same packed order
// as this helper: blue highest, then green, red and alpha. The wipe tests work on folder trees
// below a private root, with links leading out of the wiped folder to prove that their targets
// survive.
uint32_t packed (uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return ((uint32_t) b << 24) | ((uint32_t) g << 16) | ((uint32_t) r << 8) | a;
}

/** Which of pure red, green and blue the pixel is (within area averaging's rounding), or 0. */
char primaryOf (uint32_t pixel)
{
    // Undoes the order used by packed: pure red with full alpha is 0x0000FFFF, which gives r 255,
    // g 0 and b 0 here.
    const int r = (int) ((pixel >> 8) & 255), g = (int) ((pixel >> 16) & 255), b = (int) (pixel >> 24);
    const auto near = [] (int v, int want)
    { return std::abs (v - want) <= 2; };
    // Each colour needs all three channels within 2 of its pure value, so a pixel blended from two
    // bands matches none of them and gives 0.
    return near (r, 255) && near (g, 0) && near (b, 0) ? 'r' : near (r, 0) && near (g, 255) && near (b, 0) ? 'g'
                                                           : near (r, 0) && near (g, 0) && near (b, 255)   ? 'b'
                                                                                                           : 0;
}

/** Vertical bands: green before column greenEnd, red before redEnd, blue after. */
std::unique_ptr<SxImageRgbaBytes> makeBands (int width, int height, int greenEnd, int redEnd)
{
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);

    // The green test comes first, so redEnd is a column number and not a width: with 400 and 1200,
    // red covers columns 400 to 1199.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->setPixel (x < greenEnd ? packed (0, 255, 0) : x < redEnd ? packed (255, 0, 0)
                                                                              : packed (0, 0, 255),
                               x,
                               y);

    return picture;
}

// Reads four bytes without a bounds check, so the caller must make sure that offset + 4 lies
// within the data.
juce::int32 intAt (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

/** "VER2"/"VER3" bytes written by hand: magic, optional thumbnail fields, one pair. */
juce::MemoryBlock byteFormPreset (const char* magic, std::optional<std::pair<juce::int32, juce::int32>> fields, const char* key, const char* value)
{
    juce::MemoryOutputStream out;
    // Four bytes only: the magic is stored without a terminating zero.
    out.write (magic, 4);

    // Without the fields the pair count follows the magic directly at byte 4; with them it sits at
    // byte 12.
    if (fields.has_value())
    {
        out.writeInt (fields->first);
        out.writeInt (fields->second);
    }

    out.writeInt (1);
    // The extra byte is the terminating zero, which is what separates a key from its value, as no
    // length is stored.
    out.write (key, std::strlen (key) + 1);
    out.write (value, std::strlen (value) + 1);
    return out.getMemoryBlock();
}
} // namespace

//==============================================================================
TEST (PresetFileLayout, Ver3HoldsTheSettingsEndAndTheThumbnailLength)
{
    SxPropertySet set;
    set.setValue ("depth", "0.5"); // 4 + (6 + 4) = 14 bytes of byte form
    set.setValue ("k", ""); // + (2 + 1) = 17
    // The size is given explicitly so that the literal's terminating zero is left out: 2 marker
    // bytes, 9 of text and 2 marker bytes.
    juce::MemoryBlock jpeg ("\xff\xd8 picture \xff\xd9", 13);

    const auto data = makeVer3PresetData (set, jpeg);
    ASSERT_EQ (data.getSize(), 12u + 17u + 13u);
    EXPECT_EQ (std::memcmp (data.getData(), "VER3", 4), 0);
    // The field at byte 4 is the offset where the settings end, 29, counted from the start of the
    // file. The field at byte 8 is what remains of the 42 bytes, 13.
    EXPECT_EQ (intAt (data, 4), 12 + 17);
    EXPECT_EQ (intAt (data, 8), (juce::int32) data.getSize() - (12 + 17));
    EXPECT_TRUE (hasConsistentVer3Layout (data.getData(), data.getSize()));

    const auto back = readPresetData (data.getData(), data.getSize(), true);
    EXPECT_EQ (back.form, PresetFileForm::ver3);
    EXPECT_EQ (back.settings.getValue ("depth"), "0.5");
    // The value is empty, so only containsKey can tell a pair that was read from one that was
    // lost.
    EXPECT_TRUE (back.settings.containsKey ("k"));
}

TEST (PresetFileLayout, ThumbnailFieldsNeverChangeTheSettingsRead)
{
    // Whatever a file claims in its thumbnail fields, the settings come from byte 12 on.
    const std::pair<juce::int32, juce::int32> fields[] = {
        { 0, 0 }, { 12 + 18, 0 }, { -1, -1 }, { 12, 100000 }, { 0x7fffffff, 0x7fffffff }, { 4, 4 }
    };

    for (const auto& f : fields)
    {
        const auto data = byteFormPreset ("VER3", f, "crinkle", "0.75");
        const auto read = readPresetData (data.getData(), data.getSize(), true);
        EXPECT_EQ (read.form, PresetFileForm::ver3) << f.first;
        // Exactly one pair: a reader that let the fields move its start or end would lose the pair
        // or pick up extra ones.
        EXPECT_EQ (read.settings.getAllProperties().size(), 1) << f.first;
        EXPECT_EQ (read.settings.getValue ("crinkle"), "0.75") << f.first;
    }
}

TEST (PresetFileLayout, EachFormIsRecognisedByItsFirstBytes)
{
    struct Case
    {
        juce::MemoryBlock data;
        bool withLines;
        PresetFileForm form;
        int pairs, lines;
    };

    // Two key and string couples, which is where the expected count of 2 pairs comes from.
    const juce::String xml ("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>1</string><key>b</key><string>2</string></dict></plist>");
    const juce::String text ("first line\nsecond line\n");
    const Case cases[] = {
        { byteFormPreset ("VER2", std::nullopt, "a", "1"), true, PresetFileForm::ver2, 1, 0 },
        { juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()), true, PresetFileForm::xml, 2, 0 },
        { juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true, PresetFileForm::lines, 0, 2 },
        { juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), false, PresetFileForm::unreadable, 0, 0 },
        { juce::MemoryBlock ("VER3\x01\x00", 6), true, PresetFileForm::unreadable, 0, 0 }, // cut inside the header
        { juce::MemoryBlock(), true, PresetFileForm::unreadable, 0, 0 },
        { juce::MemoryBlock ("\xcd\xea\x60", 3), true, PresetFileForm::unreadable, 0, 0 }, // not UTF-8
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // The same text is tried with and without withLines, so plain lines are a form only when
        // the caller asks for them. The last three cases do ask and must still be refused, so the
        // line form does not take in whatever the others reject.
        const auto read = readPresetData (c.data.getData(), c.data.getSize(), c.withLines);
        EXPECT_EQ (read.form, c.form) << i;
        EXPECT_EQ (read.settings.getAllProperties().size(), c.pairs) << i;
        EXPECT_EQ (read.lines.size(), c.lines) << i;
    }
}

TEST (PresetFileLayout, ThumbnailReadersRefuseALayoutAWriterNeverMakes)
{
    SxPropertySet set;
    set.setValue ("a", "1");
    juce::Image picture (juce::Image::RGB, 8, 8, true);
    juce::MemoryOutputStream jpegOut;
    // A real JPEG is needed, because the extracted thumbnail has to decode into a valid image.
    juce::JPEGImageFormat().writeImageToStream (picture, jpegOut);

    auto good = makeVer3PresetData (set, jpegOut.getMemoryBlock());
    // The unaltered file must work first; only then do the refusals below show that the changed
    // length is the cause.
    EXPECT_TRUE (extractEmbeddedThumbnail (good.getData(), good.getSize()).isValid());

    // A length that does not reach the end, and one pointing past it.
    for (const juce::int32 length : { intAt (good, 8) - 1, intAt (good, 8) + 1 })
    {
        // Works on a copy, so each round changes the length of an intact file. Only the four bytes
        // at offset 8 differ, and the picture data stays whole.
        auto forged = good;
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        std::memcpy (static_cast<char*> (forged.getData()) + 8, &le, 4);
        EXPECT_FALSE (hasConsistentVer3Layout (forged.getData(), forged.getSize())) << length;
        EXPECT_FALSE (extractEmbeddedThumbnail (forged.getData(), forged.getSize()).isValid()) << length;
    }
}

//==============================================================================
TEST (PresetThumbnail, AWidePictureFillsTheHeightAndIsCroppedEqually)
{
    // 1600 x 800: green, red, blue bands of 400, 800 and 400 columns. Covering 400 x 400
    // scales by one half (800 x 400) and crops 200 columns on each side: only red stays.
    const auto picture = makeBands (1600, 800, 400, 1200);

    const auto thumbnail = makePresetThumbnail (*picture);
    ASSERT_NE (thumbnail, nullptr);
    ASSERT_EQ (thumbnail->width, 400);
    ASSERT_EQ (thumbnail->height, 400);

    // The scaled red band runs from column 200 to 599, exactly the part that is kept. A crop
    // shifted by a single column would bring green or blue into one of the corners.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 399, 0 }, { 0, 399 }, { 399, 399 }, { 200, 200 } })
        EXPECT_EQ (primaryOf (thumbnail->getPixel (x, y)), 'r') << x << "," << y;

    // A picture a band narrower on the left shows where the crop falls: 1500 x 800 with
    // green up to column 300 scales to 750 x 400 and loses 175 columns on each side, so
    // the green (150 scaled columns) is gone and the blue (400 source, 200 scaled) keeps 25.
    const auto shifted = makeBands (1500, 800, 300, 1100);
    const auto cropped = makePresetThumbnail (*shifted);
    EXPECT_EQ (primaryOf (cropped->getPixel (0, 200)), 'r');
    // Blue starts at source column 1100, which is 550 after scaling and 375 after the crop.
    // Columns 370 and 380 lie on either side of that edge, clear of any blending.
    EXPECT_EQ (primaryOf (cropped->getPixel (370, 200)), 'r');
    EXPECT_EQ (primaryOf (cropped->getPixel (380, 200)), 'b');
    EXPECT_EQ (primaryOf (cropped->getPixel (399, 200)), 'b');
}

TEST (PresetThumbnail, ATransparentPictureGivesUniformGrey)
{
    // Taller than wide, and smaller than 400 across, so the picture also has to be enlarged to
    // fill the square.
    SxImageRgbaBytes picture (300, 500); // transparent black
    const auto thumbnail = makePresetThumbnail (picture);
    ASSERT_NE (thumbnail, nullptr);

    for (int y = 0; y < 400; y += 7)
        for (int x = 0; x < 400; x += 7)
            ASSERT_EQ (thumbnail->getPixel (x, y), packed (127, 127, 127)) << x << "," << y;

    // Encoded, it stays grey within JPEG's rounding.
    const auto jpeg = encodePresetThumbnail (picture);
    const auto decoded = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    ASSERT_EQ (decoded.getWidth(), 400);
    ASSERT_EQ (decoded.getHeight(), 400);

    for (const auto& [x, y] : { std::pair { 0, 0 }, { 399, 399 }, { 123, 321 } })
    {
        const auto c = decoded.getPixelAt (x, y);
        EXPECT_NEAR (c.getRed(), 127, 2);
        EXPECT_NEAR (c.getGreen(), 127, 2);
        EXPECT_NEAR (c.getBlue(), 127, 2);
    }
}

//==============================================================================
namespace
{
// The ASSERT macros return from the function they stand in, which must therefore return void. A
// failure here ends this helper and is recorded, but the calling test goes on.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

// symlink takes the target first and the new link second, the same order as these parameters.
void makeLink (const juce::File& target, const juce::File& link)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}
} // namespace

TEST (DataWipe, RemovesVisibleEntriesKeepsDottedOnesAndNeverFollowsLinks)
{
    PrivateFolder root;
    const auto product = root.folder.getChildFile ("Product");
    const auto outside = root.folder.getChildFile ("Outside");
    writeText (outside.getChildFile ("keep.txt"), "user data");

    writeText (product.getChildFile ("Product.plist"), "settings");
    writeText (product.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("A.pre"), "preset");
    // A dotted name is spared only directly inside the product folder; below a visible folder it
    // is removed along with it.
    writeText (product.getChildFile ("EffectPresets").getChildFile (".inner"), "goes with its folder");
    writeText (product.getChildFile (".hidden"), "stays");
    writeText (product.getChildFile (".cache").getChildFile ("x"), "stays");
    // Links to a folder and to a file, and one nested a level down, so a wipe that followed any of
    // them would reach keep.txt.
    makeLink (outside, product.getChildFile ("linkToFolder"));
    makeLink (outside.getChildFile ("keep.txt"), product.getChildFile ("linkToFile"));
    makeLink (outside, product.getChildFile ("EffectPresets").getChildFile ("nestedLink"));

    EXPECT_TRUE (clearDataFolderContents (product));

    juce::StringArray left;

    // Hidden entries are listed too, since no flag excludes them. Links are not followed, so the
    // listing stays within the product folder.
    for (const auto& f : product.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        left.add (f.getRelativePathFrom (product));

    // The order in which a folder is listed is not fixed, so the names are sorted before they are
    // compared as one string.
    left.sort (false);
    EXPECT_EQ (left.joinIntoString (";"), ".cache;.cache/x;.hidden");
    EXPECT_EQ (outside.getChildFile ("keep.txt").loadFileAsString(), "user data");
}

TEST (DataWipe, RefusesAnythingButTheProductFolderItself)
{
    PrivateFolder root;
    const auto home = root.folder.getChildFile ("home");
    const auto config = home.getChildFile ("config");
    const auto product = config.getChildFile ("Product");
    writeText (product.getChildFile ("a.txt"), "a");
    writeText (config.getChildFile ("other.txt"), "another program's");
    writeText (home.getChildFile ("mine.txt"), "the user's");
    // The link lies outside the configuration folder but leads to the real product folder, so the
    // refusal has to look at the path given and not just at where it ends up.
    const auto link = root.folder.getChildFile ("ProductLink");
    makeLink (product, link);

    const ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());
    const ScopedEnvironment configVariable ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
    // The refusals below depend on which folder counts as the configuration folder. If the
    // variables had not taken effect they would prove nothing, so the test stops here.
    ASSERT_EQ (getUserConfigFolder(), config);

    // An empty product name leaves the configuration folder itself; a link, the home
    // folder and every ancestor are refused too.
    for (const auto& target : { config, config.getChildFile (""), home, root.folder, juce::File ("/"), link, root.folder.getChildFile ("missing") })
        EXPECT_FALSE (clearDataFolderContents (target)) << target.getFullPathName();

    EXPECT_TRUE (config.getChildFile ("other.txt").existsAsFile());
    EXPECT_TRUE (home.getChildFile ("mine.txt").existsAsFile());
    EXPECT_TRUE (product.getChildFile ("a.txt").existsAsFile());

    // The real product folder is accepted under the same environment, which shows that the
    // refusals came from the targets and not from a wipe that always fails.
    EXPECT_TRUE (clearDataFolderContents (product));
    EXPECT_FALSE (product.getChildFile ("a.txt").exists());
    // Only the contents go; the folder itself has to remain.
    EXPECT_TRUE (product.isDirectory());
}
