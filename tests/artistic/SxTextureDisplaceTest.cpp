/*
 * Checks pixel scattering, displacement by a texture, the canvas oil effect and the fibre overlay
 * against plain versions written here, comparing pixels exactly. Both reference movers push source
 * pixels to new places, so a target may be hit several times or not at all; the scan order and the
 * earlier content of the destination are therefore part of the expected result. The archive test
 * reads its textures from a small temporary file, which has to be set before the calls and is
 * unset when its object goes.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/texture/SxTextureDisplace.h"

#include "core/base/SxRandom.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "filters/blurs/SxMedianFilter.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

using namespace artistictest;

namespace
{
/** The scatter as stated: the shared generator seeded, two draws per source pixel. */
template <typename Image>
void referenceScatter (const Image& src, Image& dst, float radius, int seed)
{
    setRandomSeed (seed);

    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
        {
            // Both draws happen before the bounds checks, so a pixel that lands outside still uses
            // two and the sequence stays in step.
            const float r1 = nextRandomFloat(), r2 = nextRandomFloat();
            // The move spans half a radius to either side. With radius 6.5, x 10 and a draw of 0.9
            // the sum is 12.6, cut to column 12.
            const int tx = (int) (r1 * radius + (float) x - radius * 0.5f);
            if (0 <= tx && tx < dst.width)
            {
                const int ty = (int) (r2 * radius + (float) y - radius * 0.5f);
                if (0 <= ty && ty < dst.height)
                    dst.getLinePointer (ty)[tx] = src.getLinePointer (y)[x];
            }
        }
}

/** displaceByTexture as stated: a whole resized clone sampled bilinearly. */
void referenceDisplace (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, const SxImageAlphaByte& texture, float scale, float amount)
{
    // Targets that no pixel lands on keep this copy.
    dst.copyPixelsFrom (src);
    auto resized = texture.clone();
    // Sizes are cut to whole pixels: 9 x 7 at scale 2.3 becomes 20 x 16. A side cut to 0 would
    // make the remainders below divide by zero, so the tests pass scales that leave at least 1 x
    // 1.
    resized->resize ((int) ((float) texture.width * scale), (int) ((float) texture.height * scale), 3);

    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
        {
            uint8_t v;
            resized->sampleAt (v, (float) (x % resized->width), (float) (y % resized->height), 1);
            const float c = (float) v / 255.0f;
            // One texture value sets both direction and distance. For 128 and amount 6 the angle
            // is just over half a turn and d is 3.01, so a pixel at (10, 10) goes to (9, 6) after
            // truncation; a value of 0 leaves it in place.
            const float angle = c * 2.0f * 3.14159265358979f;
            const float d = c * amount;
            const int tx = (int) (std::sin (angle) * d + (float) x);
            if (0 <= tx && tx < dst.width)
            {
                const int ty = (int) (std::cos (angle) * d + (float) y);
                if (0 <= ty && ty < dst.height)
                    dst.setPixel (src.getPixel (x, y), tx, ty);
            }
        }
}

juce::MemoryBlock greyPng (int w, int h, int seed)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = (juce::uint8) ((x * 37 + y * 91 + seed * 13) % 256);
            image.setPixelAt (x, y, juce::Colour (v, v, v));
        }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A small archive with the canvas and fibre textures, read while the object lives. */
struct TextureArchive
{
    TextureArchive()
    {
        SxResourceArchiveWriter writer;
        writer.addEntry (resourceFolderOilEffect, "Textures\\Canvas.png", greyPng (13, 9, 1));
        writer.addEntry (resourceFolderFibres, "Textures\\Fibers.png", greyPng (17, 11, 2));
        // EXPECT, because the fatal ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE (writer.writeToFile (file.getFile()).wasOk());
        setResourceArchiveFile (file.getFile());
    }

    // The body runs before the members are destroyed, so the archive is unset while the temporary
    // file still exists.
    ~TextureArchive() { setResourceArchiveFile ({}); }

    juce::TemporaryFile file { ".bin" };
};
} // namespace

