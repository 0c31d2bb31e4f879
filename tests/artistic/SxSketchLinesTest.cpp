/*
 * Tests the sketch line filter and the watercolour outline, grain and grain texture. Most expected
 * images are built by running the same steps one at a time through lower-level filters, then
 * compared pixel for pixel, in some tests again for several thread counts. The grain tests share a
 * process-wide cache, which has to be cleared at the start so that nothing kept from earlier runs
 * is used. The texture test depends on a global archive setting, which GrainArchive sets and
 * resets around it.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/texture/SxSketchLines.h"

#include "artistic/paint/SxOilPaint.h"
#include "artistic/texture/SxGrain.h"
#include "core/geometry/SxCompositing.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "filters/SxBoxBlur.h"
#include "filters/SxTileScaledAlpha.h"
#include "filters/colour/SxGreyPlane.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <atomic>
#include <thread>

using namespace artistictest;

namespace
{
/** The sketch as its steps: divide by the blur, invert, brighten, blur, mask. */
SxImageAlphaByte referenceSketch (const SxImageAlphaByte& source, int w, int h, const SxImageAlphaByte* mask, float radius,
                                  float blur, float contrast)
{
    SxImageAlphaByte t (w, h);
    divideByBlurAlpha (source, t, radius, contrast);
    // The division leaves lines dark on a light ground, so inverting makes them bright; the
    // brightness step then works on bright lines.
    for (int i = 0; i < w * h; ++i)
        t.pixels[i] = (uint8_t) (255 - t.pixels[i]);
    adjustBrightnessContrastAlpha (t, t, 0.4f, 0.985f);
    // The blur comes before the mask, so the mask's own edges stay unblurred.
    if (blur > 0)
        fractionalBoxBlurAlpha (t, t, blur);
    // The mask scales the result and the fraction is dropped: 128 / 255 x 200 = 100.39 gives 100.
    // It is read at picture coordinates, even when it is smaller than the picture.
    if (mask != nullptr)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t.setPixel ((uint8_t) ((float) mask->getPixel (x, y) / 255.0f * (float) t.getPixel (x, y)), x, y);
    return t;
}

/** A 40 x 30 sketch with three dark lines on a light ground. */
std::unique_ptr<SxImageRgbaBytes> threeLinePicture()
{
    auto image = std::make_unique<SxImageRgbaBytes> (40, 30);
    image->fill (makePixel (255, 220, 210, 200));
    for (int x = 2; x < 38; ++x)
        image->setPixel (makePixel (255, 20, 30, 40), x, 6);
    // This line is drawn after the horizontal one, so their crossing at (25, 6) takes the second
    // colour.
    for (int y = 3; y < 27; ++y)
        image->setPixel (makePixel (255, 60, 40, 20), 25, y);
    for (int i = 0; i < 20; ++i)
        image->setPixel (makePixel (255, 10, 10, 10), 3 + i, 8 + i);
    return image;
}

// Makes a repeatable grey pattern from position and seed and returns it as PNG bytes. The image is
// created uncleared because the loops write every pixel.
juce::MemoryBlock greyPng (int w, int h, int seed)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = (juce::uint8) ((x * 29 + y * 71 + seed * 17) % 256);
            image.setPixelAt (x, y, juce::Colour (v, v, v));
        }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A small archive holding the grain texture while the object lives. */
struct GrainArchive
{
    GrainArchive()
    {
        SxResourceArchiveWriter writer;
        // The entry is stored with its folder and extension, while the texture is later asked for
        // by its bare name.
        writer.addEntry (resourceFolderWatercolour, juce::String ("Textures\\") + resourceGrainTexture + ".png", greyPng (19, 13, 3));
        EXPECT_TRUE (writer.writeToFile (file.getFile()).wasOk());
        setResourceArchiveFile (file.getFile());
    }
    // This body runs before the file member is destroyed, so the setting is dropped while the
    // temporary file still exists.
    ~GrainArchive() { setResourceArchiveFile ({}); }
    juce::TemporaryFile file { ".bin" };
};
} // namespace

