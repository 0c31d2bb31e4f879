/*
 * Rebuilds the expected result of each relief step by step and compares it byte for byte with what
 * the relief functions produce. A ReliefArchive writes small grey textures to a temporary archive
 * and makes it the current one, so it must stay alive for as long as textures are loaded. From a
 * seed, referenceChoice picks two texture numbers and a mix; the planes are loaded, fitted to the
 * picture, inverted and blended, then used to light a second copy of the same picture. The
 * generator and the archive setting are shared state, which is why the reference reseeds and the
 * fixture clears the archive at its end.
 */
#include "effects/SxTextureReliefs.h"

#include "artistic/SxSharpenMix.h"
#include "core/base/SxRandom.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxShadingOps.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <memory>

namespace
{
// The seed changes both slopes and the offset, so textures differ in content as well as in size.
// With seed 8, the pixel at (0, 0) is 320 % 256 = 64 and its right neighbour is 103.
juce::MemoryBlock greyPng (int w, int h, int seed)
{
    // The image is not cleared on creation; the loops below set every pixel.
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = (juce::uint8) ((x * (31 + seed) + y * (57 - seed) + seed * 40) % 256);
            image.setPixelAt (x, y, juce::Colour (v, v, v));
        }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

constexpr const char* testFolder = "Relief_Test";

/** Four textures of each relief family (and a caller's own prefix), read while it lives. */
struct ReliefArchive
{
    ReliefArchive()
    {
        SxResourceArchiveWriter writer;
        for (int i = 1; i <= 4; ++i)
        {
            // Sizes run from 24 x 18 to 27 x 21, so no texture already has the 30 x 20 of the test
            // pictures and fitting is always exercised. The prefix length goes into the seed to
            // vary the pattern between families of different name length.
            for (const auto* prefix : { resourceGouacheTexturePrefix, resourceRealismTexturePrefix, "Brush" })
                writer.addEntry (testFolder, juce::String ("Textures\\") + prefix + juce::String (i) + ".png",
                                 greyPng (23 + i, 17 + i, i * 3 + (int) std::strlen (prefix)));
        }
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE (writer.writeToFile (file.getFile()).wasOk());
        setResourceArchiveFile (file.getFile());
    }
    // The setting is cleared before the member below is destroyed, so the archive path is dropped
    // before the temporary file is deleted.
    ~ReliefArchive() { setResourceArchiveFile ({}); }
    juce::TemporaryFile file { ".bin" };
};

// Alpha is the low byte and stays 255. At 30 x 20 the colour bytes peak at 174, 152 and 144, so
// none spills into the next byte; a much larger picture would overflow them.
std::unique_ptr<SxImageRgbaBytes> picture (int w, int h)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (0xffu | (uint32_t) (x * 6) << 8 | (uint32_t) (y * 8) << 16 | (uint32_t) ((x + y) * 3) << 24, x, y);
    return image;
}

bool same (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    // The size test comes first and short-circuits, which keeps memcmp inside both buffers.
    return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, (size_t) a.width * a.height * 4) == 0;
}

/** The choice as the text states it, on the shared generator. */
SxReliefChoice referenceChoice (int seed)
{
    // The order and number of draws matter: a repeated second number costs one extra draw, which
    // shifts the mix to the next value. A draw of 0.5 gives texture 3. The redraw happens once
    // only, so the two numbers may still be equal.
    setRandomSeed (seed);
    SxReliefChoice c;
    c.first = (int) (nextRandomFloat() * 4 + 1);
    c.second = (int) (nextRandomFloat() * 4 + 1);
    if (c.second == c.first)
        c.second = (int) (nextRandomFloat() * 4 + 1);
    c.mix = nextRandomFloat();
    return c;
}

std::unique_ptr<SxImageAlphaByte> referencePlane (const juce::String& prefix, int n, int w, int h, float scale)
{
    std::unique_ptr<SxImageAlphaByte> texture (loadResourceArchiveAlphaImage (testFolder, prefix + juce::String (n)));
    // Scales above 1 behave like 1. Below 1 only the top left part of the texture is stretched
    // over the plane: a 24 x 18 texture at 0.5 is read from 0 to 11 across and 0 to 8 down.
    const float k = std::min (1.0f, scale);
    auto plane = std::make_unique<SxImageAlphaByte> (w, h);
    plane->drawImage (*texture, SxBounds { 0, 0, (float) texture->width * k - 1, (float) texture->height * k - 1 },
                      SxBounds { 0, 0, (float) (w - 1), (float) (h - 1) }, 4);
    for (int i = 0; i < w * h; ++i)
        plane->pixels[i] = (uint8_t) (255 - plane->pixels[i]);
    return plane;
}
} // namespace

TEST (TextureReliefs, ChoiceDrawsTwoNumbersAndAMix)
{
    bool sawRepeatedTwice = false;
    for (int seed = -50; seed < 400; ++seed)
    {
        // Both calls start from the same seed, so using one generator for the two does not disturb
        // either result.
        const auto c = chooseReliefTextures (seed), r = referenceChoice (seed);
        ASSERT_EQ (c.first, r.first) << seed;
        ASSERT_EQ (c.second, r.second) << seed;
        ASSERT_EQ (c.mix, r.mix) << seed;
        EXPECT_GE (c.first, 1);
        EXPECT_LE (c.second, 4);
        sawRepeatedTwice = sawRepeatedTwice || c.first == c.second;
    }
    // Some seed draws the same number twice over: both planes use one texture.
    EXPECT_TRUE (sawRepeatedTwice);
}

