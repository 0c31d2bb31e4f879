/*
 * Builds short strokes over a picture in four patterns from a few shared steps. Types 0, 7 and 9
 * walk a grid through forEachCell, while type 1 loops over count directly. Each candidate is made
 * by newStroke and handed to StampContext::offer, which sets up the brush from the first one and
 * appends those passing its alpha and mask tests to the output list. One counter k runs through
 * the whole call and selects the random values, so the order and number of draws per stroke shape
 * the strokes that follow.
 */
#include "artistic/strokes/SxStampedStrokes.h"

#include "core/base/SxRandom.h"
#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxRaster.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

SxBezierNode node (float ax, float ay, float h1x, float h1y, float h2x, float h2y) noexcept
{
    return { pointAt (ax, ay), pointAt (h1x, h1y), pointAt (h2x, h2y) };
}

/** The shape of type 7 or 9, moved so that its centre lies at the origin (type 7 also
    scaled by 0.75 there). */
SxBezierCurve stampTemplate (int type)
{
    SxBezierCurve curve;
    curve.closed = false;
    curve.positivePath = true;

    if (type == sxStampHook)
    {
        curve.nodes = { node (50, 50, 50, 25, 75, 75), node (75, 75, 25, 50, 25, 100), node (50, 100, 75, 50, 50, 125) };
    }
    else
    {
        curve.nodes = { node (704, 158, 707, 207, 701, 109), node (635, 158.27740478515625f, 633, 116, 638, 200) };
    }

    // Centring on the origin lets the caller place a copy with one translate and then turn and
    // scale it about that same point.
    const auto centre = curve.getCentre();
    curve.translate (pointAt (-centre.x, -centre.y));

    if (type == sxStampHook)
        curve.rotateAndScale (0.0f, curve.getCentre(), 0.75f);

    return curve;
}

uint32_t pixelAt (const SxImageRgbaBytes& image, float x, float y) noexcept
{
    return image.getPixel (truncCoordinate (x), truncCoordinate (y));
}

int maskAt (const SxImageAlphaByte* mask, float x, float y) noexcept
{
    // No mask counts as full coverage, so the stroke passes the test in offer and gets opacity 1.
    return mask == nullptr ? 255 : (int) mask->getPixel (truncCoordinate (x), truncCoordinate (y));
}

bool insideClosed (const SxStrokePoint& p, float w, float h) noexcept
{
    // Both borders count as inside, x = w and y = h included; a NaN coordinate fails the
    // comparisons and counts as outside.
    return p.x >= 0.0f && p.x <= w && p.y >= 0.0f && p.y <= h;
}

/** (cos a, sin a) divided by its length, as the generator normalises it. */
SxStrokePoint unitDirection (float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float n = std::sqrt (s * s + c * c);
    return pointAt (c / n, s / n);
}

// State of one generateStampedStrokes call; it holds references only, so it must not outlive the
// arguments.
struct StampContext
{
    const SxImageRgbaBytes& image;
    const SxImageAlphaByte* mask;
    SxBrush& brush;
    std::vector<SxStroke>& out;
    bool first = true;

    /** Sets the brush up from the first stroke, then keeps the stroke when its colour
        and mask allow. */
    void offer (SxStroke&& stroke, int maskValue)
    {
        if (first)
        {
            // The brush is set even if this stroke is then dropped. Under maskOpacity it takes
            // that stroke's mask opacity: a mask byte of 51 gives 0.2. The fields must be set
            // before buildTip.
            first = false;
            brush.diameter = stroke.mDiameter;
            brush.opacity = stroke.mOpacity;
            brush.softness = 1.0f;
            brush.buildTip();
        }

        // The low byte of a colour is its alpha. Both limits are exclusive: 10 is dropped, 11 is
        // kept.
        if ((stroke.mColor & 0xffu) > 10u && maskValue > 10)
            out.push_back (std::move (stroke));
    }
};

SxStroke newStroke (SxPointList&& line, uint32_t colour, float width, float opacity)
{
    SxStroke stroke;
    stroke.mLine = std::move (line);
    stroke.mColor = colour;
    stroke.mDiameter = width;
    stroke.mSoftness = 1.0f;
    stroke.mOpacity = opacity;
    stroke.strokeStyle = 0;
    return stroke;
}

/** Calls visit (X, Y) for every cell of the grid, column by column. */
template <typename Visit>
void forEachCell (float w, float h, int count, float length, Visit&& visit)
{
    // For count 100 on 400 x 100, s = 10 and aspect = 4, giving 40 columns and trunc (2.5) = 2
    // rows, so cells of 10 x 50. Starting at -length / 2 adds cells: length 40 visits x = -20..390
    // and y = -20, 30, 80, which is 126 cells. A count of 0 still gives one column and one row.
    const float s = std::sqrt ((float) count);
    const float aspect = w / h;
    const int columns = std::max (truncCoordinate (s * aspect), 1);
    const int rows = std::max (truncCoordinate (s / aspect), 1);
    const float cellW = w / (float) columns, cellH = h / (float) rows;
    const float start = -length * 0.5f;
    int visited = 0;

    if (! std::isfinite (start))
        return;

    for (float x = start; x < w; x += cellW)
    {
        for (float y = start; y < h; y += cellH)
        {
            // A start far outside the picture can add many cells beyond columns x rows, so the
            // visits themselves are capped.
            if (++visited > maxStampedStrokes)
                return;

            visit (x, y);

            // A step too small for float precision would leave y unchanged for good: at -1e9
            // adding 10 rounds away. The same test guards x below.
            if (y + cellH == y)
                break;
        }

        if (x + cellW == x)
            break;
    }
}
} // namespace

