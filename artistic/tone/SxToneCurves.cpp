/*
 * Recolours pictures through lookup tables, byte HSL edits and a glow blend. Where a channel's
 * result depends on that channel alone, the curve is worked out for 256 values and mapChannels
 * applies it; hue, tint and glow need the whole pixel and are computed one by one. Tables are
 * finished on the calling thread before row bands start, and the bands just read them. The image,
 * table and single-pixel forms of the midtone shift share the same helpers, so one seed gives
 * matching results. The pixel routines rely on the packing order alpha, red, green, blue from the
 * lowest byte up.
 */
#include "artistic/tone/SxToneCurves.h"

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr float pi = 3.14159265358979323846f;

/** Runs body (y, dstRow, srcRow, width) over the rows both images hold, in bands. */
template <typename Body>
void forOverlapRows (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, Body&& body)
{
    const int width = std::min (dst.width, src.width), height = std::min (dst.height, src.height);

    // Covers empty sizes and missing pixel storage before a row pointer is formed.
    if (width <= 0 || height <= 0 || dst.pixels == nullptr || src.pixels == nullptr)
        return;

    // Bands call body at the same time, so whatever it captures must stay unchanged during the
    // walk. Both images may be the same, provided body reads a pixel before writing it.
    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
            body (dst.getLinePointer (y), src.getLinePointer (y), width); });
}

/** R, G, B of every pixel through one table each; alpha kept. */
void mapChannels (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    forOverlapRows (dst, src, [&] (uint32_t* out, const uint32_t* in, int width)
                    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            out[x] = makePixel (pixelAlpha (p), red[pixelRed (p)], green[pixelGreen (p)], blue[pixelBlue (p)]);
        } });
}

/** The gradient table: four segments of n entries through the first five colours,
    then the fifth colour. */
std::vector<uint32_t> gradientTable (const std::vector<uint32_t>& colours, int n)
{
    // Needs at least five colours, which both callers check first. With n = 51 the table has 205
    // entries, with n = 63 it has 253.
    std::vector<uint32_t> table;
    table.reserve ((size_t) (4 * n + 1));

    for (int segment = 0; segment < 4; ++segment)
    {
        const uint32_t start = colours[(size_t) segment], end = colours[(size_t) segment + 1];

        for (int i = 0; i < n; ++i)
        {
            // The fraction stops short of 1, so a segment's end colour appears once, as the first
            // entry of the next segment; the last colour therefore has to be appended after the
            // loop.
            const float t = (float) i / (float) n;
            uint32_t entry = 0;

            // Alpha is interpolated along with the colour bytes. From 0 to 100 with n = 51, entry
            // 25 gives 49.02 and stores 49.
            for (int shift = 0; shift < 32; shift += 8)
            {
                const float v = (float) ((start >> shift) & 0xffu) * (1.0f - t) + (float) ((end >> shift) & 0xffu) * t;
                entry |= (uint32_t) truncToByte (v) << shift;
            }

            table.push_back (entry);
        }
    }

    table.push_back (colours[4]);
    return table;
}

// A cosine bell over the byte range: 0 at black and white, 0.5 at 64, and almost 1 at 127 and 128,
// where the two halves meet. The ends of the range therefore stay put whatever the shift.
inline float midtoneWeight (int v) noexcept
{
    if (v <= 127)
        return (1.0f - std::cos ((float) v / 128.0f * pi)) / 2.0f;

    return 1.0f - (1.0f - std::cos ((float) (v - 127) / 128.0f * pi)) / 2.0f;
}

inline uint8_t midtoneShiftValue (int v, float shift) noexcept
{
    // With a shift of 21, value 64 moves by 10.5 and is stored as 74.
    return (uint8_t) truncToByte ((float) v + shift * midtoneWeight (v));
}

/** The three channel shifts of a seed, drawn from a generator of the call. */
void midtoneShifts (float shifts[3], int seed, float amountRed, float amountGreen, float amountBlue) noexcept
{
    // A local generator keeps the result dependent on the seed alone and leaves nothing shared
    // between threads.
    SxSeededRandom random;
    const float amounts[3] = { amountRed, amountGreen, amountBlue };

    // The channel number selects the draw, so the channels shift separately. A draw between 0 and
    // 1 becomes -0.35..0.35, at most 44.8 levels for an amount of 1.
    for (int c = 0; c < 3; ++c)
        shifts[c] = (randomAt (random, c, seed) * 0.7f - 0.35f) * amounts[c] * 128.0f;
}

