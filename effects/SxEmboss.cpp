/*
 * Shades pictures and masks by the slopes of a height image, as if a distant light fell on a
 * relief. The emboss operations share one sweep, which hands each pixel the cosine between its
 * surface normal and the light, together with the light's own height, the value that flat ground
 * gives. The picture version adds the difference to the colours and the mask version stores it
 * around mid grey. The bump lighting has its own integer loop and multiplies the colours instead.
 * Rows run in parallel, so the heights must be a buffer that no pixel write touches.
 */
#include "effects/SxShadingOps.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxUtilities.h"
#include "effects/SxLight.h"
#include "effects/SxShadingKernel.h"
#include "filters/SxTileScaledAlpha.h"

#include <cmath>
#include <memory>

namespace
{
    /** The height image at the wanted size: the given one when it already fits at scale
        1 (and is not also the output), else a tiled, scaled copy.
    */
    std::unique_ptr<SxImageAlphaByte> heightsFor (const SxImageAlphaByte& heightImage, int w, int h, float scale,
                                                  const void* output)
    {
        // Null tells the caller to read the given image directly. When that image is also the
        // output, a clone is needed, since the sweep reads neighbouring rows that other threads
        // may already have overwritten.
        if (heightImage.width == w && heightImage.height == h && scale == 1.0f && ! heightImage.isEmpty())
            return output == &heightImage ? heightImage.clone() : nullptr;

        auto tiled = std::make_unique<SxImageAlphaByte> (w, h);
        tileScaledAlpha (*tiled, heightImage, scale, SxStrokePoint { 0.0f, 0.0f });
        return tiled;
    }

    /** The emboss light: azimuth (angle - 90) / 360 turns, elevation / 360 of a right angle. */
    SxVector3 embossLightDirection (float angle, float elevation)
    {
        // The colour plays no part in the direction. Angle 90 becomes azimuth 0, a light along +x
        // that favours slopes falling to the right; angle 180 turns it to +y, favouring slopes
        // that fall towards the bottom row.
        const SxLight light ((angle - 90.0f) / 360.0f, elevation / 360.0f, 0xffffffffu);
        return light.computeDirection();
    }

    /** Calls pixel (x, y, d, dz) for every point of the area, with d = (n . light) / |n|
        for the normal of the height image's slope there and dz the light's height.
        Rows run on several threads; pixel must write only its own point.
    */
    template <typename PixelFunction>
    void sweepEmbossSlopes (const SxImageAlphaByte& heights, const SxPixelArea& area, float depth,
                            const SxVector3& light, PixelFunction&& pixel)
    {
        const int w = heights.width;
        const int h = heights.height;
        // A smaller normalZ tilts the normals further, so relief grows with depth and with the
        // longer side. For a side of 1024 and depth 1, t is 2 * 0.5 * 0.4 = 0.4 and normalZ 6375.
        // The floor of 0.001 keeps the division valid for zero or negative depth, which then looks
        // almost flat.
        const float t = maxFloat (((float) juce::jmax (w, h) / 1024.0f + 1.0f) * 0.5f * depth * 0.4f, 0.001f);
        const float normalZ = 2550.0f / t;

        parallelForAreaRows (area, [&] (int y)
        {
            // The first and last rows stand in for their missing neighbours, so no read leaves the
            // image.
            const uint8_t* above = heights.getLinePointer (juce::jmax (0, y - 1));
            const uint8_t* row = heights.getLinePointer (y);
            const uint8_t* below = heights.getLinePointer (juce::jmin (h - 1, y + 1));

            for (int x = area.left; x <= area.right; ++x)
            {
                // The slope is read forwards: up to two columns to the right, fewer at the edge.
                const int following = w - 1 - x;
                // With a width of 10, x = 6 reaches columns 7 and 8, x = 7 reaches only column 8,
                // and x = 8 and 9 read just themselves. The horizontal slope is therefore 0 in the
                // last two columns.
                const int j2 = following >= 3 ? 2 : (following == 2 ? 1 : 0);
                const int j1 = following >= 2 ? 1 : 0;
                auto column = [&] (int c) { return (int) above[c] + (int) row[c] + (int) below[c]; };
                auto rowSum = [&] (const uint8_t* r) { return (int) r[x] + (int) r[x + j1] + (int) r[x + j2]; };

                // Both differences are positive where the heights fall, to the right for nx and
                // downwards for ny, so the normal leans downhill. Each sum covers three bytes,
                // which keeps the differences within -765..765.
                float nx = (float) (column (x) - column (x + j2));
                float ny = (float) (rowSum (above) - rowSum (below));
                float nz = normalZ;
                normalizeInline (nx, ny, nz);
                // Dividing by the length keeps d a true cosine even if the normal is not exactly
                // of unit length after normalizeInline.
                const float d = (nx * light.x + ny * light.y + nz * light.z) / std::sqrt (nx * nx + ny * ny + nz * nz);
                pixel (x, y, d, light.z);
            }
        });
    }
}

