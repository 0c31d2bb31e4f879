/*
 * Lights a picture from a relief height map: neighbouring heights give a surface normal per pixel,
 * and ambient, directional, caustic and pool light are summed against it. prepareLights must run
 * first, because the pass copies the directions, colours and intensities it derives. shade then
 * checks sizes and splits the rows, shadeArea sweeps the normals, and a vector row function does
 * the leading columns while shadePixel finishes the row. Bands share the prepared values and the
 * map without writing to them. The rest copies the settings and stores them in a property set.
 */
#include "effects/SxShading.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxSettingsReading.h"
#include "effects/SxShadingKernel.h"
#include "effects/SxShadingOps.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

//==============================================================================
SxShading::SxShading()
{
    auto* light = lights.add (new SxLight());
    light->selected = true;
}

SxShading::SxShading (const SxShading& other)
{
    // The default constructor is not involved here, so the list starts empty and the copy gets
    // exactly the other's lights, with no extra default light.
    copySettingsFrom (other);
    appendCopiesOfLights (other);
}

SxShading& SxShading::operator= (const SxShading& other)
{
    // Without this test a self-assignment would delete the lights before they could be copied.
    if (this != &other)
    {
        copySettingsFrom (other);
        deleteLights();
        appendCopiesOfLights (other);
    }

    return *this;
}

SxShading::~SxShading() = default;

// Leaves out preparedAmbient and exposure, and reliefScale, fixed colour and normalZ do come
// along. A fresh copy therefore has zero ambient factors and an assigned one keeps its old
// factors, until prepareLights runs on it.
void SxShading::copySettingsFrom (const SxShading& other)
{
    ambientLight = other.ambientLight;
    caustic = other.caustic;
    highlightWidth = other.highlightWidth;
    edgeIlliminate = other.edgeIlliminate;
    reliefScale = other.reliefScale;
    resolutionScale = other.resolutionScale;
    imageWidth = other.imageWidth;
    imageHeight = other.imageHeight;
    illuminateAsTranslucent = other.illuminateAsTranslucent;
    fixedColour = other.fixedColour;
    useFixedColour = other.useFixedColour;
    normalZ = other.normalZ;
}

void SxShading::appendCopiesOfLights (const SxShading& other)
{
    for (const auto* light : other.lights)
    {
        auto* copy = lights.add (new SxLight (*light));
        copy->selected = false;
    }
}

void SxShading::deleteLights()
{
    lights.clear (true);
}

