#include "ImageTestSupport.h"

#include "core/geometry/SxDrawing.h"
#include "core/geometry/SxRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>

namespace
{
constexpr auto* pt = &pointAt;

using PixelSet = std::set<std::pair<int, int>>;

// The non-zero pixels of an image or mask.
template <typename Image>
PixelSet nonZero (const Image& image)
{
    PixelSet result;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.getPixel (x, y) != 0)
                result.insert ({ x, y });
    return result;
}

// Zingl's thick line as the drawing rules state it, one float intensity per visited
// pixel, after the same limits for far-away input: the width to twice the mask's
// extent, the truncated end points clipped to a margin of wd + 2 around the mask.
// Counts the visited pixels inside the mask that are left alone (intensity 255).
int referenceThickLine (SxImageAlphaByte& mask, const SxStrokePoint& from, const SxStrokePoint& to, uint8_t value, float lineWidth)
{
    if (lineWidth == 1.0f || std::isnan (lineWidth))
    {
        mask.drawLine (from, to, value);
        return 0;
    }

    const float widthLimit = 2.0f * (float) (mask.width + mask.height) + 8.0f;
    const float wd = (std::clamp (lineWidth, -widthLimit, widthLimit) + 1.0f) / 2.0f;
    const double margin = std::ceil ((double) std::abs (wd)) + 2.0;
    const double box[4] = { -margin, -margin, mask.width + margin, mask.height + margin };
    double fx0 = truncCoordinate (from.x), fy0 = truncCoordinate (from.y);
    double fx1 = truncCoordinate (to.x), fy1 = truncCoordinate (to.y);

    auto inside = [&box] (double x, double y)
    { return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]; };

    if (! (inside (fx0, fy0) && inside (fx1, fy1)))
    {
        const double ddx = fx1 - fx0, ddy = fy1 - fy0;
        const double p[4] = { -ddx, ddx, -ddy, ddy };
        const double q[4] = { fx0 - box[0], box[2] - fx0, fy0 - box[1], box[3] - fy0 };
        double t0 = 0.0, t1 = 1.0;

        for (int i = 0; i < 4; ++i)
        {
            if (p[i] == 0.0 && q[i] < 0.0)
                return 0;

            if (p[i] == 0.0)
                continue;

            const double r = q[i] / p[i];

            if ((p[i] < 0.0 && r > t1) || (p[i] > 0.0 && r < t0))
                return 0;

            (p[i] < 0.0 ? t0 : t1) = p[i] < 0.0 ? std::max (t0, r) : std::min (t1, r);
        }

        const double nx0 = fx0 + t0 * ddx, ny0 = fy0 + t0 * ddy;
        fx1 = fx0 + t1 * ddx;
        fy1 = fy0 + t1 * ddy;
        fx0 = nx0;
        fy0 = ny0;
    }

    int64_t x0 = (int64_t) fx0, y0 = (int64_t) fy0;
    const int64_t x1 = (int64_t) fx1, y1 = (int64_t) fy1;
    const int64_t dx = std::abs (x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int64_t dy = std::abs (y1 - y0), sy = y0 < y1 ? 1 : -1;
    int64_t err = dx - dy;
    const float ed = dx + dy == 0 ? 1.0f : std::sqrt ((float) dx * (float) dx + (float) dy * (float) dy);
    int kept = 0;

    auto plot = [&] (int64_t x, int64_t y, int64_t e)
    {
        const float intensity = std::max (0.0f, 255.0f * ((float) std::abs (e) / ed - wd + 1.0f));
        const int level = (int) std::min (intensity, 256.0f);
        kept += level == 255 && mask.isInside ((int) x, (int) y) ? 1 : 0;
        plotLinePixel (mask, value, (int) x, (int) y, level);
    };

    for (;;)
    {
        plot (x0, y0, err - dx + dy);
        int64_t e2 = err, x2 = x0, y2 = y0;

        if (2 * e2 >= -dx)
        {
            for (e2 += dy; (float) e2 < ed * wd && (y1 != y2 || dx > dy); e2 += dx)
                plot (x0, y2 += sy, e2);

            if (x0 == x1)
                break;

            e2 = err;
            err -= dy;
            x0 += sx;
        }

        if (2 * e2 <= dy)
        {
            for (e2 = dx - e2; (float) e2 < ed * wd && (x1 != x2 || dx < dy); e2 += dy)
                plot (x2 += sx, y0, e2);

            if (y0 == y1)
                break;

            err += dx;
            y0 += sy;
        }
    }

    return kept;
}
// The one-pixel line rule as written: every step of the longer axis, its pixel computed
// on its own, kept where it lies inside.
PixelSet referenceLine (const SxStrokePoint& from, const SxStrokePoint& to, int width, int height)
{
    const int64_t x0 = truncCoordinate (from.x), y0 = truncCoordinate (from.y);
    const int64_t x1 = truncCoordinate (to.x), y1 = truncCoordinate (to.y);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    PixelSet pixels;

    auto keep = [&] (int64_t x, int64_t y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels.insert ({ (int) x, (int) y });
    };

    if (dx == 0 && dy == 0)
        keep (x0, y0);
    else if (std::abs (dx) < std::abs (dy))
        for (int64_t y = std::min (y0, y1); y <= std::max (y0, y1); ++y)
            keep (x0 + (y - y0) * dx / dy, y);
    else
        for (int64_t x = std::min (x0, x1); x <= std::max (x0, x1); ++x)
            keep (x, y0 + (x - x0) * dy / dx);

    return pixels;
}

