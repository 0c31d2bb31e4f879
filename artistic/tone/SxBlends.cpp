/*
 * Blends images, colours and masks into one another, and adds glow, median, blur-difference and
 * emboss-light helpers. Soft light runs through a table built on first use, so each channel costs
 * one look-up. The two positioned draws share the same span calculation, which decides the rows
 * and columns to visit before any scaling is done. Per-pixel blends work on the top-left area
 * common to their images and spread rows over threads, each row writing only its own output.
 */
#include "artistic/tone/SxBlends.h"

#include "artistic/SxStraightOver.h"
#include "core/base/SxParallel.h"
#include "core/base/SxUtilities.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxMedianFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Divides x * y by 255 with rounding and without a division: 200 x 100 gives t = 20128, then
// (20128 + 78) >> 8 = 78, and 255 x 255 gives exactly 255.
inline int mul (int x, int y) noexcept
{
    const int t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Mixes the multiply and screen results, weighted by the base a. For a = b = 128 multiply is 64
// and screen 192, giving 32 + 96 = 128, so a mid-grey blend leaves a mid-grey base as it is.
inline int softLight (int a, int b) noexcept
{
    const int screen = 255 - mul (255 - a, 255 - b);
    return mul (mul (a, b), 255 - a) + mul (screen, a);
}

/** softLightTripleValue for every (base, blend) pair: 64 KB, built once. */
const std::array<uint8_t, 65536>& softLightTable()
{
    // The language runs this initialiser once even if several threads arrive together. Callers
    // fetch the reference before their row loops, so the pixels do not repeat the check.
    static const auto table = []
    {
        std::array<uint8_t, 65536> t {};

        // Each pass takes the previous result as its base with the same blend. Clamping between
        // passes keeps the base within 0 to 255, so 255 - a cannot go negative.
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[(size_t) (a * 256 + b)] = (uint8_t) std::min (255, softLight (std::min (255, softLight (std::min (255, softLight (a, b)), b)), b));

        return t;
    }();

    return table;
}

/** The columns and rows of dst that a width x height box at position covers, with
    the offsets that map them back into the box. */
struct DrawSpan
{
    // Both ends are inclusive; the defaults put the last index before the first, which callers
    // read as nothing to draw.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

DrawSpan drawSpanOf (const SxImageRgbaBytes& dst, int width, int height, const float position[2]) noexcept
{
    const float x = position[0], y = position[1];
    DrawSpan span;

    // The magnitude limit keeps the later casts to int in range; NaN, infinite or far-off
    // positions return the empty span.
    if (! std::isfinite (x) || ! std::isfinite (y) || std::abs (x) > 1.0e9f || std::abs (y) > 1.0e9f)
        return span;

    // Columns from trunc (x) while (float) column < x + width, limited to dst.
    auto limits = [] (float start, int extent, int size, int& first, int& last)
    {
        // Start 10.5 with extent 4 ends at 14.5 and covers columns 10 to 14. Start -2.5 ends at
        // 1.5 and covers columns 0 and 1.
        const float end = start + (float) extent;
        first = std::max (0, (int) start);
        // 64-bit, since a start near 1e9 plus a large extent can pass the int range.
        auto lastInside = (int64_t) std::ceil (end) - 1;

        // Large columns are not all exact as floats, so the estimate from ceil is corrected both
        // ways until it agrees with the float comparison that defines the span.
        while ((float) (lastInside + 1) < end)
            ++lastInside;

        while (lastInside >= first && ! ((float) lastInside < end))
            --lastInside;

        last = (int) std::min<int64_t> (lastInside, size - 1);
    };

    limits (x, width, dst.width, span.x0, span.x1);
    limits (y, height, dst.height, span.y0, span.y1);
    return span;
}

// The product is taken in 64 bits so it cannot overflow before the comparison, which bounds the
// memory a scaled copy may need.
inline bool isDrawableSize (int width, int height) noexcept
{
    return width > 0 && height > 0 && (int64_t) width * height <= maxScaledDrawPixels;
}

// Rows may run at the same time and in any order, so a body must write nothing outside its own
// row.
template <typename Body>
void forRowsOf (int height, int width, Body&& body)
{
    parallelForRows (height, width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
            body (y); });
}

// The result is from 1 to 20: 7.9 gives 7, 35 gives 20, and NaN fails both comparisons and gives
// 1.
inline uint8_t limitedGaussianRadius (float r) noexcept
{
    return (uint8_t) (r >= 20.0f ? 20 : (r >= 1.0f ? (int) r : 1));
}
} // namespace