//==============================================================================
void SxShading::prepareLights (const SxImageRgbaBytes& target, const SxMaterial*, bool normalise)
{
    for (auto* light : lights)
    {
        const float lower = light->lightElevationLowerModifier;
        const float upper = light->lightElevationUpperModifier;
        // Azimuth is a fraction of a full turn: 0.25 is a quarter turn.
        const float a = light->lightDirection.azimuth * 2.0f * sxLightingPi;
        // The two modifiers remap an elevation of 0..1 to a part of the quarter turn. With lower
        // 0.2 and upper 0.8, an elevation of 0.5 becomes 0.2 + 0.6 * 0.5 = 0.5, which is 45
        // degrees.
        const float e = (lower + (upper - lower) * light->lightDirection.elevation) * sxLightingPi / 2.0f;
        // This vector has length 1 by construction, so its dot product with a unit normal is the
        // cosine between them and needs no further division.
        light->direction = { std::cos (a) * std::cos (e), std::sin (a) * std::cos (e), std::sin (e) };

        const uint32_t colour = light->lightColor;
        light->preparedColour[0] = (float) pixelRed (colour) / 255.0f;
        light->preparedColour[1] = (float) pixelGreen (colour) / 255.0f;
        light->preparedColour[2] = (float) pixelBlue (colour) / 255.0f;
        const auto alpha = (float) pixelAlpha (colour);

        if (light->lightType == SxLight::directionalLight)
        {
            // A strength of 0.75 is neutral and leaves the colour as it is. The intensity below
            // contains the strength twice: at 1.5, k is 2 and an opaque light gets 2 * 1.5 = 3.
            const float k = light->lightStrength / 0.75f;

            for (auto& c : light->preparedColour)
                c *= k;

            light->preparedIntensity = k * light->lightStrength * alpha / 255.0f;
        }
        else
        {
            // Other light types keep their plain colour and let the strength act on the intensity
            // alone, linearly: strength 1 with full alpha gives 0.7.
            light->preparedIntensity = 0.7f * light->lightStrength * alpha / 255.0f;
        }
    }

    // The colour factors are multiplied by the intensity in advance. The default 0xffffff7f has
    // alpha 127, so all four values become 127 / 255 = 0.498.
    const float ambient = (float) pixelAlpha (ambientLight) / 255.0f;
    preparedAmbient[0] = ambient;
    preparedAmbient[1] = ambient * (float) pixelRed (ambientLight) / 255.0f;
    preparedAmbient[2] = ambient * (float) pixelGreen (ambientLight) / 255.0f;
    preparedAmbient[3] = ambient * (float) pixelBlue (ambientLight) / 255.0f;

    // Reset first, so a call without normalise drops the exposure of an earlier call.
    exposure = 1.0f;

    if (normalise)
    {
        uint32_t grey = makePixel (255, 64, 64, 64);
        // Lights a test grey on a flat surface facing the viewer. lightColour reads the light and
        // ambient values derived above, so this has to come after them.
        lightColour (grey, { 0.0f, 0.0f, 1.0f });
        // A grey of 64 that comes out as 96 gives an exposure of 64 / 96 = 0.667, which brings it
        // back to 64.
        const int mean = (int) (pixelRed (grey) + pixelGreen (grey) + pixelBlue (grey)) / 3;

        // Black lights and ambient light the grey to 0: nothing to normalise against.
        if (mean > 0)
            exposure = 64.0f / (float) mean;
    }

    imageWidth = (float) target.width;
    imageHeight = (float) target.height;

    // An empty target keeps the previous resolutionScale and normalZ; the division below would
    // otherwise work with a size of 0.
    if (! target.isEmpty())
    {
        // The longer side counts, against 1024 pixels. A 2048 x 1000 picture gives 2.0, and with
        // reliefScale 1 the z below is 0.2 / 2 = 0.1. A smaller z tilts the normals more, so a
        // larger relief scale looks steeper.
        resolutionScale = (float) juce::jmax (target.width, target.height) / 1024.0f;
        const float z = 0.2f / resolutionScale / reliefScale;

        // A zero relief scale would make every normal point straight up at infinity.
        normalZ = std::isfinite (z) ? z : 0.02f;
    }
}

void SxShading::lightColour (uint32_t& colour, const SxVector3& n) const noexcept
{
    SxLightSums sums (colour, preparedAmbient);

    for (const auto* light : lights)
    {
        if (light->lightType != SxLight::directionalLight)
            continue;

        const float d = n.x * light->direction.x + n.y * light->direction.y + n.z * light->direction.z;

        // A light behind the surface adds nothing; a negative product would darken the ambient
        // term.
        if (d > 0.0f)
            sums.addDiffuse (light->preparedColour, light->preparedIntensity, d);
    }

    colour = sums.toPixel();
}

//==============================================================================
void SxShading::shade (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                       const SxHeightMap& map, const SxMaterial& material, float opacity, SxBounds* area)
{
    if (source.isEmpty() || destination.isEmpty())
        return;

    // One (x, y) later indexes the destination, the mask and the map alike, so a differing size
    // would read outside one of them.
    const bool sizesMatch = destination.width == source.width && destination.height == source.height
                            && map.data != nullptr && map.width == source.width && map.height == source.height
                            && (mask == nullptr || (mask->width == source.width && mask->height == source.height
                                                    && mask->pixels != nullptr));

    // Every image of one pass has the picture's size; anything else is the caller's mistake.
    jassert (sizesMatch);

    if (! sizesMatch)
        return;

    // Edges are inclusive: a picture 100 pixels wide has its right edge at 99.
    SxBounds box { 0.0f, 0.0f, (float) (source.width - 1), (float) (source.height - 1) };

    if (area != nullptr)
    {
        area->clipTo (box);
        box = *area;
    }

    const SxPixelArea pixels = pixelAreaOf (box, source.width, source.height);

    if (pixels.isEmpty())
        return;

    const int top = pixels.top;
    const int bottom = pixels.bottom;

    // Refraction of a picture shaded in place reads pixels already shaded above and to
    // the left, so that case keeps the one sweep order; any other pass splits freely.
    const auto* writes = &destination;
    // An environment or overlay image that is also the destination creates the same dependency, so
    // it takes the ordered path too, whatever its mix amount is.
    const bool readsItsOwnOutput = (material.refraction > 0.0f && &source == writes)
                                   || material.environmentImage == writes || material.overlayImage == writes;

    if (readsItsOwnOutput)
    {
        shadeArea (source, destination, mask, map, material, opacity, box);
        return;
    }

    // bottom is inclusive, hence the + 1. The worker's rows are half-open and counted from top,
    // while a band is inclusive: with top 10, rows 0 to 5 become 10 to 14. Neighbouring heights
    // come from the map, which no band writes, so a cut between bands leaves no seam.
    parallelForRows (bottom - top + 1, pixels.width(), [&] (int rowBegin, int rowEnd)
    {
        SxBounds band = box;
        band.top = (float) (top + rowBegin);
        band.bottom = (float) (top + rowEnd - 1);
        shadeArea (source, destination, mask, map, material, opacity, band);
    });
}

