/*
 * Moves pixels about and modulates masks with textures. The public functions first put a plain
 * copy or a curved mask in place and then alter it, so an early return still leaves a defined
 * result. Both scatter functions share one template loop; the canvas look loads its texture, runs
 * the texture displacement and smooths the outcome with a median filter. The fibre overlay depends
 * on its tone curve running first, since the later arithmetic treats 128 as the neutral value.
 */
#include "artistic/texture/SxTextureDisplace.h"

#include "core/base/SxRandom.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "filters/blurs/SxMedianFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
// NaN and infinity fail the finite test, so one check covers every bad radius, scale, amount or
// strength.
inline bool isUsable (float v) noexcept
{
    return std::isfinite (v) && v >= 0.0f;
}

/** The scatter loop shared by both image kinds: reads from `from` (which may be the
    image written), writes into `to`. */
template <typename Image>
void scatter (const Image& from, Image& to, float radius, int seed)
{
    SxSeededRandom random ((int64_t) seed);
    const float half = radius * 0.5f;

    for (int y = 0; y < from.height; ++y)
    {
        for (int x = 0; x < from.width; ++x)
        {
            // Both numbers are drawn before any bounds test, so a dropped pixel still uses up its
            // pair and the draws of later pixels do not shift.
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            // Subtracting half centres the move: with radius 10, x = 20 and r1 = 0.3 the pixel
            // goes to 3 + 20 - 5 = 18.
            const int tx = truncCoordinate (r1 * radius + (float) x - half);

            if (tx < 0 || tx >= to.width)
                continue;

            const int ty = truncCoordinate (r2 * radius + (float) y - half);

            if (ty >= 0 && ty < to.height)
                to.getLinePointer (ty)[tx] = from.getLinePointer (y)[x];
        }
    }
}

/** One side of the scaled texture: trunc (side x scale), at least 1, at most 2^30. */
int scaledSide (int side, float scale) noexcept
{
    // Computed and clamped in double, because converting an out-of-range value to int is
    // undefined. The lower limit of 1 also keeps the modulo by this size in displaceByTexture from
    // dividing by zero.
    const double s = std::trunc ((double) side * (double) scale);
    return (int) std::clamp (s, 1.0, 1073741824.0);
}

constexpr std::array<uint8_t, 256> fibreCurve = []
{
    std::array<uint8_t, 256> table {};

    for (int v = 0; v < 256; ++v)
    {
        // The curve climbs, jumps to its peak and falls back to neutral: 10 gives 96, 20 gives
        // 193, 35 gives 160 and 50 gives 128.
        if (v < 20)
            table[(size_t) v] = (uint8_t) (int) ((float) v / 20.0f * 193.0f);
        else if (v < 50)
            table[(size_t) v] = (uint8_t) (int) ((1.0f - (float) (v - 20) / 30.0f) * 65.0f + 128.0f);
        else
            table[(size_t) v] = 128;
    }

    return table;
}();
} // namespace

//==============================================================================
void scatterPixelsRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, int seed)
{
    // Copying before the radius check is what makes an unusable radius yield the plain picture.
    if (&src != &dst)
        dst.copyPixelsFrom (src);

    if (! isUsable (radius) || src.isEmpty() || dst.isEmpty())
        return;

    scatter (src, dst, radius, seed);
}

void scatterPixelsAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, int seed)
{
    if (&src != &dst)
        dst.copyPixelsFrom (src);

    if (! isUsable (radius) || src.isEmpty() || dst.isEmpty())
        return;

    scatter (src, dst, radius, seed);
}

