/*
 * Implements the float rasters, the seeded random stream and the pixel operations that texture
 * recipes chain together. Pixels lie row by row in one vector, so simple operations walk that
 * vector directly, while blurring, shading and sampling reach neighbours through coordinates that
 * are wrapped or clamped at the edges. Blur and resize are separable: one line routine runs over
 * rows and then columns, with only the stride changed. Operations on two rasters pair pixels by
 * flat index and check no sizes, so the caller must pass matching dimensions.
 */
#include "TexPlane.h"

#include <algorithm>
#include <cmath>

//==============================================================================
TexPlane::TexPlane (int w, int h, float fill)
    : width (w), height (h), pixels ((size_t) w * (size_t) h, fill)
{
}

static int wrapIndex (int i, int n) noexcept
{
    // The % operator keeps the sign of i, so -1 % 8 is -1 and is moved up to 7. n must be
    // positive.
    const int m = i % n;
    return m < 0 ? m + n : m;
}

float TexPlane::atWrapped (int x, int y) const noexcept
{
    return at (wrapIndex (x, width), wrapIndex (y, height));
}

float TexPlane::sample (float x, float y, bool wrap) const noexcept
{
    // Rounding with floor instead of a cast keeps negative positions continuous: x = -0.25 gives
    // cell -1 and weight 0.75. Whole coordinates land exactly on a pixel.
    const float fx = std::floor (x), fy = std::floor (y);
    const float tx = x - fx, ty = y - fy;
    int x0 = (int) fx, y0 = (int) fy, x1 = x0 + 1, y1 = y0 + 1;

    if (wrap)
    {
        x0 = wrapIndex (x0, width);
        x1 = wrapIndex (x1, width);
        y0 = wrapIndex (y0, height);
        y1 = wrapIndex (y1, height);
    }
    else
    {
        // The weights were taken before clamping. Beyond the right edge x0 and x1 both become
        // width - 1, so the blend yields the edge pixel whatever tx is.
        x0 = std::clamp (x0, 0, width - 1);
        x1 = std::clamp (x1, 0, width - 1);
        y0 = std::clamp (y0, 0, height - 1);
        y1 = std::clamp (y1, 0, height - 1);
    }

    const float top = texLerp (at (x0, y0), at (x1, y0), tx);
    const float bottom = texLerp (at (x0, y1), at (x1, y1), tx);
    return texLerp (top, bottom, ty);
}

TexColourPlane::TexColourPlane (int w, int h, float r, float g, float b)
    : width (w), height (h), red (w, h, r), green (w, h, g), blue (w, h, b)
{
}

TexColour TexColour::fromHex (uint32_t rgb) noexcept
{
    // Bits above the low 24 are ignored. 0xff8000 gives red 1, green 128 / 255 = 0.502 and blue 0.
    return { (float) ((rgb >> 16) & 0xff) / 255.0f,
             (float) ((rgb >> 8) & 0xff) / 255.0f,
             (float) (rgb & 0xff) / 255.0f };
}

TexColour TexColour::mixedWith (TexColour other, float t) const noexcept
{
    return { texLerp (r, other.r, t), texLerp (g, other.g, t), texLerp (b, other.b, t) };
}