// The midpoint circle rule as written, every step to the end of the octant: the outline's
// eight points a step, or the filled disc's four spans a step (one-pixel lines along a
// row, which keep every column between their truncated ends).
PixelSet referenceCircle (const SxStrokePoint& c, float r, int width, int height, bool filled)
{
    PixelSet pixels;
    auto plot = [&] (float x, float y)
    {
        const int px = truncCoordinate (x), py = truncCoordinate (y);
        if (px >= 0 && py >= 0 && px < width && py < height)
            pixels.insert ({ px, py });
    };
    auto span = [&] (float x0, float y, float x1)
    {
        const int row = truncCoordinate (y), a = truncCoordinate (x0), b = truncCoordinate (x1);
        for (int x = std::max (std::min (a, b), 0); row >= 0 && row < height && x <= std::min (std::max (a, b), width - 1); ++x)
            pixels.insert ({ x, row });
    };

    if (filled)
    {
        const int column = truncCoordinate (c.x), a = truncCoordinate (c.y - r), b = truncCoordinate (c.y + r);
        for (int y = std::max (std::min (a, b), 0); column >= 0 && column < width && y <= std::min (std::max (a, b), height - 1); ++y)
            pixels.insert ({ column, y });
        span (c.x - r, c.y, c.x + r);
    }
    else
    {
        plot (c.x, c.y + r);
        plot (c.x, c.y - r);
        plot (c.x + r, c.y);
        plot (c.x - r, c.y);
    }

    int64_t f = (int64_t) (1.0 - (double) r), ddy = (int64_t) (-2.0 * (double) r), x = 0, y = (int64_t) r;

    while (x < y)
    {
        if (f >= 0)
        {
            --y;
            ddy += 2;
            f += ddy;
        }

        ++x;
        f += 2 * x + 1;
        const float fx = (float) x, fy = (float) y;

        if (filled)
        {
            span (c.x - fx, c.y + fy, c.x + fx);
            span (c.x - fx, c.y - fy, c.x + fx);
            span (c.x - fy, c.y + fx, c.x + fy);
            span (c.x - fy, c.y - fx, c.x + fy);
        }
        else
        {
            for (const auto& [px, py] : { std::pair { fx, fy }, { -fx, fy }, { fx, -fy }, { -fx, -fy }, { fy, fx }, { -fy, fx }, { fy, -fx }, { -fy, -fx } })
                plot (c.x + px, c.y + py);
        }
    }

    return pixels;
}
} // namespace

TEST (SxDrawing, OnePixelLines)
{
    struct Case
    {
        SxStrokePoint from, to;
        PixelSet expected;
    };
    const Case cases[] = {
        { pt (0, 0), pt (3, 1), { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 } } },
        { pt (-5, 2), pt (5, 2), { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 2 } } },
        { pt (1, 0), pt (2, 3), { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 3 } } },
        { pt (4.9f, 4.2f), pt (4.1f, 4.8f), { { 4, 4 } } },
        { pt (-3, -3), pt (-1, -8), {} },
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (8, 8);
        image.drawLine (c.from, c.to, 0xffffffffu);
        EXPECT_EQ (nonZero (image), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;

        // The mask line visits the very same pixels.
        SxImageAlphaByte mask (8, 8);
        mask.drawLine (c.from, c.to, 7);
        EXPECT_EQ (nonZero (mask), c.expected);
    }
}

