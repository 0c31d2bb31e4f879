// The compiled-in user-interface catalogue: every name the program uses is there at the
// size the design states, the look-ups follow their matching rules, start-up makes the
// pictures reachable by name, and the generator repeats itself byte for byte.

#include "resources/SxUiCatalogue.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageCaches.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxNamedBinaryResources.h"
#include "core/resources/SxUiImageNames.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// An unknown name gives an invalid image, whose width and height are 0, so a size comparison in a
// test fails instead of crashing.
juce::Image decode (const SxUiImageName& entry)
{
    const void* data = nullptr;
    int size = 0;

    if (! findEmbeddedResource (entry.name, data, size))
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// The length is checked first, so a block shorter than the expected signature gives false and is
// not read past its end. The bytes are compared as unsigned char because 0xff and 0x89 would turn
// negative as signed char and never equal the int values in the list.
bool startsWith (const void* data, int size, std::initializer_list<int> magic)
{
    if (size < (int) magic.size())
        return false;

    int i = 0;

    for (auto byte : magic)
        if (static_cast<const unsigned char*> (data)[i++] != byte)
            return false;

    return true;
}
} // namespace

TEST (UiCatalogue, EveryNameIsStoredAtItsSizeAndInItsFormat)
{
    // The loop below shows that the manifest's names are all stored. Equal counts add the other
    // direction: with distinct names, the catalogue then holds nothing that the manifest lacks.
    ASSERT_EQ ((size_t) sxUiCatalogueEntryCount, uiImageManifestSize);

    for (const auto& entry : uiImageManifest)
    {
        const void* data = nullptr;
        int size = 0;
        ASSERT_TRUE (findEmbeddedResource (entry.name, data, size)) << entry.name;
        // The jpeg flag selects the expected signature: FF D8 opens a JPEG stream, 89 followed by
        // "PNG" a PNG one. This catches a picture stored in the other format, which the decoder
        // would accept just as well because it detects the format from the data.
        EXPECT_TRUE (entry.jpeg ? startsWith (data, size, { 0xff, 0xd8 }) : startsWith (data, size, { 0x89, 'P', 'N', 'G' })) << entry.name;

        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << entry.name;
        EXPECT_EQ (image.getWidth(), entry.width) << entry.name;
        EXPECT_EQ (image.getHeight(), entry.height) << entry.name;
        // JPEG has no alpha channel, so the decoded image must have one exactly when the flag is
        // false. A PNG written without alpha fails here too.
        EXPECT_EQ (image.hasAlphaChannel(), ! entry.jpeg) << entry.name;
    }
}

