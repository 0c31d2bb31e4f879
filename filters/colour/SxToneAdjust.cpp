/*
 * Maps colour and grey bytes through 256-entry tables for brightness, contrast and levels. The
 * image forms build their tables once per call and then walk the clipped pixels; the pixel and
 * byte forms keep theirs in a per-thread cache, and the value form computes the curve directly.
 * Brightness is applied before contrast throughout. autoLevels measures a small sample of the
 * image, picks the black and white points from it and hands over to applyLevels.
 */
#include "filters/colour/SxToneAdjust.h"

#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Truncation toward zero into 0..255; NaN gives 0, infinities the ends. */
    uint8_t clampTruncByte (double v) noexcept
    {
        return v > 0.0 ? (v < 255.0 ? (uint8_t) v : (uint8_t) 255) : (uint8_t) 0;
    }

    int edgeIndex (float v, int lo, int hi) noexcept
    {
        if (! (v > (float) lo))
            return lo;

        return v < (float) hi ? (int) v : hi;
    }

    /** The inclusive pixel box of an optional area within a w x h image; empty when
        right < left. */
    struct PixelBox
    {
        int x0, y0, x1, y1;
    };

    PixelBox toPixelBox (const SxBounds* area, int w, int h) noexcept
    {
        if (area == nullptr)
            return { 0, 0, w - 1, h - 1 };

        // Near edges may reach w or h and far edges -1, so an area wholly outside gives an empty
        // box: at w = 100, an area from 120 to 150 becomes x0 = 100, x1 = 99.
        return { edgeIndex (area->left, 0, w), edgeIndex (area->top, 0, h),
                 edgeIndex (area->right, -1, w - 1), edgeIndex (area->bottom, -1, h - 1) };
    }

    /** The brightness table and the contrast pair for one call of a table form. */
    struct ToneTables
    {
        uint8_t brightness[256];
        uint8_t upper[256], lower[256];
        bool useBrightness = false, useContrast = false;

        uint8_t map (uint8_t v) const noexcept
        {
            // Brightness goes first, and contrast then picks its half from the brightened value:
            // at brightness 0.5 the byte 64 becomes 159 and uses upper.
            if (useBrightness)
                v = brightness[v];

            if (useContrast)
                v = v >= 128 ? upper[v] : lower[v];

            return v;
        }
    };

    double contrastExponent (float contrast) noexcept
    {
        // Contrast -0.5 gives exponent 0.5, 0 gives 1 and 0.5 gives 2. Exactly 1 gives infinity,
        // which turns the tables into a hard step between 127 and 128.
        return contrast < 0.0f ? (double) (contrast + 1.0f) : (double) (1.0f / (1.0f - contrast));
    }

    /** Tables of the image forms: contrast limited to +-0.99, zero steps skipped. */
    void makeImageFormTables (ToneTables& t, float brightness, float contrast) noexcept
    {
        if (contrast >= 1.0f)
            contrast = 0.99f;
        else if (contrast <= -1.0f)
            contrast = -0.99f;

        t.useBrightness = brightness != 0.0f;
        t.useContrast = contrast != 0.0f;

        if (t.useBrightness)
            makeBrightnessTable (t.brightness, brightness);

        if (t.useContrast)
            makeContrastTables (t.upper, t.lower, contrastExponent (contrast));
    }

    /** The per-thread cache of the pixel and byte forms. */
    struct CachedTones
    {
        // Starting values outside the -1..1 range make the first ordinary call build the tables.
        float brightness = -5.0f, contrast = -5.0f;
        ToneTables tables;

        const ToneTables& get (float b, float c) noexcept
        {
            // A change in either value refills all three tables, so switching parameters from
            // pixel to pixel is costly.
            if (b != brightness || c != contrast)
            {
                brightness = b;
                contrast = c;
                // Unlike in the image forms, a zero brightness or contrast still goes through its
                // table here.
                tables.useBrightness = true;
                tables.useContrast = true;
                makeBrightnessTable (tables.brightness, b);
                makeContrastTables (tables.upper, tables.lower, contrastExponent (c));
            }

            return tables;
        }
    };
} // namespace

