/*
 * Works out tone curves and byte-level colour changes for whole images. A curve goes through fixed
 * stages: the end points are completed, the second derivatives are solved, the segment holding x
 * is found, and the spline is sampled at a point walked in steps of 1/255. Gamma, brightness and
 * contrast first fill 256-entry tables, so their pixel loops only look levels up. The row loops
 * may run on several threads, so a loop body writes to its own rows and shares nothing else that
 * changes. No state stays behind between calls.
 */
#include "effects/layers/SxToneAdjustments.h"

#include "core/base/SxParallel.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxPixelOps.h"
#include "filters/blurs/SxMedianFilter.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace
{
constexpr float toneStep = 0.003921569f; // 1 / 255 as the curve walks it

/** The most steps one segment walk takes; beyond it (a segment starting at a huge
        negative x, where the float sum stalls) the walk jumps to x. */
constexpr int maxToneSteps = 1 << 16;

// NaN fails the first comparison and comes out as 0; infinities land on 0 or 1.
inline float limit01 (float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The range is tested before the cast because converting an out-of-range double to a byte is
// undefined. 254.9 gives 254, 300 gives 255, and NaN gives 0.
inline uint8_t clampTruncByte (double v) noexcept
{
    return v > 0.0 ? (v < 255.0 ? (uint8_t) v : (uint8_t) 255) : (uint8_t) 0;
}

// Works in place, and a second call adds nothing because the ends then sit at 0 and 1. A single
// point (0.5, 0.3) becomes (0, 0.3), (0.5, 0.3), (1, 0.3), a flat line.
void completeEnds (std::vector<SxStrokePoint>& points)
{
    if (points.empty())
        return;

    if (points.front().x != 0.0f)
        points.insert (points.begin(), SxStrokePoint { 0.0f, points.front().y, 1.0f, 0.0f, 0.0f, 0.0f });

    if (points.back().x != 1.0f)
        points.push_back (SxStrokePoint { 1.0f, points.back().y, 1.0f, 0.0f, 0.0f, 0.0f });
}

/** The spline on [x_i, x_(i+1)] at the walked point p; a segment of zero or
        undefined width gives its right end. */
float segmentValue (float p, const std::vector<SxStrokePoint>& pts, const std::vector<float>& y2, size_t i)
{
    const float h = pts[i + 1].x - pts[i].x;

    // Written as a negated test so that a NaN width is caught too; the division by h below needs a
    // positive, finite width.
    if (! (h > 0.0f) || ! std::isfinite (h))
        return limit01 (pts[i + 1].y);

    // t runs from 0 at the left point to 1 at the right one. Both cubic terms vanish at t = 0 and
    // t = 1, so the curve passes exactly through the control points and the second derivatives
    // only bend it in between.
    const float t = (p - pts[i].x) / h;
    const float u = 1.0f - t;
    const float v = u * pts[i].y + t * pts[i + 1].y + ((t * t * t - t) * y2[i + 1] + (u * u * u - u) * y2[i]) * h * h / 6.0f;
    return limit01 (v);
}

/** Walks p from the segment's start in 1/255 steps until it reaches x. */
float walkSegment (float x, const std::vector<SxStrokePoint>& pts, const std::vector<float>& y2, size_t i)
{
    // The curve is sampled at the walked p, not at x itself, so p may end up to one step beyond x.
    // From a segment start of 0, x = 0.5 is reached after 128 steps, at about 0.50196.
    float p = pts[i].x;

    for (int steps = 0; p < x; ++steps)
    {
        if (steps >= maxToneSteps)
        {
            p = x;
            break;
        }

        p += toneStep;
    }

    // The last step can overshoot the segment's right end; the right point's value is used then,
    // rather than extending this segment's cubic past its range.
    if (p > pts[i + 1].x)
        return limit01 (pts[i + 1].y);

    return segmentValue (p, pts, y2, i);
}

// Expects a list whose ends are already completed. When x equals an inner point's x, the inclusive
// test picks the segment ending there, as it comes first, while the strict test picks the one
// starting there. With strictUpper, x = 1 lies in no segment and falls through to the last point.
float evaluateCompleted (float x, const std::vector<SxStrokePoint>& pts, bool strictUpper)
{
    if (pts.empty())
        return 0.0f;

    const auto y2 = computeSplineSecondDerivatives (pts);

    for (size_t i = 0; i + 1 < pts.size(); ++i)
    {
        const bool inside = strictUpper ? (pts[i].x <= x && x < pts[i + 1].x) : (pts[i].x <= x && x <= pts[i + 1].x);

        if (inside)
            return walkSegment (x, pts, y2, i);
    }

    return pts.back().y;
}

// The body is called once for each row, possibly from several threads at once and in no set order,
// so it must not depend on another row's result.
template <typename Body>
void forRows (int height, int width, Body&& body)
{
    if (width <= 0 || height <= 0)
        return;

    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
            for (int y = rowBegin; y < rowEnd; ++y)
                body (y); });
}