inline float limitContrast (float k) noexcept
{
    // NaN would pass through the clamp, so it is turned into no contrast first. The limit keeps 1
    // / (1 - k) finite, at about 100, and 1 + k above zero.
    return std::isnan (k) ? 0.0f : std::clamp (k, -0.99f, 0.99f);
}

/** Brightness of one channel value (single precision). */
inline uint8_t brightnessValue (int v, float b) noexcept
{
    // Scales toward black: b = -0.5 turns 200 into 100.
    if (b < 0.0f)
        return (uint8_t) truncToByte ((float) v * (b + 1.0f));

    // Adds a share of the distance to white, so white stays white: b = 0.5 turns 100 into 177. A
    // NaN brightness fails both tests and leaves the value alone.
    if (b > 0.0f)
        return (uint8_t) truncToByte ((1.0f - (float) v / 255.0f) * b * 255.0f + (float) v);

    return (uint8_t) v;
}

/** The S-curve of one channel value, in Real precision. */
template <typename Real>
uint8_t contrastValue (int v, Real k) noexcept
{
    // Skips the power and its truncation, so zero contrast returns the value exactly.
    if (k == 0)
        return (uint8_t) v;

    // Positive contrast gives an exponent above 1 and negative one below it: k = 0.5 gives 2, k =
    // -0.5 gives 0.5.
    const Real e = k < 0 ? (Real) 1 + k : (Real) 1 / ((Real) 1 - k);
    const Real x = (Real) v / (Real) 255;
    // The upper half mirrors the lower, which pins black, white and the middle. With exponent 2,
    // 64 becomes 32 and 191 becomes 222; with 0.5, 64 becomes 90. Float and double can truncate to
    // different bytes, so changing Real may alter stored pixels.
    const Real y = v <= 127 ? std::pow ((Real) 2 * x, e) / (Real) 2 : (Real) 1 - std::pow ((Real) 2 * ((Real) 1 - x), e) / (Real) 2;
    const Real scaled = y * (Real) 255;
    return (uint8_t) (scaled > 0 ? (scaled < 255 ? (int) scaled : 255) : 0);
}

/** One posterise level table. */
void posteriseTable (uint8_t table[256], int levels) noexcept
{
    // Callers must pass at least 2 levels, or the step below divides by zero. The cap at 256 keeps
    // the bucket at 1 or more.
    levels = std::min (levels, 256);
    const int bucket = 256 / levels;
    // For 2 levels the step 255 wraps to -1 as a signed byte, and storing -1 * 1 as an unsigned
    // byte gives 255 again. For 3 levels it is 127, for 4 it is 85.
    const auto step = (int) (int8_t) (uint8_t) (255 / (levels - 1));

    // The cap catches values left over when 256 does not divide evenly: with 3 levels the bucket
    // is 85, so 255 falls in bucket 3 and is held at 2, giving 254.
    for (int v = 0; v < 256; ++v)
        table[v] = (uint8_t) (step * std::min (v / bucket, levels - 1));
}

inline uint32_t withHslByte (uint32_t pixel, int shift, float amount) noexcept
{
    // The amount is a fraction of the full byte range, so 0.1 moves 100 to 125.
    const float moved = (float) ((pixel >> shift) & 0xffu) + amount * 255.0f;
    const auto byte = (uint32_t) (int) std::clamp (moved, 0.0f, 255.0f);
    return std::isnan (moved) ? pixel : (pixel & ~(0xffu << shift)) | (byte << shift);
}
} // namespace

//==============================================================================
void gradientMap (const std::vector<uint32_t>& colours, SxImageRgbaBytes& image)
{
    // Fewer than five colours leave the image unchanged; colours past the fifth are ignored.
    if (colours.size() < 5 || image.isEmpty())
        return;

    const auto table = gradientTable (colours, 255 / 5);
    const int m = (int) table.size();

    forOverlapRows (image, image, [&] (uint32_t* out, const uint32_t*, int width)
                    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = out[x];
            const float grey = 0.32f * (float) pixelRed (p) + 0.39f * (float) pixelGreen (p) + 0.29f * (float) pixelBlue (p);
            // Grey 128 maps to 128 * 205 / 255 = 102, the entry where the third colour starts.
            // White would reach 205, one past the end, so the index is held at 204.
            const int index = std::min (truncToByte (grey * (float) m / 255.0f), m - 1);
            out[x] = table[(size_t) index];
        } });
}