void SxShading::shadeArea (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                           const SxHeightMap& map, const SxMaterial& material, float opacity, const SxBounds& area) const
{
    const int w = destination.width;
    const int h = destination.height;
    const SxPixelArea pixels = pixelAreaOf (area, w, h);
    const int x0 = pixels.left;
    const int x1 = pixels.right;

    // Repeated from shade because this method can be called directly. The mask must already have
    // the destination's size, which shade has checked.
    if (pixels.isEmpty() || map.width != w || map.height != h || map.data == nullptr)
        return;

    // Built once per area, so the light values are gathered once and not for every pixel.
    const SxShadingPass pass (*this, material);

    sweepReliefNormals (&map, material, w, h, pixels, normalZ * 0.5f,
                        [&] (int y, const SxReliefRows& rows, const float* nx, const float* ny, const float* nz)
    {
        uint32_t* line = destination.getLinePointer (y);
        const uint8_t* maskLine = mask != nullptr ? mask->getLinePointer (y) : nullptr;
        // Returns the first column it did not handle, where the loop below takes over; a result of
        // x0 leaves the whole row to that loop.
        const int vectorEnd = pass.shadeRowVector (line, maskLine, nx, ny, nz, x0, x1, opacity, ! illuminateAsTranslucent);

        for (int x = vectorEnd; x <= x1; ++x)
        {
            float coverage = 1.0f;

            if (maskLine != nullptr)
            {
                if (maskLine[x] == 0)
                    continue;

                // Coverage scales the opacity of the lighting: a mask byte of 128 is 0.502, and
                // with opacity 0.5 the pixel is lit at 0.251.
                coverage = (float) maskLine[x] / 255.0f;
            }

            // Alpha sits in the low byte. A fixed colour replaces the destination pixel
            // altogether, with its alpha scaled by the coverage: alpha 200 under a mask of 128
            // becomes 100.
            const uint32_t surface = useFixedColour
                                         ? (fixedColour & ~0xffu) | (uint32_t) (int) ((float) pixelAlpha (fixedColour) * coverage)
                                         : line[x];
            uint32_t pixel = surface;
            const auto i = (size_t) (x - x0);
            // The normal arrays start at x0, whereas the image, the mask and the heights are
            // indexed by picture column.
            pass.shadePixel (&source, pixel, { nx[i], ny[i], nz[i] }, coverage * opacity, rows.currentHeight (x), x, y);

            // Unless the paper is lit as translucent, the alpha computed by the lighting is
            // dropped and the surface keeps its own.
            if (! illuminateAsTranslucent)
                pixel = (pixel & ~0xffu) | pixelAlpha (surface);

            line[x] = pixel;
        }
    });
}

void SxShading::shadePixel (const SxImageRgbaBytes* source, uint32_t& pixel, const SxVector3& normal,
                            const SxMaterial& material, float opacity, float height, int x, int y) const noexcept
{
    // Gathers all lights again on every call. Loops over many pixels should hold one
    // SxShadingPass, as shadeArea does.
    const SxShadingPass pass (*this, material);
    pass.shadePixel (source, pixel, normal, opacity, height, x, y);
}

