/*
 * Redraws a picture's shading by bending pixel lightness with tone maps measured from the picture
 * itself. A whole-picture effect enters through intoDestination, which hands it an image already
 * holding the source; the effect measures lightness, blurs or inverts it into further maps, then
 * rewrites the pixels in place. The maps must be complete before the first pixel changes, because
 * the same image is input and output. The pixel functions keep no state, so row bands can run them
 * side by side. The larger effects wrap levels, masks and blends around the same shading step and
 * take their masks from frozen copies.
 */
#include "artistic/tone/SxSketchTones.h"

#include "artistic/SxBlendModes.h"
#include "artistic/SxSharpenMix.h"
#include "artistic/tone/SxMaskedToneBlends.h"
#include "core/base/SxParallel.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
// Bytes 0 to 114 give 1 and bytes from 153 up give 0; between them the value falls steadily, so
// 134 (t = 0.525) gives about 0.5.
float shadeRamp (int v) noexcept
{
    const float t = (float) v / 255.0f;

    if (t >= 0.6f)
        return 0.0f;

    return t >= 0.45f ? 1.0f - (t - 0.45f) / 0.15f : 1.0f;
}

// A tone near 128 leaves the lightness almost alone, a higher one lifts it and a lower one deepens
// it: L = 200 stays 200 with e = 128 and drops to 145 with e = 0. The two branches keep byte
// inputs inside 0..255.
int overlayTone (int L, int e) noexcept
{
    const float v = L < 128 ? (float) e * (float) L / 128.0f : 255.0f - (float) (255 - e) * (float) (255 - L) / 128.0f;
    return truncToByte (v);
}

// Mirrors overlayTone by swapping e and 255 - e, so a bright tone darkens: L = 64 with e = 200
// gives 55 * 64 / 128 = 27.
int inverseOverlayTone (int L, int e) noexcept
{
    const float v = L < 128 ? (float) (255 - e) * (float) L / 128.0f : 255.0f - (float) e * (float) (255 - L) / 128.0f;
    return truncToByte (v);
}

/** On a pixel in byte HSL form (hue, lightness, saturation in R, G, B): the lightness
    through tone, the saturation scaled. */
template <typename Tone>
void toneHslPixel (uint32_t& hsl, int tone, float saturation, Tone&& toneRule) noexcept
{
    const int lightness = toneRule ((int) pixelGreen (hsl), tone);
    // A factor above 1 can pass the byte range, so 220 * 1.25 = 275 is stored as 255.
    const int sat = truncToByte ((float) pixelBlue (hsl) * saturation);
    hsl = makePixel (pixelAlpha (hsl), pixelRed (hsl), (uint32_t) lightness, (uint32_t) sat);
}

/** The lightness map (max + min) / 2 of a picture. */
std::unique_ptr<SxImageAlphaByte> lightnessMap (const SxImageRgbaBytes& image)
{
    auto map = std::make_unique<SxImageAlphaByte> (image.width, image.height);

    parallelForRows (image.height, image.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* in = image.getLinePointer (y);
            uint8_t* out = map->getLinePointer (y);

            for (int x = 0; x < image.width; ++x)
                out[x] = (uint8_t) pixelLightness (in[x]);
        } });

    return map;
}

// Works on a clone because callers still need the plane they pass in, such as L beside its
// inverse.
std::unique_ptr<SxImageAlphaByte> inverted (const SxImageAlphaByte& plane)
{
    auto out = plane.clone();
    out->invertRegion (nullptr);
    return out;
}

std::unique_ptr<SxImageAlphaByte> blended (const SxImageAlphaByte& plane, float radius)
{
    auto out = std::make_unique<SxImageAlphaByte> (plane.width, plane.height);
    blendedBoxBlurAlpha (plane, *out, radius);
    return out;
}

// Ties blur radii to the longer side, so the look holds across sizes: at 2048 pixels a radius of
// 142 becomes 284, at 512 it becomes 71.
inline float scaleOf (const SxImageRgbaBytes& image) noexcept
{
    return (float) std::max (image.width, image.height) / 1024.0f;
}

