/*
 * Turns image pixels into selection bytes by RGB, hue or Lab distance, grows a soft selection from
 * a seed, and weighs single colours by grey level. The range and list masks run through
 * forOverlapRows, which hands matching mask and image rows to a body working in parallel bands;
 * costly per-colour decisions go through a memo. Some of them first fill the mask with the inverse
 * value, while others only add to what it holds, so calls of the latter kind can be accumulated.
 * The flood fill instead reads the mask as it grows, using it both as output and as the record of
 * visited pixels.
 */
#include "artistic/colour/SxSelectionMasks.h"

#include "artistic/colour/SxRgbMemo.h"
#include "artistic/regions/SxScanlineFill.h"
#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxColourSpaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// For hues 5 and 355, d is -350 and the last magnitude gives 10. The subtraction is done in 64
// bits so that extreme arguments cannot overflow.
inline int hueDistance (int a, int b) noexcept
{
    const int64_t d = (int64_t) a - b;
    auto magnitude = [] (int64_t v) { return v < 0 ? -v : v; };
    return (int) std::min ({ magnitude (d), magnitude (d - 360), magnitude (d + 360), (int64_t) INT_MAX });
}

/** Hue (degrees) and saturation of a pixel through rgbToHsv. */
struct HueSaturation
{
    int hue = 0, saturation = 0;
};

inline HueSaturation hueSaturationOf (uint32_t p) noexcept
{
    int h = (int) pixelRed (p), s = (int) pixelGreen (p), v = (int) pixelBlue (p);
    rgbToHsv (h, s, v);
    return { h, s };
}

// The channel sum is divided as integers before the scaling: (10, 10, 12) sums to 32 and gives
// level 10, so there are only 256 possible results.
inline float greyOf (uint32_t p) noexcept
{
    return (float) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3) / 255.0f;
}

struct Lab
{
    float L = 0, a = 0, b = 0;
};

// Listed colours and image pixels both take this route, which keeps their Lab values comparable.
inline Lab labOf (uint32_t p) noexcept
{
    float X, Y, Z;
    rgbToXyz (X, Y, Z, (float) pixelRed (p) / 255.0f, (float) pixelGreen (p) / 255.0f, (float) pixelBlue (p) / 255.0f);
    Lab lab;
    xyzToLab (lab.L, lab.a, lab.b, X, Y, Z);
    return lab;
}

inline bool isNearAny (const Lab& lab, const std::vector<Lab>& listed, float tolerance) noexcept
{
    for (const auto& c : listed)
    {
        const float dL = lab.L - c.L, da = lab.a - c.a, db = lab.b - c.b;

        // The comparison is strict, so a tolerance of 0 selects nothing, not even an exact match.
        if (tolerance > std::sqrt (dL * dL + da * da + db * db))
            return true;
    }

    return false;
}

/** Runs body (y, maskRow, imageRow, width) over the rows both images hold, in bands. */
template <typename Image, typename Body>
void forOverlapRows (const Image& image, SxImageAlphaByte& mask, Body&& body)
{
    // Rows are visited once each and a body writes only to its own mask row, so the bands need no
    // locking.
    const int width = std::min (image.width, mask.width), height = std::min (image.height, mask.height);

    if (width <= 0 || height <= 0 || image.pixels == nullptr || mask.pixels == nullptr)
        return;

    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
            body (mask.getLinePointer (y), image.getLinePointer (y), width); });
}

inline void fillMask (SxImageAlphaByte& mask, uint8_t value) noexcept
{
    // The mask is treated as one unbroken block of width x height bytes, which includes any part
    // outside the overlap with the image.
    if (! mask.isEmpty())
        std::memset (mask.pixels, value, (size_t) mask.width * (size_t) mask.height);
}

inline float smoothStep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

//==============================================================================
void colourRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, uint32_t colour, int tolerance, uint8_t value)
{
    // A value of 255 starts from an empty mask and marks matches; a value of 0 starts from a full
    // one and cuts the matches out.
    fillMask (mask, (uint8_t) (255 - value));
    const int cr = (int) pixelRed (colour), cg = (int) pixelGreen (colour), cb = (int) pixelBlue (colour);

    forOverlapRows (image, mask, [&] (uint8_t* out, const uint32_t* in, int width)
                    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            const int d = std::max ({ std::abs ((int) pixelRed (p) - cr), std::abs ((int) pixelGreen (p) - cg), std::abs ((int) pixelBlue (p) - cb) });

            // With tolerance 1 only an exact R, G, B match passes; with 0 nothing does.
            if (d < tolerance)
                out[x] = value;
        } });
}

void hueRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int hue, int tolerance, int, uint8_t value)
{
    forOverlapRows (image, mask, [&] (uint8_t* out, const uint32_t* in, int width)
                    {
        // The body runs once per row, so the memo starts empty on each row. Its stored decisions
        // hold only for this call's hue and tolerance, so it must not outlive the call.
        SxRgbMemo<bool> memo;

        for (int x = 0; x < width; ++x)
        {
            const bool selected = memo.get (in[x], [&] (uint32_t p)
                                            {
                const auto hs = hueSaturationOf (p);
                // The saturation floor leaves out near-grey pixels, whose hue swings widely with
                // tiny channel changes.
                return hueDistance (hs.hue, hue) < tolerance && hs.saturation > 50; });

            if (selected)
                out[x] = value;
        } });
}

void labDistanceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<uint32_t> colours, float tolerance)
{
    std::vector<Lab> listed;

    // Listed colours are converted once here, so that a pixel costs one conversion however long
    // the list is.
    for (const uint32_t c : colours)
        listed.push_back (labOf (c));

    if (listed.empty())
        return;

    forOverlapRows (image, mask, [&] (uint8_t* out, const uint32_t* in, int width)
                    {
        SxRgbMemo<bool> memo;

        for (int x = 0; x < width; ++x)
            if (memo.get (in[x], [&] (uint32_t p) { return isNearAny (labOf (p), listed, tolerance); }))
                out[x] = 255; });
}

void labDistanceMaskFloat (const SxImageRgbaFloat& labImage, SxImageAlphaByte& mask, std::vector<uint32_t> colours, float tolerance)
{
    std::vector<Lab> listed;

    for (const uint32_t c : colours)
        listed.push_back (labOf (c));

    if (listed.empty())
        return;

    forOverlapRows (labImage, mask, [&] (uint8_t* out, const SxRgbaFloatPixel* in, int width)
                    {
        // The pixel is already in Lab, so no conversion or memo is needed; the float at index 0 is
        // not looked at.
        for (int x = 0; x < width; ++x)
            if (isNearAny ({ in[x].c[1], in[x].c[2], in[x].c[3] }, listed, tolerance))
                out[x] = 255; });
}

void hueListMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<uint32_t> colours,
                  int tolerance, int maxGrey, uint8_t value)
{
    // The fill comes before the list is examined, so an empty colour list still leaves the whole
    // mask at the inverse value.
    fillMask (mask, (uint8_t) (255 - value));
    std::vector<int> hues;

    for (const uint32_t c : colours)
        hues.push_back (hueSaturationOf (c).hue);

    forOverlapRows (image, mask, [&] (uint8_t* out, const uint32_t* in, int width)
                    {
        SxRgbMemo<bool> memo;

        for (int x = 0; x < width; ++x)
        {
            const bool selected = memo.get (in[x], [&] (uint32_t p)
                                            {
                // The grey level is cheaper than the hue, so it is tested first. It tops out at 1
                // for white, so a maxGrey of 2 or more admits every pixel to the hue test.
                if (! ((float) maxGrey > greyOf (p)))
                    return false;

                const int h = hueSaturationOf (p).hue;
                return std::any_of (hues.begin(), hues.end(), [&] (int listed) { return hueDistance (h, listed) < tolerance; }); });

            if (selected)
                out[x] = value;
        } });
}