// Works in place: each pixel is read whole before it is written, and its alpha goes around the
// table.
void byteTableImage (SxImageRgbaBytes& image, const uint8_t table[256])
{
    forRows (image.height, image.width, [&] (int y)
             {
            uint32_t* row = image.getLinePointer (y);

            for (int x = 0; x < image.width; ++x)
            {
                const uint32_t p = row[x];
                row[x] = makePixel (pixelAlpha (p), table[pixelRed (p)], table[pixelGreen (p)], table[pixelBlue (p)]);
            } });
}

// An exponent of 2 maps level 128 to 64: (128 / 255)^2 x 255 is about 64.25, then truncated.
// Exponents above 1 darken the middle levels, those between 0 and 1 lighten them.
void gammaTable (uint8_t table[256], float exponent) noexcept
{
    for (int i = 0; i < 256; ++i)
        table[i] = (uint8_t) truncToByte (std::pow ((float) i / 255.0f, exponent) * 255.0f);
}

/** Pixel rows and columns of an inclusive area inside width x height (exclusive ends). */
bool clipRegion (int width, int height, const SxBounds* area, int& x0, int& y0, int& x1, int& y1) noexcept
{
    x0 = 0, y0 = 0, x1 = width, y1 = height;

    if (width <= 0 || height <= 0)
        return false;

    if (area != nullptr)
    {
        // NaN or infinite edges are refused here because the casts to int below would be undefined
        // for them.
        if (! (std::isfinite (area->left) && std::isfinite (area->top) && std::isfinite (area->right) && std::isfinite (area->bottom)))
            return false;

        SxBounds box = *area;
        box.clipTo ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
        // The area includes its right and bottom edges, hence the + 1 for exclusive ends. With
        // left = 10.6 and right = 20.9 in a wide enough image, x0 is 10 and x1 is 21, so columns
        // 10 to 20 are processed.
        x0 = (int) box.left, y0 = (int) box.top, x1 = (int) box.right + 1, y1 = (int) box.bottom + 1;
    }

    return x1 > x0 && y1 > y0;
}
} // namespace