//==============================================================================
TEST (SketchLines, AlphaSketchFollowsItsSteps)
{
    const auto picture = threeLinePicture();
    // The same grey plane goes to the filter and to the reference, so how the constructor turns
    // colours into grey does not affect the result.
    const SxImageAlphaByte grey (*picture);
    const auto mask = randomPlane (40, 30, 8);
    SxImageAlphaByte zeros (40, 30), small (10, 10);
    std::fill (small.pixels, small.pixels + 100, (uint8_t) 255);

    struct Case { const SxImageAlphaByte* mask; float radius, blur, contrast; };
    // The cases are: no blur, fractional radius and blur, a full mask, and a mask smaller than the
    // picture.
    const Case cases[] = { { nullptr, 4, 0, 1 }, { nullptr, 2.5f, 1.5f, 0.6f }, { mask.get(), 6, 3.2f, 1 },
                           { &small, 3, 0, 1 } }; // a small mask weighs 0 beyond itself

    for (const auto& c : cases)
    {
        SxImageAlphaByte target (40, 30);
        sketchLinesAlpha (grey, target, c.mask, c.radius, c.blur, c.contrast);
        EXPECT_TRUE (samePixels (target, referenceSketch (grey, 40, 30, c.mask, c.radius, c.blur, c.contrast))) << c.radius;
    }

    // The lines come out dark on white... after inversion they are bright where the
    // picture has its dark lines.
    SxImageAlphaByte lines (40, 30);
    sketchLinesAlpha (grey, lines, nullptr, 4, 0, 1);
    // Column 10 is on the horizontal line at row 6 and on the light ground at row 20.
    EXPECT_GT (lines.getPixel (10, 6), lines.getPixel (10, 20));

    // A mask of zeros gives all 0.
    sketchLinesAlpha (grey, lines, &zeros, 4, 1, 1);
    EXPECT_TRUE (samePixels (lines, zeros));
}

TEST (SketchLines, RgbaFormsUseTheAverageGrey)
{
    const auto picture = threeLinePicture();
    SxImageAlphaByte grey;
    // Unlike the test before, the grey has to be this average, because the RGBA forms make their
    // own grey from the picture.
    grey.setFromRgbaAverage (*picture);
    const auto expected = referenceSketch (grey, 40, 30, nullptr, 3, 1, 0.8f);

    SxImageRgbaBytes rgba (40, 30);
    sketchLinesRgba (*picture, rgba, nullptr, 3, 1, 0.8f);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const uint32_t v = expected.getPixel (x, y);
            // The colour form writes the sketch value to red, green and blue and makes the pixel
            // opaque.
            ASSERT_EQ (rgba.getPixel (x, y), makePixel (255, v, v, v));
        }

    SxImageAlphaByte alpha (40, 30);
    sketchLinesRgbaToAlpha (*picture, alpha, nullptr, 3, 1, 0.8f);
    EXPECT_TRUE (samePixels (alpha, expected));

    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        SxImageAlphaByte again (40, 30);
        sketchLinesRgbaToAlpha (*picture, again, nullptr, 3, 1, 0.8f);
        EXPECT_TRUE (samePixels (again, expected)) << threads;
    }
}

//==============================================================================
TEST (Watercolour, WorkingSizes)
{
    struct Case { int w, h; bool limit; int ww, wh; };
    // The scale is m = (nw + 1) / w, and both sides are multiplied by it and truncated. For 40 x
    // 30, m = 41 / 40 and 30 x 1.025 = 30.75 gives 30. For 2000 x 3000, m = 1334 / 2000 and the
    // height becomes 2001. A zero width cannot be divided by, so that size comes back unchanged.
    const Case cases[] = {
        { 3000, 2000, true, 1500, 1000 },  // m = 1501 / 3000 truncates 3000 m to 1500
        { 3000, 2000, false, 3001, 2000 },
        { 2000, 3000, false, 1334, 2001 }, // T = 2000, nw = 1333
        { 1000, 3000, true, 501, 1503 },  // nw = 500, m = 0.501
        { 40, 30, false, 41, 30 },
        { 0, 30, true, 0, 30 },
    };
    for (const auto& c : cases)
    {
        const auto s = watercolourWorkingSize (c.w, c.h, c.limit);
        EXPECT_EQ (s.width, c.ww) << c.w << " x " << c.h;
        EXPECT_EQ (s.height, c.wh) << c.w << " x " << c.h;
    }
}