TEST (TextureReliefs, GeneralReliefLightsWithTheBlendedPlanes)
{
    const ReliefArchive archive;
    for (const float scale : { 1.0f, 0.5f, 3.0f })
    {
        auto image = picture (30, 20);
        auto expected = picture (30, 20);
        const auto c = referenceChoice (7);
        auto a = referencePlane ("Brush", c.first, 30, 20, scale);
        a->blendWith (*referencePlane ("Brush", c.second, 30, 20, scale), c.mix);
        // The strength is 0.6 x 45 + 10 = 37.
        applyEmbossLighting (*expected, *a, nullptr, 1, -45, 55, 0.6f * 45 + 10, 0, 0);

        applyTextureRelief (*image, 7, 0.6f, testFolder, "Brush", scale);
        EXPECT_TRUE (same (*image, *expected)) << scale;
    }
}

TEST (TextureReliefs, GouacheReliefMixesTheSharpenedGrey)
{
    const ReliefArchive archive;
    for (const bool light : { true, false })
    {
        auto image = picture (30, 20);
        auto expected = picture (30, 20);
        // The picture's own grey is inverted like the texture planes, then sharpened in place,
        // before the texture is blended into it.
        SxImageAlphaByte s (*expected);
        for (int i = 0; i < 600; ++i)
            s.pixels[i] = (uint8_t) (255 - s.pixels[i]);
        sharpen (s, s, 2.2f, 30.0f / 1024.0f * 0.8f);
        const auto c = referenceChoice (3);
        auto a = referencePlane (resourceGouacheTexturePrefix, c.first, 30, 20, 1);
        a->blendWith (*referencePlane (resourceGouacheTexturePrefix, c.second, 30, 20, 1), c.mix);
        // The light form keeps more of the picture's grey: the texture plane gets 0.35 there and
        // 0.65 otherwise. The strength below is (22.5 + 15) x 0.8 = 30.
        s.blendWith (*a, light ? 0.35f : 0.65f);
        applyEmbossLighting (*expected, s, nullptr, 1, -45, 55, (0.5f * 45 + 15) * 0.8f, 0, 0.35f);

        applyGouacheRelief (*image, 3, 0.5f, 0.8f, testFolder, light, 1);
        EXPECT_TRUE (same (*image, *expected)) << light;
    }
}

TEST (TextureReliefs, RealismReliefResizesEachTexture)
{
    const ReliefArchive archive;
    auto image = picture (30, 20);
    auto expected = picture (30, 20);
    const auto c = referenceChoice (11);
    std::unique_ptr<SxImageAlphaByte> planes[2];
    for (int i = 0; i < 2; ++i)
    {
        planes[i].reset (loadResourceArchiveAlphaImage (testFolder, resourceRealismTexturePrefix + juce::String (i == 0 ? c.first : c.second)));
        // The whole texture is resized to the picture, with no scale and no partial source area,
        // and inverted only afterwards.
        planes[i]->resize (30, 20, 1);
        for (int p = 0; p < 600; ++p)
            planes[i]->pixels[p] = (uint8_t) (255 - planes[i]->pixels[p]);
    }
    planes[0]->blendWith (*planes[1], c.mix);
    applyEmbossLighting (*expected, *planes[0], nullptr, 1, -45, 55, 0.7f * 50 * 0.9f, 0, 0.35f);

    applyRealismRelief (*image, 11, 0.7f, 0.9f, testFolder);
    EXPECT_TRUE (same (*image, *expected));
    // Without this check, the comparison above would also pass if lighting changed nothing on
    // either side.
    EXPECT_FALSE (same (*image, *picture (30, 20)));
}

TEST (TextureReliefs, MissingTexturesLeaveThePictureAlone)
{
    // The archive is valid here, so the calls fail on a missing prefix in a known folder or on a
    // missing folder, not on a missing archive.
    const ReliefArchive archive;
    auto image = picture (30, 20);
    applyTextureRelief (*image, 1, 1, testFolder, "Nothing", 1);
    applyTextureRelief (*image, 1, 1, "No_Folder", "Brush", 1);
    applyGouacheRelief (*image, 1, 1, 1, "No_Folder", true, 1);
    applyRealismRelief (*image, 1, 1, 1, "No_Folder");
    EXPECT_TRUE (same (*image, *picture (30, 20)));

    // Non-finite or non-positive scales count as 1; an empty picture is left alone.
    auto a = picture (30, 20), b = picture (30, 20);
    applyTextureRelief (*a, 2, 0.5f, testFolder, "Brush", 1);
    applyTextureRelief (*b, 2, 0.5f, testFolder, "Brush", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (same (*a, *b));
    SxImageRgbaBytes empty;
    applyTextureRelief (empty, 2, 0.5f, testFolder, "Brush", 1);
}
