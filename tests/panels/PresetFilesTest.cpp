#include "panels/presets/PresetFiles.h"
#include "tests/panels/PresetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
int sign (int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
} // namespace

TEST (PresetFileOrder, NamesCompareNaturallyWithoutCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] = {
        { "Fold 2.pre", "Fold 10.pre", -1 }, // digit runs by value
        { "fold 2.pre", "Fold 3.pre", -1 }, // case ignored
        { "Fold 02.pre", "Fold 2.pre", 0 }, // leading zeros carry no value
        { "Fold 9x", "Fold 10a", -1 }, // the runs decide before the letters after them
        { "a1", "ab", -1 }, // a digit sorts before any other character
        { "Fold", "Fold 1", -1 }, // a prefix sorts first
        { "Fold 10", "Fold 10", 0 },
        { "\xc3\xa9t\xc3\xa9", "ete", -1 }, // bytes of non-ASCII text count as negative
        { "Fold 123456789012345678901", "Fold 99", 1 }, // runs longer than any integer
    };

    for (const auto& c : cases)
    {
        const auto a = juce::String::fromUTF8 (c.a), b = juce::String::fromUTF8 (c.b);
        EXPECT_EQ (sign (comparePresetFileNames (a, b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (sign (comparePresetFileNames (b, a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (PresetFileOrder, SortingUsesTheFileNameOnly)
{
    juce::Array<juce::File> files { juce::File ("/z/Fold 10.pre"), juce::File ("/a/Fold 2.pre"), juce::File ("/m/Fold 1.pre") };
    sortPresetFiles (files);
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0].getFileName(), "Fold 1.pre");
    EXPECT_EQ (files[1].getFileName(), "Fold 2.pre");
    EXPECT_EQ (files[2].getFileName(), "Fold 10.pre");
}

TEST (PresetFavourites, EveryNameFollowedBySemicolonIsTaken)
{
    struct Case
    {
        const char* stored;
        std::vector<juce::String> names;
    };

    const Case cases[] = {
        { "Fold 1;Fold 10;", { "Fold 1", "Fold 10" } },
        { "Fold 1;Fold 10;Fold 2", { "Fold 1", "Fold 10" } }, // no ";" after the last: not taken
        { "  Fold 1; \n", { "Fold 1" } }, // trimmed at both ends first
        { "", {} },
        { "Fold 3", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseFavouriteNames (c.stored), c.names) << c.stored;

    EXPECT_EQ (makeFavouriteText ({ "Fold 10", "Gold Light" }), "Fold 10;Gold Light;");
}

TEST (PresetThumbnails, StoredOffsetMustLieInsideTheFile)
{
    struct Case
    {
        const char* magic;
        juce::int32 offset;
        juce::int64 fileSize;
        bool found;
    };

    const Case cases[] = {
        { "VER3", 40, 100, true },
        { "VER3", 99, 100, true }, // the last byte
        { "VER3", 100, 100, false }, // past the end
        { "VER3", -4, 100, false }, // negative
        { "VER2", 40, 100, false }, // the short form has no picture
        { "<pli", 40, 100, false },
    };

    for (const auto& c : cases)
    {
        char header[12] = {};
        std::memcpy (header, c.magic, 4);
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) c.offset);
        std::memcpy (header + 4, &le, 4);
        const auto offset = findEmbeddedThumbnailOffset (header, sizeof (header), c.fileSize);
        EXPECT_EQ (offset.has_value(), c.found) << c.magic << " " << c.offset;

        if (c.found && offset.has_value())
        {
            EXPECT_EQ (*offset, c.offset);
        }
    }

    char shortHeader[8] = { 'V', 'E', 'R', '3', 12, 0, 0, 0 };
    EXPECT_FALSE (findEmbeddedThumbnailOffset (shortHeader, sizeof (shortHeader), 100).has_value());
}

TEST (PresetThumbnails, EmbeddedPictureIsReadFromItsOffset)
{
    const auto picture = makeJpeg (juce::Colours::blue);
    const auto preset = makeVer3Preset (picture);
    const auto image = extractEmbeddedThumbnail (preset.getData(), preset.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 40);
    const auto centre = image.getPixelAt (20, 20);
    EXPECT_GT (centre.getBlue(), 200);
    EXPECT_LT (centre.getRed(), 60);

    // An offset past the end, or one that points at the settings, gives no picture.
    for (const juce::int32 bad : { (juce::int32) preset.getSize() + 10, -1, 12 })
    {
        const auto forged = makeVer3Preset (picture, bad);
        EXPECT_FALSE (extractEmbeddedThumbnail (forged.getData(), forged.getSize()).isValid()) << bad;
    }
}

TEST (PresetThumbnails, HeadersDeclaringMoreThan4096By4096PixelsGiveNoPicture)
{
    // A JPEG whose frame header is rewritten to declare a larger picture.
    auto jpeg = makeJpeg (juce::Colours::red, 16, 16);
    auto* bytes = static_cast<juce::uint8*> (jpeg.getData());
    size_t frame = 0;

    for (size_t i = 2; i + 9 < jpeg.getSize(); ++i)
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
        {
            frame = i;
            break;
        }

    ASSERT_NE (frame, 0u);
    ASSERT_TRUE (decodeThumbnailData (jpeg.getData(), jpeg.getSize()).isValid());

    struct Case
    {
        int width, height;
        bool tooLarge;
    };

    for (const auto& c : { Case { 4097, 4096, true }, Case { 4096, 4097, true }, Case { 60000, 60000, true }, Case { 16, 16, false } })
    {
        bytes[frame + 5] = (juce::uint8) (c.height >> 8);
        bytes[frame + 6] = (juce::uint8) c.height;
        bytes[frame + 7] = (juce::uint8) (c.width >> 8);
        bytes[frame + 8] = (juce::uint8) c.width;
        EXPECT_EQ (decodeThumbnailData (jpeg.getData(), jpeg.getSize()).isValid(), ! c.tooLarge) << c.width << " x " << c.height;
    }

    // A PNG header declaring 5000 x 5000 is refused before any decoding; bytes that are
    // no known picture give nothing either.
    const juce::uint8 png[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88, 8, 6, 0, 0, 0 };
    EXPECT_FALSE (decodeThumbnailData (png, sizeof (png)).isValid());
    EXPECT_FALSE (decodeThumbnailData ("plain text, no picture", 22).isValid());
    EXPECT_FALSE (decodeThumbnailData (nullptr, 0).isValid());
}