//==============================================================================
uint8_t softLightTripleValue (uint8_t base, uint8_t blend) noexcept
{
    // base is promoted to int before the multiplication, so the index runs up to 255 x 256 + 255 =
    // 65535, the last entry.
    return softLightTable()[(size_t) (base * 256 + blend)];
}

void softLightTriple (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    const int width = std::min ({ dst.width, base.width, blend.width });
    const int height = std::min ({ dst.height, base.height, blend.height });

    if (width <= 0 || height <= 0 || dst.pixels == nullptr || base.pixels == nullptr || blend.pixels == nullptr)
        return;

    const auto& table = softLightTable();

    forRowsOf (height, width, [&] (int y)
               {
        const uint32_t* a = base.getLinePointer (y);
        const uint32_t* b = blend.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // Both pixels are read before the write at the same position, so dst may be base or
            // blend. The result takes its alpha from the blend image.
            const uint32_t p = a[x], q = b[x];
            out[x] = makePixel (pixelAlpha (q), table[pixelRed (p) * 256 + pixelRed (q)], table[pixelGreen (p) * 256 + pixelGreen (q)],
                                table[pixelBlue (p) * 256 + pixelBlue (q)]);
        } });
}

void softLightColourThroughMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, uint32_t colour)
{
    const int width = std::min ({ dst.width, src.width, mask.width });
    const int height = std::min ({ dst.height, src.height, mask.height });

    if (width <= 0 || height <= 0 || dst.pixels == nullptr || src.pixels == nullptr || mask.pixels == nullptr)
        return;

    const auto& table = softLightTable();

    // The blend colour depends only on e = (mask x colour alpha) >> 8.
    std::array<uint32_t, 256> blendOf {};

    for (uint32_t e = 0; e < 256; ++e)
    {
        // Fades the colour towards 128, where soft light has almost no effect. For c = 255 and e =
        // 127 it gives (128 x 128 + 255 x 127) / 255 = 191.
        auto channel = [&] (uint32_t c)
        { return e == 0 ? 128u : (128u * (255u - e) + c * e) / 255u; };
        blendOf[e] = makePixel (0, channel (pixelRed (colour)), channel (pixelGreen (colour)), channel (pixelBlue (colour)));
    }

    forRowsOf (height, width, [&] (int y)
               {
        const uint32_t* in = src.getLinePointer (y);
        const uint8_t* m = mask.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            // A full mask under an opaque colour gives 65025 >> 8 = 254, the largest index
            // reached. Alpha comes from src here, unlike in softLightTriple.
            const uint32_t q = blendOf[(m[x] * pixelAlpha (colour)) >> 8];
            out[x] = makePixel (pixelAlpha (p), table[pixelRed (p) * 256 + pixelRed (q)], table[pixelGreen (p) * 256 + pixelGreen (q)],
                                table[pixelBlue (p) * 256 + pixelBlue (q)]);
        } });
}

void drawImageOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& image, int width, int height, const float position[2])
{
    if (dst.isEmpty() || image.isEmpty() || ! isDrawableSize (width, height))
        return;

    // Found before scaling, so a box that lies wholly outside dst costs no clone or resize.
    const auto span = drawSpanOf (dst, width, height, position);

    if (span.x0 > span.x1 || span.y0 > span.y1)
        return;

    std::unique_ptr<SxImageRgbaBytes> scaled;
    // Points at the caller's image unless a resized clone is needed, which scaled then owns. An
    // unscaled image is read in place while dst is written, so it should be a different image from
    // dst.
    const SxImageRgbaBytes* source = &image;

    if (image.width != width || image.height != height)
    {
        scaled = image.clone();
        scaled->resize (width, height, sxQualityAreaAverage);
        source = scaled.get();
    }

    const float x = position[0], y = position[1];

    forRowsOf (span.y1 - span.y0 + 1, span.x1 - span.x0 + 1, [&] (int i)
               {
        const int row = span.y0 + i;
        uint32_t* out = dst.getLinePointer (row);
        // Maps a dst row back into the box, truncating towards zero: at y = 10.5, rows 10 and 11
        // both read source row 0 and row 14 reads row 3.
        const int sy = (int) ((float) row - y);

        for (int column = span.x0; column <= span.x1; ++column)
        {
            const uint32_t p = source->getPixel ((int) ((float) column - x), sy);
            out[column] = straightOver (out[column], p, pixelAlpha (p));
        } });
}