//==============================================================================
SxReliefRows::SxReliefRows (const SxHeightMap* heights, const SxMaterial& surface, int pictureWidth, int pictureHeight, int firstColumn, int lastColumn)
    : map (heights != nullptr && heights->data != nullptr && heights->width == pictureWidth
                   && heights->height == pictureHeight
               ? heights
               : nullptr)
    , material (surface)
    , textured (surface.hasTextureRelief())
    , width (pictureWidth)
    , height (pictureHeight)
    , spanBegin (juce::jmax (0, firstColumn - 1))
    , spanEnd (juce::jmin (pictureWidth - 1, lastColumn + 1))
    , storage ((size_t) juce::jmax (1, pictureWidth) * 3, 0.0f)
    , textureRow (textured ? (size_t) juce::jmax (1, pictureWidth) : 0, 0.0f)
{
    // One buffer holds three rows of the full picture width; for width 5 they start at 0, 5 and
    // 10. The filled span reaches one column past the requested ones on both sides, inside the
    // picture, because a normal reads both neighbours: columns 10 to 20 need 9 to 21.
    above = storage.data();
    current = above + width;
    below = current + width;
}

void SxReliefRows::fillRow (float* values, int pictureRow) const
{
    // Rows outside the picture repeat the edge row, so at the top row above equals current and the
    // vertical slope is halved, not broken.
    const int r = juce::jlimit (0, height - 1, pictureRow);
    // A missing or wrongly sized map was turned into null by the constructor and counts as height
    // 0 everywhere; the material's texture still applies.
    const float* heights = map != nullptr ? map->getLinePointer (r) : nullptr;

    if (textured)
        material.textureHeightsAlongRow (textureRow.data(), spanBegin, spanEnd - spanBegin + 1, (float) r, (float) width, (float) height);

    for (int c = spanBegin; c <= spanEnd; ++c)
    {
        float value = heights != nullptr ? heights[c] : 0.0f;

        // The texture is subtracted, so a higher texture value lowers the surface. Its scratch row
        // starts at spanBegin, whereas values is indexed by picture column.
        if (textured)
            value -= textureRow[(size_t) (c - spanBegin)];

        values[c] = value;
    }
}

// Has to come before advance and computeNormals. It fills all three rows, so it is also the way to
// jump to a row that does not follow the current one.
void SxReliefRows::start (int pictureRow)
{
    row = pictureRow;
    fillRow (above, row - 1);
    fillRow (current, row);
    fillRow (below, row + 1);
}

// Rotates the row pointers so that one new row is read and not three. After row 7, which holds 6,
// 7 and 8, the buffers hold 7, 8 and 9, with 9 written over the old 6.
void SxReliefRows::advance()
{
    float* recycled = above;
    above = current;
    current = below;
    below = recycled;
    ++row;
    fillRow (below, row + 1);
}