/** pixel = step (pixel, x, y) for every pixel, rows over the shared pool. */
template <typename Step>
void forEachPixel (SxImageRgbaBytes& image, Step&& step)
{
    // The width is widened to 64 bits before the multiplication, which keeps a very wide image
    // from overflowing int. Bands run at the same time, so step may change nothing but the pixel
    // it returns.
    parallelForRows (image.height, (int64_t) image.width * 16, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* row = image.getLinePointer (y);

            for (int x = 0; x < image.width; ++x)
                row[x] = step (row[x], x, y);
        } });
}

/** Runs effect on a picture that starts as the source, then leaves it in the
    destination: in place when the sizes match, else through a copy whose overlap is
    copied over. */
template <typename Effect>
void intoDestination (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, Effect&& effect)
{
    if (source.isEmpty() || destination.isEmpty())
        return;

    if (source.width == destination.width && source.height == destination.height)
    {
        // When both names refer to one image the pixels are already in place and the copy is
        // skipped.
        if (&destination != &source)
            destination.copyPixelsFrom (source);

        effect (destination);
        return;
    }

    // The effect runs at the source's own size, so its blur radii and neighbourhoods do not depend
    // on the destination's dimensions.
    auto work = source.clone();
    effect (*work);
    // The region's edges are inclusive, hence the - 1: a shared width of 300 ends at column 299.
    destination.copyRegionFrom (*work,
                                { 0.0f, 0.0f, (float) (std::min (source.width, destination.width) - 1),
                                  (float) (std::min (source.height, destination.height) - 1) },
                                { 0.0f, 0.0f });
}

void pencilShadeInPlace (SxImageRgbaBytes& image, float amount1, float amount2, float saturation)
{
    const float r0 = scaleOf (image);
    // All four maps are taken from the image as it arrives; measuring one after forEachPixel would
    // feed shaded pixels back into the shading.
    const auto L = lightnessMap (image);
    const auto Lb = blended (*L, 142.0f * r0);
    // The inverted plane is a temporary that lives to the end of this statement, long enough for
    // the blur to read it. I1 is high in dark surroundings, so as an overlay tone it lifts
    // shadows.
    const auto I1 = blended (*inverted (*L), 12.0f * r0);
    // Inverting the blurred inverse brings back a smoothed lightness. It serves as the shade, so
    // dark surroundings get the full effect and light ones keep their colour.
    const auto D = inverted (*blended (*I1, 2.0f * r0));

    forEachPixel (image, [&] (uint32_t p, int x, int y)
                  {
        // The first step acts where Lb is bright and the second where D is dark. The second takes
        // the first one's result as its source, so its pulls lead back to that result and not to
        // the original pixel.
        p = inverseOverlayShadePixel (p, L->getLinePointer (y)[x], Lb->getLinePointer (y)[x], amount2, saturation);
        return pencilShadePixel (p, I1->getLinePointer (y)[x], D->getLinePointer (y)[x], amount1, saturation); });
}

// Changes the image in place, so maps meant to match the levelled picture have to be measured
// after this call.
void levelled (SxImageRgbaBytes& image)
{
    applyLevels (image, 0, 255, 0.4f, 1.0f);
}

// Mask pixels outside the shared area keep their old values. The rule receives a mean from 0 to
// 255 and runs on several threads at once, so it must not change shared state.
template <typename Inside>
void toneMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, Inside&& value)
{
    const int w = std::min (image.width, mask.width), h = std::min (image.height, mask.height);

    if (w <= 0 || h <= 0 || image.pixels == nullptr || mask.pixels == nullptr)
        return;

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* in = image.getLinePointer (y);
            uint8_t* out = mask.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                const uint32_t p = in[x];
                // The fraction is dropped: (200, 100, 50) sums to 350 and gives 116.
                const int e = (int) ((float) (pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3.0f);
                out[x] = (uint8_t) value (e);
            }
        } });
}

inline int rampByte (float factor) noexcept
{
    return (int) (255.0f * std::clamp (factor, 0.0f, 1.0f));
}
} // namespace