TEST (UiCatalogue, StatedSizesAreThoseOfTheDesign)
{
    struct Case
    {
        // The manifest entry carries its own width and height. The two numbers beside it repeat
        // the size by hand, so a wrong size in the manifest cannot confirm itself.
        SxUiImageName entry;
        int width, height;
    };

    // Sizes the design states outright, or twice the size it draws the picture at.
    const Case cases[] = {
        { uiImageIconPng, 1024, 1024 },
        { uiImageMultiBrushPreview, 2384, 1704 },
        { uiImageActivityRingThin, 130, 130 },
        { uiImageActivityRingThick, 130, 130 },
        { uiImageActivityWindow2, 472, 338 },
        { uiImageActivityWindowSmall, 300, 40 },
        { uiImageUiSliderThumbPhone, 38, 38 },
        { uiImageDragImageHere, 544, 544 },
        { uiImageButnTool, 102, 60 },
        { uiImageButnToolDown, 102, 60 },
        { uiImageCheckBoxSquareActive, 32, 32 },
        { uiImageNotifyNumberCircle, 26, 26 },
        { uiImageBoxBigDragHere, 116, 116 },
        { uiImageButnClose, 46, 46 },
        { uiImageButnClone, 38, 38 },
        { uiImageButnBluDialogR, 194, 62 },
        { uiImageButnBlkDialogLong, 386, 62 },
        { uiImageIconMtabInfo, 48, 48 },
        { uiImageToolDivider3, 508, 94 },
        { uiImageToolDivider1, 508, 94 },
        { uiImageToolDivider2or4, 508, 94 },
        { uiImageIconVertDivider, 4, 46 },
        { uiImageToolDividerLine, 4, 38 },
        { uiImageShareTableButtonDown, 516, 72 },
        { uiImageBreakerBarShare, 294, 2 },
        { uiImageShadowPreset, 220, 220 },
        { uiImageUiInsetRpanelBottom, 446, 54 },
        { uiImageUiRpanelTopLeft, 52, 54 },
        { uiImageUiRpanelTopCenter, 118, 54 },
        { uiImageEllipseNewToolbar, 100, 54 },
        { uiImageCategoryFrame, 110, 110 },
        { uiImageCategoryPlaceholder, 108, 108 },
        { uiImageSliderCentreMark, 2, 35 },
        { uiImageEyedropperCursor, 32, 32 },
    };

    // Two sources are held against the stated size: the constant in the manifest and the picture
    // that really decodes. A change to a picture's size therefore has to be made in the manifest,
    // in the catalogue and in this table.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.entry.width, c.width) << c.entry.name;
        EXPECT_EQ (c.entry.height, c.height) << c.entry.name;
        const auto image = decode (c.entry);
        EXPECT_EQ (image.getWidth(), c.width) << c.entry.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.entry.name;
    }

    // The three-slice buttons are drawn with 6-pixel caps: centre width = button width - 12.
    EXPECT_EQ (decode (uiImageButtonCyanLeft).getWidth() / 2 + decode (uiImageButtonCyanRight).getWidth() / 2, 12);

    // The slider's centre mark: left column grey 144, right column grey 228, opaque.
    const auto mark = decode (uiImageSliderCentreMark);
    // Both samples are taken from row 10 of the 35 rows. The colours must match exactly, and a
    // juce::Colour built from three values is opaque, so alpha is compared as well.
    EXPECT_EQ (mark.getPixelAt (0, 10), juce::Colour (144, 144, 144));
    EXPECT_EQ (mark.getPixelAt (1, 10), juce::Colour (228, 228, 228));
}

TEST (UiCatalogue, NameLookupIgnoresCaseButTheCacheDoesNot)
{
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE (findEmbeddedResource ("UI_ARROW-RIGHT", data, size));
    const void* exact = nullptr;
    int exactSize = 0;
    ASSERT_TRUE (findEmbeddedResource ("ui_arrow-right", exact, exactSize));
    // The pointers are compared, not the bytes: both spellings must lead to the same stored block.
    EXPECT_EQ (data, exact);
    EXPECT_EQ (size, exactSize);

    // The two variables still hold the hit from above, so the checks that follow show that a
    // failed look-up clears them and does not leave the earlier result behind.
    EXPECT_FALSE (findEmbeddedResource ("no such picture", data, size));
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (size, 0);

    auto* cached = getCachedColorImage ("ui_arrow-right");
    ASSERT_NE (cached, nullptr);
    EXPECT_EQ (getCachedColorImage ("ui_arrow-right"), cached); // decoded once
    EXPECT_EQ (findCachedImage (getEmbeddedColorImageCache(), "ui_arrow-right"), cached);
    // The embedded look-up accepts this spelling, yet the cache search returns null: it compares
    // case exactly and does not fall back on loading the picture.
    EXPECT_EQ (findCachedImage (getEmbeddedColorImageCache(), "UI_ARROW-RIGHT"), nullptr);
}

TEST (UiCatalogue, CopyNormalisesTheRequestedName)
{
    // The extension goes, a space becomes an underscore, and a hyphen is dropped without a
    // replacement. The last step is why a stored name containing a hyphen cannot be reached
    // through this form.
    EXPECT_EQ (normaliseEmbeddedResourceName ("tool info.png"), "tool_info");
    EXPECT_EQ (normaliseEmbeddedResourceName ("ui_arrow-right"), "ui_arrowright");

    const auto copy = copyEmbeddedResource ("tool info.png");
    ASSERT_NE (copy, nullptr);
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE (findEmbeddedResource ("tool_info", data, size));
    // The copy was requested as "tool info.png" but is compared with the block stored as
    // "tool_info", in length first and then byte for byte.
    EXPECT_EQ (copy->getSize(), (size_t) size);
    EXPECT_EQ (std::memcmp (copy->getData(), data, (size_t) size), 0);

    // a name with "-" never matches through the normalised form
    EXPECT_EQ (copyEmbeddedResource ("ui_arrow-right"), nullptr);
}

