// Every banded artistic operation gives the same bytes for 1, 2, 4 and 8 threads, and
// every operation ends, without touching memory outside its images, on hostile
// arguments: empty and 1 x 1 images, unequal sizes, NaN, infinities and 10^9.

#include "SxArtisticTestSupport.h"
#include "artistic/colour/SxPaletteReplace.h"
#include "artistic/colour/SxSelectionMasks.h"
#include "artistic/regions/SxRegionLabels.h"
#include "artistic/texture/SxGrain.h"
#include "artistic/texture/SxTextureDisplace.h"
#include "artistic/tone/SxBlends.h"
#include "artistic/tone/SxToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace artistictest;

namespace
{
// 700 rows do not divide into 8 equal bands of whole rows (87.5 each), while 1, 2 and 4 give 700,
// 350 and 175, so the run with 8 threads cannot rest on an even split.
constexpr int bigW = 900, bigH = 700;

/** One operation that writes a colour image and a grey plane from fixed inputs. */
struct Banded
{
    // Printed with the thread count when a comparison fails; it plays no part in choosing the
    // operation.
    const char* name;
    // Receives fresh clones of the same source image and plane on each run. An operation that
    // writes just one of them leaves the other as cloned, so comparing both afterwards holds for
    // every entry.
    std::function<void (SxImageRgbaBytes& image, SxImageAlphaByte& plane)> run;
};

// Builds the table of operations to compare. The lambdas can use the static images without
// capturing them, but palette and position are locals that end with this call, so the entries that
// need them capture copies. Seeds and other arguments are constants, which leaves the thread count
// as the one thing that varies between runs.
std::vector<Banded> bandedOperations()
{
    // Made once, on the first call, and shared by all runs. The const covers the unique_ptr, not
    // the pixels behind it, so an entry that wrote into one of these images would change the input
    // of the runs after it.
    static const auto other = randomImage (bigW, bigH, 101);
    static const auto third = randomImage (bigW, bigH, 102);
    static const auto mask = randomPlane (bigW, bigH, 103);
    // Picks from the five colours of randomImage instead of full 32-bit noise, so equal colours
    // recur all over the image.
    static const auto fewColours = randomImage (bigW, bigH, 104, true);
    const std::vector<uint32_t> palette { 0x102030ffu, 0xffffffffu, 0x000000ffu, 0x80c0a0ffu };
    const float position[2] = { 13.5f, -7.25f };

    return {
        { "fillValueNoise", [] (SxImageRgbaBytes&, SxImageAlphaByte& p) { fillValueNoise (p, 3, 1.0f, 10.0f, 4.0f, 1.0f); } },
        { "fillNoiseRows", [] (SxImageRgbaBytes&, SxImageAlphaByte& p) { fillNoiseRows (p, 30.0f, 1.0f, 5, 0.6f, 2); } },
        { "addColourGrain", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { addColourGrain (i, 30.0f, 1.0f, 4, 0.8f); } },
        { "applyGrainRgba", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { applyGrainRgba (i, nullptr, 30.0f, 1.0f, 4, 0.8f); } },
        { "applyGrainAlpha", [] (SxImageRgbaBytes&, SxImageAlphaByte& p) { applyGrainAlpha (p, nullptr, 30.0f, 1.0f, 4, 0.6f); } },
        { "roughenMaskEdges", [] (SxImageRgbaBytes&, SxImageAlphaByte& p)
          {
              // Two levels give (random % 2) x 255 / 1, so each byte is 0 or 255. The fixed seed
              // rebuilds the same plane for each thread count.
              auto binary = randomPlane (bigW, bigH, 105, 2);
              roughenMaskEdges (*binary, p, 3, 7, 20.0);
          } },
        { "replaceColoursOnPaletteRamp", [palette] (SxImageRgbaBytes& i, SxImageAlphaByte&) { replaceColoursOnPaletteRamp (i, palette); } },
        { "replaceHuesWithPalette", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { replaceHuesWithPalette (i, { 10, 130, 250 }); } },
        { "hueRangeMask", [] (SxImageRgbaBytes& i, SxImageAlphaByte& p) { hueRangeMask (i, p, 200, 40, 0, 255); } },
        { "hueListMask", [] (SxImageRgbaBytes&, SxImageAlphaByte& p) { hueListMask (*fewColours, p, { 0xff0000ffu }, 30, 1, 200); } },
        { "posterise", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { posterise (i, 5); } },
        { "brightnessContrastCurve", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { brightnessContrastCurve (i, 0.2f, -0.3f); } },
        { "shiftHue", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { auto copy = i.clone(); shiftHue (*copy, i, 0.4f); } },
        { "gradientMapSharpened", [] (SxImageRgbaBytes& i, SxImageAlphaByte&)
          { gradientMapSharpened (i, { 0x000000ffu, 0x0000ff80u, 0x00ff00ffu, 0xff0000ffu, 0xffffff40u }); } },
        { "softGlowTint", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { softGlowTint (i, 0x80a0c0ffu, 0.4f, 4.0f, 0.5f, 0.3f); } },
        { "softLightTriple", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { softLightTriple (i, i, *other); } },
        { "softLightColourThroughMask", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { softLightColourThroughMask (i, i, *mask, 0x3080f0c0u); } },
        { "blendFourLevels", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { blendFourLevels (i, *other, *third, *fewColours, *mask); } },
        { "multiplyColourThroughMask", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { multiplyColourThroughMask (i, *mask, 0x80ff40c0u); } },
        { "drawImageOver", [position] (SxImageRgbaBytes& i, SxImageAlphaByte&) { drawImageOver (i, *fewColours, 700, 650, position); } },
        { "drawColourThroughMask", [position] (SxImageRgbaBytes& i, SxImageAlphaByte&) { drawColourThroughMask (i, *mask, 0x20ff60c0u, 1000, 500, position); } },
        { "addHighlightGlow", [] (SxImageRgbaBytes& i, SxImageAlphaByte&) { addHighlightGlow (i, 0xfff0a0c0u, 0.3f, 5.0f, 0.7f); } },
        { "differenceOfBlurs", [] (SxImageRgbaBytes&, SxImageAlphaByte& p) { differenceOfBlurs (*mask, p, 2.0f); } },
    };
}
} // namespace