TEST (Watercolour, OutlineFollowsItsSteps)
{
    const auto picture = threeLinePicture();
    auto window = std::make_unique<SxImageAlphaByte> (5, 5);
    std::fill (window->pixels, window->pixels + 25, (uint8_t) 255);
    const float detail = 0.3f, gain = 0.6f, softness = 0.4f, scatter = 2.0f;

    // The steps at the working size 41 x 30 (m = 41 / 40).
    auto expectedImage = picture->clone();
    SxImageRgbaBytes work (41, 30);
    // The bounds include their last pixel, so 39 and 40 stand for widths of 40 and 41.
    work.drawImage (*picture, { 0, 0, 39, 29 }, { 0, 0, 40, 29 }, 1);
    // The copy must be taken before the fill wipes work. Laying it over opaque mid grey gives the
    // later steps a solid ground.
    SxImageRgbaBytes painted (work);
    work.fill (makePixel (255, 127, 127, 127));
    compositeOver (work, painted);
    // Lengths in pixels grow with the working size: (0.6 x 10 + 9) x 1.025 = 15.375 for the mask
    // below.
    const float f = 41.0f / 40.0f;
    weightedMask (work, *window, ((1 - softness) * 10 + 9) * f);
    // The grey is taken after the weighted mask has changed work, so swapping these steps would
    // alter the outline.
    SxImageAlphaByte g (work);
    SxImageAlphaByte expectedOutline (g);
    // Gain 0.6 becomes 0.6 x 0.45 + 0.1 = 0.37, and detail 0.3 becomes 0.7 x 0.9 + 0.1 = 0.73, so
    // more detail means a smaller number here.
    sketchOutlineMask (g, expectedOutline, gain * 0.45f + 0.1f, (1 - detail) * 0.9f + 0.1f, 0, true, f);
    // The outline returns to picture size before the scatter, so the distance of 0.6 x 2 = 1.2
    // counts in picture pixels and is not multiplied by f.
    expectedOutline.resize (40, 30, 1);
    scatterAlpha (expectedOutline, (1 - softness) * scatter, 0);
    expectedImage->drawImage (work, { 0, 0, 40, 29 }, { 0, 0, 39, 29 }, 1);

    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        // The call changes both picture and outline, so each thread count starts from a fresh
        // clone and an empty pointer.
        auto image = picture->clone();
        std::unique_ptr<SxImageAlphaByte> outline;
        watercolourOutline (*image, outline, *window, detail, gain, softness, scatter, false);
        ASSERT_NE (outline, nullptr);
        EXPECT_TRUE (samePixels (*outline, expectedOutline)) << threads;
        EXPECT_TRUE (samePixels (*image, *expectedImage)) << threads;
    }
}

TEST (Watercolour, LimitedLargePlainPictureAndZeroSides)
{
    // A plain 3000 x 2000 picture works at 1500 x 1000 and comes back at its own size.
    SxImageRgbaBytes image (3000, 2000);
    image.fill (makePixel (255, 90, 140, 200));
    SxImageAlphaByte window (3, 3);
    std::fill (window.pixels, window.pixels + 9, (uint8_t) 255);
    std::unique_ptr<SxImageAlphaByte> outline;
    watercolourOutline (image, outline, window, 0.5f, 0.5f, 0.5f, 0, true);
    ASSERT_NE (outline, nullptr);
    // The size of the outline is what matters here: it must not stay at the working size.
    EXPECT_EQ (outline->width, 3000);
    EXPECT_EQ (outline->height, 2000);
    EXPECT_EQ (image.width, 3000);

    // A zero side gives a zero outline and leaves the picture alone (no division by it).
    for (const auto& [w, h] : { std::pair { 0, 20 }, std::pair { 20, 0 } })
    {
        SxImageRgbaBytes empty (w, h);
        std::unique_ptr<SxImageAlphaByte> none;
        watercolourOutline (empty, none, window, 0.5f, 0.5f, 0.5f, 1, false);
        // Even without pixels the outline is created, so a caller can read its size without a null
        // check.
        ASSERT_NE (none, nullptr);
        EXPECT_EQ (none->width, std::max (w, 0));
        EXPECT_EQ (none->height, std::max (h, 0));
    }
}