void gradientMapSharpened (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours)
{
    if (colours.size() < 5 || image.isEmpty())
        return;

    const auto table = gradientTable (colours, 255 / 4);
    const int m = (int) table.size();
    // The greys are sharpened on a plane of their own before the image is overwritten, so the
    // sharpening sees original neighbours and not mapped colours.
    SxImageAlphaByte grey (image);
    unsharpMaskAlpha (grey, grey, (double) ((float) std::max (image.width, image.height) / 1024.0f * 80.0f), 1.0);
    const float divisor = (float) m / 255.0f;

    parallelForRows (image.height, image.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* out = image.getLinePointer (y);
            const uint8_t* g = grey.getLinePointer (y);

            // Grey 255 divided by 253 / 255 gives 257, which the cap brings back to 252, the last
            // colour.
            for (int x = 0; x < image.width; ++x)
                out[x] = table[(size_t) std::min (m - 1, (int) ((float) g[x] / divisor))];
        } });
}

void buildMidtoneShiftTables (int seed, float amountRed, float amountGreen, float amountBlue,
                              uint8_t tableRed[256], uint8_t tableGreen[256], uint8_t tableBlue[256])
{
    float shifts[3];
    midtoneShifts (shifts, seed, amountRed, amountGreen, amountBlue);
    uint8_t* tables[3] = { tableRed, tableGreen, tableBlue };

    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = midtoneShiftValue (v, shifts[c]);
}

void midtoneShiftPixel (uint32_t& pixel, int seed, float amountRed, float amountGreen, float amountBlue)
{
    // The shifts are drawn again on each call; for a whole image the tables spare that cost and
    // give the same bytes.
    float shifts[3];
    midtoneShifts (shifts, seed, amountRed, amountGreen, amountBlue);
    pixel = makePixel (pixelAlpha (pixel), midtoneShiftValue ((int) pixelRed (pixel), shifts[0]),
                       midtoneShiftValue ((int) pixelGreen (pixel), shifts[1]), midtoneShiftValue ((int) pixelBlue (pixel), shifts[2]));
}

void midtoneShiftImage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, int seed, float amountRed, float amountGreen, float amountBlue)
{
    uint8_t red[256], green[256], blue[256];
    buildMidtoneShiftTables (seed, amountRed, amountGreen, amountBlue, red, green, blue);
    mapChannels (dst, src, red, green, blue);
}

void brightnessContrastCurve (SxImageRgbaBytes& image, float brightness, float contrast)
{
    // Each channel value meets the same two steps, so one table holds their result.
    const float k = limitContrast (contrast);
    uint8_t table[256];

    // Brightness comes first and contrast bends its result, so swapping them changes the picture:
    // with both at 0.5, 100 becomes 177 and then 207.
    for (int v = 0; v < 256; ++v)
        table[v] = contrastValue<float> (brightnessValue (v, brightness), k);

    mapChannels (image, image, table, table, table);
}

void curvesAdjust (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float brightness, float contrast,
                   uint32_t tintColour, float tintStrength, float hueShift)
{
    // This curve runs in double where brightnessContrastCurve uses float, so equal settings need
    // not give equal bytes.
    const auto k = (double) limitContrast (contrast);
    uint8_t table[256];

    for (int v = 0; v < 256; ++v)
        table[v] = contrastValue<double> (brightnessValue (v, brightness), k);

    const float hueSteps = hueShift * 100.0f;
    // A NaN or overflowing shift is treated as no shift.
    const bool shiftsHue = hueShift != 0.0f && std::isfinite (hueSteps);
    const float w = (float) pixelAlpha (tintColour) * tintStrength;
    const auto tintAlpha = (uint32_t) truncToByte (w);
    // The tint's strength travels in its low alpha byte: alpha 200 at strength 0.5 becomes 100. If
    // that truncates to 0, tinting is skipped altogether.
    const uint32_t tint = (tintColour & ~0xffu) | tintAlpha;

    // Called once here, before the bands start, so no worker has to do the setup.
    if (tintAlpha != 0)
        initBlendTables();

    forOverlapRows (dst, src, [&] (uint32_t* out, const uint32_t* in, int width)
                    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            uint32_t q = makePixel (pixelAlpha (p), table[pixelRed (p)], table[pixelGreen (p)], table[pixelBlue (p)]);

            // The hue turns after the curve and before the tint, so the tint colour itself is not
            // rotated.
            if (shiftsHue)
                shiftHuePixel (q, hueShift);

            if (tintAlpha != 0)
                tintPixelByLuminanceTable (q, tint);

            out[x] = q;
        } });
}