// The normal is the slope across both neighbours with z as its upright part, scaled to length 1.
// Heights 0.2 on the left and 0.5 on the right give vx = -0.3; with z 0.4 and no vertical slope
// the result is (-0.6, 0, 0.8), leaning away from the rise. first and last must lie within the
// columns given to the constructor, or unfilled neighbours are read.
void SxReliefRows::computeNormals (int first, int last, float z, float* nx, float* ny, float* nz) const noexcept
{
    const float* left = current;
    auto one = [&] (int x, int l, int r)
    {
        float vx = left[l] - left[r];
        float vy = above[x] - below[x];
        float vz = z;
        normalizeInline (vx, vy, vz);
        const auto i = (size_t) (x - first);
        nx[i] = vx;
        ny[i] = vy;
        nz[i] = vz;
    };

    // The edge columns take themselves as their missing neighbour; the inner run has
    // no conditions, so it goes four columns at a time.
    int x = first;

    if (x == 0 && x <= last)
    {
        // In a picture one column wide the right neighbour is column 0 as well, which gives no
        // horizontal slope.
        one (0, 0, juce::jmin (1, width - 1));
        ++x;
    }

    // The last column that still has a right neighbour is width - 2.
    const int innerEnd = juce::jmin (last, width - 2);

   #if defined (__SSE2__)
    // The same IEEE operations as normalizeInline, lane by lane (the compiler will not
    // vectorise std::sqrt itself while it keeps errno).
    const __m128 zs = _mm_set1_ps (z);
    const __m128 ones = _mm_set1_ps (1.0f);
    const bool vectors = activeSimdPath() != SxSimdPath::scalar;

    // The bound on x + 3 also covers the load from x + 1, whose last column is x + 4, at most
    // width - 1.
    for (; vectors && x + 3 <= innerEnd; x += 4)
    {
        const __m128 vx = _mm_sub_ps (_mm_loadu_ps (left + x - 1), _mm_loadu_ps (left + x + 1));
        const __m128 vy = _mm_sub_ps (_mm_loadu_ps (above + x), _mm_loadu_ps (below + x));
        const __m128 squares = _mm_add_ps (_mm_add_ps (_mm_mul_ps (vx, vx), _mm_mul_ps (vy, vy)), _mm_mul_ps (zs, zs));
        const __m128 length = _mm_sqrt_ps (squares);
        const __m128 isZero = _mm_cmpeq_ps (length, _mm_setzero_ps());
        // A length of 0 is replaced by 1, so a zero vector stays zero and does not become NaN.
        const __m128 divisor = _mm_or_ps (_mm_and_ps (isZero, ones), _mm_andnot_ps (isZero, length));
        const auto i = (size_t) (x - first);
        _mm_storeu_ps (nx + i, _mm_div_ps (vx, divisor));
        _mm_storeu_ps (ny + i, _mm_div_ps (vy, divisor));
        _mm_storeu_ps (nz + i, _mm_div_ps (zs, divisor));
    }
   #endif

    // Finishes the up to three columns left by the vector loop, or the whole inner run on the
    // scalar path.
    for (; x <= innerEnd; ++x)
        one (x, x - 1, x + 1);

    // Reached just for the picture's last column, which stands in for its own right neighbour.
    for (; x <= last; ++x)
        one (x, x - 1, width - 1);
}

//==============================================================================
SxShadingPass::SxShadingPass (const SxShading& owner, const SxMaterial& surface)
    : shading (owner), material (surface), needsSurfaceLookups (owner.useFixedColour || surface.refraction > 0.0f || (surface.environmentMix != 0.0f && surface.environmentImage != nullptr) || (surface.overlayMix != 0.0f && surface.overlayImage != nullptr)), directionalOnly (! needsSurfaceLookups && ! (owner.caustic > 0.0f))
{
    // Light values are copied here, while ambient, exposure and caustic are read from the owner at
    // each pixel. The owner must therefore outlive the pass and must not be prepared again while
    // it is in use.
    lights.reserve ((size_t) owner.lights.size());
    const float halfWidth = owner.imageWidth / 2.0f;
    const float halfHeight = owner.imageHeight / 2.0f;

    for (const auto* light : owner.lights)
    {
        SxPassLight p {};
        p.type = light->lightType;
        p.direction = light->direction;
        p.red = light->preparedColour[0];
        p.green = light->preparedColour[1];
        p.blue = light->preparedColour[2];
        p.intensity = light->preparedIntensity;
        p.strength = light->lightStrength;

        if (p.type == SxLight::poolLight)
        {
            // Places the pool around the picture's centre, using the elevation without the
            // modifiers of prepareLights. Elevation 1 puts it at the centre. The factor of about
            // the square root of 2 lets elevation 0 reach the corners: azimuth 0.125 gives px = py
            // = 1, the lower right corner.
            const float a = light->lightDirection.azimuth * 2.0f * sxLightingPi;
            const float e = light->lightDirection.elevation * sxLightingPi / 2.0f;
            const float px = std::cos (a) * std::cos (e) * 1.4142133f;
            const float py = std::sin (a) * std::cos (e) * 1.4142133f;
            p.poolX = halfWidth * px + halfWidth;
            p.poolY = halfHeight * py + halfHeight;
            // The radius follows the longer side: 1000 x 800 with a feather distance of 0.5 gives
            // 500 pixels.
            p.poolRadius = juce::jmax (owner.imageWidth, owner.imageHeight) * light->featherDistance;
        }

        lights.push_back (p);

        // A single light of another type rules out the directional-only case, even if the surface
        // needs no lookups and there is no caustic.
        if (p.type != SxLight::directionalLight)
            directionalOnly = false;
    }
}