TEST (TextureDisplace, ScatterFollowsTheSeededDraws)
{
    for (const auto& [w, h] : referenceSizes())
        for (const float radius : { 0.0f, 1.0f, 6.5f, 100.0f })
        {
            auto src = randomImage (w, h, 3);
            SxImageRgbaBytes dst (w, h), expected (w, h);
            scatterPixelsRgba (*src, dst, radius, 42);
            // dst is not filled beforehand, so a match also shows that the function copies the
            // source first.
            expected.copyPixelsFrom (*src);
            referenceScatter (*src, expected, radius, 42);
            EXPECT_TRUE (samePixels (dst, expected)) << w << " x " << h << " radius " << radius;

            // In place: later reads see earlier moves.
            auto inPlace = src->clone();
            auto expectedInPlace = src->clone();
            scatterPixelsRgba (*inPlace, *inPlace, radius, 42);
            referenceScatter (*expectedInPlace, *expectedInPlace, radius, 42);
            EXPECT_TRUE (samePixels (*inPlace, *expectedInPlace));

            auto plane = randomPlane (w, h, 4);
            SxImageAlphaByte moved (w, h), expectedPlane (w, h);
            scatterPixelsAlpha (*plane, moved, radius, -9);
            expectedPlane.copyPixelsFrom (*plane);
            referenceScatter (*plane, expectedPlane, radius, -9);
            EXPECT_TRUE (samePixels (moved, expectedPlane));
        }

    // Radius 0 moves every pixel onto itself.
    auto src = randomImage (20, 10, 5);
    SxImageRgbaBytes dst (20, 10);
    scatterPixelsRgba (*src, dst, 0.0f, 1);
    EXPECT_TRUE (samePixels (dst, *src));
}

TEST (TextureDisplace, DisplacementByTexture)
{
    for (const auto& [w, h] : referenceSizes())
        for (const auto& [scale, amount] : { std::pair { 1.0f, 6.0f }, std::pair { 2.3f, 11.0f }, std::pair { 0.4f, 3.0f } })
        {
            auto src = randomImage (w, h, 7);
            auto texture = randomPlane (9, 7, 8);
            SxImageRgbaBytes dst (w, h), expected (w, h);
            displaceByTexture (*src, dst, *texture, scale, amount);
            referenceDisplace (*src, expected, *texture, scale, amount);
            EXPECT_TRUE (samePixels (dst, expected)) << w << " x " << h << " scale " << scale;
        }

    // Amount 0 or a texture of zeros leave the copy.
    auto src = randomImage (30, 20, 9);
    auto texture = randomPlane (8, 8, 10);
    SxImageRgbaBytes dst (30, 20);
    displaceByTexture (*src, dst, *texture, 1.0f, 0.0f);
    EXPECT_TRUE (samePixels (dst, *src));
    SxImageAlphaByte zeros (5, 5);
    displaceByTexture (*src, dst, zeros, 3.0f, 50.0f);
    EXPECT_TRUE (samePixels (dst, *src));
}

TEST (TextureDisplace, TinyAndHugeScalesStayBounded)
{
    auto src = randomImage (30, 20, 11);
    auto texture = randomPlane (4, 3, 12);
    SxImageRgbaBytes dst (30, 20);

    // A scale that would make the texture 0 x 0 uses 1 x 1: one value for every pixel.
    displaceByTexture (*src, dst, *texture, 0.01f, 8.0f);
    SxImageRgbaBytes expected (30, 20);
    SxImageAlphaByte single (1, 1);
    // 4 * 0.01 and 3 * 0.01 both truncate to 0. The whole texture drawn into one pixel gives the
    // value expected instead, and the reference takes it at scale 1 so that it is not shrunk
    // again.
    single.drawImage (*texture, SxBounds { 0, 0, 4, 3 }, SxBounds { 0, 0, 1, 1 }, 3);
    referenceDisplace (*src, expected, single, 1.0f, 8.0f);
    EXPECT_TRUE (samePixels (dst, expected));

    displaceByTexture (*src, dst, *texture, 1.0e9f, 8.0f);   // drawn only where the picture reaches
    // dst still holds the result of the call above, so the first check shows that an unusable
    // scale writes the plain copy and does not just return.
    for (const float bad : { NAN, INFINITY, -1.0f })
    {
        displaceByTexture (*src, dst, *texture, bad, 8.0f);
        EXPECT_TRUE (samePixels (dst, *src));
        displaceByTexture (*src, dst, *texture, 1.0f, bad);
        EXPECT_TRUE (samePixels (dst, *src));
        scatterPixelsRgba (*src, dst, bad, 1);
        EXPECT_TRUE (samePixels (dst, *src));
        canvasOilDisplace (*src, dst, bad);
        EXPECT_TRUE (samePixels (dst, *src));
    }

    // Unequal sizes: a smaller destination takes what fits.
    SxImageRgbaBytes small (7, 5);
    // Only completion is tested from here on; no pixels are compared.
    displaceByTexture (*src, small, *texture, 1.0f, 3.0f);
    scatterPixelsRgba (*src, small, 4.0f, 1);
    SxImageAlphaByte smallPlane (3, 3);
    scatterPixelsAlpha (*texture, smallPlane, 2.0f, 1);
}

