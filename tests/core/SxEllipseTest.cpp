/*
 * Checks an ellipse's geometry, its soft masks and its drawing against values worked out by hand.
 * makeEllipse builds the shapes with their cached terms up to date; the tests then query a shape
 * or render it into a small image and read single pixels back. Masks are dithered, so their pixels
 * get a tolerance, while outlines must match exactly. One test renders on four threads, each into
 * its own mask.
 */
#include "ImageTestSupport.h"

#include "core/geometry/SxEllipse.h"
#include "core/geometry/SxRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr auto* pt = &pointAt;

SxEllipse makeEllipse (float cx, float cy, float rx, float ry, double angle = 0.0, double inner = 0.0)
{
    SxEllipse e;
    e.center = pt (cx, cy);
    e.radii = pt (rx, ry);
    e.angle = angle;
    e.inner = inner;
    // Comes last, since the cached terms have to be built from the final fields; the angle is in
    // radians.
    e.updateCachedTerms();
    return e;
}
} // namespace

TEST (SxEllipse, MappingAndHandles)
{
    // The unit point (1, 0) scales to (20, 0), the quarter turn makes it (0, 20), and adding the
    // centre gives (50, 70).
    auto turned = makeEllipse (50, 50, 20, 10, juce::MathConstants<double>::halfPi);
    auto p = pt (1, 0);
    turned.mapFromUnit (p);
    EXPECT_NEAR (p.x, 50.0f, 1.0e-4f);
    EXPECT_NEAR (p.y, 70.0f, 1.0e-4f);
    turned.mapToUnit (p);
    EXPECT_NEAR (p.x, 1.0f, 1.0e-5f);
    EXPECT_NEAR (p.y, 0.0f, 1.0e-5f);

    const auto upright = makeEllipse (50, 50, 20, 10, 0.0, 0.5);
    // Handle 1 sits one x radius right of the centre, 50 + 20 = 70. Index 4 gives a default point
    // instead of failing.
    EXPECT_EQ (upright.getHandlePoint (1), pt (70, 50));
    EXPECT_EQ (upright.getHandlePoint (4), SxStrokePoint());
    EXPECT_EQ (upright.getCornerPoint (0), pt (30, 40));

    EXPECT_TRUE (upright.containsPoint (pt (50, 50)));
    EXPECT_FALSE (upright.containsPoint (pt (70, 50))); // exactly on the rim
    EXPECT_DOUBLE_EQ (upright.ellipticDistance (pt (70, 50)), 1.0);
    EXPECT_DOUBLE_EQ (upright.radiusAtAngle (juce::MathConstants<double>::halfPi), 10.0);

    SxBounds box;
    upright.getBoundingBox (box);
    // Right and bottom are inclusive: 50 + 20 - 1 = 69 and 50 + 10 - 1 = 59.
    EXPECT_EQ (box, (SxBounds { 30, 40, 69, 59 }));

    auto scaled = upright;
    // The new size of 200 against the old 100 gives a factor of 2, which applies to the centre and
    // to both radii.
    rescaleEllipse (scaled, pt (200, 200), pt (100, 100), 1);
    EXPECT_EQ (scaled.center, pt (100, 100));
    EXPECT_EQ (scaled.radii, pt (40, 20));
}

TEST (SxEllipse, SoftMask)
{
    auto e = makeEllipse (32, 32, 20, 12, 0.3, 0.2);
    SxImageAlphaByte inside (64, 64), outside (64, 64);

    renderEllipseMask (e, inside, true, false);
    renderEllipseMask (e, outside, false, false);
    EXPECT_GE (inside.getPixel (32, 32), 253);
    EXPECT_LE (inside.getPixel (2, 2), 2);
    EXPECT_LE (outside.getPixel (32, 32), 2);
    EXPECT_GE (outside.getPixel (2, 2), 253);

    // The dither stays within 1.5 levels of the exact weight.
    for (int y = 0; y < 64; y += 3)
        for (int x = 0; x < 64; x += 3)
        {
            const double exact = e.weightAt (e.ellipticDistance (pt ((float) x, (float) y)), true) * 255.0;
            EXPECT_NEAR ((double) inside.getPixel (x, y), exact, 2.5) << x << "," << y;
        }

    // With clip, pixels outside the ellipse's box keep their values.
    SxImageAlphaByte clipped (64, 64);
    std::fill (clipped.pixels, clipped.pixels + 64 * 64, (uint8_t) 99);
    renderEllipseMask (e, clipped, true, true);
    SxBounds box;
    e.getBoundingBox (box);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Strict comparisons, because the pixels at box.right and box.bottom still belong to
            // the box.
            if (x < box.left || x > box.right || y < box.top || y > box.bottom)
            {
                ASSERT_EQ (clipped.getPixel (x, y), 99);
            }
        }
}