//==============================================================================
void makeBrightnessTable (uint8_t table[256], float b) noexcept
{
    for (int i = 0; i < 256; ++i)
    {
        if (b < 0.0f)
        {
            // Kept to its low byte, as the table always was.
            const float v = (float) i * (1.0f + b);
            // At b = -0.5 level 201 gives 100.5, stored as 100. Below -1 the product is negative
            // and wraps, so b = -1.5 turns 100 into 206. The range test keeps the int conversion
            // defined.
            table[i] = (uint8_t) (std::isfinite (v) && std::abs (v) < 2147483648.0f ? (int) v & 0xff : 0);
        }
        else
        {
            // Moves i toward 255 by the share b: at b = 0.5 level 100 becomes 177.5, stored as
            // 177.
            table[i] = clampTruncByte ((double) ((1.0f - (float) i / 255.0f) * b * 255.0f + (float) i));
        }
    }
}

void makeContrastTables (uint8_t upper[256], uint8_t lower[256], double p) noexcept
{
    for (int i = 0; i < 256; ++i)
    {
        // The curves mirror each other about the middle: with p = 2, lower[64] is 32 and
        // upper[191] is 222. Both are filled for all 256 levels, though map reads upper from 128
        // up and lower below.
        upper[i] = clampTruncByte ((1.0 - 0.5 * std::pow (2.0 * (1.0 - (double) i / 255.0), p)) * 255.0);
        lower[i] = clampTruncByte (0.5 * std::pow (2.0 * (double) ((float) i / 255.0f), p) * 255.0);
    }
}

void makeLevelsTable (uint8_t table[256], int black, int white, float gamma, float amount) noexcept
{
    // Gamma 0.5 gives exponent 1 and 0.25 gives 0.75, which brightens. Just above 0.5 the exponent
    // jumps to about 1.15 and then climbs steeply, reaching 8.65 at gamma 1.
    const float g = gamma > 0.5f ? (gamma - 0.49f) * 15.0f + 1.0f : gamma + 0.5f;
    const float span = (float) white / 255.0f - (float) black / 255.0f;

    for (int i = 0; i < 256; ++i)
    {
        uint8_t v;

        // When white is not above black, each level ends in one of the first two branches, so the
        // division by span is reached only with black < white.
        if (i >= white)
            v = 255;
        else if (i <= black)
            v = 0;
        else
        {
            // Black 50 and white 200 put level 125 at 127.5, cut to 127 before the gamma step uses
            // it.
            v = clampTruncByte ((double) (i - black) / (double) span);

            if (g != 0.0f)
                v = clampTruncByte ((double) (std::pow ((float) v / 255.0f, g) * 255.0f));
        }

        // Blends the curve with the original level: amount 0.5 with v = 200 and i = 100 gives 150.
        if (amount != 1.0f)
            v = clampTruncByte ((double) ((float) v * amount + (float) i * (1.0f - amount)));

        table[i] = v;
    }
}

//==============================================================================
void adjustBrightnessContrast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                               float brightness, float contrast, const SxBounds* area)
{
    ToneTables t;
    makeImageFormTables (t, brightness, contrast);

    // The area is clipped to the source and, for safety, to the destination.
    const auto box = toPixelBox (area, std::min (source.width, destination.width), std::min (source.height, destination.height));

    for (int y = box.y0; y <= box.y1; ++y)
    {
        const uint32_t* in = source.getLinePointer (y);
        uint32_t* out = destination.getLinePointer (y);

        for (int x = box.x0; x <= box.x1; ++x)
        {
            const uint32_t p = in[x];
            // Alpha is passed through, and pixels with alpha 0 are recoloured too, unlike in
            // applyLevels.
            out[x] = makePixel (pixelAlpha (p), t.map ((uint8_t) pixelRed (p)), t.map ((uint8_t) pixelGreen (p)), t.map ((uint8_t) pixelBlue (p)));
        }
    }
}

void adjustBrightnessContrastAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float brightness, float contrast)
{
    ToneTables t;
    makeImageFormTables (t, brightness, contrast);
    const int w = std::min (source.width, destination.width);
    const int h = std::min (source.height, destination.height);

    for (int y = 0; y < h; ++y)
    {
        const uint8_t* in = source.getLinePointer (y);
        uint8_t* out = destination.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            out[x] = t.map (in[x]);
    }
}

