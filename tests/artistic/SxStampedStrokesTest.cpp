/*
 * Checks generateStampedStrokes against a plain second version of its rule and against results
 * that can be worked out by hand. run makes the call from one set of Args, referenceStamps builds
 * the expected list from the same Args, and sameStrokes compares the two without tolerance. Random
 * draws come from randomAt by index and seed, so both sides must use the same indices and the same
 * arithmetic. The later tests pin the grid, hatch direction, alpha and mask limits, brush state,
 * thread counts and extreme arguments.
 */
#include "SxArtisticTestSupport.h"
#include "SxStrokeListTestSupport.h"
#include "artistic/strokes/SxStampedStrokes.h"

#include "core/base/SxRandom.h"
#include "core/geometry/SxBezierCurve.h"
#include "filters/brush/SxBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace artistictest;

namespace
{
constexpr float pi = 3.14159265358979323846f;

struct Args
{
    int type = 0, count = 100, seed = 3;
    float length = 12, variation = 0.5f, width = 3, angleOffset = 0, angleRange = 360;
    bool maskOpacity = false, imageColour = true;
    uint32_t colour = 0xffffffffu;
};

std::vector<SxStroke> run (const SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const Args& a, SxBrush* brushOut = nullptr)
{
    SxBrush local (1, 0, 1);
    SxBrush& brush = brushOut != nullptr ? *brushOut : local;
    // The list starts with one stroke, so an empty result proves that the call cleared it and did
    // not merely add nothing.
    std::vector<SxStroke> out { SxStroke() }; // emptied by the call
    generateStampedStrokes (image, mask, a.type, a.count, a.seed, a.length, a.variation, a.width, a.angleOffset, brush, out,
                            a.angleRange, a.maskOpacity, a.imageColour, a.colour);
    return out;
}

//==============================================================================
// The generator as the text states it, drawing from the shared randomAt.

std::vector<SxStroke> referenceStamps (const SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const Args& a)
{
    const float W = (float) image.width, H = (float) image.height;
    // A length is r * length * t + base, which reaches the full length at r = 1. With variation
    // 0.5 and length 12, t is 0.55 and base 5.4, so a draw of 0.5 gives 8.7.
    const float t = a.variation * 0.7f + 0.2f, base = (1 - t) * a.length;
    // Index of the last draw used. It moves on before keep decides, so a dropped stroke still uses
    // up its draws and the strokes after it do not shift.
    int k = 0;
    std::vector<SxStroke> out;
    auto r = [&] (int i) { return randomAt (i, a.seed); };
    auto pixel = [&] (float x, float y) { return image.getPixel ((int) x, (int) y); };
    auto maskAt = [&] (float x, float y) { return mask == nullptr ? 255 : (int) mask->getPixel ((int) x, (int) y); };
    auto keep = [&] (SxPointList line, uint32_t colour, float opacity, int m)
    {
        SxStroke s;
        s.mLine = std::move (line);
        s.mColor = colour;
        s.mDiameter = a.width;
        s.mSoftness = 1;
        s.mOpacity = opacity;
        // Alpha is the low byte. The test is on the stroke's final colour, so with a fixed colour
        // the picture's own alpha has no say.
        if ((colour & 255u) > 10 && m > 10)
            out.push_back (s);
    };

    const float s = std::sqrt ((float) a.count), aspect = W / H;
    // The floor of 1 keeps the cell sizes below from dividing by zero. A count of 40 on 40 x 30
    // gives s = 6.32 and aspect 1.33, hence 8 columns and 4 rows.
    const int columns = std::max ((int) (s * aspect), 1), rows = std::max ((int) (s / aspect), 1);
    const float cellW = W / columns, cellH = H / rows, start = -a.length * 0.5f;

    if (a.type == 0)
        for (float X = start; X < W; X += cellW)
            for (float Y = start; Y < H; Y += cellH)
            {
                const float px = r (k + 1) * a.width * t + X, py = r (k + 2) * a.width * t + Y;
                const uint32_t p = pixel (px, py);
                const int lum = (int) ((float) ((p >> 8 & 255) + (p >> 16 & 255) + (p >> 24 & 255)) * 0.33333334f);
                // The factor is pi, not 2 pi, so a range of 360 spans half a turn: with no offset,
                // brightness 0 points right, 255 points left, and the values between swing through
                // downwards.
                const float theta = ((float) lum / 255 * a.angleRange + a.angleOffset) / 360 * pi;
                // n is 1 apart from rounding. The division matters because the lists are compared
                // exactly, down to the last bits.
                const float n = std::sqrt (std::sin (theta) * std::sin (theta) + std::cos (theta) * std::cos (theta));
                const float dx = std::cos (theta) / n, dy = std::sin (theta) / n;
                k = k + 3;
                const float len = r (k) * a.length * t + base;
                const float ex = px + dx * len, ey = py + dy * len;
                // The mask is read at the middle of the stroke, while the colour comes from its
                // start.
                const int m = maskAt ((px + ex) / 2, (py + ey) / 2);
                keep ({ pt (px, py), pt (ex, ey) }, a.imageColour ? p : a.colour, a.maskOpacity ? (float) m / 255 : 1, m);
            }
    else if (a.type == 1)
        for (int i = 0; i < a.count; ++i)
        {
            const auto p0 = pt ((float) (int) (r (k + 1) * W), (float) (int) (r (k + 2) * H));
            const float theta = r (k + 3) * pi;
            const float n = std::sqrt (std::sin (theta) * std::sin (theta) + std::cos (theta) * std::cos (theta));
            k = k + 4;
            const float len = r (k) * a.length * t + base;
            const auto p1 = pt (p0.x + std::cos (theta) / n * len, p0.y + std::sin (theta) / n * len);
            const auto mid = pt ((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
            auto inside = [&] (const SxStrokePoint& q) { return q.x >= 0 && q.x <= W && q.y >= 0 && q.y <= H; };
            // Unlike type 0, mask and colour share one point: the middle if it lies in the
            // picture, else the start, else the end.
            const auto sample = inside (mid) ? mid : (inside (p0) ? p0 : p1);
            const int m = maskAt (sample.x, sample.y);
            keep ({ p0, p1 }, a.imageColour ? pixel (sample.x, sample.y) : a.colour, a.maskOpacity ? (float) m / 255 : 1, m);
        }
    else if (a.type == 7 || a.type == 9)
    {
        SxBezierCurve shape;
        auto node = [] (float ax, float ay, float h1x, float h1y, float h2x, float h2y)
        { return SxBezierNode { pt (ax, ay), pt (h1x, h1y), pt (h2x, h2y) }; };
        if (a.type == 7)
            shape.nodes = { node (50, 50, 50, 25, 75, 75), node (75, 75, 25, 50, 25, 100), node (50, 100, 75, 50, 50, 125) };
        else
            shape.nodes = { node (704, 158, 707, 207, 701, 109), node (635, 158.27740478515625f, 633, 116, 638, 200) };
        const auto c = shape.getCentre();
        // With the outline centred on the origin, the translate in the loop puts its centre on the
        // stamp position, which then serves as the pivot for rotation and scale.
        shape.translate (pt (-c.x, -c.y));
        if (a.type == 7)
            shape.rotateAndScale (0, shape.getCentre(), 0.75f);

        for (float X = start; X < W; X += cellW)
            for (float Y = start; Y < H; Y += cellH)
            {
                const float px = r (k + 1) * a.width * t + X, py = r (k + 2) * a.width * t + Y;
                const float theta = r (k + 3) * 2 * pi;
                k = k + 4;
                const float size = (r (k) * a.length * t + base) / 70;
                // Each cell transforms its own copy; working on shape itself would pile up the
                // moves and scales of earlier cells.
                auto copy = shape;
                copy.translate (pt (px, py));
                copy.rotateAndScale (theta, pt (px, py), size);
                SxPointList line;
                copy.flattenToPoints (line, 20);
                auto inside = [&] (const SxStrokePoint& q) { return q.x >= 0 && q.x <= W && q.y >= 0 && q.y <= H; };
                const auto sample = inside (pt (px, py)) ? pt (px, py) : (inside (line.front()) ? line.front() : line.back());
                // The fixed 1 and 255 leave the mask out: for types 7 and 9 it neither drops a
                // stroke nor changes its opacity.
                keep (line, a.imageColour ? pixel (sample.x, sample.y) : a.colour, 1, 255);
            }
    }
    return out;
}

// Brightness changes across the picture, so hatch angles differ from cell to cell. Alpha 8 in the
// first three columns is under the limit, so strokes that take their colour there are dropped.
SxImageRgbaBytes gradient (int w, int h)
{
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel (makePixel (x < 3 ? 8 : 255, x * 255 / w, y * 255 / h, 128), x, y);
    return image;
}
} // namespace

//==============================================================================
TEST (StampedStrokes, EveryTypeAgainstTheWrittenRule)
{
    const auto image = gradient (40, 30);
    const auto mask = randomPlane (40, 30, 12);

    for (const int type : { 0, 1, 7, 9 })
        for (const bool withMask : { false, true })
            for (const bool imageColour : { true, false })
            {
                Args a;
                a.type = type;
                a.count = type == 1 ? 150 : 40;
                a.seed = 11 + type;
                a.maskOpacity = withMask;
                a.imageColour = imageColour;
                a.colour = 0x3366ccf0u;
                a.angleOffset = 30;
                const auto* m = withMask ? mask.get() : nullptr;
                const auto strokes = run (image, m, a);
                // Two empty lists would compare equal, so the match below only means something if
                // strokes were drawn.
                EXPECT_FALSE (strokes.empty());
                EXPECT_TRUE (sameStrokes (strokes, referenceStamps (image, m, a))) << type << " " << withMask << " " << imageColour;
            }

    // Types other than 0, 1, 7 and 9 give an empty list (the old content is gone too).
    Args other;
    other.type = 3;
    EXPECT_TRUE (run (image, nullptr, other).empty());
}

TEST (StampedStrokes, GridCellsFollowTheCountAndAspect)
{
    struct Case { int w, h, columns, rows; };
    for (const auto& c : { Case { 100, 100, 10, 10 }, Case { 200, 100, 20, 5 } })
    {
        SxImageRgbaBytes image (c.w, c.h);
        image.fill (0x808080ffu);
        Args a;
        a.length = 0; // the grid starts at 0
        // The cells measure 10 or 20 pixels a side, so each start stays in its own cell and the
        // divisions below recover the cell's column and row.
        a.width = 1;  // jitter below one cell
        const auto strokes = run (image, nullptr, a);
        ASSERT_EQ (strokes.size(), (size_t) (c.columns * c.rows));

        std::set<int> columns, rows;
        for (const auto& s : strokes)
        {
            columns.insert ((int) (s.mLine[0].x / ((float) c.w / (float) c.columns)));
            rows.insert ((int) (s.mLine[0].y / ((float) c.h / (float) c.rows)));
        }
        EXPECT_EQ (columns.size(), (size_t) c.columns);
        EXPECT_EQ (rows.size(), (size_t) c.rows);
    }
}

TEST (StampedStrokes, HatchDirectionFollowsTheBrightness)
{
    struct Case { uint32_t grey; float dx, dy; };
    // Brightness 127 turns by 127 / 255 of a half turn, about 89.6 degrees, so dx is near 0.006
    // and not 0; the tolerance of 0.01 below covers that.
    const Case cases[] = { { 0, 1, 0 }, { 255, -1, 0 }, { 127, 0, 1 } };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (60, 60);
        image.fill (makePixel (255, c.grey, c.grey, c.grey));
        Args a;
        a.length = 10;
        const auto strokes = run (image, nullptr, a);
        ASSERT_FALSE (strokes.empty());
        for (const auto& s : strokes)
        {
            const float dx = s.mLine[1].x - s.mLine[0].x, dy = s.mLine[1].y - s.mLine[0].y;
            const float len = std::hypot (dx, dy);
            EXPECT_NEAR (dx / len, c.dx, 0.01f) << c.grey;
            EXPECT_NEAR (dy / len, c.dy, 0.01f) << c.grey;
        }
    }
}

TEST (StampedStrokes, AlphaAndMaskDecideWhatIsKept)
{
    SxImageRgbaBytes image (50, 50);
    image.fill (0xffffff0au); // alpha 10

    Args a;
    EXPECT_TRUE (run (image, nullptr, a).empty());
    a.imageColour = false;
    a.colour = 0x0000000bu; // alpha 11 is kept
    EXPECT_FALSE (run (image, nullptr, a).empty());
    a.colour = 0xffffff0au;
    EXPECT_TRUE (run (image, nullptr, a).empty());

    // A mask byte of 128 gives opacity 128 / 255; maskOpacity off keeps 1.
    image.fill (0x808080ffu);
    SxImageAlphaByte mask (50, 50);
    std::fill (mask.pixels, mask.pixels + 2500, (uint8_t) 128);
    for (const int type : { 0, 1 })
    {
        Args m;
        m.type = type;
        m.maskOpacity = true;
        m.length = 4;
        const auto strokes = run (image, &mask, m);
        ASSERT_FALSE (strokes.empty());
        // Strokes whose mask point is off the mask read 0 and are dropped, so each one left has
        // read the 128.
        for (const auto& s : strokes)
            EXPECT_FLOAT_EQ (s.mOpacity, 128.0f / 255.0f);
        m.maskOpacity = false;
        for (const auto& s : run (image, &mask, m))
            EXPECT_EQ (s.mOpacity, 1.0f);
    }

    // Mask bytes of 10 drop the strokes; a mask smaller than the picture reads 0 beyond
    // it, so only strokes whose mask point lies on it are kept.
    std::fill (mask.pixels, mask.pixels + 2500, (uint8_t) 10);
    EXPECT_TRUE (run (image, &mask, Args()).empty());
    SxImageAlphaByte small (20, 20);
    std::fill (small.pixels, small.pixels + 400, (uint8_t) 255);
    Args scattered;
    scattered.type = 1;
    scattered.count = 300;
    scattered.length = 2;
    const auto kept = run (image, &small, scattered);
    EXPECT_FALSE (kept.empty());
    EXPECT_LT (kept.size(), 300u);
    // A scattered stroke falls back to its start when its middle is off the picture, and the start
    // itself is drawn inside it, so these two points cover the cases.
    for (const auto& s : kept)
        EXPECT_TRUE (small.isInside ((int) ((s.mLine[0].x + s.mLine[1].x) / 2), (int) ((s.mLine[0].y + s.mLine[1].y) / 2))
                     || small.isInside ((int) s.mLine[0].x, (int) s.mLine[0].y));
}

TEST (StampedStrokes, BrushTakesTheFirstStrokeAndSeedsRepeat)
{
    const auto image = gradient (40, 30);
    Args a;
    a.width = 6.5f;
    SxBrush brush (30, 0.2f, 0.4f);
    const auto strokes = run (image, nullptr, a, &brush);
    EXPECT_EQ (brush.diameter, 6.5f);
    EXPECT_EQ (brush.softness, 1.0f);
    EXPECT_EQ (brush.opacity, 1.0f);
    EXPECT_EQ (brush.getScaledTip (1.0f)->width, 7); // built for the new diameter

    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        // Draws are tied to indices, so the number of threads must change neither the strokes nor
        // their order.
        EXPECT_TRUE (sameStrokes (run (image, nullptr, a), strokes));
    }
    a.seed = 4;
    EXPECT_FALSE (sameStrokes (run (image, nullptr, a), strokes));
}

