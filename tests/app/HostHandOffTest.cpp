// The host hand-off files: the host image file read field by field (the layouts worked
// out from their rules), bad files refused before anything is allocated, the picture
// written back in the host's layout, the host recognised from its program path, and the
// component's mode off (no hand-off file touched).

#include "app/host/HostHandOff.h"
#include "app/GenericAppComponent.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageSizeLimit.h"
#include "core/properties/SxProductFolder.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/HostFileSupport.h"

#include <gtest/gtest.h>

using namespace hostfiles;

namespace
{
std::unique_ptr<SxImageRgbaBytes> convert (const HostFileBuilder& b, bool original, std::vector<uint8_t>& mask)
{
    const auto data = b.build();
    HostImageFile file;
    const auto read = readHostImageFile (data.getData(), data.getSize(), file);
    EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    return read.wasOk() ? convertHostPixels (file, original, mask) : nullptr;
}
} // namespace

//==============================================================================
TEST (HostHandOff, PixelLayoutsConvertByTheirRules)
{
    struct Case
    {
        const char* what;
        int extra, mode;
        bool original;
        std::vector<int> bytes; // one pixel, as bytes (16-bit values already split)
        Argb expected;
        int maskAfter; // the inverted selection, or noSelection
    };

    // Without a selection plane or mask block the whole picture is selected: no mask.
    constexpr int noSelection = -1;

    auto s16 = [] (std::initializer_list<int> samples)
    {
        std::vector<uint8_t> b;
        for (int v : samples)
            le16 (b, v);
        return std::vector<int> (b.begin(), b.end());
    };

    const Case cases[] = {
        { "8-bit grey", 0, 1, false, { 77 }, { 255, 77, 77, 77 }, noSelection },
        { "8-bit grey + alpha", 1, 1, false, { 77, 128 }, { 128, 77, 77, 77 }, noSelection },
        // 32768 is the host's full value: 32768 x 255 / 32768 = 255, and 32768 / 128 = 256, limited to 255.
        { "16-bit grey, original size", 0, 10, true, s16 ({ 32768 }), { 255, 255, 255, 255 }, noSelection },
        { "16-bit grey + alpha, original size", 1, 10, true, s16 ({ 16384, 8192 }), { 63, 127, 127, 127 }, noSelection },
        { "16-bit grey", 0, 10, false, s16 ({ 32768 }), { 255, 255, 255, 255 }, noSelection },
        { "16-bit grey 12800", 3, 10, false, s16 ({ 12800 }), { 255, 100, 100, 100 }, noSelection },
        { "8-bit RGB", 2, 3, false, { 1, 2, 3 }, { 255, 1, 2, 3 }, noSelection },
        { "8-bit RGBA", 3, 3, false, { 1, 2, 3, 4 }, { 4, 1, 2, 3 }, noSelection },
        { "8-bit RGBA + selection", 4, 3, false, { 1, 2, 3, 4, 200 }, { 4, 1, 2, 3 }, 55 },
        // 16384 x 255 / 32768 = 127.5, truncated.
        { "16-bit RGB", 2, 11, false, s16 ({ 32768, 16384, 0 }), { 255, 255, 127, 0 }, noSelection },
        { "16-bit RGBA + selection", 4, 11, false, s16 ({ 0, 0, 32768, 16384, 32768 }), { 127, 0, 0, 255 }, 0 },
        { "unknown layout", 1, 3, false, { 9, 9 }, { 0, 0, 0, 0 }, noSelection },
    };

    for (const auto& c : cases)
    {
        const int bpp = (int) c.bytes.size();
        HostFileBuilder b (c.extra, c.mode, 2, 1, 2 * bpp);

        for (int i = 0; i < 2; ++i)
            for (int v : c.bytes)
                b.pixels.push_back ((uint8_t) v);

        std::vector<uint8_t> mask;
        const auto image = convert (b, c.original, mask);
        ASSERT_NE (image, nullptr) << c.what;
        EXPECT_EQ (image->width, 2) << c.what;
        EXPECT_TRUE (pixel (*image, 1, 0) == c.expected) << c.what << ": " << pixel (*image, 1, 0).a << " " << pixel (*image, 1, 0).r << " " << pixel (*image, 1, 0).g << " " << pixel (*image, 1, 0).b;

        if (c.maskAfter == noSelection)
        {
            EXPECT_TRUE (mask.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ (mask.size(), 2u) << c.what;
            EXPECT_EQ (mask[1], c.maskAfter) << c.what;
        }
    }
}

TEST (HostHandOff, MaskBlockAndShortPixelBlock)
{
    // 3 x 2 RGB with rows of 10 bytes (one byte of padding); the pixel block stops after
    // the first row, the mask rows are 4 bytes long.
    HostFileBuilder b (2, 3, 3, 2, 10);
    b.pixels = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 0 };
    b.record[8] = 1; // hasMask
    b.record[13] = 4;
    b.mask = { 0, 100, 255, 9, 1, 2, 3, 9 };

    std::vector<uint8_t> mask;
    const auto image = convert (b, false, mask);
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (pixel (*image, 2, 0) == (Argb { 255, 70, 80, 90 }));
    EXPECT_TRUE (pixel (*image, 0, 1) == (Argb { 0, 0, 0, 0 })); // past the block: zero
    EXPECT_EQ (mask, (std::vector<uint8_t> { 255, 155, 0, 254, 253, 252 }));
}

