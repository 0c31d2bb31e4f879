/*
 * Converts colours between RGB and HSV, HSL or CMYK, either as separate integers overwritten in
 * place or packed into one pixel. The integer forms widen or go to floating point before they
 * calculate and limit on the way back, so extreme inputs cannot overflow. Both integer HSL scales
 * share one forward and one backward helper and differ only in the size of a sixth of a turn. The
 * pixel forms use the same formulas in double but truncate, so their results can differ from the
 * integer forms.
 */
#include "filters/colour/SxColourModels.h"

#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>

namespace
{
inline uint8_t clampTruncByte (double v) noexcept
{
    return v > 0.0 ? (v < 255.0 ? (uint8_t) v : (uint8_t) 255) : (uint8_t) 0;
}

/** Rounds half away from zero into an int; NaN gives 0 and the int range bounds. */
inline int roundToInt (double v) noexcept
{
    const double r = std::round (v);
    // The range is tested before the cast, which would be undefined outside it. If the first test
    // fails, v == v separates low values from NaN, which is unequal to itself.
    return r > -2147483648.0 ? (r < 2147483647.0 ? (int) r : 2147483647) : (v == v ? -2147483647 - 1 : 0);
}

/** trunc (v) into an int with the same bounds. */
inline int truncToInt (double v) noexcept
{
    return v > -2147483648.0 ? (v < 2147483647.0 ? (int) v : 2147483647) : (v == v ? -2147483647 - 1 : 0);
}

inline int limitByte (int64_t v) noexcept
{
    return (int) std::clamp<int64_t> (v, 0, 255);
}

/** Hue, saturation and lightness of R, G, B with the hue in units of sixthSize per
    sixth, wrapped once by fullTurn. */
void rgbToHsl (int& red, int& green, int& blue, float sixthSize, float fullTurn) noexcept
{
    const int64_t r = red, g = green, b = blue;
    const int64_t mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const float l = (float) (mx + mn) * 0.5f;
    float h = 0.0f, s = 0.0f;

    if (mx != mn)
    {
        const auto d = (float) (mx - mn);
        // With 511 instead of 510 the divisor stays at 2 or more for channels in 0..255: maximum
        // 255 and minimum 254 give 255 / 2 = 127.5.
        s = d * 255.0f / (l < 128.0f ? (float) (mx + mn) : (float) (511 - mx - mn));

        if (mx == r)
            h = (float) (g - b) / d;
        else if (mx == g)
            h = (float) (b - r) / d + 2.0f;
        else
            h = (float) (r - g) / d + 4.0f;

        h *= sixthSize;

        // The hue is negative only when red is largest and blue exceeds green: 255, 0, 128 in
        // degrees gives -30.1, wrapped to 329.9 and stored as 330.
        if (h < 0.0f)
            h += fullTurn;
        else if (h > fullTurn)
            h -= fullTurn;
    }

    red = truncToInt (h + 0.5f);
    green = truncToInt (s + 0.5f);
    blue = truncToInt (l + 0.5f);
}

/** The piecewise channel of the HSL conversion for a hue already on a scale whose
    sixth is sixth: rising over one sixth, flat over two, falling over one. */
int hueToChannelOnScale (double m1, double m2, double h, double sixth) noexcept
{
    const double turn = sixth * 6.0;

    // Only one turn is added or taken off, so the hue must lie within one turn of the range.
    // Exactly a full turn stays as it is and ends at m1, the value hue 0 also gives.
    if (h > turn)
        h -= turn;
    else if (h < 0.0)
        h += turn;

    double v = m1;

    if (h < sixth)
        v = m1 + (m2 - m1) * h / sixth;
    else if (h < sixth * 3.0)
        v = m2;
    else if (h < sixth * 4.0)
        v = m1 + (m2 - m1) * (sixth * 4.0 - h) / sixth;

    return limitByte (truncToInt ((double) ((float) v * 255.0f + 0.5f)));
}
} // namespace