TEST (UiCatalogue, GreyDecodeAveragesTheColourChannels)
{
    const auto colour = loadEmbeddedImage (uiImageButtonCyanCenterActive.name);
    const auto grey = loadEmbeddedGrayImage (uiImageButtonCyanCenterActive.name);
    ASSERT_NE (colour, nullptr);
    ASSERT_NE (grey, nullptr);
    ASSERT_EQ (grey->width, colour->width);

    // Every seventh row of column 1 is enough of a sample.
    for (int y = 0; y < colour->height; y += 7)
    {
        uint8_t argb[4];
        colour->getPixelBytes (argb, 1, y);
        // The first byte, alpha, stays out of the average. The bytes are added as int, so a sum of
        // up to 765 does not overflow, and the division rounds down: 10, 20 and 20 add up to 50
        // and give 16.
        EXPECT_EQ (grey->getPixel (1, y), (argb[1] + argb[2] + argb[3]) / 3);
    }

    EXPECT_EQ (loadEmbeddedImage ("no such picture"), nullptr);
    EXPECT_EQ (loadEmbeddedGrayImage ("no such picture"), nullptr);
}

TEST (UiCatalogue, StartUpMakesEveryPictureReachableByName)
{
    installUiCatalogue();
    installUiCatalogue(); // harmless twice

    // The hash is h * 31 + byte, starting from 0 in 32 bits. "i" gives 105, "ic" gives 105 * 31 +
    // 99 = 3354, and the full name wraps round modulo 2^32 to this value.
    EXPECT_EQ (hashNamedBinaryResource ("icon_png"), 0xd4093963u);
    int size = 0;
    const auto* icon = getNamedBinaryResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    const auto iconImage = juce::ImageFileFormat::loadFrom (icon, (size_t) size);
    EXPECT_EQ (iconImage.getWidth(), 1024);
    // The size still holds the icon's length at this point, so the next check shows that a miss
    // resets it to 0.
    EXPECT_EQ (getNamedBinaryResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (getNamedBinaryResource ("not in the table", size), nullptr);

    for (const auto& entry : uiImageManifest)
    {
        const auto* data = getNamedBinaryResource (entry.name, size);
        const void* expected = nullptr;
        int expectedSize = 0;
        findEmbeddedResource (entry.name, expected, expectedSize);
        // Equal pointers mean that the named table refers to the catalogue's own bytes and not to
        // a second copy.
        EXPECT_EQ (data, expected) << entry.name;
    }

    // The general image loader must recognise the folder prefix and take the picture from the
    // catalogue.
    const auto viaLoader = loadImageResource (juce::String (uiImageFolderPrefix) + uiImageButtonCyanLeft.name);
    ASSERT_NE (viaLoader, nullptr);
    EXPECT_EQ (viaLoader->width, uiImageButtonCyanLeft.width);
}

#if defined(VANTROKE_UI_GENERATOR) && defined(VANTROKE_UI_CATALOGUE_DIR)
TEST (UiCatalogue, TheGeneratorRepeatsItselfByteForByte)
{
    // This object only picks an unused path. The test creates a directory there for the generator
    // to write into.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VANTROKE_UI_GENERATOR, folder.getFile().getFullPathName() }));
    // Reading until the output ends keeps the generator from stalling on a full pipe, and it lets
    // the process finish before its exit code is asked for.
    generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u);

    const juce::File built (VANTROKE_UI_CATALOGUE_DIR);
    juce::MemoryBlock first, second;
    ASSERT_TRUE (built.getChildFile ("SxUiCatalogueBlob.bin").loadFileAsData (first));
    ASSERT_TRUE (folder.getFile().getChildFile ("SxUiCatalogueBlob.bin").loadFileAsData (second));
    EXPECT_TRUE (first == second);

    // the index differs only in where it finds the blob
    const auto builtIndex = built.getChildFile ("SxUiCatalogueIndex.cpp").loadFileAsString().replace (built.getFullPathName(), "@");
    // Each index has its own folder replaced by "@", so "/a/x.bin" and "/b/x.bin" would both read
    // "@/x.bin" and any difference left over is a real one.
    const auto newIndex = folder.getFile().getChildFile ("SxUiCatalogueIndex.cpp").loadFileAsString().replace (folder.getFile().getFullPathName(), "@");
    EXPECT_EQ (builtIndex, newIndex);
    // The temporary file object deletes its path as a single file, which does not work for a
    // directory that still has files in it.
    folder.getFile().deleteRecursively();
}
#endif
