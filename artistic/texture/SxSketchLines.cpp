/*
 * Turns pictures into line drawings and watercolour paint, and fills masks with paper grain. The
 * two colour sketch functions reduce the picture to a grey average and hand it to the alpha
 * version, which works in a plane of its own. The watercolour step redraws the picture at a
 * working size, paints there, takes the outline from the painted result and scales both back.
 * Built grain is kept in one process-wide cache, whose fields are read and written only under its
 * lock.
 */
#include "artistic/texture/SxSketchLines.h"

#include "artistic/paint/SxOilPaint.h"
#include "artistic/texture/SxGrain.h"
#include "core/geometry/SxCompositing.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "filters/SxBoxBlur.h"
#include "filters/SxTileScaledAlpha.h"
#include "filters/colour/SxGreyPlane.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace
{
// The far corner is the last pixel's coordinate, not the size: 100 x 50 gives (0, 0, 99, 49).
SxBounds wholeBox (int width, int height) noexcept
{
    return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
}

/** The kept grain and what it was made for. */
struct GrainCache
{
    // Guards the three fields below; seed and scale mean something only while grain is non-null,
    // and the size is read from the grain itself.
    std::mutex lock;
    std::unique_ptr<SxImageAlphaByte> grain;
    int seed = 0;
    float scale = 0.0f;
};

GrainCache& grainCache()
{
    static GrainCache cache;
    return cache;
}

// Never touches the cache, so it can run without the lock.
std::unique_ptr<SxImageAlphaByte> buildWatercolourGrain (int width, int height, int seed, float scale)
{
    SxImageAlphaByte noise (width, height);
    noise.fillOctaveNoise (6.0f, scale, seed);
    adjustBrightnessContrastAlpha (noise, noise, -0.06f, 1.0f);

    auto grain = std::make_unique<SxImageAlphaByte> (width, height);
    makeGrain (*grain, 60.0f, scale, seed);
    adjustBrightnessContrastAlpha (*grain, *grain, -0.06f, 0.45f);

    for (int y = 0; y < height; ++y)
    {
        uint8_t* g = grain->getLinePointer (y);
        const uint8_t* n = noise.getLinePointer (y);

        // Subtracts in int and clamps: 40 - 90 becomes 0, where byte arithmetic would wrap to 206.
        for (int x = 0; x < width; ++x)
            g[x] = (uint8_t) std::max ((int) g[x] - (int) n[x], 0);
    }

    adjustBrightnessContrastAlpha (*grain, *grain, 0.04f, 0.0f);
    return grain;
}
} // namespace

//==============================================================================
void sketchLinesAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& target, const SxImageAlphaByte* mask,
                       float radius, float blur, float contrast)
{
    if (target.isEmpty())
        return;

    // The target is written only by the final copy, so it may be the same image as the source or
    // the mask.
    SxImageAlphaByte lines (target.width, target.height);
    ratioSketchAlphaBoxBlur (source, lines, radius, 0.0f, 0.0f, contrast);
    lines.invertRegion (nullptr);
    adjustBrightnessContrastAlpha (lines, lines, 0.4f, 0.985f);

    if (blur > 0.0f)
        fractionalBoxBlurAlpha (lines, lines, blur);

    // Masking comes after the blur, so softened lines cannot spread into areas where the mask is
    // 0. A mask byte of 128 turns a line byte of 200 into 100.
    if (mask != nullptr)
        for (int y = 0; y < lines.height; ++y)
        {
            uint8_t* row = lines.getLinePointer (y);

            for (int x = 0; x < lines.width; ++x)
                row[x] = (uint8_t) ((float) mask->getPixel (x, y) / 255.0f * (float) row[x]);
        }

    target.copyPixelsFrom (lines);
}

void sketchLinesRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& target, const SxImageAlphaByte* mask,
                      float radius, float blur, float contrast)
{
    SxImageAlphaByte grey;
    grey.setFromRgbaAverage (source);
    // The plane takes the source's size, so mask coordinates are source coordinates here.
    SxImageAlphaByte lines (source.width, source.height);
    sketchLinesAlpha (grey, lines, mask, radius, blur, contrast);
    target.copyFromAlphaByte (lines);
}

void sketchLinesRgbaToAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& target, const SxImageAlphaByte* mask,
                             float radius, float blur, float contrast)
{
    SxImageAlphaByte grey;
    grey.setFromRgbaAverage (source);
    sketchLinesAlpha (grey, target, mask, radius, blur, contrast);
}