TEST (SxDrawing, FarAndNotANumberCoordinatesStayInsideAndFinishQuickly)
{
    SxImageRgbaBytes image (16, 16);
    SxImageAlphaByte mask (16, 16);

    image.drawLine (pt (-1.0e30f, 5), pt (1.0e30f, 5), 0xffffffffu);
    image.drawLine (pt (NAN, 0), pt (3, NAN), 0xffffffffu);
    SxImageRgbaBytes::drawCircle (image, pt (8, 8), 1.0e9f, 0xffffffffu);
    image.fillCircle (pt (8, 8), NAN, 0xffffffffu);
    image.fillCircle (pt (8, 8), 1.0e6f, 0xffffffffu);
    mask.drawThickLine (pt (-1.0e9f, -1.0e9f), pt (1.0e9f, 1.0e9f), 255, 5.0f);
    mask.drawThickLine (pt (0, 0), pt (15, 15), 255, 1.0e30f);
    mask.drawThickLine (pt (0, 0), pt (15, 3), 255, NAN);

    // The huge filled circle covers the whole image; so does the huge-width line.
    EXPECT_EQ (nonZero (image).size(), 256u);
    EXPECT_GT (nonZero (mask).size(), 200u);
}

TEST (SxDrawing, LinesVisitWhatTheRuleGivesHoweverFarTheyReach)
{
    // Lines clipped before they are walked give the rule's pixels: random lines with ends
    // far outside on every side, across, beside and along the image, and lines millions of
    // pixels long.
    std::mt19937 random (29);
    auto coordinate = [&random] (int size)
    {
        const float reach[] = { 1.5f, 40.0f, 300.0f };
        const float r = reach[random() % 3] * (float) size;
        return std::uniform_real_distribution<float> (-r, (float) size + r) (random);
    };

    for (const auto& [w, h] : { std::pair { 24, 16 }, { 1, 7 }, { 9, 1 } })
    {
        for (int line = 0; line < 1500; ++line)
        {
            const auto from = pt (coordinate (w), coordinate (h)), to = pt (coordinate (w), coordinate (h));
            SxImageAlphaByte mask (w, h);
            mask.drawLine (from, to, 1);
            ASSERT_EQ (nonZero (mask), referenceLine (from, to, w, h)) << from.x << "," << from.y << " -> " << to.x << "," << to.y;
        }
    }

    const std::pair<SxStrokePoint, SxStrokePoint> far[] = { { pt (-4.0e6f, -3.0e6f), pt (4.0e6f + 20, 3.0e6f + 13) },
                                                            { pt (10, -5.0e6f), pt (11, 5.0e6f) },
                                                            { pt (-5.0e6f, 3), pt (5.0e6f, 4) },
                                                            { pt (-2.0e6f, 2.0e6f + 9), pt (2.0e6f, -2.0e6f + 9) } };
    for (const auto& [from, to] : far)
    {
        SxImageAlphaByte mask (24, 16);
        mask.drawLine (from, to, 1);
        EXPECT_FALSE (nonZero (mask).empty());
        EXPECT_EQ (nonZero (mask), referenceLine (from, to, 24, 16)) << from.x << "," << from.y;
    }
}

TEST (SxDrawing, CirclesDrawWhatTheMidpointRuleGivesWhereverTheyLie)
{
    // Only the steps that reach the image are walked; the pixels are the rule's. Small
    // circles with fractional radii inside and across the border, and large ones whose rim
    // crosses the image from a centre far outside on each side.
    struct Case
    {
        SxStrokePoint centre;
        float radius;
    };
    const Case cases[] = {
        { pt (10, 8), 0.5f }, { pt (10, 8), 1.0f }, { pt (10.7f, 8.2f), 2.5f }, { pt (10, 8), 6.75f },
        { pt (0, 0), 9.3f }, { pt (23.5f, 15.5f), 4.0f }, { pt (12, 8), 40.0f }, { pt (-3, 20), 7.0f },
        { pt (-3000.0f, 9), 3010.7f }, { pt (3030.0f, 5), 3012.0f }, { pt (11, -2500.5f), 2508.0f },
        { pt (7, 2517.0f), 2509.25f }, { pt (-2100, -2100), 2975.0f }, { pt (-7.0e5f + 0.5f, 6), 7.0e5f + 12.0f },
        { pt (12, 8), -5.0f },
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes outline (24, 16), disc (24, 16);
        SxImageRgbaBytes::drawCircle (outline, c.centre, c.radius, 1);
        disc.fillCircle (c.centre, c.radius, 1);
        EXPECT_EQ (nonZero (outline), referenceCircle (c.centre, c.radius, 24, 16, false)) << c.centre.x << "," << c.centre.y << " r " << c.radius;
        EXPECT_EQ (nonZero (disc), referenceCircle (c.centre, c.radius, 24, 16, true)) << c.centre.x << "," << c.centre.y << " r " << c.radius;
    }
}