//==============================================================================
void applyEmbossLighting (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, const SxImageAlphaByte* mask,
                          float scale, float angle, float elevation, float depth, float offset, float highlight,
                          const SxBounds* area)
{
    if (image.isEmpty())
        return;

    // The output is a picture of another type and cannot be the height image, so no clone has to
    // be asked for.
    const auto made = heightsFor (heightImage, image.width, image.height, scale, nullptr);
    const SxImageAlphaByte& heights = made != nullptr ? *made : heightImage;
    const SxPixelArea pixels = area != nullptr ? clippedPixelArea (*area, image.width, image.height)
                                               : SxPixelArea { 0, 0, image.width - 1, image.height - 1 };
    const bool maskFits = mask != nullptr && mask->pixels != nullptr
                          && mask->width == image.width && mask->height == image.height;
    jassert (mask == nullptr || maskFits);   // the mask describes the image pixel for pixel

    const float o = offset * 255.0f;
    constexpr float light = 255.0f;

    sweepEmbossSlopes (heights, pixels, depth, embossLightDirection (angle, elevation),
                       [&] (int x, int y, float d, float dz)
    {
        // A mask byte of 255 gives m = 0 and removes the light and shadow, but the offset still
        // shifts the pixel. A mask of the wrong size is ignored when assertions are off.
        const float m = maskFits ? 1.0f - (float) mask->getLinePointer (y)[x] / 255.0f : 1.0f;
        uint32_t& p = image.getLinePointer (y)[x];

        auto lit = [&] (uint32_t c)
        {
            float v;

            if (d > dz)
            {
                const float u = d - dz;
                v = (float) c + o + light * u * m;

                // The squared term favours the steepest lit slopes. With c = 100, o = 0, m = 1, u
                // = 0.1 and highlight 0.5, the linear part adds 25.5 and this one 20.4, giving
                // 145.9.
                if (highlight > 0.0f)
                    v += light * u * u * 16.0f * highlight * m;
            }
            else
            {
                v = (float) c + o - light * (dz - d) * m;
            }

            return (uint32_t) truncToByte (v);
        };

        p = makePixel (pixelAlpha (p), lit (pixelRed (p)), lit (pixelGreen (p)), lit (pixelBlue (p)));
    });
}

// Forwards its arguments unchanged, so the result is that of applyEmbossLighting.
void applyEmbossLightingStub (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, const SxImageAlphaByte* mask,
                              float scale, float angle, float elevation, float depth, float offset, float highlight,
                              const SxBounds* area)
{
    applyEmbossLighting (image, heightImage, mask, scale, angle, elevation, depth, offset, highlight, area);
}

void embossFrom (SxImageAlphaByte& mask, const SxImageAlphaByte& heightImage, float scale, float angle,
                 float elevation, float depth, const SxBounds* area)
{
    if (mask.isEmpty())
        return;

    // The mask may be the height image itself, so it is passed as the output to get a clone in
    // that case.
    const auto made = heightsFor (heightImage, mask.width, mask.height, scale, &mask);
    const SxImageAlphaByte& heights = made != nullptr ? *made : heightImage;
    const SxPixelArea pixels = area != nullptr ? clippedPixelArea (*area, mask.width, mask.height)
                                               : SxPixelArea { 0, 0, mask.width - 1, mask.height - 1 };

    sweepEmbossSlopes (heights, pixels, depth, embossLightDirection (angle, elevation),
                       [&] (int x, int y, float d, float dz)
    {
        // Flat ground gives 128. With dz = 0.7, d = 0.9 gives 153.4, while d = -1 gives -87.9, so
        // the value can leave the byte range before truncToByte.
        const float v = d > dz ? 128.0f + (d - dz) * 127.0f : 128.0f - (dz - d) * 127.0f;
        mask.getLinePointer (y)[x] = (uint8_t) truncToByte (v);
    });
}