//==============================================================================
uint64_t TexRandom::next() noexcept
{
    // Only this addition changes the state; the mixing below works on a copy. The step is odd, so
    // the state visits all 2^64 values before repeating, and a seed of 0 works like another.
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

float TexRandom::nextFloat() noexcept
{
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and
    // rounding can't produce 1.
    return (float) (next() >> 40) / 16777216.0f;
}

int TexRandom::nextInt (int n) noexcept
{
    // The shift leaves 31 bits, so the remainder fits an int. For n <= 0 no draw is taken and the
    // stream stays where it was.
    return n <= 0 ? 0 : (int) ((next() >> 33) % (uint64_t) n);
}

float TexRandom::nextGaussian() noexcept
{
    // Four uniforms have mean 2 and variance 4 / 12, so subtracting 2 and multiplying by the
    // square root of 3 gives deviation 1. Results stay within about 3.46 of zero, and each call
    // uses four draws.
    const float sum = nextFloat() + nextFloat() + nextFloat() + nextFloat();
    return (sum - 2.0f) * 1.7320508f;
}

//==============================================================================
float texClamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float texSmoothstep (float edge0, float edge1, float v) noexcept
{
    // The edges may be given in falling order: with 0.45 and 0 the result is 1 at v = 0 and 0 from
    // v = 0.45 up. They must differ, as their difference is the divisor.
    const float t = texClamp01 ((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float texLerp (float a, float b, float t) noexcept
{
    // t isn't clamped, so values outside 0..1 extrapolate: 2, 4 and t = 1.5 give 5.
    return a + (b - a) * t;
}

void texNormalise (TexPlane& plane, float lowQuantile, float highQuantile)
{
    if (plane.pixels.empty())
        return;

    const auto [minIt, maxIt] = std::minmax_element (plane.pixels.begin(), plane.pixels.end());
    const float lo = *minIt, hi = *maxIt;

    // A flat plane has no range to stretch and would make toBin divide by zero, so it becomes
    // mid-grey.
    if (hi - lo <= 1.0e-12f)
    {
        std::fill (plane.pixels.begin(), plane.pixels.end(), 0.5f);
        return;
    }

    constexpr int bins = 8192;
    std::vector<uint32_t> histogram (bins, 0);
    // Scaling by bins - 1 puts the highest value in the last bin, 8191, instead of one past the
    // end.
    const float toBin = (float) (bins - 1) / (hi - lo);

    for (const float v : plane.pixels)
        ++histogram[(size_t) ((v - lo) * toBin)];

    const auto findQuantile = [&] (float q)
    {
        // With 1000 pixels and q = 0.25 the target is 250, and the first bin that brings the count
        // above 250 supplies its lower edge. At q = 1 the count can't exceed the target, so hi is
        // returned.
        const auto target = (uint64_t) (q * (float) plane.pixels.size());
        uint64_t seen = 0;

        for (int i = 0; i < bins; ++i)
        {
            seen += histogram[(size_t) i];

            if (seen > target)
                return lo + (float) i / toBin;
        }

        return hi;
    };

    const float qLow = findQuantile (lowQuantile);
    float qHigh = findQuantile (highQuantile);

    // Both quantiles can fall in one bin when nearly all pixels share a value; the range is
    // widened slightly before it becomes a divisor.
    if (qHigh <= qLow)
        qHigh = qLow + 1.0e-6f;

    const float scale = 1.0f / (qHigh - qLow);

    for (float& v : plane.pixels)
        v = texClamp01 ((v - qLow) * scale);
}

//==============================================================================
// One running-sum box pass along rows (horizontal) or columns.
static void boxPass (TexPlane& plane, int radius, bool horizontal, bool wrap)
{
    if (radius <= 0)
        return;

    // For columns, step is the plane width and lineStep is 1, so the loops below serve both
    // directions.
    const int length = horizontal ? plane.width : plane.height;
    const int lines = horizontal ? plane.height : plane.width;
    const size_t step = horizontal ? 1 : (size_t) plane.width;
    const size_t lineStep = horizontal ? (size_t) plane.width : 1;
    const float norm = 1.0f / (float) (2 * radius + 1);
    std::vector<float> line ((size_t) length);

    const auto fetch = [&] (int i)
    {
        const int j = wrap ? wrapIndex (i, length) : std::clamp (i, 0, length - 1);
        return line[(size_t) j];
    };

    for (int l = 0; l < lines; ++l)
    {
        float* base = plane.pixels.data() + (size_t) l * lineStep;

        // The line is copied first because results overwrite pixels that the window still has to
        // subtract later.
        for (int i = 0; i < length; ++i)
            line[(size_t) i] = base[(size_t) i * step];

        double sum = 0.0;

        for (int i = -radius; i <= radius; ++i)
            sum += fetch (i);

        for (int i = 0; i < length; ++i)
        {
            base[(size_t) i * step] = (float) sum * norm;
            // Moves the window on by one pixel. With radius 2 at i = 5 it covers 3..7, so pixel 8
            // enters and pixel 3 leaves; the cost per pixel doesn't grow with the radius.
            sum += fetch (i + radius + 1) - fetch (i - radius);
        }
    }
}

void texBlur (TexPlane& plane, float radius, bool wrap)
{
    if (radius <= 0.0f)
        return;

    // Three box passes whose variance adds up to radius^2.
    const int box = std::max (1, (int) std::lround ((std::sqrt (4.0f * radius * radius + 1.0f) - 1.0f) / 2.0f));

    // The box radius is a whole number of at least 1, so radii above 0 up to about 1.9 share the
    // same three-pixel window. A radius of 3 solves to 2.54 and rounds to 3.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (plane, box, true, wrap);
        boxPass (plane, box, false, wrap);
    }
}

void texAdd (TexPlane& plane, const TexPlane& other, float scale)
{
    for (size_t i = 0; i < plane.pixels.size(); ++i)
        plane.pixels[i] += other.pixels[i] * scale;
}

void texPower (TexPlane& plane, float exponent)
{
    // Clamping comes first because a negative base with a fractional exponent would give NaN.
    for (float& v : plane.pixels)
        v = std::pow (texClamp01 (v), exponent);
}

TexPlane texShade (const TexPlane& height, float reliefStrength, bool wrap)
{
    TexPlane lit (height.width, height.height);
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
    const float ln = 1.0f / std::sqrt (lx * lx + ly * ly + lz * lz);

    const auto fetch = [&] (int x, int y)
    {
        return wrap ? height.atWrapped (x, y)
                    : height.at (std::clamp (x, 0, height.width - 1), std::clamp (y, 0, height.height - 1));
    };

    for (int y = 0; y < height.height; ++y)
    {
        for (int x = 0; x < height.width; ++x)
        {
            const float dx = (fetch (x + 1, y) - fetch (x - 1, y)) * reliefStrength;
            // The surface normal is (-dx, -dy, 1), and nn scales it to unit length. Differences
            // span two pixels without being halved, so reliefStrength absorbs that factor.
            const float dy = (fetch (x, y + 1) - fetch (x, y - 1)) * reliefStrength;
            const float nn = 1.0f / std::sqrt (dx * dx + dy * dy + 1.0f);
            const float lambert = (-dx * lx - dy * ly + lz) * nn * ln;
            // The 0.12 keeps slopes facing away from the light above black. Flat ground has
            // lambert 0.62 and comes out near 0.71.
            lit.at (x, y) = texClamp01 (0.12f + 0.95f * std::max (0.0f, lambert));
        }
    }

    return lit;
}

//==============================================================================
// Resamples one line: area average when shrinking, bilinear when enlarging.
static void resampleLine (const float* src, int srcLength, size_t srcStep, float* dst, int dstLength, size_t dstStep, bool wrap)
{
    const double ratio = (double) srcLength / (double) dstLength;

    if (ratio >= 1.0)
    {
        for (int i = 0; i < dstLength; ++i)
        {
            // Shrinking 5 pixels to 2 gives ratio 2.5: target 0 takes pixels 0 and 1 whole and
            // half of pixel 2, and the sum is divided by 2.5.
            const double start = i * ratio, end = (i + 1) * ratio;
            double sum = 0.0;

            for (int s = (int) start; s < (int) std::ceil (end); ++s)
            {
                const double covered = std::min (end, (double) s + 1.0) - std::max (start, (double) s);
                // Rounding can push end just past srcLength, which makes s step one too far; the
                // index is held at the last pixel.
                sum += covered * src[(size_t) std::min (s, srcLength - 1) * srcStep];
            }

            dst[(size_t) i * dstStep] = (float) (sum / ratio);
        }

        return;
    }

    for (int i = 0; i < dstLength; ++i)
    {
        // Lines up pixel centres. Going from 4 to 8 pixels, target 0 sits at -0.25, so its left
        // neighbour is -1 and must be wrapped or clamped.
        const double pos = (i + 0.5) * ratio - 0.5;
        const int s0 = (int) std::floor (pos);
        const float t = (float) (pos - s0);
        const auto fetch = [&] (int s)
        {
            const int j = wrap ? wrapIndex (s, srcLength) : std::clamp (s, 0, srcLength - 1);
            return src[(size_t) j * srcStep];
        };
        dst[(size_t) i * dstStep] = texLerp (fetch (s0), fetch (s0 + 1), t);
    }
}

TexPlane texResize (const TexPlane& plane, int newWidth, int newHeight, bool wrap)
{
    // Rows are resized first at the old height; the column pass then steps through that
    // intermediate plane with a stride of newWidth.
    TexPlane rows (newWidth, plane.height);

    for (int y = 0; y < plane.height; ++y)
        resampleLine (&plane.pixels[(size_t) y * (size_t) plane.width], plane.width, 1, &rows.pixels[(size_t) y * (size_t) newWidth], newWidth, 1, wrap);

    TexPlane result (newWidth, newHeight);

    for (int x = 0; x < newWidth; ++x)
        resampleLine (&rows.pixels[(size_t) x], plane.height, (size_t) newWidth, &result.pixels[(size_t) x], newHeight, (size_t) newWidth, wrap);

    return result;
}

TexColourPlane texResize (const TexColourPlane& plane, int newWidth, int newHeight)
{
    TexColourPlane result;
    result.width = newWidth;
    result.height = newHeight;
    result.red = texResize (plane.red, newWidth, newHeight, false);
    result.green = texResize (plane.green, newWidth, newHeight, false);
    result.blue = texResize (plane.blue, newWidth, newHeight, false);
    return result;
}

void texMultiply (TexColourPlane& colour, const TexPlane& factor)
{
    for (size_t i = 0; i < factor.pixels.size(); ++i)
    {
        colour.red.pixels[i] *= factor.pixels[i];
        colour.green.pixels[i] *= factor.pixels[i];
        colour.blue.pixels[i] *= factor.pixels[i];
    }
}

void texBlendColour (TexColourPlane& colour, const TexPlane& mask, TexColour c, float opacity)
{
    for (size_t i = 0; i < mask.pixels.size(); ++i)
    {
        // The weight is clamped so that an opacity above 1 can't push a channel past the target
        // colour.
        const float w = texClamp01 (mask.pixels[i] * opacity);
        colour.red.pixels[i] = texLerp (colour.red.pixels[i], c.r, w);
        colour.green.pixels[i] = texLerp (colour.green.pixels[i], c.g, w);
        colour.blue.pixels[i] = texLerp (colour.blue.pixels[i], c.b, w);
    }
}

TexColourPlane texGreyToColour (const TexPlane& plane)
{
    TexColourPlane result;
    result.width = plane.width;
    result.height = plane.height;
    result.red = plane;
    result.green = plane;
    result.blue = plane;
    return result;
}