void drawColourThroughMask (SxImageRgbaBytes& dst, const SxImageAlphaByte& mask, uint32_t colour, int width, int height,
                            const float position[2])
{
    if (dst.isEmpty() || mask.isEmpty() || ! isDrawableSize (width, height))
        return;

    const auto span = drawSpanOf (dst, width, height, position);

    if (span.x0 > span.x1 || span.y0 > span.y1)
        return;

    std::unique_ptr<SxImageAlphaByte> scaled;
    const SxImageAlphaByte* source = &mask;

    if (mask.width != width || mask.height != height)
    {
        scaled = mask.clone();
        scaled->resize (width, height, sxQualityAreaAverage);
        source = scaled.get();
    }

    const float x = position[0], y = position[1];
    // The colour is made opaque because its own alpha already enters through the coverage; leaving
    // it in would risk counting it twice.
    const uint32_t solid = colour | 0xffu;
    const float alpha = (float) pixelAlpha (colour) / 255.0f;

    forRowsOf (span.y1 - span.y0 + 1, span.x1 - span.x0 + 1, [&] (int i)
               {
        const int row = span.y0 + i;
        uint32_t* out = dst.getLinePointer (row);
        const int sy = (int) ((float) row - y);

        for (int column = span.x0; column <= span.x1; ++column)
        {
            // A colour alpha of 128 over a mask byte of 200 gives 128 / 255 x 200, truncated to a
            // coverage of 100.
            const auto coverage = (uint32_t) (int) (alpha * (float) source->getPixel ((int) ((float) column - x), sy));
            out[column] = straightOver (out[column], solid, coverage);
        } });
}

void blendFourLevels (SxImageRgbaBytes& image, const SxImageRgbaBytes& top, const SxImageRgbaBytes& upperMiddle,
                      const SxImageRgbaBytes& lowerMiddle, const SxImageAlphaByte& mask)
{
    const int width = std::min ({ image.width, top.width, upperMiddle.width, lowerMiddle.width, mask.width });
    const int height = std::min ({ image.height, top.height, upperMiddle.height, lowerMiddle.height, mask.height });

    if (width <= 0 || height <= 0 || image.pixels == nullptr || top.pixels == nullptr || upperMiddle.pixels == nullptr
        || lowerMiddle.pixels == nullptr || mask.pixels == nullptr)
        return;

    forRowsOf (height, width, [&] (int y)
               {
        uint32_t* out = image.getLinePointer (y);
        const uint32_t* t = top.getLinePointer (y);
        const uint32_t* u = upperMiddle.getLinePointer (y);
        const uint32_t* l = lowerMiddle.getLinePointer (y);
        const uint8_t* m = mask.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const float a = (float) m[x] / 255.0f;
            uint32_t base, source;
            float weight;

            // The mask picks two neighbouring levels and how far to go between them. The weight
            // nears 1 just below a threshold and restarts near 0 above it with the former source
            // as base, so opaque layers join without a visible step.
            if (a >= 0.5f)
            {
                base = u[x];
                source = t[x];
                weight = (a - 0.5f) * 2.0f;
            }
            else if (a >= 0.25f)
            {
                base = l[x];
                source = u[x];
                weight = (a - 0.25f) * 4.0f;
            }
            else
            {
                base = out[x];
                source = l[x];
                weight = a * 4.0f;
            }

            // The weight scales the source's own alpha: mask 192 gives weight 0.506, so a top
            // pixel of alpha 200 covers with 101. Mask 0 gives a weight of 0 over the image's own
            // pixel.
            out[x] = straightOver (base, source, (uint32_t) (int) ((float) pixelAlpha (source) * weight));
        } });
}

void multiplyColourThroughMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour)
{
    const int width = std::min (image.width, mask.width), height = std::min (image.height, mask.height);

    if (width <= 0 || height <= 0 || image.pixels == nullptr || mask.pixels == nullptr)
        return;

    forRowsOf (height, width, [&] (int y)
               {
        uint32_t* out = image.getLinePointer (y);
        const uint8_t* m = mask.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // The strength of the multiply, from the mask and the colour's alpha together; the
            // shift by 8 makes its highest value 254 / 255.
            const float k = (float) ((m[x] * pixelAlpha (colour)) >> 8) / 255.0f;
            const uint32_t p = out[x];
            const auto a = (float) pixelAlpha (p);
            // Alpha is mixed with itself, so the colour does not tint it; only float rounding
            // before the truncation can play a part.
            uint32_t result = (uint32_t) truncToByte (a * k + a * (1.0f - k));

            // Alpha sits in the lowest byte, so shifts 8, 16 and 24 visit the colour channels. A
            // channel of 200 times 128 gives 100; with k = 0.25 the mix is 25 + 150 = 175.
            for (int shift = 8; shift < 32; shift += 8)
            {
                const uint32_t c = (p >> shift) & 0xffu;
                const uint32_t multiplied = (c * ((colour >> shift) & 0xffu)) >> 8;
                result |= (uint32_t) truncToByte ((float) multiplied * k + (float) c * (1.0f - k)) << shift;
            }

            out[x] = result;
        } });
}