//==============================================================================
uint32_t pencilShadePixel (uint32_t source, int tone, int shade, float amount, float saturation) noexcept
{
    uint32_t out = source;
    // Out is the working colour, while source stays untouched as the anchor for each pull below.
    const float d = shadeRamp (shade);

    rgbToHslPixel (out);
    toneHslPixel (out, tone, saturation, overlayTone);

    // The pull mixes with source, which is RGB, so the pixel has to leave HSL and return. At d = 1
    // there would be nothing to pull, and the round trip with its rounding is skipped.
    if (d < 1.0f)
    {
        hslToRgbPixel (out);
        lerpPixel (out, source, 1.0f - d);
        rgbToHslPixel (out);
    }

    toneHslPixel (out, tone, saturation, overlayTone);
    hslToRgbPixel (out);
    // The second overlay counts for half at most: d = 1 leaves an even mix with the source, and d
    // = 0 brings back the source.
    lerpPixel (out, source, 1.0f - d / 2.0f);

    // An amount of 1 or more keeps the full effect, and 0 returns the source.
    if (amount < 1.0f)
        lerpPixel (out, source, 1.0f - amount);

    return out;
}

uint32_t inverseOverlayShadePixel (uint32_t source, int tone, int weight, float amount, float saturation) noexcept
{
    uint32_t out = source;
    const float q = (float) weight / 255.0f;
    // The strength grows with the pixel's own brightness and with its surroundings. Weights up to
    // 127 give 0; weight 191 gives about 0.5, which a pixel sum of 600 reduces to about 0.39.
    const float x = (float) (pixelRed (source) + pixelGreen (source) + pixelBlue (source)) / 765.0f
                    * (q < 0.5f ? 0.0f : (q - 0.5f) * 2.0f);

    // The second pass bends the first one's result, yet both pull toward the original source, so x
    // = 0 ends at the source after either pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        rgbToHslPixel (out);
        toneHslPixel (out, tone, saturation, inverseOverlayTone);
        hslToRgbPixel (out);
        lerpPixel (out, source, 1.0f - x);
    }

    if (amount < 1.0f)
        lerpPixel (out, source, 1.0f - amount);

    return out;
}

uint32_t greyOverlayShadePixel (uint32_t source, int grey, int shade, float amount) noexcept
{
    uint32_t out = source;
    const float t = (float) shade / 255.0f;
    float c = 0.0f;

    if (t < 0.45f)
    {
        c = 1.0f;
        overlayGreyOntoPixel (out, source, grey);
    }
    else if (t < 0.6f)
    {
        c = 1.0f - (t - 0.45f) / 0.15f;

        // Just below 0.6 the factor can round to 0; out then still equals source and needs no
        // overlay.
        if (c > 0.0f)
        {
            overlayGreyOntoPixel (out, source, grey);
            lerpPixel (out, source, 1.0f - c);
        }
    }

    // This overlay builds on the current colour, so dark surroundings receive the grey twice. With
    // c = 0 the following pull undoes it completely.
    overlayGreyOntoPixel (out, out, grey);
    lerpPixel (out, source, 1.0f - c / 2.0f);

    if (amount < 1.0f)
        lerpPixel (out, source, 1.0f - amount);

    return out;
}

uint32_t contrastMidtonePixel (uint32_t source, int tone, float amount) noexcept
{
    uint32_t out = source;
    adjustBrightnessContrastPixel (out, -0.05f, 0.55f);

    const float b = (float) tone / 255.0f;
    float k;

    // Two mirrored smooth steps meet at mid-grey with k = 1, so mid tones keep the source while
    // tones near 0 or 255 take the contrast change. Tones 64 and 191 both give k of about 0.5.
    if (b <= 0.5f)
    {
        const float c = 2.0f * b;
        k = (3.0f - 2.0f * c) * c * c;
    }
    else
    {
        const float d = 2.0f - 2.0f * b;
        k = (3.0f - 2.0f * d) * d * d;
    }

    lerpPixel (out, source, k);

    if (amount < 1.0f)
        lerpPixel (out, source, 1.0f - amount);

    return out;
}

//==============================================================================
void pencilShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                  float saturation)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image) { pencilShadeInPlace (image, amount1, amount2, saturation); });
}

void inverseOverlayShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float saturation)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image)
                     {
        const auto L = lightnessMap (image);
        const auto Lb = blended (*L, 142.0f * scaleOf (image));
        forEachPixel (image, [&] (uint32_t p, int x, int y)
                      { return inverseOverlayShadePixel (p, L->getLinePointer (y)[x], Lb->getLinePointer (y)[x], 1.0f, saturation); }); });
}

void greyOverlayShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image)
                     {
        // The inverse is both the grey laid over the pixel and, once blurred and inverted back,
        // the measure of how light the surroundings are.
        const auto I = inverted (*lightnessMap (image));
        SxImageAlphaByte blurred (image.width, image.height);
        fractionalBoxBlurAlpha (*I, blurred, 17.0f * scaleOf (image));
        blurred.invertRegion (nullptr);
        forEachPixel (image, [&] (uint32_t p, int x, int y)
                      { return greyOverlayShadePixel (p, I->getLinePointer (y)[x], blurred.getLinePointer (y)[x], amount); }); });
}

void pencilShadeLevelled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                          float saturation)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image)
                     {
        // Levels come first because pencilShadeInPlace measures its maps from whatever the image
        // holds on entry.
        levelled (image);
        pencilShadeInPlace (image, amount1, amount2, saturation); });
}

void pencilShadeToned (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                       float saturation)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image)
                     {
        levelled (image);
        pencilShadeInPlace (image, amount1, amount2, saturation);

        // Both masks and both blends read this frozen copy; without it the second mask would be
        // measured on pixels the first blend had already changed.
        const auto r = image.clone();
        SxImageAlphaByte m (image.width, image.height);
        // Full from 125 to 175 and fading to 0 at 70 and 230: a mean of 100 gives 255 * (1 - 25 /
        // 55) = 139.
        toneRangeMask (*r, m, 125, 175, 55);
        blendDodgeBurnGreyMasked (image, image, *r, m, 0.45f);
        // The mask can be reused because each shared pixel is rewritten, zeros included. Means up
        // to 75 get the full darkening, and from 100 up none.
        toneRangeMask (*r, m, 0, 75, 25);
        blendMultiplySquaredMasked (image, image, *r, m, 1.0f); });
}

void pencilSketchMono (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                       float sharpen, float colour)
{
    intoDestination (destination, source, [&] (SxImageRgbaBytes& image)
                     {
        const float f = scaleOf (image);
        mixToMonochrome (image, image, 0.33f, 0.34f, 0.33f, 1.0f - colour);

        // Keeps the levelled picture from before the shading, so the later mask follows the
        // original tones and not the redrawn ones.
        const auto q = image.clone();
        levelled (*q);
        image.copyPixelsFrom (*q);
        pencilShadeInPlace (image, amount1, amount2, 1.25f);

        SxImageRgbaBytes r (image.width, image.height);
        // The sharpened copy goes to r so that image still holds the unsharpened pixels to
        // composite onto.
        unsharpMaskRgba (r, image, 50.0 * (double) f, (double) sharpen);

        SxImageAlphaByte m (image.width, image.height);
        // Near-black areas keep the unsharpened result: a mean of 0 gives 0, 12 gives 122, and 25
        // or more gives 255.
        toneRangeMask (*q, m, 25, 255, 25);
        compositeOverMasked (image, r, m); });
}

void toneRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int low, int high, int softness)
{
    toneMask (image, mask, [=] (int e)
              {
        // With 64-bit values, low - softness and high + softness cannot overflow even for extreme
        // arguments.
        const int64_t a = low, b = high, c = softness, v = e;

        if (v >= a && v <= b)
            return 255;

        // Leaving here also keeps a softness of 0 from reaching the divisions below.
        if (c <= 0)
            return 0;

        if (v > a - c && v < a)
            return rampByte (1.0f - (float) (a - v) / (float) c);

        if (v > b && v < b + c)
            return rampByte (1.0f - (float) (v - b) / (float) c);

        return 0; });
}

void toneBandMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int low, int high, int softness)
{
    toneMask (image, mask, [=] (int e)
              {
        const int64_t a = low, b = high, c = softness, v = e;

        if (v >= a && v < b)
            return 255;

        if (c <= 0 || v >= b + c)
            return 0;

        // The distance is measured from high on both sides, so below low the value does not start
        // at 255: with low 50, high 100 and softness 80, a mean of 40 gives 255 * (1 - 60 / 80) =
        // 63.
        return rampByte (1.0f - (float) std::abs (v - b) / (float) c); });
}