//==============================================================================
std::vector<float> computeSplineSecondDerivatives (const std::vector<SxStrokePoint>& points)
{
    const size_t n = points.size();

    if (n < 2)
        return {};

    // The first and last rows keep these starting values (diagonal 1, the rest 0), which forces
    // y'' = 0 at both ends: the natural spline condition.
    std::vector<float> sub (n, 0.0f), diag (n, 1.0f), super (n, 0.0f), rhs (n, 0.0f);

    // Equal x would divide by zero: such a row keeps a zero slope difference.
    auto slope = [&] (size_t a, size_t b)
    {
        const float dx = points[b].x - points[a].x;
        return dx != 0.0f ? (points[b].y - points[a].y) / dx : 0.0f;
    };

    // One equation for each inner point, making the slopes of its two neighbouring segments meet.
    // For (0, 0), (0.5, 1), (1, 0) the middle row has diagonal 1/3 and right side -2 - 2 = -4, so
    // its y'' is -12.
    for (size_t i = 1; i + 1 < n; ++i)
    {
        sub[i] = (points[i].x - points[i - 1].x) / 6.0f;
        diag[i] = (points[i + 1].x - points[i - 1].x) / 3.0f;
        super[i] = (points[i + 1].x - points[i].x) / 6.0f;
        rhs[i] = slope (i, i + 1) - slope (i - 1, i);
    }

    // Forward elimination: removes the entry below the diagonal row by row. It must run upwards,
    // as each row uses the already reduced row before it.
    for (size_t i = 1; i < n; ++i)
    {
        // A zero pivot, as equal x values can produce, cannot be divided by, so the next row stays
        // unreduced.
        if (diag[i - 1] == 0.0f)
            continue;

        const float m = sub[i] / diag[i - 1];
        diag[i] -= m * super[i - 1];
        rhs[i] -= m * rhs[i - 1];
    }

    std::vector<float> y2 (n, 0.0f);

    // Back substitution from the last point down, since each value needs the one after it. The
    // decrement inside the test lets the unsigned k stop after 0 without wrapping.
    for (size_t k = n; k-- > 0;)
    {
        const float next = k + 1 < n ? super[k] * y2[k + 1] : 0.0f;
        const float v = diag[k] != 0.0f ? (rhs[k] - next) / diag[k] : 0.0f;
        // A non-finite value is replaced at once; otherwise it would spread to every earlier point
        // through the next row's sum.
        y2[k] = std::isfinite (v) ? v : 0.0f;
    }

    return y2;
}

float evaluateToneCurve (float x, std::vector<SxStrokePoint>& points)
{
    completeEnds (points);
    return evaluateCompleted (x, points, false);
}

float evaluateToneCurve4 (float x, const SxStrokePoint& p0, const SxStrokePoint& p1, const SxStrokePoint& p2, const SxStrokePoint& p3)
{
    // The points go into a local list, so completing the ends leaves the caller's points alone.
    std::vector<SxStrokePoint> points { p0, p1, p2, p3 };
    completeEnds (points);
    return evaluateCompleted (x, points, true);
}

std::vector<int> buildToneCurveTable (std::vector<SxStrokePoint>& points)
{
    // Must come before the ends are completed: a last point at x = 1.2 becomes 1 and then serves
    // as the end itself. Several points limited to the same x form zero-width segments, which
    // segmentValue handles.
    for (auto& p : points)
        p.x = limit01 (p.x);

    completeEnds (points);
    std::vector<int> table (256, 0);

    // The ends are complete by now, so the completion inside evaluateToneCurve leaves the list as
    // it is in all 256 calls.
    for (int i = 0; i < 256; ++i)
        table[(size_t) i] = (int) (evaluateToneCurve ((float) i / 255.0f, points) * 255.0f);

    return table;
}

//==============================================================================
void shiftHue (SxImageRgbaBytes& image, float amount)
{
    const float shift = amount * 100.0f;

    // Tests the product, not the amount, so a finite amount that overflows when multiplied by 100
    // is refused as well.
    if (! std::isfinite (shift))
        return;

    forRows (image.height, image.width, [&] (int y)
             {
        uint32_t* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            uint32_t p = row[x];
            rgbToHslPixel (p);
            // The hue byte wraps modulo 256; fmod keeps huge shifts inside an int.
            const double hue = std::trunc ((double) ((float) pixelRed (p) + shift));
            // fmod keeps the sign, and the mask then wraps a negative value upwards: hue 20 with a
            // shift of -30 gives -10, which becomes 246.
            const auto wrapped = (uint32_t) (int64_t) std::fmod (hue, 256.0) & 0xffu;
            p = (p & 0xffff00ffu) | (wrapped << 8);
            hslToRgbPixel (p);
            row[x] = p;
        } });
}

void applyGamma (SxImageRgbaBytes& image, float exponent)
{
    if (! std::isfinite (exponent))
        return;

    uint8_t table[256];
    gammaTable (table, exponent);
    byteTableImage (image, table);
}