TEST (TextureDisplace, FibreCurve)
{
    // The expected bytes follow two straight lines, cut to whole numbers: up from 0 to 193 over
    // inputs 0 to 20, then down to 128 at 50. Input 10 gives 96.5, so 96; input 35 gives 160.5, so
    // 160.
    const struct
    {
        int in, out;
    } cases[] = { { 0, 0 }, { 10, 96 }, { 13, 125 }, { 19, 183 }, { 20, 193 }, { 35, 160 }, { 49, 130 }, { 50, 128 }, { 255, 128 } };

    SxImageAlphaByte mask (256, 1);
    // Byte v sits at index v, so after the curve pixels[in] is the output for in.
    for (int v = 0; v < 256; ++v)
        mask.pixels[v] = (uint8_t) v;
    applyFibreCurve (mask);

    for (const auto& c : cases)
        EXPECT_EQ (mask.pixels[c.in], c.out) << c.in;

    for (int v = 50; v < 256; ++v)
        ASSERT_EQ (mask.pixels[v], 128);
}

TEST (TextureDisplace, CanvasAndFibresFromTheArchive)
{
    TextureArchive archive;
    auto src = randomImage (40, 30, 13, true);
    SxImageRgbaBytes dst (40, 30);
    const std::unique_ptr<SxImageAlphaByte> canvas (loadResourceArchiveAlphaImage (resourceFolderOilEffect, resourceCanvasTexture));
    const std::unique_ptr<SxImageAlphaByte> fibres (loadResourceArchiveAlphaImage (resourceFolderFibres, resourceFibreTexture));

    ASSERT_TRUE (canvas != nullptr && fibres != nullptr);

    canvasOilDisplace (*src, dst, 6.0f);
    SxImageRgbaBytes expected (40, 30);
    // Strength 6 gives scale 2.9 and amount 4.5, so the 13 x 9 canvas is tiled at 37 x 26.
    referenceDisplace (*src, expected, *canvas, 6.0f * 0.15f + 2.0f, 6.0f * 0.75f);
    medianFilterRgba (expected, expected, 4);
    EXPECT_TRUE (samePixels (dst, expected));

    // Huge strengths: the texture drawn only where the picture reaches, a median
    // window far beyond the picture.
    canvasOilDisplace (*src, dst, 1.0e9f);
    // The scale is now about 4.5e37, and 13 columns times that passes the float range.
    canvasOilDisplace (*src, dst, 3.0e38f);

    // Fibres: 50 or more everywhere stays 128 (times strength).
    SxImageAlphaByte flat (40, 30);
    std::fill (flat.pixels, flat.pixels + 1200, (uint8_t) 77);
    addFibres (flat, resourceFolderFibres, 1.0f);
    EXPECT_TRUE (std::all_of (flat.pixels, flat.pixels + 1200, [] (uint8_t v) { return v == 128; }));
    // addFibres works in place, so the plane is filled again. 200 curves to 128, which the fibres
    // leave alone, and strength 0.5 makes it 64.
    std::fill (flat.pixels, flat.pixels + 1200, (uint8_t) 200);
    addFibres (flat, resourceFolderFibres, 0.5f);
    EXPECT_TRUE (std::all_of (flat.pixels, flat.pixels + 1200, [] (uint8_t v) { return v == 64; }));

    auto mask = randomPlane (40, 30, 14);
    // Cloned before addFibres overwrites the mask, since the reference must start from the same
    // bytes.
    auto expectedMask = mask->clone();
    addFibres (*mask, resourceFolderFibres, 0.8f);
    auto texture = fibres->clone();
    texture->resize (40, 30, 1);
    applyFibreCurve (*expectedMask);

    for (int i = 0; i < 1200; ++i)
    {
        const int c = expectedMask->pixels[i], f = texture->pixels[i];
        // Under 128 the fibre value multiplies, over 128 it adds, and at 128 it is ignored. With f
        // 200, a c of 96 gives 75 and 193 gives 128 + 101 = 229; 193 with f 255 would reach 257
        // and is held at 255.
        int v = c < 128 ? (f * c) >> 8 : (c == 128 ? 128 : std::min (255, 128 + (int) ((float) (c - 128) * (1.0f / 128.0f) * (float) f)));
        // Strength comes last, after the blend: 229 becomes 183.
        v = clampByte ((int) ((float) v * 0.8f));
        ASSERT_EQ (mask->pixels[i], v) << i;
    }

    // Without the textures: the plain copy, the curved mask.
    setResourceArchiveFile (juce::File ("/nonexistent/None.bin"));
    // Without a canvas the median is left out as well, so only the copy remains.
    canvasOilDisplace (*src, dst, 6.0f);
    EXPECT_TRUE (samePixels (dst, *src));

    auto curved = randomPlane (40, 30, 15);
    auto expectedCurve = curved->clone();
    addFibres (*curved, "No such folder", 0.5f);
    // No factor of 0.5 here: the strength is not applied when the fibre texture is missing.
    applyFibreCurve (*expectedCurve);
    EXPECT_TRUE (samePixels (*curved, *expectedCurve));
}