//==============================================================================
void rgbToHsv (int& red, int& green, int& blue) noexcept
{
    const int64_t r = red, g = green, b = blue;
    const int64_t mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    float h = 0.0f, s = 0.0f;

    if (mx != 0)
    {
        s = (float) (mx - mn) / (float) mx;

        if (s != 0.0f)
        {
            const auto d = (double) (mx - mn);

            if (r == mx)
                h = (float) ((double) (g - b) * 60.0 / d);
            else if (g == mx)
                h = (float) ((double) (b - r) * 60.0 / d + 120.0);
            else
                h = (float) ((double) (r - g) * 60.0 / d + 240.0);

            if (h < 0.0f)
                h += 360.0f;
            else if (h > 360.0f)
                h -= 360.0f;
        }
    }

    red = roundToInt (h);
    green = roundToInt (s * 255.0f);
    blue = (int) std::clamp<int64_t> (mx, -2147483647 - 1, 2147483647);

    // Rounding can lift a hue just below the full turn to 360: 255, 0, 1 gives 359.76, which must
    // be stored as 0.
    if (red == 360)
        red = 0;
}

void hsvToRgb (int& hue, int& saturation, int& value) noexcept
{
    // Tested before the hue, so a grey is converted even when its hue is outside 0..360.
    if (saturation == 0)
    {
        hue = saturation = value;
        return;
    }

    const float h = (hue == 360 ? 0.0f : (float) hue) / 60.0f;
    const float i = std::floor (h);

    if (i < 0.0f || i > 5.0f)
        return;

    // Across a sector p is the lowest channel, q falls and t rises with f. Hue 90 with saturation
    // and value 255 gives sector 1 and f = q = 0.5, so 128, 255, 0.
    const float s = (float) saturation / 255.0f, v = (float) value / 255.0f, f = h - i;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    float r = v, g = p, b = q;

    switch ((int) i)
    {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: break;
    }

    hue = roundToInt (r * 255.0f);
    saturation = roundToInt (g * 255.0f);
    value = roundToInt (b * 255.0f);
}

void rgbToHslDegrees (int& red, int& green, int& blue) noexcept
{
    rgbToHsl (red, green, blue, 60.0f, 360.0f);
}

void rgbToHsl255 (int& red, int& green, int& blue) noexcept
{
    rgbToHsl (red, green, blue, 42.5f, 255.0f);
}