void displaceByTexture (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, const SxImageAlphaByte& texture,
                        float textureScale, float amount)
{
    // Pixels are read from src while dst is overwritten; with one image for both, later reads
    // would pick up pixels already moved.
    jassert (&src != &dst);
    dst.copyPixelsFrom (src);

    if (! isUsable (textureScale) || ! isUsable (amount) || texture.isEmpty() || src.isEmpty() || dst.isEmpty())
        return;

    // Only the part of the scaled texture that src's positions reach is drawn: the
    // same bytes a whole resize would give there, in bounded memory.
    const int scaledWidth = scaledSide (texture.width, textureScale);
    const int scaledHeight = scaledSide (texture.height, textureScale);
    // A 512-wide texture at scale 4 is 2048 wide, but for an 800-wide src only 800 columns are
    // stored.
    SxImageAlphaByte scaled (std::min (scaledWidth, src.width), std::min (scaledHeight, src.height));
    scaled.drawImage (texture, SxBounds { 0.0f, 0.0f, (float) texture.width, (float) texture.height },
                      SxBounds { 0.0f, 0.0f, (float) scaledWidth, (float) scaledHeight }, sxQualityAreaAverage);

    // Direction and distance depend only on the texture byte.
    float moveX[256], moveY[256];

    // Tabulating saves a sine and cosine per pixel. With amount 20, byte 64 moves about 5 pixels
    // right and hardly vertically, while byte 255 moves the full 20 down.
    for (int v = 0; v < 256; ++v)
    {
        const float c = (float) v / 255.0f;
        const float angle = c * 2.0f * juce::MathConstants<float>::pi;
        const float d = c * amount;
        moveX[v] = std::sin (angle) * d;
        moveY[v] = std::cos (angle) * d;
    }

    for (int y = 0; y < src.height; ++y)
    {
        // y % scaledHeight is below both scaledHeight and src.height, so it stays inside the
        // cropped plane; the column index follows the same reasoning.
        const uint8_t* textureRow = scaled.getLinePointer (y % scaledHeight);
        const uint32_t* in = src.getLinePointer (y);

        for (int x = 0; x < src.width; ++x)
        {
            const uint8_t v = textureRow[x % scaledWidth];
            const int tx = truncCoordinate (moveX[v] + (float) x);

            if (tx < 0 || tx >= dst.width)
                continue;

            const int ty = truncCoordinate (moveY[v] + (float) y);

            if (ty >= 0 && ty < dst.height)
                dst.getLinePointer (ty)[tx] = in[x];
        }
    }
}

void canvasOilDisplace (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float strength)
{
    jassert (&src != &dst);

    // An unusable strength takes the same path as an absent texture: dst becomes the plain copy.
    const std::unique_ptr<SxImageAlphaByte> canvas (isUsable (strength) ? loadResourceArchiveAlphaImage (resourceFolderOilEffect, resourceCanvasTexture)
                                                                        : nullptr);

    if (canvas == nullptr)
    {
        dst.copyPixelsFrom (src);
        return;
    }

    displaceByTexture (src, dst, *canvas, strength * 0.15f + 2.0f, strength * 0.75f);
    // Limited before the cast so a huge strength still fits an int. Strength 20 gives scale 5,
    // amount 15 and radius 11; strength 0 moves nothing but still runs the median with radius 1.
    const auto radius = (int) std::min (strength * 0.5f + 1.0f, 1073741824.0f);
    medianFilterRgba (dst, dst, radius);
}

void applyFibreCurve (SxImageAlphaByte& mask) noexcept
{
    const size_t count = mask.isEmpty() ? 0 : (size_t) mask.width * (size_t) mask.height;

    for (size_t i = 0; i < count; ++i)
        mask.pixels[i] = fibreCurve[mask.pixels[i]];
}

void addFibres (SxImageAlphaByte& mask, const juce::String& folder, float strength)
{
    if (mask.isEmpty() || ! isUsable (strength))
        return;

    applyFibreCurve (mask);

    const std::unique_ptr<SxImageAlphaByte> fibres (loadResourceArchiveAlphaImage (folder, resourceFibreTexture));

    if (fibres == nullptr || fibres->isEmpty())
        return;

    // Resizing to the mask's exact size lets one index address both planes below.
    fibres->resize (mask.width, mask.height, sxQualityBilinear);
    const size_t count = (size_t) mask.width * (size_t) mask.height;

    for (size_t i = 0; i < count; ++i)
    {
        const int c = mask.pixels[i], f = fibres->pixels[i];

        // With fibre 200, a byte of 96 becomes 75 and 193 becomes 128 + 101 = 229. The limit
        // matters at the top: 193 with fibre 255 would reach 257.
        if (c < 128)
            mask.pixels[i] = (uint8_t) ((f * c) >> 8);
        else if (c > 128)
            mask.pixels[i] = (uint8_t) std::min (255, 128 + (int) ((float) (c - 128) * (1.0f / 128.0f) * (float) f));
    }

    // This scales neutral bytes too: at strength 0.5 an untouched 128 ends as 64.
    if (strength != 1.0f)
        for (size_t i = 0; i < count; ++i)
            mask.pixels[i] = (uint8_t) truncToByte ((float) mask.pixels[i] * strength);
}