TEST (StampedStrokes, HostileCountsAndLengthsEndFast)
{
    const auto image = gradient (40, 30);
    // A negative count acts as 0: the grid keeps its one cell, type 1 draws nothing.
    Args a, zero;
    a.count = -5;
    zero.count = 0;
    // At count 0 the cell is the whole 40 x 30, and from -6 the loops visit X = -6 and 34 and Y =
    // -6 and 24.
    EXPECT_EQ (run (image, nullptr, a).size(), run (image, nullptr, zero).size());

    a.type = 1;
    EXPECT_TRUE (run (image, nullptr, a).empty());

    // Only the size is checked, since the plain loops of referenceStamps cannot serve here: at
    // length 1.0e30 the start is -5.0e29, where adding a cell width changes nothing and X would
    // never reach W.
    for (const float length : { 1.0e30f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        for (const int type : { 0, 7 })
        {
            Args h;
            h.type = type;
            h.length = length;
            EXPECT_LE (run (image, nullptr, h).size(), (size_t) maxStampedStrokes);
        }

    Args many;
    many.type = 1;
    many.count = std::numeric_limits<int>::max();
    many.length = 1;
    EXPECT_EQ (run (SxImageRgbaBytes (4, 4), nullptr, many).size(), 0u); // transparent: none kept
    // A 0 x 0 picture would make the aspect 0 / 0, so it has to yield an empty list.
    EXPECT_TRUE (run (SxImageRgbaBytes(), nullptr, Args()).empty());
}