void softGlowTint (SxImageRgbaBytes& image, uint32_t tintColour, float tintStrength, float blurRadius,
                   float glowStrength, float toneAmount)
{
    if (image.isEmpty())
        return;

    adjustBrightnessContrast (image, image, toneAmount * 0.25f, toneAmount * 0.45f, nullptr);
    // Copied after the tone change, so the sharp and the blurred layer both carry it.
    const auto sharp = image.clone();
    // The blur reads the copy and writes the image, which leaves one sharp and one blurred layer
    // for the blend.
    boxBlurRgba (*sharp, image, blurRadius);
    softGlowBlend (image, *sharp, *sharp, 1.0f - glowStrength, tintColour, tintStrength);
}

// Both pictures are outputs: blurred receives the tinted final result, and base receives the
// contrast mix without tint. A caller that needs its sharp picture afterwards must keep a copy.
void softGlowBlend (SxImageRgbaBytes& blurred, SxImageRgbaBytes& base, SxImageRgbaBytes&, float keep,
                    uint32_t tintColour, float tintStrength)
{
    const int width = std::min (blurred.width, base.width), height = std::min (blurred.height, base.height);

    if (width <= 0 || height <= 0 || blurred.pixels == nullptr || base.pixels == nullptr)
        return;

    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
      for (int y = rowBegin; y < rowEnd; ++y)
      {
        uint32_t* out = blurred.getLinePointer (y);
        uint32_t* sharp = base.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // Both pixels are read before either is written, since the two rows are overwritten
            // below.
            const uint32_t b = out[x], a = sharp[x];
            const float bAlpha = (float) pixelAlpha (b), aAlpha = (float) pixelAlpha (a);
            // An opaque blurred pixel weighs one half in the mix, a transparent one nothing.
            const float J = bAlpha / 255.0f * 0.5f;
            uint32_t mixed = (uint32_t) truncToByte (aAlpha * (1.0f - J) + bAlpha * J);
            uint32_t result = (uint32_t) truncToByte (aAlpha * keep + bAlpha * (1.0f - keep));

            // Alpha sits in the lowest byte and was handled above, so the loop starts at bit 8.
            for (int shift = 8; shift < 32; shift += 8)
            {
                const auto h = (float) ((a >> shift) & 0xffu);
                const float g = (float) ((b >> shift) & 0xffu) / 255.0f;
                // A bright blur lifts the sharp value and a dark one lowers it: h = 100 with blur
                // 200 gives 128, with blur 64 it gives 22.
                const float l = g > 0.5f ? h + (g - 0.5f) * h : h - (255.0f - h) * (1.0f - 2.0f * g);
                const auto m = (float) truncToByte (l);
                const float o = m / 255.0f;
                // The curve is applied again, driven by its own truncated result: 128 stays 128,
                // while 22 falls below zero and is stored as 0.
                const float t = o > 0.5f ? m + (o - 0.5f) * m : m - (1.0f - 2.0f * o) * (1.0f - o) * 255.0f;
                const auto s = (float) truncToByte (t);
                const auto mixedChannel = (uint32_t) truncToByte (s * J + h * (1.0f - J));
                mixed |= mixedChannel << shift;
                // Keep sets how much of the sharp value survives. For h = 100, s = 128, J = 0.5
                // and keep = 0.4, the mix is 114 and the result 108.
                result |= (uint32_t) truncToByte (h * keep + (float) mixedChannel * (1.0f - keep)) << shift;
            }

            sharp[x] = mixed;
            tintPixelByLuminance (result, tintColour, tintStrength);
            out[x] = result;
        }
      } });
}