// Runs each operation four times from identical clones. The first entry of threadCounts() is 1, so
// the single-threaded result becomes the reference for the runs with 2, 4 and 8 threads.
TEST (ArtisticBands, EveryBandedOperationIsIdenticalForAnyThreadCount)
{
    const auto source = randomImage (bigW, bigH, 100);
    const auto plane = randomPlane (bigW, bigH, 99);

    for (const auto& op : bandedOperations())
    {
        std::unique_ptr<SxImageRgbaBytes> firstImage;
        std::unique_ptr<SxImageAlphaByte> firstPlane;

        for (const int threads : threadCounts())
        {
            // Lives for one turn of the loop, so its destructor puts the former count back before
            // the next one is set, and also after the last.
            ThreadCountScope scope (threads);
            auto image = source->clone();
            auto grey = plane->clone();
            op.run (*image, *grey);

            // The reference is moved, not copied, which leaves image and grey null. The continue
            // is needed because the comparisons below would dereference them.
            if (firstImage == nullptr)
            {
                firstImage = std::move (image);
                firstPlane = std::move (grey);
                continue;
            }

            // EXPECT rather than ASSERT, so one failing operation does not hide the results of the
            // others.
            EXPECT_TRUE (samePixels (*image, *firstImage)) << op.name << ", " << threads << " threads";
            EXPECT_TRUE (samePixels (*grey, *firstPlane)) << op.name << ", " << threads << " threads";
        }
    }
}