//==============================================================================
TEST (Watercolour, GrainFollowsItsStepsAndIsKeyedBySeedAndScale)
{
    // Without this, the first case could be answered from grain kept by an earlier test instead of
    // being computed.
    clearWatercolourGrainCache();
    auto reference = [] (int w, int h, int seed, float scale)
    {
        SxImageAlphaByte n (w, h), g (w, h);
        n.fillOctaveNoise (6, scale, seed);
        adjustBrightnessContrastAlpha (n, n, -0.06f, 1);
        makeGrain (g, 60, scale, seed);
        adjustBrightnessContrastAlpha (g, g, -0.06f, 0.45f);
        for (int i = 0; i < w * h; ++i)
            g.pixels[i] = (uint8_t) std::max ((int) g.pixels[i] - (int) n.pixels[i], 0);
        adjustBrightnessContrastAlpha (g, g, 0.04f, 0);
        return g;
    };

    struct Case { int w, h, seed; float scale; };
    // The same size asked for with another seed, then another scale, then the first
    // again: each gets its own grain (the kept one is not handed to another seed).
    const Case cases[] = { { 40, 30, 1, 1 }, { 40, 30, 2, 1 }, { 40, 30, 2, 3 }, { 40, 30, 1, 1 }, { 13, 11, 1, 1 } };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (c.w, c.h);
        makeWatercolourGrain (mask, c.seed, c.scale);
        EXPECT_TRUE (samePixels (mask, reference (c.w, c.h, c.seed, c.scale))) << c.seed << " " << c.scale;
        // Asking again with the same size, seed and scale must give the same pixels when the kept
        // grain is used.
        SxImageAlphaByte again (c.w, c.h); // from the kept grain
        makeWatercolourGrain (again, c.seed, c.scale);
        EXPECT_TRUE (samePixels (again, mask));
    }

    // If two seeds gave the same grain, the cases above could not show a mix-up between them, so
    // this checks that they differ.
    SxImageAlphaByte one (40, 30), two (40, 30);
    makeWatercolourGrain (one, 1, 1);
    makeWatercolourGrain (two, 2, 1);
    EXPECT_FALSE (samePixels (one, two));

    // Threads asking for different grains at once each get their own.
    const auto expectedA = reference (40, 30, 5, 1), expectedB = reference (40, 30, 6, 1);
    std::vector<std::thread> threads;
    std::atomic<int> wrong { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 20; ++i)
            {
                SxImageAlphaByte mask (40, 30);
                // Odd threads ask for seed 5 and even ones for 6, so requests for two different
                // grains of one size and scale compete for the cache.
                makeWatercolourGrain (mask, (t & 1) != 0 ? 5 : 6, 1);
                wrong += samePixels (mask, (t & 1) != 0 ? expectedA : expectedB) ? 0 : 1;
            }
        });
    // The threads use local variables by reference, so they must end before those go out of scope,
    // and the count is checked after that.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (wrong.load(), 0);
    clearWatercolourGrainCache();
}

TEST (Watercolour, GrainTextureTilesTheArchiveTexture)
{
    GrainArchive archive;
    const std::unique_ptr<SxImageAlphaByte> texture (loadResourceArchiveAlphaImage (resourceFolderWatercolour, resourceGrainTexture));
    ASSERT_NE (texture, nullptr);

    struct Case { int offset; float scale, used; };
    // The third value is the scale that should take effect: 0 and NaN both count as 1.
    const Case cases[] = { { 0, 1, 1 }, { 2, 0.5f, 0.5f }, { -1, 0, 1 }, { 1, std::numeric_limits<float>::quiet_NaN(), 1 } };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (40, 30), expected (40, 30);
        applyGrainTexture (mask, c.offset, c.scale);
        SxStrokePoint offset;
        // An offset of 1 moves by one whole texture, so with the 19 x 13 texture an offset of 2
        // becomes (38, 26).
        offset.x = (float) (c.offset * texture->width);
        offset.y = (float) (c.offset * texture->height);
        // The zoom depends on the texture's width: 4500 / 19 x 0.15 is about 35.5 at scale 1 and
        // half that at 0.5.
        tileScaledAlpha (expected, *texture, 4500.0f / (float) texture->width * 0.15f * c.used, offset);
        EXPECT_TRUE (samePixels (mask, expected)) << c.offset << " " << c.scale;
    }

    // Without the texture the mask is left as it was.
    SxResourceArchiveWriter writer;
    writer.addEntry (resourceFolderWatercolour, "Textures\\Other.png", greyPng (4, 4, 1));
    juce::TemporaryFile other (".bin");
    ASSERT_TRUE (writer.writeToFile (other.getFile()).wasOk());
    setResourceArchiveFile (other.getFile());
    // A random mask makes a stray write visible, which a blank one might hide.
    auto mask = randomPlane (20, 10, 3);
    const auto before = mask->clone();
    applyGrainTexture (*mask, 0, 1);
    EXPECT_TRUE (samePixels (*mask, *before));
}