namespace
{
    /** Mixes the red, green and blue of a sample into c by k: min (trunc (s k + c (1 - k)), 255). */
    uint32_t mixColour (uint32_t c, uint32_t sample, float k) noexcept
    {
        // Sample 200 over old 100 with k 0.25 gives 50 + 75 = 125. Alpha is not mixed; the result
        // keeps that of c.
        auto mix = [k] (uint32_t s, uint32_t old)
        {
            return (uint32_t) truncToByte ((float) s * k + (float) old * (1.0f - k));
        };

        return makePixel (pixelAlpha (c),
                          mix (pixelRed (sample), pixelRed (c)),
                          mix (pixelGreen (sample), pixelGreen (c)),
                          mix (pixelBlue (sample), pixelBlue (c)));
    }

    float clampInto (float v, int size) noexcept
    {
        // Written as a negated test so that NaN also ends up at 0. size must be at least 1, which
        // the callers ensure by skipping empty images.
        if (! (v >= 0.0f))
            return 0.0f;

        return v > (float) (size - 1) ? (float) (size - 1) : v;
    }

    /** Steps 1 to 4 of the pixel lighting: fixed colour, refraction, environment and overlay. */
    void applySurfaceLookups (const SxShading& shading, const SxMaterial& m, const SxImageRgbaBytes* source,
                              uint32_t& c, const SxVector3& n, float height, int x, int y) noexcept
    {
        if (shading.useFixedColour)
            blendPixelOver (c, shading.fixedColour, 1.0f);

        // Without a source, refraction and environment are skipped, the latter because it needs
        // the source's size; the overlay still applies.
        const bool hasSource = source != nullptr && ! source->isEmpty();

        if (m.refraction > 0.0f && hasSource)
        {
            // The shift grows with height and tilt: at height 10, n.x 0.3 and refraction 2, column
            // 50 samples column 44. Results outside the picture take its edge.
            const float sx = clampInto ((float) x - height * n.x * m.refraction, source->width);
            const float sy = clampInto ((float) y - height * n.y * m.refraction, source->height);
            uint32_t sample = 0;
            source->sampleAt (sample, sx, sy, 1);

            // The sample comes from the untinted source, so it needs the fixed colour just as c
            // did.
            if (shading.useFixedColour)
                blendPixelOver (sample, shading.fixedColour, 1.0f);

            blendPixelOver (c, sample, 1.0f);
        }

        if (m.environmentMix != 0.0f && m.environmentImage != nullptr && ! m.environmentImage->isEmpty() && hasSource)
        {
            const auto& env = *m.environmentImage;
            const float ew = (float) env.width;
            const float eh = (float) env.height;
            // Stretches the environment over the whole source, whatever the two sizes are.
            const float sx = ew / (float) source->width * (float) x;
            const float sy = eh / (float) source->height * (float) y;
            // The normal moves the lookup towards an edge by a share of the distance left. With ew
            // 200 and sx 50, n.x 0.5 gives 50 + 75 = 125 and n.x -0.5 gives 25.
            const float ex = n.x >= 0.0f ? sx + n.x * (ew - sx) : sx + n.x * sx;
            const float ey = n.y >= 0.0f ? sy + n.y * (eh - sy) : sy + n.y * sy;
            uint32_t sample = 0;
            env.sampleAt (sample, clampInto (ex, env.width), clampInto (ey, env.height), 1);
            c = mixColour (c, sample, m.environmentMix);
        }

        if (m.overlayMix != 0.0f && m.overlayImage != nullptr && ! m.overlayImage->isEmpty())
        {
            const auto& overlay = *m.overlayImage;
            const float fx = (float) x;
            const float fy = (float) y;
            // The overlay is not stretched: one picture pixel is one overlay pixel, and tilt moves
            // the lookup a quarter as far as for the environment. Column 100 of a 400 wide overlay
            // with n.x 0.4 reads 100 + 0.1 * 300 = 130. Past the overlay's end its edge repeats.
            const float ox = fx + n.x * 0.25f * (n.x >= 0.0f ? (float) overlay.width - fx : fx);
            const float oy = fy + n.y * 0.25f * (n.y >= 0.0f ? (float) overlay.height - fy : fy);
            uint32_t sample = 0;
            overlay.sampleAt (sample, clampInto (ox, overlay.width), clampInto (oy, overlay.height), 1);
            c = mixColour (c, sample, m.overlayMix);
        }
    }
}