TEST (HostHandOff, BadFilesAreRefused)
{
    auto good = []
    { HostFileBuilder b (2, 3, 2, 2, 6); b.pixels.assign (12, 7); return b; };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    auto with = [&] (auto change)
    {
        auto b = good();
        change (b);
        return b.build();
    };

    auto cut = [&] (size_t drop)
    {
        const auto bytes = good().build();
        return juce::MemoryBlock (bytes.getData(), bytes.getSize() - drop);
    };

    auto patchedInt = [&] (size_t offset, juce::int32 value)
    {
        auto bytes = good().build();
        juce::ByteOrder::littleEndianInt (static_cast<char*> (bytes.getData()) + offset);
        const auto v = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
        std::memcpy (static_cast<char*> (bytes.getData()) + offset, &v, 4);
        return bytes;
    };

    const size_t recordAt = 4 + 7 + 4; // name length, "Crease\0", repeat length
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "name length past the end", patchedInt (0, 1 << 30) },
        { "negative name length", patchedInt (0, -5) },
        { "zero name length", patchedInt (0, 0) },
        { "negative repeat length", patchedInt (11, -1) },
        { "repeat length past the end", patchedInt (11, 1 << 30) },
        { "record cut off", juce::MemoryBlock (good().build().getData(), recordAt + 20) },
        { "empty rectangle", with ([] (auto& b)
                                   { b.record[4] = b.record[2]; }) },
        { "negative height", with ([] (auto& b)
                                   { b.record[5] = b.record[3] - 4; }) },
        { "width beyond 16 bits", with ([] (auto& b)
                                        { b.record[2] = -32768; b.record[4] = 32767; }) },
        { "value outside 16 bits", with ([] (auto& b)
                                         { b.record[4] = 70000; }) },
        { "too many pixels", with ([] (auto& b)
                                   { b.record[2] = 0; b.record[4] = 32767; b.record[3] = 0; b.record[5] = 32767; }) },
        { "negative row length", with ([] (auto& b)
                                       { b.record[7] = -6; }) },
        { "row too short for its pixels", with ([] (auto& b)
                                                { b.record[7] = 5; }) },
        { "mask without row length", with ([] (auto& b)
                                           { b.record[8] = 1; b.mask = { 1, 2, 3, 4 }; }) },
        { "mask block cut off", cut (2) },
        { "pixel block length past the end", patchedInt (recordAt + 56 + 4, 1 << 29) },
    };

    {
        const auto bytes = good().build();
        HostImageFile file;
        ASSERT_TRUE (readHostImageFile (bytes.getData(), bytes.getSize(), file).wasOk());
        EXPECT_EQ (file.effectName, "Crease");
    }

    for (const auto& c : cases)
    {
        HostImageFile file;
        EXPECT_TRUE (readHostImageFile (c.bytes.getData(), c.bytes.getSize(), file).failed()) << c.what;
    }
}

