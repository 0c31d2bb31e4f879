/*
 * Checks soft line strokes and the spray built from them by painting the same picture with the
 * library and with a plain reference, then comparing the pixels exactly. referenceSpray visits the
 * pixels in row order, decides from the mask and a number seeded by the pixel index whether a
 * stroke starts there, and hands its two ends to referenceCapsule, which blends each covered pixel
 * through overRule. Strokes overlap, so the visiting order is part of the result. Later tests
 * cover odd arguments, seeds, and calls from several threads at once.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/paint/SxSprayStrokes.h"

#include "core/base/SxRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace artistictest;

namespace
{
//==============================================================================
// The capsule and the spray as stated.

uint32_t overRule (uint32_t pixel, uint32_t colour, int a)
{
    if (a == 0)
        return pixel;
    if (a == 255)
        return colour;
    // w is the share of the old pixel that still shows: (255 - a) times its alpha, divided by 255
    // with rounding. With a 128 over an opaque pixel, 127 * 255 + 128 = 32513 leads to w = 127 and
    // a new alpha of 255. Alpha sits in the lowest byte, and a is above 0 here, so the division by
    // a + w below is always defined.
    int w = (255 - a) * (int) pixelAlpha (pixel) + 128;
    w = (w + (w >> 8)) >> 8;
    uint32_t out = (uint32_t) (a + w);
    for (int s = 8; s < 32; s += 8)
        out |= (uint32_t) (((int) ((pixel >> s) & 255u) * w + (int) ((colour >> s) & 255u) * a) / (a + w)) << s;
    return out;
}

void referenceCapsule (SxImageRgbaBytes& image, uint32_t colour, float x1, float y1, float r1, float o1, float x2, float y2,
                       float r2, float o2, float minR)
{
    const float dx = x2 - x1, dy = y2 - y1, L = std::sqrt (dx * dx + dy * dy);
    // Without a length there is no direction to divide out, so coinciding ends paint nothing.
    if (L < 1.0e-6f)
        return;
    const float ux = dx / L, uy = dy / L;
    const float R = std::max ({ minR, r1, r2 });
    // The box covers the stroke at its largest radius, clipped to the image. Dropping the fraction
    // keeps every whole pixel inside: ends at 5 and 25 with R 4.5 give columns 0 to 29.
    const int c0 = std::max (0, (int) (std::min (x1, x2) - R)), c1 = std::min (image.width - 1, (int) (std::max (x1, x2) + R));
    const int r0 = std::max (0, (int) (std::min (y1, y2) - R)), rEnd = std::min (image.height - 1, (int) (std::max (y1, y2) + R));
    // Radii under 0.01, negative ones included, count as 0.01, so the length of a round end never
    // comes from a division by zero.
    auto inv = [] (float r) { return r < 0.01f ? 100.0f : 1.0f / r; };

    for (int y = r0; y <= rEnd; ++y)
        for (int x = c0; x <= c1; ++x)
        {
            // q is the distance along the line from the first end. It is not limited to 0..L, so
            // radius and opacity carry on changing beyond the ends: radii 2 and 4 over a length of
            // 10 give 1.8 at q = -1.
            const float q = ((float) x - x1) * ux + ((float) y - y1) * uy;
            const float r = r1 + (r2 - r1) * q / L;
            float o = o1 + (o2 - o1) * q / L;
            // The width is divided by below, so a width of zero or less must leave here.
            if (std::max (minR, r) <= 0.0f)
                continue;
            const float s = std::abs (((float) y - y1) * ux - ((float) x - x1) * uy) / std::max (minR, r);
            if (s >= 1.0f)
                continue;
            // A stroke thinner than minR is drawn at that width but fainter: radius 1 with a
            // minimum of 4 turns opacity 1 into 0.25. minR is above 0 whenever this is reached,
            // since otherwise the width check has already skipped the pixel.
            if (r < minR)
                o = r / minR * o;
            if (o <= 0.0f)
                continue;
            // Zero between the ends, and beyond them the overshoot in units of that end's own
            // radius, not of minR. It is negative before the first end, which does no harm because
            // it is squared.
            const float c = q < 0.0f ? q * inv (r1) : (q > L ? (q - L) * inv (r2) : 0.0f);
            if (c >= 1.0f)
                continue;
            const float k = std::sqrt (s * s + c * c);
            if (k >= 1.0f)
                continue;
            const int a = std::min (255, (int) ((1.0f - k) * 255.0f * o));   // an opacity above 1 saturates
            if (a == 0)
                continue;
            // The colour's own alpha scales the coverage: k = 0.5 at opacity 1 gives a = 127, and
            // a colour alpha of 200 turns that into 99.
            const int a2 = (int) ((float) a / 255.0f * (float) pixelAlpha (colour));
            image.setPixel (overRule (image.getPixel (x, y), colour, a2), x, y);
        }
}

/** The spray with the shared generator's randomAt; returns the number of strokes. */
int referenceSpray (SxImageRgbaBytes& image, const SxImageRgbaBytes* source, const SxImageAlphaByte& mask, float spacing,
                    float length, bool useSource, uint32_t colour, float radius, float scale)
{
    // e is the chance of a stroke at full mask, falling with the square of the spacing: 1.5 at
    // scale 1 gives 0.444, 2 gives 0.25. f is the full width of the range in which the ends
    // scatter.
    const float e = (1.0f / spacing) * (1.0f / spacing) / scale, f = length * scale;
    int strokes = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int m = mask.getPixel (x, y);
            const int n = y * image.width + x;
            // Draw n decides and draws n + 1 to n + 4 place the ends. Neighbouring pixels share
            // draws, as this pixel's n + 1 is the next pixel's decision, so swapping the offsets
            // changes the picture.
            if (m == 0 || ! (randomAt (n, 0) < (float) m * e / 255.0f))
                continue;
            ++strokes;
            // Each end moves on its own by up to f / 2 either way, so the pixel itself need not
            // lie on its stroke.
            const float x1 = (float) x + (randomAt (n + 1, 0) - 0.5f) * f, y1 = (float) y + (randomAt (n + 3, 0) - 0.5f) * f;
            const float x2 = (float) x + (randomAt (n + 2, 0) - 0.5f) * f, y2 = (float) y + (randomAt (n + 4, 0) - 0.5f) * f;
            uint32_t c = colour;
            if (useSource && source != nullptr)
            {
                // A source of another size is read at the scaled position: 81 columns over 40 give
                // kx = 2.025, so x = 10 reads column 20. The clamp keeps rounding from stepping
                // past the last column or row.
                const float kx = (float) source->width / (float) image.width, ky = (float) source->height / (float) image.height;
                c = kx == 1.0f && ky == 1.0f ? source->getPixel (x, y)
                                             : source->getPixel (std::clamp ((int) ((float) x * kx), 0, source->width - 1),
                                                                 std::clamp ((int) ((float) y * ky), 0, source->height - 1));
            }
            referenceCapsule (image, c, x1, y1, radius, 1.0f, x2, y2, radius, 1.0f, scale);
        }
    return strokes;
}
} // namespace

