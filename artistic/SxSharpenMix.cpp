/*
 * Sharpens images by pushing them away from a blurred copy of themselves, and separately mixes
 * pixels toward a weighted grey. Both sharpen overloads go through blurForSharpen, which leaves
 * the blur in the destination and then calls back their pixel loop. That loop reads the blur from
 * the destination and overwrites it with the result, so no further buffer is needed. The small
 * boxBlur and blend overloads let one template serve both image types.
 */
#include "artistic/SxSharpenMix.h"

#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The radius as the sharpening uses it: not finite or below 0 counts as 0, and
        beyond the image it changes nothing more.
    */
    float usableRadius (float radius, int w, int h) noexcept
    {
        // The negated test also catches NaN, which would fail a plain radius <= 0.
        if (! (radius > 0.0f))
            return 0.0f;

        // The cap also keeps ceil (radius) small enough to convert to int in the caller.
        return std::min (radius, (float) (std::max (w, h) + 1));
    }

    void boxBlur (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, float r)  { boxBlurRgba (s, d, r); }
    void boxBlur (const SxImageAlphaByte& s, SxImageAlphaByte& d, float r)   { boxBlurAlpha (s, d, r); }
    void blend (SxImageRgbaBytes& d, const SxImageRgbaBytes& o, float t)     { d.blendWith (o, t, nullptr); }
    void blend (SxImageAlphaByte& d, const SxImageAlphaByte& o, float t)     { d.blendWith (o, t); }   // g = trunc (t x 256)

    /** The source to read (a private copy when it is the destination), and the
        destination set to the blur blended between trunc (radius) and ceil (radius).
        Calls apply (source) to finish, so the private copy lives long enough.
    */
    template <typename Image, typename Apply>
    void blurForSharpen (Image& destination, const Image& source, float radius, Apply&& apply)
    {
        if (source.isEmpty() || destination.isEmpty())
            return;

        std::unique_ptr<Image> privateCopy;
        const Image* s = &source;

        // Blurring overwrites the destination before apply reads the source, so working in place
        // needs the original kept aside.
        if (&source == &destination)
        {
            privateCopy = source.clone();
            s = privateCopy.get();
        }

        radius = usableRadius (radius, s->width, s->height);
        // Radius 2.3 gives R = 3 and a blend weight of 0.3 for the larger blur. A whole radius of
        // 2 gives R = 2 and weight 1. Radius 0 still gives R = 1, but with weight 0, so the larger
        // blur adds nothing.
        const float R = (float) std::max ((int) std::ceil (radius), 1);

        {
            // The clone only supplies a buffer of the right size and is then blurred into. The
            // enclosing block frees it before apply runs.
            auto ceilingBlur = s->clone();
            boxBlur (*s, *ceilingBlur, R);
            boxBlur (*s, destination, radius);
            blend (destination, *ceilingBlur, 1.0f - (R - radius));
        }

        apply (*s, std::min (s->width, destination.width), std::min (s->height, destination.height));
    }
} // namespace

void sharpen (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount, float radius)
{
    blurForSharpen (destination, source, radius, [&] (const SxImageRgbaBytes& s, int w, int h)
    {
        for (int y = 0; y < h; ++y)
        {
            const uint32_t* in = s.getLinePointer (y);
            uint32_t* out = destination.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                const uint32_t S = in[x];
                // Still the blur at this point, so it must be read before out[x] is written.
                const uint32_t D = out[x];
                uint32_t result = pixelAlpha (S);

                for (int shift = 8; shift < 32; shift += 8)
                {
                    const auto sv = (float) ((S >> shift) & 0xffu);
                    const auto dv = (float) ((D >> shift) & 0xffu);
                    // Source 100 over blur 80 with amount 0.5 gives 110; where source and blur
                    // agree the pixel is unchanged, whatever the amount.
                    result |= (uint32_t) truncToByte (sv + (sv - dv) * amount) << shift;
                }

                out[x] = result;
            }
        }
    });
}

void sharpen (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float amount, float radius)
{
    blurForSharpen (destination, source, radius, [&] (const SxImageAlphaByte& s, int w, int h)
    {
        for (int y = 0; y < h; ++y)
        {
            const uint8_t* in = s.getLinePointer (y);
            uint8_t* out = destination.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                const auto sv = (float) in[x];
                // out[x] on the right is the blurred value, replaced by this same assignment.
                out[x] = (uint8_t) truncToByte (sv + (sv - (float) out[x]) * amount);
            }
        }
    });
}

void mixToMonochrome (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                      float redWeight, float greenWeight, float blueWeight, float amount, const SxBounds* area)
{
    if (destination.isEmpty())
        return;

    SxBounds box { 0.0f, 0.0f, (float) (destination.width - 1), (float) (destination.height - 1) };

    if (area != nullptr)
    {
        SxBounds clipped = *area;
        clipped.clipTo (box);
        box = clipped;
    }

    // Limits an edge to lo..hi before converting it, with NaN giving lo. The right and bottom
    // edges use lo = -1, so an area before the image leaves the loops empty.
    auto edge = [] (float v, int lo, int hi) { return ! (v > (float) lo) ? lo : (v < (float) hi ? (int) v : hi); };
    const int x0 = edge (box.left, 0, destination.width - 1), x1 = edge (box.right, -1, destination.width - 1);
    const int y0 = edge (box.top, 0, destination.height - 1), y1 = edge (box.bottom, -1, destination.height - 1);
    const float k = 1.0f - amount;
    // Derived from k, not taken from amount, so that the two weights used below complement each
    // other after rounding.
    const float m = 1.0f - k;

    for (int y = y0; y <= y1; ++y)
    {
        uint32_t* out = destination.getLinePointer (y);

        for (int x = x0; x <= x1; ++x)
        {
            // Fetched by coordinates because the box is limited to the destination's size only,
            // and the source may be smaller.
            const uint32_t p = source.getPixel (x, y);
            // With weights 0.5, 0.25 and 0.25, the pixel (100, 200, 48) has grey 112; amount 0.5
            // then moves its red from 100 to 106.
            const auto grey = (float) truncToByte ((float) pixelRed (p) * redWeight + (float) pixelGreen (p) * greenWeight
                                                   + (float) pixelBlue (p) * blueWeight);
            const auto a = (float) pixelAlpha (p);
            uint32_t result = (uint32_t) truncToByte (a * k + a * m);

            for (int shift = 8; shift < 32; shift += 8)
                result |= (uint32_t) truncToByte ((float) ((p >> shift) & 0xffu) * k + grey * m) << shift;

            out[x] = result;
        }
    }
}