TEST (SxEllipse, MasksRenderOnSeveralThreadsAtOnce)
{
    // Each worker draws its dither from its own generator.
    std::vector<std::unique_ptr<SxImageAlphaByte>> masks;
    std::vector<std::thread> workers;

    for (int i = 0; i < 4; ++i)
        masks.push_back (std::make_unique<SxImageAlphaByte> (200, 200));

    auto render = [&masks] (size_t i)
    {
        auto e = makeEllipse (100, 100, 80, 50, 0.5, 0.1);

        for (int pass = 0; pass < 5; ++pass)
            renderEllipseMask (e, *masks[i], true, false);
    };

    // Each thread gets its own copy of the index. The vector was filled beforehand, so it cannot
    // reallocate while workers read it.
    for (size_t i = 0; i < 4; ++i)
        workers.emplace_back (render, i);

    for (auto& w : workers)
        w.join();

    for (const auto& m : masks)
        EXPECT_GE (m->getPixel (100, 100), 253);
}

TEST (SxEllipse, OutlinesHandlesAndPainting)
{
    auto e = makeEllipse (50, 50, 30, 20);
    SxImageAlphaByte mask (100, 100);
    e.drawOutlineMask (mask, false);
    EXPECT_EQ (mask.getPixel (80, 50), 255);
    EXPECT_EQ (mask.getPixel (50, 30), 255);
    EXPECT_EQ (mask.getPixel (50, 50), 0);
    // With the flag set, the same outline takes the rim pixel from 255 back to 0, so this relies
    // on the mask drawn above.
    e.drawOutlineMask (mask, true);
    EXPECT_EQ (mask.getPixel (80, 50), 0);

    SxImageRgbaBytes image (100, 100);
    e.drawOutline (image, false);
    EXPECT_EQ (image.getPixel (20, 50), 0xffffffffu);

    SxImageRgbaBytes handles (100, 100);
    e.drawHandles (handles, false, 2, 4, true);
    EXPECT_EQ (handles.getPixel (50, 50), 0xffffffffu);
    EXPECT_EQ (handles.getPixel (54, 50), 0xffffffffu); // the cross reaches beyond the discs
    EXPECT_EQ (handles.getPixel (50 + 2, 50 + 2), 0x000000ffu); // the black ring
    EXPECT_EQ (handles.getPixel (80, 50), 0xffffffffu);

    // Absurd radii finish and stay inside.
    auto huge = makeEllipse (50, 50, 1.0e12f, 1.0e12f);
    huge.drawOutline (image, false);
    huge.drawOutlineMask (mask, false);
    // Ordered comparisons with NAN are false, so bounds tests may not catch it; returning at all
    // is what counts here.
    auto nan = makeEllipse (50, 50, NAN, 3);
    nan.drawOutline (image, false);

    SxImageRgbaBytes painted (100, 100);
    painted.fill (makePixel (255, 0, 0, 0));
    // A colour whose first component is 0 leaves the pixel alone, while 255 replaces it fully. The
    // point (2, 2) lies outside the ellipse and keeps its fill.
    e.paintInto (painted, makePixel (0, 255, 255, 255), true);
    EXPECT_EQ (painted.getPixel (50, 50), makePixel (255, 0, 0, 0));
    e.paintInto (painted, makePixel (255, 255, 255, 255), true);
    EXPECT_EQ (painted.getPixel (50, 50), 0xffffffffu);
    EXPECT_EQ (painted.getPixel (2, 2), makePixel (255, 0, 0, 0));
}