void shiftHuePixel (uint32_t& pixel, float shift) noexcept
{
    rgbToHslPixel (pixel);
    // In byte HSL the red byte holds the hue; the mask clears just those bits, so lightness,
    // saturation and alpha pass through.
    pixel = (pixel & 0xffff00ffu) | (shiftHueByte (pixelRed (pixel), shift * 100.0f) << 8);
    hslToRgbPixel (pixel);
}

void shiftHueSaturationPixel (uint32_t& pixel, float hueShift, float saturationShift) noexcept
{
    rgbToHslPixel (pixel);
    pixel = (pixel & 0xffff00ffu) | (shiftHueByte (pixelRed (pixel), hueShift * 100.0f) << 8);
    // Bit 24 is the blue byte, which holds saturation in this form.
    pixel = withHslByte (pixel, 24, saturationShift);
    hslToRgbPixel (pixel);
}

void shiftHueLightnessPixel (uint32_t& pixel, float hueShift, float lightnessShift) noexcept
{
    rgbToHslPixel (pixel);
    pixel = (pixel & 0xffff00ffu) | (shiftHueByte (pixelRed (pixel), hueShift * 100.0f) << 8);
    // Bit 16 is the green byte, which holds lightness in this form.
    pixel = withHslByte (pixel, 16, lightnessShift);
    hslToRgbPixel (pixel);
}

void shiftHue (SxImageRgbaBytes& image, SxImageRgbaBytes& dst, float shift)
{
    if (image.isEmpty())
        return;

    parallelForRows (image.height, image.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* row = image.getLinePointer (y);
            // The whole image is shifted in place, while dst gets a copy of the part it shares;
            // rows or columns beyond dst are still shifted in image.
            uint32_t* out = y < dst.height && dst.pixels != nullptr ? dst.getLinePointer (y) : nullptr;
            const int shared = out != nullptr ? std::min (image.width, dst.width) : 0;

            for (int x = 0; x < image.width; ++x)
            {
                shiftHuePixel (row[x], shift);

                if (x < shared)
                    out[x] = row[x];
            }
        } });
}

void posterise (SxImageRgbaBytes& image, int levels)
{
    // Fewer than 2 levels leave the image as it is and protect the table's division.
    if (levels < 2)
        return;

    uint8_t table[256];
    posteriseTable (table, levels);
    mapChannels (image, image, table, table, table);
}

void posterise (SxImageAlphaByte& plane, int levels)
{
    if (levels < 2 || plane.isEmpty())
        return;

    uint8_t table[256];
    posteriseTable (table, levels);
    // The plane is walked as one unbroken run of width * height bytes, multiplied as size_t so
    // large planes do not overflow int.
    const size_t count = (size_t) plane.width * (size_t) plane.height;

    for (size_t i = 0; i < count; ++i)
        plane.pixels[i] = table[plane.pixels[i]];
}

void fade (SxImageAlphaByte& plane, float amount) noexcept
{
    // An empty plane gives a count of 0, so its pixel pointer is not followed.
    const size_t count = plane.isEmpty() ? 0 : (size_t) plane.width * (size_t) plane.height;
    const float keep = 1.0f - amount;

    for (size_t i = 0; i < count; ++i)
        plane.pixels[i] = (uint8_t) truncToByte ((float) plane.pixels[i] * keep);
}

void rowToGreyThroughTable (uint8_t* row, int count, int channels, bool hasAlpha, const uint8_t table[256]) noexcept
{
    if (row == nullptr || count <= 0)
        return;

    // Adding 0.5 rounds to the nearest level, and the cap keeps the table index within 255.
    auto luma = [] (const uint8_t* p)
    { return std::min (255, (int) (0.2126f * (float) p[0] + 0.7152f * (float) p[1] + 0.0722f * (float) p[2] + 0.5f)); };

    // Grey bytes are packed at the front of the same row. This works because the loop runs upward:
    // pixel i is read at i or later, so a write does not reach input still to be read. Bytes past
    // count keep their old content.
    for (int i = 0; i < count; ++i)
    {
        // Alpha scales the grey before the lookup, as if over black: grey 200 with alpha 128 looks
        // up entry 100.
        if (channels < 3)
            row[i] = hasAlpha ? table[row[2 * i] * row[2 * i + 1] / 255] : table[row[i]];
        else if (hasAlpha)
            row[i] = table[luma (row + 4 * i) * row[4 * i + 3] / 255];
        else
            row[i] = table[luma (row + 3 * i)];
    }
}