//==============================================================================
SxWorkingSize watercolourWorkingSize (int width, int height, bool limit) noexcept
{
    if (width <= 0 || height <= 0)
        return { std::max (width, 0), std::max (height, 0) };

    // 64-bit, because height x side can exceed an int for large pictures when the limit is off.
    const int64_t side = limit ? 1500 : width;
    const int64_t nh = (int64_t) height * side / width;
    const int64_t nw = nh > side ? (int64_t) width * side / height : side;
    // With the limit, 4000 x 3000 gives nh 1125, nw 1500 and m = 1501 / 4000, so 1501 x 1125; 3000
    // x 4000 takes the other branch, nw 1125, and gives 1126 x 1501.
    const float m = (float) (nw + 1) / (float) width;
    return { std::max ((int) ((float) width * m), 1), std::max ((int) ((float) height * m), 1) };
}

void watercolourOutline (SxImageRgbaBytes& image, std::unique_ptr<SxImageAlphaByte>& outline, const SxImageAlphaByte& window,
                         float detail, float gain, float softness, float scatter, bool limit)
{
    const int w = image.width, h = image.height;

    if (image.isEmpty())
    {
        outline = std::make_unique<SxImageAlphaByte> (std::max (w, 0), std::max (h, 0));
        return;
    }

    const float side = limit ? 1500.0f : (float) w;
    const auto size = watercolourWorkingSize (w, h, limit);

    SxImageRgbaBytes work (size.width, size.height);
    work.drawImage (image, wholeBox (w, h), wholeBox (size.width, size.height), 1);
    {
        // The copy is needed because work itself becomes the grey backdrop that the picture is
        // then laid over.
        const SxImageRgbaBytes painted (work);
        work.fill (0x7f7f7fffu); // opaque mid-grey: alpha in the lowest byte
        compositeOver (work, painted);
    }

    // Ties the window and outline sizes to the working size: 1501 x 1125 with the limit gives f =
    // 1501 / 1500, just over 1.
    const float f = (float) std::max (size.width, size.height) / side;
    weightedMaskThreaded (work, window, ((1.0f - softness) * 10.0f + 9.0f) * f);

    // Taken after painting, so the outline follows the painted shapes and not the original
    // picture.
    const SxImageAlphaByte grey (work);
    outline = grey.clone();
    sketchOutlineMask (grey, *outline, gain * 0.45f + 0.1f, (1.0f - detail) * 0.9f + 0.1f, 0.0f, true, f);
    // Resizing comes first, so the scatter distance is measured in pixels of the picture, not of
    // the work.
    outline->resize (w, h, 1);
    scatterAlpha (*outline, (1.0f - softness) * scatter, 0);

    image.drawImage (work, wholeBox (size.width, size.height), wholeBox (w, h), 1);
}

//==============================================================================
void makeWatercolourGrain (SxImageAlphaByte& mask, int seed, float scale)
{
    if (mask.isEmpty())
        return;

    auto& cache = grainCache();
    {
        // The lock covers just the comparison and copy, then is released, so a slow build does not
        // hold up other threads. Two threads may build the same grain at once; the later one to
        // finish is kept.
        const std::scoped_lock hold (cache.lock);

        if (cache.grain != nullptr && cache.grain->width == mask.width && cache.grain->height == mask.height
            && cache.seed == seed && cache.scale == scale)
        {
            mask.copyPixelsFrom (*cache.grain);
            return;
        }
    }

    auto grain = buildWatercolourGrain (mask.width, mask.height, seed, scale);
    mask.copyPixelsFrom (*grain);

    // Grain, seed and scale change under one lock, so no reader can pair a grain with another
    // grain's key.
    const std::scoped_lock hold (cache.lock);
    cache.grain = std::move (grain);
    cache.seed = seed;
    cache.scale = scale;
}

void clearWatercolourGrainCache()
{
    auto& cache = grainCache();
    const std::scoped_lock hold (cache.lock);
    cache.grain.reset();
}

void applyGrainTexture (SxImageAlphaByte& mask, int offsetFactor, float scale)
{
    if (mask.isEmpty())
        return;

    const std::unique_ptr<SxImageAlphaByte> texture (loadResourceArchiveAlphaImage (resourceFolderWatercolour, resourceGrainTexture));

    if (texture == nullptr || texture->isEmpty())
        return;

    if (! (std::isfinite (scale) && scale > 0.0f))
        scale = 1.0f;

    SxStrokePoint offset;
    offset.x = (float) offsetFactor * (float) texture->width;
    offset.y = (float) offsetFactor * (float) texture->height;
    // The empty check above rules out a zero width. A texture 900 wide gives 5 x 0.15 = 0.75 at
    // scale 1, so factor x width stays 675 whatever the texture's size.
    tileScaledAlpha (mask, *texture, 4500.0f / (float) texture->width * 0.15f * scale, offset);
}