void hslDegreesToRgb (int& hue, int& saturation, int& lightness) noexcept
{
    if (saturation == 0)
    {
        hue = saturation = lightness;
        return;
    }

    const double h = hue, s = saturation, l = lightness;
    // m2 is the highest and m1 the lowest channel on a 0..1 scale; their average is the lightness.
    // Hue 0, saturation 255, lightness 127 gives m2 = 0.996 and m1 = 0, so 254, 0, 0.
    const double m2 = l < 128.0 ? (s + 255.0) * l / 65025.0 : (l + s - l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;

    hue = hueToChannelDegrees (m1, m2, h + 120.0);
    saturation = hueToChannelDegrees (m1, m2, h);
    lightness = hueToChannelDegrees (m1, m2, h - 120.0);
}

int hueToChannelDegrees (double m1, double m2, double hue) noexcept
{
    return hueToChannelOnScale (m1, m2, hue, 60.0);
}

int hueToChannel255 (double m1, double m2, double hue) noexcept
{
    return hueToChannelOnScale (m1, m2, hue, 42.5);
}

int cmykToRgb (int& cyan, int& magenta, int& yellow, int black) noexcept
{
    const int64_t k = black;

    auto convert = [k] (int& channel)
    {
        int64_t v = channel;

        // Black 128 and cyan 100 give (128 x 100 >> 8) + 128 = 178, so red becomes 77.
        if (k != 0)
            v = (((256 - k) * v) >> 8) + k;

        channel = (int) std::clamp<int64_t> (255 - v, -2147483647 - 1, 2147483647);
    };

    convert (cyan);
    convert (magenta);
    convert (yellow);
    return magenta;
}

void rgbToCmyk (int& red, int& green, int& blue, int& blackPercentage) noexcept
{
    const int64_t c = 255 - (int64_t) red, m = 255 - (int64_t) green, y = 255 - (int64_t) blue;
    auto store = [] (int64_t v)
    { return (int) std::clamp<int64_t> (v, -2147483647 - 1, 2147483647); };

    if (blackPercentage == 0)
    {
        red = store (c);
        green = store (m);
        blue = store (y);
        return;
    }

    const int64_t p = std::clamp (blackPercentage, 0, 100);
    const int64_t k = std::min ({ c, m, y }) * p / 100;
    const int64_t divisor = 256 - k;

    // Undoes the scaling of cmykToRgb, up to integer rounding: 77, 127, 127 at 100 percent gives k
    // = 128 and cyan (178 - 128) x 256 / 128 = 100. The divisor can be 0 only if all three
    // channels are negative.
    auto convert = [&] (int64_t v)
    { return divisor != 0 ? store ((v - k) * 256 / divisor) : 0; };

    red = convert (c);
    green = convert (m);
    blue = convert (y);
    blackPercentage = store (k);
}

//==============================================================================
void rgbToHslPixel (uint32_t& pixel) noexcept
{
    const int r = (int) pixelRed (pixel), g = (int) pixelGreen (pixel), b = (int) pixelBlue (pixel);
    const int mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const double l = (mx + mn) * 0.5;
    double h = 0.0, s = 0.0;

    if (mx != mn)
    {
        const double d = mx - mn;
        s = d * 255.0 / (l < 128.0 ? (double) (mx + mn) : (double) (511 - mx - mn));

        if (mx == r)
            h = 42.5 * ((g - b) / d);
        else if (mx == g)
            h = 42.5 * ((b - r) / d + 2.0);
        else
            h = 42.5 * ((r - g) / d + 4.0);

        if (h < 0.0)
            h += 255.0;
        else if (h > 255.0)
            h -= 255.0;
    }

    // hslToRgbPixel reads the bytes back in this order. Truncation loses a little: 255, 0, 128 has
    // lightness 127.5, stored as 127, so red comes back as 254 at most.
    pixel = makePixel (pixelAlpha (pixel), (uint32_t) clampTruncByte (h), (uint32_t) clampTruncByte (l), (uint32_t) clampTruncByte (s));
}

int hueToChannel (double m1, double m2, double h) noexcept
{
    if (h > 255.0)
        h -= 255.0;
    else if (h < 0.0)
        h += 255.0;

    double v = m1;

    if (h < 42.5)
        v = m1 + (m2 - m1) * h / 42.5;
    else if (h < 127.5)
        v = m2;
    else if (h < 170.0)
        v = m1 + (m2 - m1) * (170.0 - h) / 42.5;

    return clampTruncByte (v * 255.0);
}

void hslToRgbPixel (uint32_t& pixel) noexcept
{
    const double h = pixelRed (pixel), l = pixelGreen (pixel), s = pixelBlue (pixel);

    if (s == 0.0)
    {
        const uint32_t v = (uint32_t) l;
        pixel = makePixel (pixelAlpha (pixel), v, v, v);
        return;
    }

    const double m2 = l < 128.0 ? (s + 255.0) * l / 65025.0 : (s + l - s * l / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    pixel = makePixel (pixelAlpha (pixel), (uint32_t) hueToChannel (m1, m2, h + 85.0), (uint32_t) hueToChannel (m1, m2, h), (uint32_t) hueToChannel (m1, m2, h - 85.0));
}

int pixelLightness (uint32_t pixel) noexcept
{
    const int r = (int) pixelRed (pixel), g = (int) pixelGreen (pixel), b = (int) pixelBlue (pixel);
    // Maximum 255 and minimum 0 give 127 here, where rgbLightness gives 128.
    return (std::max ({ r, g, b }) + std::min ({ r, g, b })) / 2;
}

uint32_t shiftHueByte (uint32_t hue, float shift) noexcept
{
    // Hue 10 moved by -20 gives -10, whose low eight bits are 246.
    const double moved = std::trunc ((double) ((float) hue + shift));

    if (! std::isfinite (moved))
        return hue & 0xffu;

    // fmod keeps huge shifts exact and inside the integer range.
    return (uint32_t) (int64_t) std::fmod (moved, 256.0) & 0xffu;
}