TEST (SxDrawing, CirclesFarLargerThanTheImageDrawOnlyWhatFallsInside)
{
    // A radius of a thousand million fills the image at once and its rim lies outside;
    // one whose rim runs through the image from a thousand million pixels away draws it;
    // beyond 2^30 pixels nothing is drawn.
    SxImageRgbaBytes disc (64, 64), ring (64, 64), rim (64, 64), beyond (64, 64);
    disc.fillCircle (pt (32, 32), 1.0e9f, 1);
    SxImageRgbaBytes::drawCircle (ring, pt (32, 32), 1.0e9f, 1);
    rim.fillCircle (pt (-1.0e9f, 32), 1.0e9f + 32.0f, 1);
    beyond.fillCircle (pt (32, 32), 2.0e9f, 1);
    SxImageRgbaBytes::drawCircle (beyond, pt (32, 32), 1.2e9f, 1);

    EXPECT_EQ (nonZero (disc).size(), 64u * 64u);
    EXPECT_TRUE (nonZero (ring).empty());
    EXPECT_TRUE (nonZero (beyond).empty());

    // 1.0e9 + 32 is 1.0e9 in float, so the rim ends at column 0 on every row: the disc's
    // rows this close to its centre row reach no further.
    PixelSet firstColumn;
    for (int y = 0; y < 64; ++y)
        firstColumn.insert ({ 0, y });
    EXPECT_EQ (nonZero (rim), firstColumn);
}

TEST (SxDrawing, FillsAndClears)
{
    SxImageRgbaBytes image (6, 4);
    SxBounds box = SxBounds::empty();
    image.fillRect (box, 0x11223344u);
    EXPECT_EQ (box, (SxBounds { 0, 0, 5, 3 }));
    EXPECT_EQ (nonZero (image).size(), 24u);

    image.clearRect ({ 1, 1, 2, 2 });
    EXPECT_EQ (nonZero (image).size(), 20u);
    EXPECT_EQ (image.getPixel (2, 2), 0u);

    SxBounds partly { -3, 2, 100, 2.5f };
    image.fillRect (partly, 0xffu);
    EXPECT_EQ (partly, (SxBounds { 0, 2, 5, 2.5f }));
    EXPECT_EQ (image.getPixel (5, 2), 0xffu);
    EXPECT_EQ (image.getPixel (5, 3), 0x11223344u);

    image.clearRect ({ -50, -50, 500, 500 }); // beyond the image: limited to it
    image.clear();
    EXPECT_TRUE (nonZero (image).empty());

    SxImageAlphaByte mask (5, 5);
    mask.fillRect ({ 1, 1, 3.9f, 2 }, 9);
    EXPECT_EQ (nonZero (mask), (PixelSet { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 1, 2 }, { 2, 2 }, { 3, 2 } }));
    mask.fillRect ({ -10, -10, 1.0e9f, 1.0e9f }, 1);
    EXPECT_EQ (mask.getPixel (4, 4), 1);
}

TEST (SxDrawing, Circles)
{
    SxImageRgbaBytes dot (5, 5);
    SxImageRgbaBytes::drawCircle (dot, pt (2, 2), 0.0f, 0xffffffffu);
    EXPECT_EQ (nonZero (dot), (PixelSet { { 2, 2 } }));

    SxImageRgbaBytes ring (9, 9);
    SxImageRgbaBytes::drawCircle (ring, pt (4, 4), 3.0f, 0xffffffffu);
    const PixelSet expected { { 4, 7 }, { 4, 1 }, { 7, 4 }, { 1, 4 }, { 5, 7 }, { 3, 7 }, { 5, 1 }, { 3, 1 }, { 7, 5 }, { 1, 5 }, { 7, 3 }, { 1, 3 }, { 6, 6 }, { 2, 6 }, { 6, 2 }, { 2, 2 } };
    EXPECT_EQ (nonZero (ring), expected);

    // A circle across the border changes only pixels inside.
    SxImageRgbaBytes corner (4, 4);
    SxImageRgbaBytes::drawCircle (corner, pt (0, 0), 3.0f, 0xffffffffu);
    EXPECT_TRUE (nonZero (corner).count ({ 0, 3 }) == 1 && nonZero (corner).count ({ 3, 0 }) == 1);

    // A filled disc holds its outline and everything within.
    SxImageRgbaBytes disc (9, 9);
    disc.fillCircle (pt (4, 4), 3.0f, 0xffffffffu);
    const auto filled = nonZero (disc);
    for (const auto& p : expected)
        EXPECT_EQ (filled.count (p), 1u);
    EXPECT_EQ (filled.count ({ 4, 4 }), 1u);
    EXPECT_EQ (filled.count ({ 7, 7 }), 0u);
    EXPECT_EQ (filled.size(), 37u);
}