//==============================================================================
void applyBumpLighting (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, float scale,
                        float azimuth, float elevation, float depth, float darkLevel)
{
    const int w = image.width;
    const int h = image.height;

    // The loop below writes rows 1 to h - 3 and columns 1 to w - 2; smaller pictures have no such
    // pixel. The border outside that range keeps its colours.
    if (image.isEmpty() || w < 3 || h < 4)
        return;

    const float az = azimuth * juce::MathConstants<float>::pi / 180.0f;
    const float el = elevation * juce::MathConstants<float>::pi / 180.0f;
    const float sinEl = std::sin (el);
    const float denominator = sinEl * 255.0f;

    // A light on the horizon (or an elevation that is not a number) has no height to
    // normalise by: the picture stays as it is.
    if (! (std::abs (denominator) > 0.0f))
        return;

    SxImageAlphaByte heights (w, h);
    tileScaledAlpha (heights, heightImage, scale, SxStrokePoint { 0.0f, 0.0f });

    const int64_t lx = truncLimited (std::cos (az) * std::cos (el) * 255.9f, -256, 256);
    const int64_t ly = truncLimited (std::sin (az) * std::cos (el) * 255.9f, -256, 256);
    const int64_t lz = truncLimited (sinEl * 255.9f, -256, 256);
    const float d = maxFloat ((float) juce::jmax (w, h) / 1024.0f * depth, 0.001f);
    // For a longer side of 1024, depth 1 gives nz = 1785 and depth 2 gives 892; a smaller nz means
    // steeper normals.
    const int64_t nz = truncLimited (1785.0f / d, 0, 1 << 30);
    const int64_t background = lz * nz;
    // lit divides by sinEl * 255, so sinEl cancels and a pixel facing away keeps about darkLevel /
    // 255 of its colour.
    const auto dark = (int64_t) truncLimited (sinEl * darkLevel, -(1 << 30), 1 << 30);

    parallelForAreaRows (SxPixelArea { 1, 1, w - 2, h - 3 }, [&] (int y)
    {
        // The window covers rows y to y + 2, which is why the area ends at h - 3.
        const uint8_t* top = heights.getLinePointer (y);
        const uint8_t* middle = heights.getLinePointer (y + 1);
        const uint8_t* bottom = heights.getLinePointer (y + 2);
        uint32_t* line = image.getLinePointer (y);

        for (int x = 1; x <= w - 2; ++x)
        {
            const int64_t nx = ((int64_t) top[x - 1] + middle[x - 1] + bottom[x - 1])
                               - ((int64_t) top[x + 1] + middle[x + 1] + bottom[x + 1]);
            // The sign is the reverse of the emboss sweep: ny is positive where the heights rise
            // towards the bottom, so azimuth 90 lights slopes that face the top edge.
            const int64_t ny = ((int64_t) bottom[x - 1] + bottom[x] + bottom[x + 1])
                               - ((int64_t) top[x - 1] + top[x] + top[x + 1]);
            int64_t shade = lz;

            // Flat ground keeps shade = lz without a square root. The test also prevents a
            // division by zero, because nz can be 0 at a very large depth.
            if (nx != 0 || ny != 0)
            {
                const int64_t nl = nx * lx + ny * ly + background;
                shade = nl < 0 ? dark
                               : (int64_t) ((double) nl / std::sqrt ((double) (nx * nx + ny * ny + nz * nz)));
            }

            auto lit = [shade, denominator] (uint32_t c)
            {
                // The product fits 16 bits for a shade of 0 to 255, as 255 * 255 = 65025. On flat
                // ground at elevation 30, c = 200 gives 200 * 127 / 127.5 = 199.2, so the colour
                // hardly changes.
                const auto kept = (uint16_t) ((int64_t) c * shade);
                return (uint32_t) truncToByte ((float) kept / denominator);
            };

            const uint32_t p = line[x];
            line[x] = makePixel (pixelAlpha (p), lit (pixelRed (p)), lit (pixelGreen (p)), lit (pixelBlue (p)));
        }
    });
}