void SxShadingPass::shadePixel (const SxImageRgbaBytes* source, uint32_t& pixel, const SxVector3& n,
                                float opacity, float height, int x, int y) const noexcept
{
    const SxMaterial& m = material;
    uint32_t c = pixel;

    if (needsSurfaceLookups)
        applySurfaceLookups (shading, m, source, c, n, height, x, y);

    SxLightSums sums (c, shading.preparedAmbient);
    const float r = sums.r, g = sums.g, b = sums.b, a = sums.a;
    // These are references into sums, so what the loop adds is what toPixel converts at the end.
    float& red = sums.red;
    float& green = sums.green;
    float& blue = sums.blue;
    float& alpha = sums.alpha;
    float poolRed = 0.0f, poolGreen = 0.0f, poolBlue = 0.0f, poolIntensity = 0.0f;
    const float caustic = shading.caustic;

    for (const auto& light : lights)
    {
        if (light.type == SxLight::directionalLight)
        {
            const float d = n.x * light.direction.x + n.y * light.direction.y + n.z * light.direction.z;

            // Besides skipping lights behind the surface, this keeps a negative base out of pow,
            // which gives NaN for fractional exponents.
            if (d > 0.0f)
            {
                // Sheen is added in the light's colour without the surface colour, so it shows
                // even on black. With d 0.5, exponent 2, multiplier 1 and amount 0.5 it is 0.25 *
                // 2 * 0.5 = 0.25.
                const float sheen = std::pow (d, m.specularExponent) * m.specularMultiplier * 2.0f * m.specularAmount;
                red += light.red * r * d + light.red * sheen;
                green += light.green * g * d + light.green * sheen;
                blue += light.blue * b * d + light.blue * sheen;
                alpha += light.intensity * a * d + light.intensity * sheen;
            }

            // Stands outside the test on d, because the mirrored normal can face a light that the
            // real one turns away from.
            if (caustic > 0.0f)
            {
                // The normal mirrored in y focuses the light into bright caustic lines.
                const float t = light.direction.x * n.x - light.direction.y * n.y + light.direction.z * n.z;

                if (t > 0.0f)
                {
                    // The offset of 0.024 cuts off grazing light: t = 0.01 leaves 0.0004 and
                    // smaller values are held at 0, while t = 1 gives 0.976 before the caustic
                    // factor.
                    const float q = std::max (std::sqrt (t) * 0.16f + t * 0.84f - 0.024f, 0.0f) * caustic;
                    const float w = light.strength * 0.667f;
                    // The high power, about 5.5, confines the spark to the brightest places: q
                    // 0.976 gives about 0.9 w, q 0.5 just 0.023 w. It uses the light's strength
                    // and not its colour, so it is white.
                    const float spark = w * std::pow (q, 2.3460002f * 2.3460002f) * 2.346f * 0.44000006f;
                    red += w * r * q + spark;
                    green += w * g * q + spark;
                    blue += w * b * q + spark;
                    alpha += w * a * q + spark;
                }
            }
        }
        else if (light.type == SxLight::poolLight)
        {
            const float dx = (float) x - light.poolX;
            const float dy = (float) y - light.poolY;
            const float dist = std::sqrt (dx * dx + dy * dy);
            const float half = light.poolRadius / 2.0f;
            float f = 0.0f;

            // Full light in the inner half of the radius, then a smooth fall to 0 at the rim:
            // radius 100 and distance 75 give u = 0.5 and f = 0.5. With radius 0 the second branch
            // is never entered, so half is not 0 where it divides.
            if (dist <= half)
                f = 1.0f;
            else if (dist <= light.poolRadius)
            {
                const float u = (dist - half) / half;
                f = 1.0f - (3.0f - 2.0f * u) * u * u;
            }

            poolRed += f * light.red;
            poolGreen += f * light.green;
            poolBlue += f * light.blue;
            poolIntensity += f * light.intensity;
        }
    }

    // Applied before the pools are mixed in, so exposure scales the ambient and directional light
    // but not the pools.
    const float exposure = shading.exposure;
    red *= exposure;
    green *= exposure;
    blue *= exposure;
    alpha *= exposure;

    if (poolIntensity > 0.0f)
    {
        // Lays the pool over the lit colour as a translucent layer. With alpha 0.5 and pool
        // intensity 0.4, o is 0.7; a pool red of 1 over a red of 0.5 gives (0.4 + 0.5 * 0.3) / 0.7
        // = 0.786.
        const float o = (1.0f - alpha) * poolIntensity + alpha;

        // o is 0 only for an over-bright alpha that cancels the pool; keep the lit colour then.
        if (o != 0.0f)
        {
            red = (poolRed * poolIntensity + red * (o - poolIntensity)) / o;
            green = (poolGreen * poolIntensity + green * (o - poolIntensity)) / o;
            blue = (poolBlue * poolIntensity + blue * (o - poolIntensity)) / o;
        }

        alpha = o;
    }

    // The blend starts from the colour after the surface lookups, so opacity weighs the lighting
    // and not the refraction, environment or overlay.
    lerpPixel (c, sums.toPixel(), opacity);
    pixel = c;
}