TEST (HostHandOff, TheDeclaredSizeObeysTheImageSizeLimit)
{
    // The rectangle is outside data: above the program's image-size limit the file is
    // refused as a too-large one, and nothing converts it.
    setMaximumImagePixels (1000);
    const auto read = [] (int width, int height)
    {
        HostFileBuilder b (0, 1, width, height, width);
        const auto bytes = b.build();
        HostImageFile file;
        const auto result = readHostImageFile (bytes.getData(), bytes.getSize(), file);
        std::vector<uint8_t> mask;
        return std::make_pair (result, convertHostPixels (file, false, mask) != nullptr);
    };

    const auto [fits, fitsConverts] = read (40, 25);
    const auto [over, overConverts] = read (40, 26);
    setMaximumImagePixels ((juce::int64) 1 << 28);

    EXPECT_TRUE (fits.wasOk()) << fits.getErrorMessage();
    EXPECT_TRUE (fitsConverts);
    EXPECT_EQ (over.getErrorMessage(), "The image rectangle is empty or too large.");
    EXPECT_FALSE (overConverts);
}

TEST (HostHandOff, ResultIsWrittenBackInTheHostLayout)
{
    SxImageRgbaBytes result (2, 1);
    const uint8_t px[8] = { 255, 255, 255, 255, 51, 90, 150, 210 }; // A R G B, twice
    std::memcpy (result.pixels, px, 8);

    struct Case
    {
        const char* what;
        int extra, mode;
        bool original;
        std::vector<int> second; // the bytes of the second pixel
    };

    // Second pixel: A 51, R 90, G 150, B 210. Over black: 18, 30, 42 (x 51 / 255, truncated);
    // grey (90 + 150 + 210) / 3 = 150, over black (18 + 30 + 42) / 3 = 30.
    const Case cases[] = {
        { "8-bit grey", 0, 1, false, { 30 } },
        { "8-bit grey + alpha", 1, 1, false, { 150, 51 } },
        { "16-bit grey", 0, 10, false, { (30 * 128) & 0xff, (30 * 128) >> 8 } },
        { "16-bit grey + alpha, original", 1, 10, true, { (150 * 32768 / 255) & 0xff, (150 * 32768 / 255) >> 8, (51 * 32768 / 255) & 0xff, (51 * 32768 / 255) >> 8 } },
        { "RGB over black", 2, 3, false, { 18, 30, 42 } },
        { "RGBA", 3, 3, false, { 90, 150, 210, 51 } },
        { "RGBA + mask", 4, 3, false, { 90, 150, 210, 51, 255 - 40 } },
        { "16-bit RGBA + mask", 4, 11, false, { (90 * 32768 / 255) & 0xff, (90 * 32768 / 255) >> 8, (150 * 32768 / 255) & 0xff, (150 * 32768 / 255) >> 8, (210 * 32768 / 255) & 0xff, (210 * 32768 / 255) >> 8, (51 * 32768 / 255) & 0xff, (51 * 32768 / 255) >> 8, (215 * 32768 / 255) & 0xff, (215 * 32768 / 255) >> 8 } },
    };

    for (const auto& c : cases)
    {
        HostImageRecord record;
        record.hiPlane = c.extra;
        record.imageMode = c.mode;
        record.right = 2;
        record.bottom = 1;
        const int bpp = (int) c.second.size();
        record.rowBytes = 2 * bpp + 3;
        const auto block = encodeHostPixels (result, record, c.original, { 0, 40 });
        ASSERT_EQ (block.getSize(), (size_t) record.rowBytes) << c.what;
        const auto* bytes = static_cast<const uint8_t*> (block.getData());

        for (int i = 0; i < bpp; ++i)
            EXPECT_EQ (bytes[bpp + i], c.second[(size_t) i]) << c.what << " byte " << i;

        for (int i = 2 * bpp; i < record.rowBytes; ++i)
            EXPECT_EQ (bytes[i], 0) << c.what << " padding";
    }

    // The returned file: the name, the action data, then the pixel block with its length.
    const auto file = makeHostReturnFile ("Vantroke", "<actionData/>", juce::MemoryBlock ("\1\2\3", 3));
    juce::MemoryOutputStream expected;
    expected.writeInt (9);
    expected.write ("Vantroke", 9);
    expected.writeInt (14);
    expected.write ("<actionData/>", 14);
    expected.writeInt (3);
    expected.write ("\1\2\3", 3);
    EXPECT_EQ (file, expected.getMemoryBlock());
}