// Goes through 21 rounds, 3 sizes by 7 values, and feeds each value into float, integer, colour
// and position arguments. Nearly all results are dropped: what counts is that each call returns,
// and a stray access may surface as a crash or in a memory checker.
TEST (ArtisticBands, HostileArgumentsEndInsideTheirImages)
{
    const float values[] = { NAN, INFINITY, -INFINITY, 0.0f, -1.0f, 1.0e9f, -1.0e9f };
    const std::pair<int, int> sizes[] = { { 0, 0 }, { 1, 1 }, { 7, 3 } };

    for (const auto& [w, h] : sizes)
        for (const float v : values)
        {
            // Built without a size, unlike the 0 x 0 images that the first entry of sizes
            // produces.
            SxImageRgbaBytes empty;
            SxImageAlphaByte noPlane;
            // The images are made anew for each value, so a round does not depend on the one
            // before. Within a round the calls share them, and later calls work on what earlier
            // ones left.
            auto image = randomImage (w, h, 1);
            auto plane = randomPlane (w, h, 2);
            // 11 x 9 exceeds each of the sizes above, so passing big and image in both orders
            // covers a source larger than its target and one smaller.
            auto big = randomImage (11, 9, 3);
            auto bigPlane = randomPlane (11, 9, 4);
            // Converting NaN or an infinity to int is undefined, so those become -1. The others
            // fit: 10^9 is below the int limit of 2147483647, and its negation, used further down
            // as -iv, fits too.
            const int iv = std::isfinite (v) ? (int) std::clamp (v, -1.0e9f, 1.0e9f) : -1;
            const float position[2] = { v, v };
            const SxBounds box { v, v, v, v };

            applyGrainRgba (*image, bigPlane.get(), v, v, iv, v, &box);
            applyGrainAlpha (*bigPlane, plane.get(), v, v, iv, v);
            falloffWithDither (*plane, iv, -iv);
            roughenMaskEdges (*bigPlane, *plane, iv, iv, (double) v);

            scatterPixelsRgba (*big, *image, v, iv);
            scatterPixelsAlpha (*plane, *bigPlane, v, iv);
            displaceByTexture (*big, *image, *plane, v, v);
            if (w > 0)
                displaceByTexture (*image, *big, *plane, 1.0f, v);

            // The cast wraps, so iv = -1 gives the colour 0xffffffff.
            std::vector<uint32_t> palette { 0x10203040u, (uint32_t) iv };
            replaceColoursWithPalette (*image, palette, true);
            replaceColoursOnPaletteRamp (*big, palette);
            replaceHuesWithPalette (*image, { iv, -iv });
            // 200 strips are more than the 11 columns or 9 rows of big.
            std::vector<int> strips (200, iv);
            drawColourStrips (*big, strips);

            colourRangeMask (*big, *plane, (uint32_t) iv, iv, 9);
            hueRangeMask (*image, *bigPlane, iv, iv, 0, 9);
            labDistanceMask (*big, *plane, { 0u, 0xffffffffu }, v);
            hueListMask (*image, *bigPlane, { (uint32_t) iv }, iv, iv, 9);
            floodSelect (*big, *plane, { v, v }, v, v, v, v);
            floodSelect (*image, *bigPlane, { 0.5f, 0.5f }, v, v, v, v);
            // The one expectation of this test uses fixed, ordinary limits with a zero pixel. The
            // two calls after it take v, and their results may be anything.
            EXPECT_TRUE (std::isfinite (midBandWeight (0u, 0.2f, 0.8f)));
            highlightWeight ((uint32_t) iv, v, v);
            midBandWeight ((uint32_t) iv, v, v);

            // Sized like plane, not like bigPlane, so floodLabel on bigPlane gets a map smaller
            // than its mask.
            RegionLabelMap map (w, h);
            SxBounds found;
            floodLabel (*bigPlane, map, 0, found, iv, iv, 1);
            floodLabelRamp (*bigPlane, *plane, 0, found, 0, 0);
            std::vector<SxBounds> regions;
            std::vector<SxStrokePoint> seeds;
            // regions and seeds are not cleared between the two calls, so the second starts with
            // whatever the first left in them.
            labelRegions (*plane, &map, regions, seeds, 0, true, &box);
            labelRegions (*bigPlane, &map, regions, seeds, 0, false, &box);
            binariseMaskRegions (*plane, iv);
            fillPolygonAlpha (*plane, { { v, 0 }, { 3, v }, { -v, 5 } }, v);

            gradientMap ({ 1u, 2u, 3u, 4u, 5u }, *image);
            gradientMapSharpened (*image, { 1u, 2u, 3u, 4u, 5u });
            midtoneShiftImage (*image, *big, iv, v, v, v);
            brightnessContrastCurve (*image, v, v);
            curvesAdjust (*big, *image, v, v, 0xffffffffu, v, v);
            softGlowTint (*image, 0xffffffffu, v, v, v, v);
            shiftHue (*image, *big, v);
            posterise (*image, iv);
            posterise (*plane, iv);
            fade (*plane, v);
            uint32_t pixel = 0x12345678u;
            shiftHueSaturationPixel (pixel, v, v);
            shiftHueLightnessPixel (pixel, v, v);

            softLightTriple (*big, *image, *big);
            softLightColourThroughMask (*image, *big, *plane, (uint32_t) iv);
            drawImageOver (*big, *image, iv, iv, position);
            drawImageOver (*image, *big, 5, 5, position);
            drawColourThroughMask (*big, *plane, 0xffffffffu, iv, 2, position);
            blendFourLevels (*big, *image, *big, *image, *plane);
            multiplyColourThroughMask (*big, *plane, (uint32_t) iv);
            addHighlightGlow (*image, 0xffffffffu, v, v, v);
            medianFilterHistogram (*big, *image, v);
            medianFilterHistogram (*image, *big, v);
            differenceOfBlurs (*bigPlane, *plane, v);
            EmbossLight light;
            initEmbossLight (light, v, v, v);

            makeGrain (noPlane, v, v, iv);
            // Ordinary arguments from here on, so that the image without a size is the one unusual
            // input.
            posterise (empty, 3);
            gradientMap ({ 1u, 2u, 3u, 4u, 5u }, empty);
            colourRangeMask (empty, noPlane, 0, 5, 1);
            floodSelect (empty, noPlane, { 0, 0 }, 1, 1, 1, 1);
        }
}