void addHighlightGlow (SxImageRgbaBytes& image, uint32_t glowColour, float width, float size, float opacity)
{
    if (image.isEmpty())
        return;

    // Holds the glow colour in every pixel with the strength in alpha alone; image stays unchanged
    // until the last call below.
    SxImageRgbaBytes layer (image.width, image.height);
    const float colourAlpha = (float) pixelAlpha (glowColour);
    const uint32_t rgb = glowColour & ~0xffu;

    forRowsOf (image.height, image.width, [&] (int y)
               {
        const uint32_t* in = image.getLinePointer (y);
        uint32_t* out = layer.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = in[x];
            const float g = (float) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3) / 255.0f;
            float f;

            // With width 0.2, grey from 0.8 up glows fully, 0.6 and below not at all, and 0.7
            // gives t = 0.5 and f = 0.5 on a smooth curve. A width of 0 always ends in one of the
            // first two branches, so the division is not reached.
            if (g >= 1.0f - width)
                f = 1.0f;
            else if (g <= 1.0f - 2.0f * width)
                f = 0.0f;
            else
            {
                const float t = (1.0f - width - g) / width;
                f = 1.0f - t * t * (3.0f - 2.0f * t);
            }

            // Truncated to a byte before f is applied: pixel alpha 128 with colour alpha 200 gives
            // 100, and f = 0.5 then gives 50.
            const auto scaledAlpha = (uint8_t) truncToByte ((float) pixelAlpha (p) / 255.0f * colourAlpha);
            out[x] = rgb | (uint32_t) truncToByte ((float) scaledAlpha * f);
        } });

    const float r = size * 0.5f + 1.0f;
    // Each blur reads copy and writes layer, so copy must be refreshed in between. After two blurs
    // copy holds the once-blurred glow and layer the twice-blurred one; laying the second over the
    // first strengthens the glow before the final blur.
    auto copy = layer.clone();
    boxBlurRgba (*copy, layer, r);
    copy->copyPixelsFrom (layer);
    boxBlurRgba (*copy, layer, r);
    compositeOver (*copy, layer);
    boxBlurRgba (*copy, layer, r);
    compositeOverWithOpacity (image, layer, opacity);
}

void medianFilterHistogram (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    const int width = std::min (src.width, dst.width), height = std::min (src.height, dst.height);

    if (width <= 0 || height <= 0 || src.pixels == nullptr || dst.pixels == nullptr)
        return;

    // The negated test also catches NaN. An image 100 x 80 is filtered at radius 26 but only
    // copied at 27, since 81 exceeds 80.
    const bool copies = ! (radius > 0.0f) || 3.0f * radius > (float) src.width || 3.0f * radius > (float) src.height;
    // The radius is converted only after the size test, so an infinite one never reaches the cast.
    // Rounding sends 0.4 to 0, which also means a plain copy.
    const int r = copies ? 0 : (int) std::round (radius);

    if (copies || r == 0)
    {
        if (&src != &dst)
            for (int y = 0; y < height; ++y)
                std::copy_n (src.getLinePointer (y), width, dst.getLinePointer (y));

        return;
    }

    // First the four-byte median of every row into a scratch image, in row bands: the
    // window reads the source rows around each band as the one-pass filter does, so
    // every band count gives the same bytes. Only then, with every read of the source
    // done, R, G, B from the scratch and alpha from the source (which may be dst).
    SxImageRgbaBytes filtered (src.width, src.height);
    const auto* in = reinterpret_cast<const uint8_t*> (src.pixels);
    auto* out = reinterpret_cast<uint8_t*> (filtered.pixels);
    const int step = src.width * 4;
    std::atomic<bool> outOfMemory { false };

    // Bands of at least 4r rows, so the window set-up stays a small share of each.
    const int bands = std::clamp (src.height / std::max (64, 4 * r), 1, std::max (1, getNumCpusCached()));

    parallelForRows (
        bands, (int64_t) src.width * src.height / bands, [&] (int bandBegin, int bandEnd)
        {
        for (int band = bandBegin; band < bandEnd; ++band)
        {
            // Neighbouring bands share a boundary, so no row is skipped or done twice: 10 rows in
            // 3 bands give 0-3, 3-6 and 6-10, end excluded.
            const int rowBegin = (int) ((int64_t) band * height / bands), rowEnd = (int) ((int64_t) (band + 1) * height / bands);

            // The failure is recorded in a flag instead of being thrown through the worker, then
            // raised again on the calling thread once the bands are done.
            try
            {
                medianFilterPlaneRows (in, out, src.width, src.height, step, step, r, 4, rowBegin, rowEnd);
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory = true;
            }
        } },
        1);

    // Checked before dst is touched, so running out of memory leaves dst as it was.
    if (outOfMemory)
        throw std::bad_alloc();

    forRowsOf (height, width, [&] (int y)
               {
        const uint32_t* median = filtered.getLinePointer (y);
        const uint32_t* own = src.getLinePointer (y);
        uint32_t* target = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
            target[x] = (median[x] & 0xffffff00u) | (own[x] & 0xffu); });
}