void generateStampedStrokes (const SxImageRgbaBytes& image, const SxImageAlphaByte* mask, int type, int count, int seed,
                             float length, float variation, float width, float angleOffset, SxBrush& brush,
                             std::vector<SxStroke>& out, float angleRange, bool maskOpacity, bool imageColour,
                             uint32_t colour)
{
    // Cleared before the checks, so a rejected call leaves an empty list and an untouched brush.
    out.clear();

    if (image.isEmpty() || (type != sxStampHatching && type != sxStampScattered && type != sxStampHook && type != sxStampArc))
        return;

    count = std::clamp (count, 0, maxStampedStrokes);

    const float w = (float) image.width, h = (float) image.height;
    // Splits length into a fixed and a random part. For length 100 and variation 0.5, t = 0.55 and
    // base = 45, so a random value of 0.5 gives 72.5 and a value of 1 gives the full 100.
    const float t = variation * 0.7f + 0.2f;
    const float base = (1.0f - t) * length;
    SxSeededRandom generator;
    auto random = [&] (int k) { return randomAt (generator, k, seed); };
    int k = 0;
    StampContext context { image, mask, brush, out };

    if (type == sxStampHatching)
    {
        forEachCell (w, h, count, length, [&] (float x, float y)
        {
            // Each cell uses the values k + 1 to k + 3, drawn whether or not the stroke is kept,
            // so mask and colours do not shift later strokes.
            const float px = random (k + 1) * width * t + x;
            const float py = random (k + 2) * width * t + y;
            // Read at the jittered start even when imageColour is off, since its brightness sets
            // the angle.
            const uint32_t pixel = pixelAt (image, px, py);
            const int sum = (int) ((pixel >> 8) & 255u) + (int) ((pixel >> 16) & 255u) + (int) ((pixel >> 24) & 255u);
            const int lum = std::min ((int) ((float) sum * 0.33333334f), 255);
            // Dividing by 360 and multiplying by pi makes an angleRange of 360 span half a turn:
            // with range 180 and offset 0, white (lum 255) gives pi / 2.
            const auto d = unitDirection (((float) lum / 255.0f * angleRange + angleOffset) / 360.0f * pi);
            k += 3;
            const float len = random (k) * length * t + base;

            // The mask is read at the stroke's midpoint, whereas the colour comes from its start.
            const int m = maskAt (mask, (px + px + d.x * len) * 0.5f, (py + py + d.y * len) * 0.5f);
            context.offer (newStroke ({ pointAt (px, py), pointAt (px + d.x * len, py + d.y * len) },
                                      imageColour ? pixel : colour, width, maskOpacity ? (float) m / 255.0f : 1.0f),
                           m);
        });
    }
    else if (type == sxStampScattered)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto p0 = pointAt ((float) truncCoordinate (random (k + 1) * w), (float) truncCoordinate (random (k + 2) * h));
            const auto d = unitDirection (random (k + 3) * pi);
            k += 4;
            const float len = random (k) * length * t + base;
            const auto p1 = pointAt (p0.x + d.x * len, p0.y + d.y * len);
            const auto mid = pointAt ((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
            // Prefers the midpoint, then the start, then the end, so a stroke leaving the picture
            // can still find a pixel; mask and colour share this point.
            const auto& sample = insideClosed (mid, w, h) ? mid : (insideClosed (p0, w, h) ? p0 : p1);

            const int m = maskAt (mask, sample.x, sample.y);
            context.offer (newStroke ({ p0, p1 }, imageColour ? pixelAt (image, sample.x, sample.y) : colour, width,
                                      maskOpacity ? (float) m / 255.0f : 1.0f),
                           m);
        }
    }
    else
    {
        const auto shape = stampTemplate (type);

        forEachCell (w, h, count, length, [&] (float x, float y)
        {
            const float px = random (k + 1) * width * t + x;
            const float py = random (k + 2) * width * t + y;
            const float angle = random (k + 3) * 2.0f * pi;
            k += 4;
            // The shape is drawn at its template size when the length is 70; a length of 35 halves
            // it.
            const float size = (random (k) * length * t + base) / 70.0f;

            SxBezierCurve copy (shape);
            const auto centre = pointAt (px, py);
            copy.translate (centre);
            copy.rotateAndScale (angle, centre, size);

            SxPointList line;
            copy.flattenToPoints (line, 20.0f);

            uint32_t strokeColour = colour;

            if (imageColour)
            {
                // Testing for an empty line first keeps front and back from being called on an
                // empty list. The colour must be sampled here, before the line is moved into the
                // stroke.
                const auto& sample = insideClosed (centre, w, h) || line.empty()
                                         ? centre
                                         : (insideClosed (line.front(), w, h) ? line.front() : line.back());
                strokeColour = pixelAt (image, sample.x, sample.y);
            }

            // The fixed 255 always passes the mask test, so neither mask nor maskOpacity affects
            // types 7 and 9.
            context.offer (newStroke (std::move (line), strokeColour, width, 1.0f), 255);
        });
    }
}