void floodSelect (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, const SxStrokePoint& seed,
                  float toleranceRed, float toleranceGreen, float toleranceBlue, float toleranceAlpha)
{
    const int width = std::min (image.width, mask.width), height = std::min (image.height, mask.height);

    // Non-finite seeds must be turned away before the conversion to int below, which is undefined
    // for them.
    if (width <= 0 || height <= 0 || image.pixels == nullptr || mask.pixels == nullptr
        || ! std::isfinite (seed.x) || ! std::isfinite (seed.y))
        return;

    // The seed is truncated toward zero, so -0.5 still lands on column 0.
    if (seed.x <= -1.0f || seed.y <= -1.0f || seed.x >= (float) width || seed.y >= (float) height)
        return;

    const auto seedX = (int) seed.x, seedY = (int) seed.y;

    const uint32_t s = image.getLinePointer (seedY)[seedX];
    const float tolerances[4] = { toleranceRed, toleranceGreen, toleranceBlue, toleranceAlpha };
    const int shifts[4] = { 8, 16, 24, 0 }; // R, G, B, A
    std::array<std::array<float, 256>, 4> table;

    for (int c = 0; c < 4; ++c)
    {
        // A zero tolerance would give 0 / 0 for the seed's own value. With 0.0001 that value still
        // costs 0, while one step away costs about 100 million, so only exact matches in the
        // channel survive.
        const float t = (tolerances[c] == 0.0f || ! std::isfinite (tolerances[c])) ? 0.0001f : tolerances[c];
        const auto sc = (float) ((s >> shifts[c]) & 0xffu);

        for (int v = 0; v < 256; ++v)
        {
            // Squaring makes the sign of the difference irrelevant. A channel 25 away at tolerance
            // 50 stores 0.25; if the other channels match, the strength is 255 - 0.5 x 255 =
            // 127.5, truncated to 127.
            const float d = ((float) v - sc) / t;
            table[(size_t) c][(size_t) v] = d * d;
        }
    }

    auto strengthOf = [&] (uint32_t p)
    {
        const float D = table[0][pixelRed (p)] + table[1][pixelGreen (p)] + table[2][pixelBlue (p)] + table[3][pixelAlpha (p)];
        const float v = 255.0f - std::sqrt (D) * 255.0f;
        // Tiny tolerances can push v below the int range or make it infinite, where a plain cast
        // would be undefined. INT_MIN stands for those, and like other negative strengths it never
        // exceeds a mask byte.
        return v > -2147483648.0f ? (int) v : INT_MIN;
    };

    // The fill looks at most pixels several times (itself, and from the rows above and
    // below); the strength depends on the four bytes alone, so a small memo by pixel
    // value serves the repeats.
    struct Slot
    {
        uint32_t pixel = 0;
        int strength = 0;
        // A pixel value of 0 is legitimate, so a fresh slot needs this flag to avoid passing for a
        // stored result.
        bool filled = false;
    };

    // The slot count is tied to the shift in the lookup: a 32-bit product shifted right by 20
    // leaves 12 bits, or 0..4095. Change both together.
    std::vector<Slot> memo (4096);

    // The fill accepts a pixel only when its strength exceeds the mask byte, so a marked strength
    // lies in 1..255 and fits the byte exactly. Once marked, the byte equals the strength and the
    // pixel fails the test, which keeps the fill from taking it again.
    auto strength = [&] (int x, int y)
    {
        const uint32_t p = image.getLinePointer (y)[x];
        auto& slot = memo[(size_t) ((p * 2654435761u) >> 20)];

        // Different pixels may share a slot; the newcomer replaces the old entry, which costs a
        // recomputation later but never a wrong strength.
        if (! slot.filled || slot.pixel != p)
            slot = { p, strengthOf (p), true };

        return slot.strength;
    };

    // Pixels qualify while the mask is below their strength and take it when marked.
    scanlineFill (
        width, height, seedX, seedY, 99999, [&] (int x, int y)
        { return (int) mask.getLinePointer (y)[x] < strength (x, y); },
        [&] (int x, int y)
        { mask.getLinePointer (y)[x] = (uint8_t) strength (x, y); });
}

float greyLevel (uint32_t colour) noexcept
{
    return greyOf (colour);
}

float midBandWeight (uint32_t colour, float low, float high) noexcept
{
    const float g = greyOf (colour);

    // Also covers an empty or reversed band: past this point g lies strictly between the ends, so
    // high is above low and the divisions below have a positive half.
    if (g <= low || g >= high)
        return 0.0f;

    const float half = (high - low) / 2.0f;

    // For a band of 0.2 to 0.6, half is 0.2; greys near 0.3 and 0.5 both sit halfway along their
    // slope and weigh about 0.5.
    if (g - low > half)
        return 1.0f - smoothStep ((g - low - half) / half);

    return smoothStep ((g - low) / half);
}

float highlightWeight (uint32_t colour, float threshold, float width) noexcept
{
    const float g = greyOf (colour);

    if (g >= threshold)
        return 1.0f;

    // With a width of 0 or less, any grey under the threshold returns here, so the division below
    // always has a positive width.
    if (g <= threshold - width)
        return 0.0f;

    // With threshold 0.8 and width 0.2, a grey near 0.75 is a quarter of the way down and weighs
    // about 0.84.
    return 1.0f - smoothStep ((threshold - g) / width);
}