void differenceOfBlurs (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius)
{
    const int width = std::min (src.width, dst.width), height = std::min (src.height, dst.height);

    if (width <= 0 || height <= 0 || src.pixels == nullptr || dst.pixels == nullptr)
        return;

    // Replacing NaN with 0 gives blur radii of 2 and 1, the same as for a radius of 0.
    const float narrowRadius = std::isnan (radius) ? 0.0f : radius;
    // Both blurs work on clones, so src is not altered by them and dst may be src. From radius 20
    // up both are limited to 20, and the difference is 0 everywhere.
    auto wide = src.clone();
    auto narrow = src.clone();
    wide->gaussianBlurInPlace (limitedGaussianRadius (narrowRadius + 2.0f));
    narrow->gaussianBlurInPlace (limitedGaussianRadius (narrowRadius));

    int largest = 0;

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* n = narrow->getLinePointer (y);
        const uint8_t* w = wide->getLinePointer (y);
        uint8_t* out = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // Keeps only what is brighter than its wider surroundings; darker spots clamp to 0.
            out[x] = (uint8_t) std::max (0, (int) n[x] - (int) w[x]);
            largest = std::max (largest, (int) out[x]);
        }
    }

    // dst already holds zeros here, and returning avoids dividing by zero below.
    if (largest == 0)
        return;

    // Stretches the result so its peak lands at the top of the byte range: with a largest value of
    // 40 the scale is 6.375, and a byte of 10 becomes 63.
    const float scale = 255.0f / (float) largest;

    for (int y = 0; y < height; ++y)
    {
        uint8_t* out = dst.getLinePointer (y);

        for (int x = 0; x < width; ++x)
            out[x] = (uint8_t) (int) ((float) out[x] * scale);
    }
}

void initEmbossLight (EmbossLight& light, float azimuth, float elevation, float width) noexcept
{
    constexpr double toRadians = 3.14159265358979323846 / 180.0;
    const double az = (double) azimuth * toRadians, el = (double) elevation * toRadians;

    // Non-finite values become 0, because casting them to int is undefined.
    auto scaled = [] (double v)
    { return std::isfinite (v) ? (int) std::clamp (v * 255.0, -255.0, 255.0) : 0; };

    // Azimuth 135 and elevation 30, in degrees, give Lx = -156, Ly = 156 and Lz = 127, each
    // truncated towards zero.
    light.Lx = scaled (std::cos (az) * std::cos (el));
    light.Ly = scaled (std::sin (az) * std::cos (el));
    light.elevationSine = std::isfinite (el) ? std::sin (el) : 0.0;
    light.Lz = scaled (std::sin (el));
    // Widths below 1 count as 1, so Nz never exceeds 1530. Width 3 gives Nz = 510 and Nz2 =
    // 260100; NzLz also needs the Lz set above.
    const double nz = 1530.0 / std::max ((double) width, 1.0);
    const int Nz = std::isfinite (nz) ? (int) std::clamp (nz, 0.0, 1530.0) : 1530;
    light.Nz2 = Nz * Nz;
    light.NzLz = light.Lz * Nz;

    // Starts as the identity, so each byte maps to itself.
    for (int i = 0; i < 256; ++i)
        light.table[i] = (uint8_t) i;
}