TEST (SxDrawing, ThickLines)
{
    SxImageAlphaByte thin (12, 12), one (12, 12);
    thin.drawLine (pt (1, 2), pt (9, 7), 200);
    one.drawThickLine (pt (1, 2), pt (9, 7), 200, 1.0f);
    EXPECT_EQ (nonZero (thin), nonZero (one));

    // Width 3 on a horizontal line grows toward smaller y: rows 5 and 4.
    SxImageAlphaByte mask (12, 12);
    mask.drawThickLine (pt (0, 5), pt (10, 5), 255, 3.0f);
    PixelSet expected;
    for (int x = 0; x <= 10; ++x)
    {
        expected.insert ({ x, 5 });
        expected.insert ({ x, 4 });
    }
    EXPECT_EQ (nonZero (mask), expected);

    // A wide diagonal line is symmetric about its axis and hard-edged.
    SxImageAlphaByte wide (40, 40);
    wide.drawThickLine (pt (5, 5), pt (34, 34), 99, 6.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE (wide.getPixel (x, y) == 0 || wide.getPixel (x, y) == 99);
    EXPECT_EQ (wide.getPixel (20, 20), 99);
    EXPECT_EQ (wide.getPixel (22, 18), 99);
    EXPECT_EQ (wide.getPixel (30, 10), 0);

    plotLinePixel (wide, 1, 0, 0, 255); // intensity 255 writes nothing
    plotLinePixel (wide, 1, -1, 0, 0); // outside: nothing
    EXPECT_EQ (wide.getPixel (0, 0), 0);
    plotLinePixel (wide, 1, 0, 0, 254);
    EXPECT_EQ (wide.getPixel (0, 0), 1);
}

TEST (SxDrawing, ThickLinesMatchTheRasteriser)
{
    // Random lines of widths 0 .. 50 (and beyond, negative, infinite) over masks of
    // noise, many reaching past the borders or far away: every byte equals the
    // rasteriser's, including the pixels it leaves alone and the bytes it never visits.
    std::mt19937 random (13);
    auto uniform = [&random] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const float oddCoordinates[] = { NAN, INFINITY, -INFINITY, 1.0e9f, -1.0e9f, 3.0e38f, -0.5f, 0.0f };
    const float oddWidths[] = { 0.0f, 1.0f, 2.0f, -0.5f, -1.0f, -3.0f, -70.0f, 1.0e30f, INFINITY, -INFINITY, NAN, 255.0f };
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 2, 3 }, { 17, 11 }, { 64, 48 }, { 100, 130 } };
    int linesWithKeptPixels = 0;

    for (const auto& [w, h] : sizes)
    {
        SxImageAlphaByte ours (w, h), reference (w, h);

        for (int i = 0; i < w * h; ++i)
            ours.pixels[i] = reference.pixels[i] = (uint8_t) random();

        auto coordinate = [&] (int size)
        {
            const auto pick = random() % 16;
            return pick == 0 ? oddCoordinates[random() % std::size (oddCoordinates)]
                             : uniform (-1.5f * (float) size - 8.0f, 2.5f * (float) size + 8.0f);
        };

        for (int line = 0; line < 600; ++line)
        {
            const auto from = pt (coordinate (w), coordinate (h));
            const auto to = random() % 10 == 0 ? from : pt (coordinate (w), coordinate (h));
            const float lineWidth = random() % 12 == 0 ? oddWidths[random() % std::size (oddWidths)] : uniform (0.0f, 50.0f);
            const auto value = (uint8_t) random();

            ours.drawThickLine (from, to, value, lineWidth);
            linesWithKeptPixels += referenceThickLine (reference, from, to, value, lineWidth) > 0 ? 1 : 0;

            ASSERT_EQ (0, std::memcmp (ours.pixels, reference.pixels, (size_t) (w * h)))
                << w << " x " << h << ", line " << line << ": (" << from.x << ", " << from.y << ") - ("
                << to.x << ", " << to.y << "), width " << lineWidth;
        }
    }

    // Lines below one pixel wide leave alone the pixels whose intensity is exactly 255
    // (error terms near ed / 2 for width 0, near 0 for width -1); long lines inside a
    // mask wide enough for whole lines to miss its borders.
    SxImageAlphaByte ours (300, 300), reference (300, 300);
    for (int line = 0; line < 300; ++line)
    {
        // Every fourth line runs along a row, a column or a diagonal.
        const auto from = pt (uniform (60, 240), uniform (60, 240));
        const float along = uniform (60, 240);
        const SxStrokePoint ends[] = { pt (uniform (60, 240), uniform (60, 240)), pt (along, from.y), pt (from.x, along), pt (along, from.y + along - from.x) };
        const auto to = ends[line % 4];
        const float lineWidth = line % 3 == 0 ? (float) (random() % 41) : uniform (-1.5f, 1.0f);

        ours.drawThickLine (from, to, (uint8_t) line, lineWidth);
        linesWithKeptPixels += referenceThickLine (reference, from, to, (uint8_t) line, lineWidth) > 0 ? 1 : 0;
        ASSERT_EQ (0, std::memcmp (ours.pixels, reference.pixels, (size_t) 300 * 300)) << "line " << line;
    }

    EXPECT_GT (linesWithKeptPixels, 20);

    // Lines 8.25 wide on which rounding gives two pixels across the line an intensity
    // of exactly 255: drawn whole inside a mask, and reaching past the border of a
    // smaller one (end points inside, pixels across the line outside).
    const std::pair<SxStrokePoint, SxStrokePoint> roundedLines[] = { { pt (111, 17), pt (170, 189) }, { pt (14, 77), pt (187, 133) }, { pt (76, 175), pt (17, 3) } };

    for (const float shift : { 50.0f, 0.0f })
    {
        const int w = shift > 0.0f ? 300 : 190, h = shift > 0.0f ? 300 : 192;
        SxImageAlphaByte lines (w, h), expected (w, h);

        for (const auto& [from, to] : roundedLines)
        {
            const auto a = pt (from.x + shift, from.y + shift), b = pt (to.x + shift, to.y + shift);
            lines.drawThickLine (a, b, 7, 8.25f);
            EXPECT_EQ (referenceThickLine (expected, a, b, 7, 8.25f), 2) << w;
        }

        EXPECT_EQ (0, std::memcmp (lines.pixels, expected.pixels, (size_t) (w * h))) << w;
    }
}