void applyGammaAlpha (SxImageAlphaByte& image, float exponent)
{
    if (! std::isfinite (exponent))
        return;

    uint8_t table[256];
    gammaTable (table, exponent);

    forRows (image.height, image.width, [&] (int y)
             {
        uint8_t* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
            row[x] = table[row[x]]; });
}

void adjustBrightnessContrastOffset (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float brightness, float contrast, const SxBounds* area)
{
    int x0, y0, x1, y1;

    if (! clipRegion (std::min (src.width, dst.width), std::min (src.height, dst.height), area, x0, y0, x1, y1))
        return;

    const float a = std::isfinite (brightness) ? brightness : 0.0f;
    // The limit keeps 1 / (1 - b) below finite: it reaches about 100 at b = 0.99 instead of
    // dividing by zero at 1.
    const float b = std::isnan (contrast) ? 0.0f : std::clamp (contrast, -0.99f, 0.99f);

    // The offset moves every level by the same whole amount up or down: -0.5 lowers by
    // exactly as much as 0.5 raises.
    const double offset = std::trunc (std::clamp ((double) a * 100.0, -512.0, 512.0));
    // upper and lower are filled only when b is not 0, and tone reads them under the same
    // condition; keep the two tests matched.
    uint8_t bright[256], upper[256], lower[256];

    for (int i = 0; i < 256; ++i)
        bright[i] = clampTruncByte (i + offset);

    // The contrast factor is b + 1 for negative b and 1 / (1 - b) for positive b, so -0.5 gives
    // 0.5 and 0.5 gives 2.
    if (b < 0.0f)
        makeContrastTables (upper, lower, (double) b + 1.0);
    else if (b > 0.0f)
        makeContrastTables (upper, lower, 1.0 / (1.0 - (double) b));

    // Brightness comes first, and the brightened level decides which contrast table is read. With
    // a = 0.5, level 100 becomes 150 and so uses upper, although it began in the lower half.
    auto tone = [&] (uint32_t v)
    {
        if (a != 0.0f)
            v = bright[v];

        if (b != 0.0f)
            v = v >= 128 ? upper[v] : lower[v];

        return v;
    };

    parallelForRows (y1 - y0, x1 - x0, [&] (int rowBegin, int rowEnd)
                     {
        // Row numbers arrive counted from the clipped area's top, so y0 is added to reach image
        // rows.
        for (int y = y0 + rowBegin; y < y0 + rowEnd; ++y)
        {
            const uint32_t* in = src.getLinePointer (y);
            uint32_t* out = dst.getLinePointer (y);

            for (int x = x0; x < x1; ++x)
            {
                const uint32_t p = in[x];
                out[x] = makePixel (pixelAlpha (p), tone (pixelRed (p)), tone (pixelGreen (p)), tone (pixelBlue (p)));
            }
        } });
}

// Level 200 becomes 55 and 128 becomes 127, so no colour byte ends above 127.
void solarize (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src)
{
    const int width = std::min (src.width, dst.width);

    forRows (std::min (src.height, dst.height), width, [&] (int y)
             {
        const uint32_t* in = src.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            auto flip = [] (uint32_t v) { return v >= 128 ? 255 - v : v; };
            out[x] = makePixel (pixelAlpha (p), flip (pixelRed (p)), flip (pixelGreen (p)), flip (pixelBlue (p)));
        } });
}

// The weights are used as given, without being scaled to a sum of 1. With 0.3, 0.59 and 0.11, the
// pixel (200, 100, 50) gives 124.5 and is stored as 124.
void weightedGreyToAlpha (SxImageAlphaByte& dst, const SxImageRgbaBytes& src, float wr, float wg, float wb, const SxBounds* area)
{
    int x0, y0, x1, y1;

    if (! clipRegion (std::min (src.width, dst.width), std::min (src.height, dst.height), area, x0, y0, x1, y1))
        return;

    parallelForRows (y1 - y0, x1 - x0, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = y0 + rowBegin; y < y0 + rowEnd; ++y)
        {
            const uint32_t* in = src.getLinePointer (y);
            uint8_t* out = dst.getLinePointer (y);

            for (int x = x0; x < x1; ++x)
            {
                const uint32_t p = in[x];
                out[x] = (uint8_t) truncToByte ((float) pixelRed (p) * wr + (float) pixelGreen (p) * wg + (float) pixelBlue (p) * wb);
            }
        } });
}