float adjustBrightnessContrastValue (float v, float b, float c) noexcept
{
    const float u = b < 0.0f ? v * (1.0f + b) : v + (1.0f - v) * b;

    if (c == 0.0f)
        return u;

    const bool upper = u > 0.5f;
    float base, p;

    if (c < 0.0f)
    {
        base = upper ? 2.0f * (1.0f - u) : 2.0f * u;
        p = c + 1.0f;
    }
    else
    {
        base = 2.0f * std::max (0.0f, upper ? 1.0f - u : u);
        p = c == 1.0f ? 127.0f : 1.0f / (1.0f - c);
    }

    // With v = 0.25, b = 0 and c = 0.5 the base is 0.5, p is 2 and the result 0.125; v = 0.75
    // mirrors it to 0.875.
    const float e = 0.5f * std::pow (base, p);
    return upper ? 1.0f - e : e;
}

void adjustBrightnessContrastPixel (uint32_t& pixel, float brightness, float contrast) noexcept
{
    // A cache per thread needs no lock. The byte form has its own, so the two do not displace each
    // other's tables.
    thread_local CachedTones cache;
    const auto& t = cache.get (brightness, contrast);
    pixel = makePixel (pixelAlpha (pixel), t.map ((uint8_t) pixelRed (pixel)), t.map ((uint8_t) pixelGreen (pixel)), t.map ((uint8_t) pixelBlue (pixel)));
}

void adjustBrightnessContrastByte (uint8_t& value, float brightness, float contrast) noexcept
{
    thread_local CachedTones cache;
    value = cache.get (brightness, contrast).map (value);
}

//==============================================================================
void applyLevels (SxImageRgbaBytes& image, int black, int white, float gamma, float amount, const SxBounds* area)
{
    uint8_t table[256];
    makeLevelsTable (table, black, white, gamma, amount);
    const auto box = toPixelBox (area, image.width, image.height);

    for (int y = box.y0; y <= box.y1; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = box.x0; x <= box.x1; ++x)
        {
            const uint32_t p = row[x];

            if (pixelAlpha (p) != 0)
                row[x] = makePixel (pixelAlpha (p), table[pixelRed (p)], table[pixelGreen (p)], table[pixelBlue (p)]);
        }
    }
}

void applyLevelsAlpha (SxImageAlphaByte& image, int black, int white, float gamma, float amount, const SxBounds* area)
{
    uint8_t table[256];
    makeLevelsTable (table, black, white, gamma, amount);
    const auto box = toPixelBox (area, image.width, image.height);

    for (int y = box.y0; y <= box.y1; ++y)
    {
        uint8_t* row = image.getLinePointer (y);

        // Without this test a white point of 0 at amount 1 would turn the zero bytes into 255.
        for (int x = box.x0; x <= box.x1; ++x)
            if (row[x] != 0)
                row[x] = table[row[x]];
    }
}

std::vector<int> greyHistogram (const SxImageRgbaBytes& source)
{
    std::vector<int> counts (256, 0);

    if (source.isEmpty())
        return counts;

    // The fixed sample size makes the counts shares of the image: 10 samples are 0.1%, whatever
    // its dimensions.
    SxImageRgbaBytes sample (100, 100);
    sample.drawImage (source, { 0.0f, 0.0f, (float) (source.width - 1), (float) (source.height - 1) },
                      { 0.0f, 0.0f, 99.0f, 99.0f }, 0);

    for (int i = 0; i < 100 * 100; ++i)
    {
        const uint32_t p = sample.pixels[i];

        if (pixelAlpha (p) != 0)
            ++counts[(size_t) (int) ((float) (pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3.0f)];
    }

    return counts;
}

void autoLevels (SxImageRgbaBytes& image, float amount, const SxBounds* area)
{
    // The whole image is measured even when an area is given; the area limits just the pixels that
    // change.
    const auto counts = greyHistogram (image);
    int white = 0, black = 255;

    for (int i = 255; i >= 0; --i)
        if (counts[(size_t) i] > 10)
        {
            // The one-level margin keeps the outermost busy bins off the ends: bins 30 and 200
            // give black 29 and white 201.
            white = std::min (255, i + 1);
            break;
        }

    for (int i = 0; i < 256; ++i)
        if (counts[(size_t) i] >= 10)
        {
            black = std::max (0, i - 1);
            break;
        }

    // Black 29 and white 201 give gamma 0.337, an exponent of about 0.84. The value cannot exceed
    // 0.5, so this call never darkens the midtones through gamma.
    applyLevels (image, black, white, (float) (white - black) * 0.5f / 255.0f, amount, area);
}