//==============================================================================
void SxShading::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    setPropertyFloat (nested, "ambientLight.red", (float) pixelRed (ambientLight));
    setPropertyFloat (nested, "ambientLight.green", (float) pixelGreen (ambientLight));
    setPropertyFloat (nested, "ambientLight.blue", (float) pixelBlue (ambientLight));
    setPropertyFloat (nested, "ambientLight.alpha", (float) pixelAlpha (ambientLight));
    setPropertyFloat (nested, "caustic", caustic);
    setPropertyFloat (nested, "highlightWidth", highlightWidth);
    setPropertyBool (nested, "edgeIlliminate", edgeIlliminate);
    setPropertyBool (nested, "illuminateAsTranslucent", illuminateAsTranslucent);
    setPropertyInt (nested, "lightCount", lights.size());

    // Keys run light0, light1 and so on; loadFromPropertySet rebuilds the same names from
    // lightCount, so both must change together.
    for (int i = 0; i < lights.size(); ++i)
        lights.getUnchecked (i)->saveToPropertySet (nested, "light" + juce::String (i));

    setPropertySetValue (set, key, nested);
}

void SxShading::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    SxPropertySet nested;

    // Leaves before the first assignment, so a missing entry keeps the present settings and
    // lights.
    if (! readNestedSettings (set, key, nested))
        return;

    ambientLight = makePixel (readByteSetting (nested, "ambientLight.alpha"),
                              readByteSetting (nested, "ambientLight.red"),
                              readByteSetting (nested, "ambientLight.green"),
                              readByteSetting (nested, "ambientLight.blue"));
    caustic = readFloatSetting (nested, "caustic", 0.0f);
    // A missing value reads as 0 here, not as the 0.25 of a new shading.
    highlightWidth = readFloatSetting (nested, "highlightWidth", 0.0f);
    edgeIlliminate = nested.getIntValue ("edgeIlliminate", 0) != 0;
    illuminateAsTranslucent = nested.getIntValue ("illuminateAsTranslucent", 0) != 0;

    // Every light costs a pass over the picture; a damaged count must not ask for millions.
    const int count = juce::jlimit (0, maxLights, nested.getIntValue ("lightCount", 0));

    // The old lights go even when the count is 0, which leaves an empty list without a default
    // light. Loaded lights need prepareLights before the next pass.
    deleteLights();

    for (int i = 0; i < count; ++i)
    {
        auto* light = lights.add (new SxLight());
        light->loadFromPropertySet (nested, "light" + juce::String (i));
    }
}

//==============================================================================
const SxLight* SxShading::lightForIndex (float lightIndex) const noexcept
{
    if (lights.isEmpty())
        return nullptr;

    // The range is tested before the cast, since converting a float that does not fit an int is
    // undefined. With three lights 1.7 gives 1, 9 gives 2, and both -1 and NaN give 0.
    const int index = (lightIndex >= 0.0f && lightIndex < (float) lights.size()) ? (int) lightIndex
                      : (lightIndex >= (float) lights.size() ? lights.size() - 1 : 0);
    return lights.getUnchecked (index);
}