//==============================================================================
TEST (SprayStrokes, CapsuleFollowsTheRule)
{
    std::mt19937 random (3);
    // The ranges reach past their useful limits: ends outside the 40 x 30 image, negative radii,
    // and opacities below 0 and above 1.
    std::uniform_real_distribution<float> position (-10.0f, 50.0f), radius (-1.0f, 9.0f), opacity (-0.3f, 1.4f);

    for (int trial = 0; trial < 300; ++trial)
    {
        auto image = randomImage (40, 30, (uint32_t) trial), expected = image->clone();
        const uint32_t colour = (uint32_t) random();
        // Values in braces are evaluated from left to right, whereas the order of function
        // arguments is left open, so the array fixes which draw goes where. Every third trial uses
        // a minimum radius of 0.
        const float args[9] = { position (random), position (random), radius (random), opacity (random), position (random),
                                position (random), radius (random), opacity (random), trial % 3 == 0 ? 0.0f : radius (random) };
        drawSoftCapsule (*image, colour, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
        referenceCapsule (*expected, colour, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
        ASSERT_TRUE (samePixels (*image, *expected)) << trial;
    }
}

TEST (SprayStrokes, CapsuleEdgeCases)
{
    SxImageRgbaBytes image (30, 20), clear (30, 20);
    const uint32_t red = makePixel (255, 255, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // Coinciding ends, ends or radii that are not finite, and a radius of 0 everywhere paint nothing.
    for (const auto& a : std::vector<std::array<float, 9>> { { 10, 10, 3, 1, 10, 10, 3, 1, 1 },
                                                             { nan, 10, 3, 1, 12, 10, 3, 1, 1 },
                                                             { 10, 10, 3, 1, 12, inf, 3, 1, 1 },
                                                             { 10, 10, inf, 1, 12, 10, 3, 1, 1 },
                                                             { 10, 10, 3, nan, 12, 10, 3, 1, 1 },
                                                             { 10, 10, 0, 1, 20, 10, 0, 1, 0 },
                                                             { 10, 10, -4, 1, 20, 10, -2, 1, -1 },
                                                             { 1e30f, 10, 3, 1, -1e30f, 10, 3, 1, 1 } })
    {
        drawSoftCapsule (image, red, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        // For ends at 1e30 the squared length overflows a float, and the test asks only that the
        // call returns. That row comes last because the image is shared, and anything it painted
        // would fail the checks of later rows.
        if (a[0] != 1e30f)
        {
            EXPECT_TRUE (samePixels (image, clear)) << a[0] << " " << a[2] << " " << a[8];
        }
    }

    // A radius below the minimum draws at the minimum's width with opacity r / minimum
    // (between the ends; the round ends keep the radius's own length).
    SxImageRgbaBytes thin (30, 20), wide (30, 20);
    drawSoftCapsule (thin, red, 5, 10, 1, 1, 25, 10, 1, 1, 4);
    drawSoftCapsule (wide, red, 5, 10, 4, 0.25f, 25, 10, 4, 0.25f, 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 5; x <= 25; ++x)
            ASSERT_EQ (thin.getPixel (x, y), wide.getPixel (x, y)) << x << ", " << y;
    // Two pixels from the line with a minimum of 4, k is 0.5, so the coverage is 0.5 * 255 * 0.25,
    // cut to 31. At a distance of 5 the pixel is outside the stroke.
    EXPECT_GT (pixelAlpha (thin.getPixel (15, 12)), 0u);   // within the minimum radius of the line
    EXPECT_EQ (thin.getPixel (15, 15), 0u);                 // beyond it
}

TEST (SprayStrokes, SprayFollowsTheRuleAndRepeats)
{
    for (const auto& [w, h] : referenceSizes())
        for (const bool useSource : { false, true })
        {
            const auto mask = randomPlane (w, h, (uint32_t) (w + h), 4);
            // When the source supplies the colours it is wider than the image, which exercises the
            // scaled lookup.
            const auto source = randomImage (useSource ? w * 2 + 1 : w, h, 9);
            auto image = randomImage (w, h, 10), expected = image->clone();
            sprayStrokes (*image, source.get(), *mask, 1.5f, 6.0f, useSource, makePixel (200, 10, 20, 30), 1.5f, 1.0f);
            referenceSpray (*expected, source.get(), *mask, 1.5f, 6.0f, useSource, makePixel (200, 10, 20, 30), 1.5f, 1.0f);
            ASSERT_TRUE (samePixels (*image, *expected)) << w << " x " << h << " source " << useSource;

            // The same seed gives the same starting picture, so a difference could only come from
            // state kept between two calls.
            auto again = randomImage (w, h, 10);
            sprayStrokes (*again, source.get(), *mask, 1.5f, 6.0f, useSource, makePixel (200, 10, 20, 30), 1.5f, 1.0f);
            ASSERT_TRUE (samePixels (*again, *image));
        }

    // A full mask with spacing 1 and scale 1 starts a stroke at every pixel; zeros start none.
    SxImageAlphaByte full (17, 9), none (17, 9);
    std::memset (full.pixels, 255, 17 * 9);
    SxImageRgbaBytes image (17, 9), expected (17, 9);
    // The call both paints the expected picture and returns the count, which shows that the chance
    // of 1 is met at all 153 pixels.
    EXPECT_EQ (referenceSpray (expected, nullptr, full, 1.0f, 4.0f, false, 0xff0000ffu, 1.0f, 1.0f), 17 * 9);
    sprayStrokes (image, nullptr, full, 1.0f, 4.0f, false, 0xff0000ffu, 1.0f, 1.0f);
    EXPECT_TRUE (samePixels (image, expected));

    SxImageRgbaBytes untouched (17, 9);
    sprayStrokes (untouched, nullptr, none, 1.0f, 4.0f, false, 0xff0000ffu, 1.0f, 1.0f);
    EXPECT_TRUE (samePixels (untouched, SxImageRgbaBytes (17, 9)));
}

TEST (SprayStrokes, EveryPixelOfAWidePictureHasItsOwnSeed)
{
    // Seeding by y x height + x gave pixel (20, 2) and pixel (12, 3) of a 40 x 8 picture
    // one seed (36), so one stroke shape; by y x width + x each has its own (100, 132).
    auto strokeFrom = [] (int x, int y)
    {
        // A single mask pixel at 255 with spacing 1 leaves one stroke, whose shape depends only on
        // that pixel's seed.
        SxImageAlphaByte mask (40, 8);
        mask.setPixel (255, x, y);
        auto image = std::make_unique<SxImageRgbaBytes> (40, 8);
        sprayStrokes (*image, nullptr, mask, 1.0f, 5.0f, false, 0xffffffffu, 1.2f, 1.0f);
        SxImageRgbaBytes expected (40, 8);
        referenceSpray (expected, nullptr, mask, 1.0f, 5.0f, false, 0xffffffffu, 1.2f, 1.0f);
        // EXPECT is needed here: the ASSERT forms return without a value, which a lambda returning
        // a picture does not allow.
        EXPECT_TRUE (samePixels (*image, expected));
        return image;
    };

    const auto first = strokeFrom (20, 2), second = strokeFrom (12, 3);
    int differences = 0, painted = 0;
    // Start (20, 2) lies 8 columns right of and 1 row above (12, 3), so the first picture is read
    // with that shift, and the loop limits keep both reads inside. Equal shapes would then
    // coincide. The painted count makes sure the comparison is not between blank areas.
    for (int y = 1; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
        {
            painted += second->getPixel (x, y) != 0u;
            differences += second->getPixel (x, y) != first->getPixel (x + 8, y - 1);
        }
    EXPECT_GT (painted, 0);
    EXPECT_GT (differences, 0);
}

TEST (SprayStrokes, HostileArgumentsAndConcurrentCalls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto mask = randomPlane (40, 30, 2);
    SxImageAlphaByte small (3, 50);
    std::memset (small.pixels, 255, 150);

    // Each value goes in turn into spacing, length, radius and scale while the others stay
    // ordinary. Nothing is compared, so the loop only asks that every call comes back.
    for (const float v : { nan, inf, -inf, 0.0f, -1.0f, 1.0e9f, 1.0e-9f })
    {
        SxImageRgbaBytes image (40, 30);
        sprayStrokes (image, nullptr, *mask, v, 5.0f, false, 0xffffffffu, 1.0f, 1.0f);
        sprayStrokes (image, nullptr, *mask, 1.0f, v, false, 0xffffffffu, 1.0f, 1.0f);
        sprayStrokes (image, nullptr, *mask, 1.0f, 5.0f, false, 0xffffffffu, v, 1.0f);
        sprayStrokes (image, nullptr, *mask, 1.0f, 5.0f, false, 0xffffffffu, 1.0f, v);
        sprayStrokes (image, nullptr, small, 1.0f, 5.0f, false, 0xffffffffu, 1.0f, 1.0f);   // a mask of another size: the overlap
    }

    SxImageRgbaBytes empty, source (1, 1);
    sprayStrokes (empty, &source, *mask, 1.0f, 5.0f, true, 0xffffffffu, 1.0f, 1.0f);

    // Calls on several threads at once give the same pictures as one after another.
    auto expected = randomImage (40, 30, 4);
    sprayStrokes (*expected, nullptr, *mask, 1.2f, 7.0f, false, 0xc0a08060u, 2.0f, 1.0f);
    std::vector<std::unique_ptr<SxImageRgbaBytes>> images;
    // All pictures exist before the first thread starts, since the threads hold references to the
    // vector's elements and a growing vector could move them.
    for (int i = 0; i < 4; ++i)
        images.push_back (randomImage (40, 30, 4));
    std::vector<std::thread> threads;
    // Each thread paints its own picture and shares only the mask. A generator with common state
    // would let the calls disturb each other's draws and the pictures would differ.
    for (auto& image : images)
        threads.emplace_back ([&image, &mask] { sprayStrokes (*image, nullptr, *mask, 1.2f, 7.0f, false, 0xc0a08060u, 2.0f, 1.0f); });
    // Joining comes before the comparison, so no picture is read while it is still being painted.
    for (auto& t : threads)
        t.join();
    for (const auto& image : images)
        EXPECT_TRUE (samePixels (*image, *expected));
}