TEST (HostHandOff, HostIsRecognisedFromItsProgramPath)
{
    const std::pair<const char*, int> cases[] = {
        { "/usr/bin/Photos", 0 },
        { "/opt/Photo", 10 },
        { "C:\\Program Files\\Photo.exe", 10 },
        { "/opt/AFFINITY/bin/designer", 10 },
        { "/opt/Adobe/Lightroom Classic.exe", 4 },
        { "photoshop ", 2 },
        { "/opt/Corel/PaintShop Pro", 9 },
        { "/usr/bin/bash", 0 },
        { "", 0 },
    };

    for (const auto& [text, code] : cases)
        EXPECT_EQ (recogniseHost (text), code) << text;
}

namespace
{
struct HostModeApp : GenericAppComponent
{
    juce::String getProductName() override { return "HostModeTest"; }
    bool detectsHost() override { return detects; }
    int detectHostKind() override { return kindToDetect; }
    void endHostSession (int code) override { endedWith = code; }
    bool detects = false;
    int kindToDetect = 2;
    int endedWith = 0;
};
} // namespace

TEST (HostHandOff, ModeOffTouchesNoHandOffFileAndModeOnReadsThem)
{
    PrivateFolder home;
    ScopedEnvironment homeVariable ("HOME", home.folder.getFullPathName().toRawUTF8());
    const auto previousFolder = getProductFolder();
    setProductFolder (home.folder.getChildFile ("product"));

    HostFileBuilder b (3, 3, 2, 1, 8);
    b.pixels = { 1, 2, 3, 255, 4, 5, 6, 128 };
    const auto bytes = b.build();
    const auto image = home.folder.getChildFile (hostImageFileName);

    writeSeedIfAsked ("rgba_2x1.dat", bytes.getData(), bytes.getSize());
    image.replaceWithData (bytes.getData(), bytes.getSize());
    home.folder.getChildFile (hostFlagFileName).replaceWithText ("");

    {
        HostModeApp app;
        app.initialise();
        EXPECT_EQ (app.hostKind, 0);
        EXPECT_TRUE (app.isHost (0));
        EXPECT_FALSE (app.isHost (1));
        EXPECT_FALSE (app.loadHostData());
        EXPECT_EQ (app.endedWith, 0);
        EXPECT_TRUE (image.existsAsFile());
        EXPECT_EQ (app.handOffImagePath, ".\\.OrloImg.dat");
    }

    {
        HostModeApp app;
        app.detects = true;
        app.initialise();
        EXPECT_EQ (app.hostKind, 2);
        EXPECT_TRUE (app.isHost (1));
        EXPECT_FALSE (app.isHost (7));
        EXPECT_EQ (app.endedWith, 0);
        EXPECT_EQ (app.hostEffectName, "Crease");
        ASSERT_TRUE (app.loadHostData());
        ASSERT_NE (app.originalImage, nullptr);
        EXPECT_EQ (app.originalImage->width, 2);
        EXPECT_TRUE (pixel (*app.originalImage, 1, 0) == (Argb { 128, 4, 5, 6 }));
        EXPECT_FALSE (image.existsAsFile()); // consumed
    }

    {
        // The image file gone: the session ends with 174.
        HostModeApp app;
        app.detects = true;
        app.initialise();
        EXPECT_EQ (app.endedWith, hostSessionExitCode);
    }

    setProductFolder (previousFolder);
}