int findHistogramPercentile (const int counts[256], int target) noexcept
{
    // The sum is 64 bits wide because 256 int counts can add up to more than an int holds. Counts
    // of 5, 10, 20 with a target of 12 give level 1, where the sum reaches 15.
    int64_t sum = 0;

    for (int i = 0; i < 256; ++i)
    {
        sum += counts[i];

        if (sum >= target)
            return i;
    }

    return 0;
}

void medianFilter (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    const int width = std::min (src.width, dst.width), height = std::min (src.height, dst.height);

    if (width <= 0 || height <= 0)
        return;

    // The radius is checked for being finite before it is rounded to an int further down. A radius
    // of 40 on an image 100 pixels wide counts as too large, since 120 > 100.
    const bool copies = ! std::isfinite (radius) || radius <= 0.0f || 3.0f * radius > (float) dst.width || 3.0f * radius > (float) dst.height;

    if (copies)
    {
        if (&src != &dst)
            for (int y = 0; y < height; ++y)
                std::copy_n (src.getLinePointer (y), width, dst.getLinePointer (y));

        return;
    }

    // The constant-time filter in row bands, one per worker: each band filters its rows
    // plus r rows of context above and below (real image rows, so the windows see what
    // they would in one pass) into its own scratch and keeps the colour bytes of its own
    // rows; dst keeps its alpha. The result does not depend on the band count.
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* source = &src;

    // Filtering in place needs a copy to read from: a band reads context rows that belong to its
    // neighbours, which may already have written their results there.
    if (&src == &dst)
    {
        copy = src.clone();
        source = copy.get();
    }

    const int r = (int) std::round (radius);
    // A band has at least 64 rows and at least 4r, so the 2r context rows stay at half its work or
    // less; smaller images use a single band. With height 1080 and r = 20 that allows 13 bands, if
    // there are as many processors.
    const int bands = std::clamp (height / std::max (64, 4 * r), 1, std::max (1, getNumCpusCached()));
    std::atomic<bool> outOfMemory { false };

    parallelForRows (
        bands, (int64_t) width * height / bands, [&] (int bandBegin, int bandEnd)
        {
        for (int band = bandBegin; band < bandEnd; ++band)
        {
            // Each band ends where the next begins, so every row is written exactly once. The
            // product is formed in 64 bits to avoid overflow.
            const int y0 = (int) ((int64_t) band * height / bands), y1 = (int) ((int64_t) (band + 1) * height / bands);
            const int top = std::max (0, y0 - r), bottom = std::min (source->height, y1 + r);

            // Running out of memory is caught inside the worker and only noted in the atomic flag;
            // the calling thread throws once the bands are done.
            try
            {
                std::vector<uint32_t> scratch ((size_t) source->width * (size_t) (bottom - top));
                medianFilterPlanes (reinterpret_cast<const uint8_t*> (source->getLinePointer (top)), reinterpret_cast<uint8_t*> (scratch.data()),
                                    source->width, bottom - top, source->width * 4, source->width * 4, r, 4);

                for (int y = y0; y < y1; ++y)
                {
                    // Scratch row 0 is image row top, not y0, so the context rows above the band
                    // are skipped here.
                    const uint32_t* in = scratch.data() + (size_t) (y - top) * (size_t) source->width;
                    uint32_t* out = dst.getLinePointer (y);

                    // The low byte of a pixel is its alpha: the upper three bytes come from the
                    // filter, the low one from dst.
                    for (int x = 0; x < width; ++x)
                        out[x] = (in[x] & 0xffffff00u) | (out[x] & 0xffu);
                }
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory = true;
            }
        } },
        1);

    // By now dst may hold filtered rows from the bands that succeeded, so a caller that catches
    // this must not treat dst as unchanged.
    if (outOfMemory)
        throw std::bad_alloc();
}