TEST (SxDrawing, Rectangles)
{
    // A 10 x 10 square with a one-pixel outline, drawn through JUCE's renderer.
    SxImageRgbaBytes image (12, 12);
    SxImageRgbaBytes::drawRectangle (image, { 0, 0, 9, 9 }, makePixel (255, 0, 0, 255), makePixel (255, 255, 255, 255), 0.0f, 1.0f);
    EXPECT_EQ (image.getPixel (0, 0), makePixel (255, 255, 255, 255));
    EXPECT_EQ (image.getPixel (9, 5), makePixel (255, 255, 255, 255));
    EXPECT_EQ (image.getPixel (5, 5), makePixel (255, 0, 0, 255));
    EXPECT_EQ (image.getPixel (10, 5), 0u);
    EXPECT_EQ (image.getPixel (5, 10), 0u);

    SxImageAlphaByte mask (12, 12);
    SxImageAlphaByte::drawRectangle (mask, { 1, 1, 10, 10 }, 100, 200, 3.0f, 2.0f);
    EXPECT_EQ (mask.getPixel (5, 5), 100);
    EXPECT_EQ (mask.getPixel (5, 1), 200);
    EXPECT_LT (mask.getPixel (1, 1), 200); // the rounded corner is cut
    EXPECT_EQ (mask.getPixel (11, 11), 0);

    SxImageRgbaBytes::drawRectangle (image, { NAN, 0, 1.0e30f, 5 }, 0xffu, 0xffu, 2.0f, 1.0f); // nothing breaks
    SxImageAlphaByte::drawRectangle (mask, { -1.0e9f, -1.0e9f, 1.0e9f, 1.0e9f }, 7, 7, 0.0f, 3.0f);
    EXPECT_EQ (mask.getPixel (6, 6), 7);
}
