/*
 * Blends, fills and rewrites 32-bit pixels whose low byte is alpha and whose upper three bytes are
 * colour channels. The compositing functions turn away empty images, reduce the box to an
 * inclusive pixel span that all the images share, and run a small per-pixel step over it. That
 * step derives a weight of 0 to 255 from source alpha, mask or opacity, leaves or copies the pixel
 * at the extremes, and otherwise mixes. The remaining methods edit alpha, colours or byte order in
 * place. Colours are treated as straight, not multiplied by alpha, except where a function name
 * says premultiplied, so the conversions must run at the matching point.
 */
#include "core/geometry/SxCompositing.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>

namespace
{
// The pixels to process: the box (or the whole destination) limited to the size
// every image involved shares. A box reaching beyond that is a caller mistake.
SxPixelSpan spanFor (const SxBounds* box, int dstWidth, int dstHeight, int sharedWidth, int sharedHeight) noexcept
{
    // Both sizes are read only inside the assertion below, which release builds leave out.
    juce::ignoreUnused (dstWidth, dstHeight);

    // Without a box the sizes must match, because the whole destination is meant; with one, the
    // images may differ in size as long as the box lies inside the shared part.
    if (box == nullptr)
    {
        jassert (sharedWidth == dstWidth && sharedHeight == dstHeight); // the images must be the same size
        return pixelSpanOf (nullptr, sharedWidth, sharedHeight);
    }

    // Right and bottom are the last pixels included, not one past them, hence the strict
    // comparison with the size and the <= in the loops over a span.
    jassert (box->left >= 0.0f && box->top >= 0.0f && box->right < (float) sharedWidth && box->bottom < (float) sharedHeight);
    return pixelSpanOf (*box, sharedWidth, sharedHeight);
}

SxPixelSpan spanFor (const SxBounds* box, const SxImageRgbaBytes& dst, const SxImageRgbaBytes& src) noexcept
{
    return spanFor (box, dst.width, dst.height, std::min (dst.width, src.width), std::min (dst.height, src.height));
}

SxPixelSpan spanFor (const SxBounds* box, const SxImageRgbaBytes& dst, const SxImageAlphaByte& mask) noexcept
{
    return spanFor (box, dst.width, dst.height, std::min (dst.width, mask.width), std::min (dst.height, mask.height));
}

SxPixelSpan spanFor (const SxBounds* box, const SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask) noexcept
{
    // Taking the smallest width and height of the three keeps every row access inside each image,
    // even where the assertions are compiled out.
    return spanFor (box, dst.width, dst.height, std::min ({ dst.width, src.width, mask.width }), std::min ({ dst.height, src.height, mask.height }));
}

constexpr uint32_t channelOf (uint32_t p, int shift) noexcept { return (p >> shift) & 0xffu; }

// Calls f (dst pixel, other value) over the span, other being a second image's
// pixel or a mask's byte at the same coordinates.
template <typename Other, typename PixelFunction>
void forEachPair (SxImageRgbaBytes& dst, const Other& other, const SxPixelSpan& span, PixelFunction&& f) noexcept
{
    // Both ends are included, so a span whose end lies before its start runs no iterations and
    // leaves dst untouched.
    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* d = dst.getLinePointer (y);
        const auto* o = other.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
            f (d[x], o[x]);
    }
}

// Calls f (dst pixel, src pixel, mask byte) over the span.
template <typename PixelFunction>
void forEachTriple (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxPixelSpan& span, PixelFunction&& f) noexcept
{
    // All three images are read at the same coordinates, so the span must already be limited to
    // the smallest of them.
    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* d = dst.getLinePointer (y);
        const auto* s = src.getLinePointer (y);
        const auto* m = mask.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
            f (d[x], s[x], m[x]);
    }
}

// The over step of the masked family, in double precision: the source colour with
// weight w (1..255) over dst; the pixel's alpha becomes (int) f for
// f = (255 - dst alpha) * w / 255 + dst alpha.
uint32_t maskedOverStep (uint32_t dst, uint32_t src, uint32_t w) noexcept
{
    const uint32_t dstA = dst & 0xffu;
    // As w is at least 1, f is at least 1 too and the reciprocal below is finite. Example: dst
    // alpha 128 and w 128 give 127 * 128 / 255 + 128 = 191.75, stored as 191.
    const double f = (double) ((255 - dstA) * w) / 255.0 + (double) dstA;
    const double inv = 1.0 / f;
    // Equals dst alpha * (255 - w) / 255, the part of the old pixel that still shows. The
    // unrounded f is used here and in the reciprocal, so the two weights add up to exactly what
    // they are divided by.
    const double dstWeight = f - (double) w;
    uint32_t result = (uint32_t) (int) f;

    for (int shift = 8; shift < 32; shift += 8)
    {
        // The 0.5 rounds to nearest. Continuing the example, src 200 over dst 100 gives (200 * 128
        // + 100 * 63.75) / 191.75 = 166.75, stored as 167.
        const double c = ((double) channelOf (src, shift) * w + (double) channelOf (dst, shift) * dstWeight) * inv + 0.5;
        // The limit keeps the value within its byte; anything larger would spill into the next
        // channel.
        result |= (uint32_t) std::min (255, (int) c) << shift;
    }

    return result;
}

// Shared body of compositeOverMasked and its inverse and opacity variants.
template <typename Weight>
void compositeMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxPixelSpan& span, Weight&& weightOf) noexcept
{
    auto perPixel = [&] (uint32_t& d, uint32_t s, uint8_t m)
    {
        // weightOf receives the mask byte and the source alpha, and must return 0 to 255, the
        // range maskedOverStep works in.
        const uint32_t w = weightOf (m, s & 0xffu);

        // Weight 0 has to be skipped: over a fully transparent dst it would make f zero and the
        // reciprocal infinite.
        if (w > 0)
            d = maskedOverStep (d, s, w);
    };

    forEachTriple (dst, src, mask, span, perPixel);
}

// A source pixel over dst with weight a: nothing at 0, a copy at 255.
inline void overWithWeight (uint32_t& d, uint32_t s, uint32_t a) noexcept
{
    // The copy takes the whole source pixel, its alpha included, so a weight of 255 is expected to
    // come with an opaque source.
    if (a == 255)
        d = s;
    else if (a != 0)
        d = overStep (d, s, a);
}

// The premultiplied over step: colours (dst * d' + src * 255) / outA, clamped.
uint32_t premultipliedOverStep (uint32_t dst, uint32_t src, uint32_t a) noexcept
{
    // The share of dst alpha left uncovered by the source. It cannot exceed 255 - a, which keeps
    // outA a valid byte and table index.
    const uint32_t kept = div255 ((255 - a) * (dst & 0xffu));
    const uint32_t outA = a + kept;
    const float inv = overReciprocals[outA];
    uint32_t result = outA;

    for (int shift = 8; shift < 32; shift += 8)
    {
        // The source colour already contains its alpha, so it is scaled by 255 rather than by a,
        // while the straight dst colour is scaled by its kept alpha; the result is straight.
        // Example: a 128 over opaque dst keeps 127, so src 100 and dst 200 give (200 * 127 + 100 *
        // 255) / 255 = 199.6, stored as 199.
        const float c = (float) (int) (channelOf (dst, shift) * kept + channelOf (src, shift) * 255u) * inv;
        result |= (uint32_t) truncToByte (c) << shift;
    }

    return result;
}

// The colour composited through a coverage a (0..255): nothing, the opaque colour,
// or the over step.
inline void fillColourPixel (uint32_t& pixel, uint32_t colour, uint32_t a) noexcept
{
    if (a == 0)
        return;

    // Full coverage sets the alpha byte outright, so the stored pixel is opaque whatever alpha the
    // colour carries.
    pixel = a >= 255 ? (colour | 0xffu) : overStep (pixel, colour, a);
}

inline uint32_t maskedColourAlpha (uint32_t colourAlpha, uint32_t maskValue) noexcept
{
    // Truncates, so colour alpha 128 through mask 128 gives 64.25, used as 64. The result reaches
    // 255 only when both inputs are 255.
    return (uint32_t) ((float) colourAlpha / 255.0f * (float) maskValue);
}

template <typename PixelFunction>
void forEachPixel (SxImageRgbaBytes& image, PixelFunction&& f) noexcept
{
    // The whole-image methods that call this directly carry no check of their own and depend on
    // this one.
    if (image.isEmpty())
        return;

    auto* p = image.pixels;
    // Walks the image as one run, which requires rows to follow each other without padding. The
    // product is formed in size_t so that a large image does not overflow int.
    const auto* end = p + (size_t) image.width * (size_t) image.height;

    for (; p != end; ++p)
        f (*p);
}

template <typename PixelFunction>
void forEachPixelIn (SxImageRgbaBytes& image, const SxPixelSpan& span, PixelFunction&& f) noexcept
{
    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* row = image.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
            f (row[x]);
    }
}

inline uint32_t withAlpha (uint32_t p, uint32_t a) noexcept { return (p & 0xffffff00u) | (a & 0xffu); }

inline uint32_t unpremultiplied (uint32_t p) noexcept
{
    const uint32_t a = p & 0xffu;

    // Avoids dividing by zero; the colour of a fully transparent pixel cannot be recovered, so it
    // becomes 0.
    if (a == 0)
        return 0;

    // A channel larger than its alpha is not valid premultiplied data and is limited: 200 at alpha
    // 100 would give 510, which would run into the next byte.
    auto channel = [&] (int shift)
    { return std::min (255u, channelOf (p, shift) * 255u / a) << shift; };
    return a | channel (8) | channel (16) | channel (24);
}
} // namespace

//==============================================================================
void compositeOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* box) noexcept
{
    if (! dst.isEmpty() && ! src.isEmpty())
        forEachPair (dst, src, spanFor (box, dst, src), [] (uint32_t& d, uint32_t s)
                     { overWithWeight (d, s, s & 0xffu); });
}

void compositePremultipliedOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* box) noexcept
{
    // Testing before spanFor also keeps its same-size assertion from firing for an empty image.
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto perPixel = [] (uint32_t& d, uint32_t s)
    {
        const uint32_t a = s & 0xffu;

        // At alpha 255 premultiplied and straight colours are the same, so the pixel can be copied
        // without conversion.
        if (a == 255)
            d = s;
        else if (a != 0)
            d = premultipliedOverStep (d, s, a);
    };

    forEachPair (dst, src, spanFor (box, dst, src), perPixel);
}

void compositeOverWithOpacity (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float opacity, const SxBounds* box) noexcept
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    jassert (opacity >= 0.0f && opacity <= 1.0f);
    // Opacity becomes a byte once, outside the loop, and then scales each source alpha. It must
    // lie in 0 to 1, since the mask wraps larger values instead of limiting them.
    const uint32_t o = (uint32_t) truncCoordinate ((double) (opacity * 255.0f)) & 0xffu;

    forEachPair (dst, src, spanFor (box, dst, src), [o] (uint32_t& d, uint32_t s)
                 { overWithWeight (d, s, div255 ((s & 0xffu) * o)); });
}

void compositeOverMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBounds* box) noexcept
{
    if (dst.isEmpty() || src.isEmpty() || mask.isEmpty())
        return;

    // Integer division truncates: mask 128 with source alpha 200 gives 25600 / 255 = 100. The
    // product cannot exceed 255 * 255, so the weight stays within a byte.
    compositeMasked (dst, src, mask, spanFor (box, dst, src, mask), [] (uint32_t m, uint32_t srcA)
                     { return m * srcA / 255u; });
}

void compositeOverInverseMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBounds* box) noexcept
{
    if (dst.isEmpty() || src.isEmpty() || mask.isEmpty())
        return;

    // The complement of the weight in compositeOverMasked, but each is truncated separately: for
    // mask 128 and source alpha 200 they are 99 and 100, one short of 200.
    compositeMasked (dst, src, mask, spanFor (box, dst, src, mask), [] (uint32_t m, uint32_t srcA)
                     { return (255u - m) * srcA / 255u; });
}

void compositeOverMaskedWithOpacity (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, float opacity, const SxBounds* box) noexcept
{
    if (dst.isEmpty() || src.isEmpty() || mask.isEmpty())
        return;

    jassert (opacity >= 0.0f && opacity <= 1.0f);
    // Acts where the assertion is compiled out. NaN is replaced first, and the limits keep the
    // weight below within 0 to 255, as maskedOverStep needs.
    opacity = juce::jlimit (0.0f, 1.0f, std::isnan (opacity) ? 0.0f : opacity);

    SxBounds clipped = box != nullptr ? *box : SxBounds::empty();
    clipped.clipTo ({ 0.0f, 0.0f, (float) src.width - 1.0f, (float) src.height - 1.0f });

    const auto span = pixelSpanOf (clipped, std::min ({ dst.width, src.width, mask.width }), std::min ({ dst.height, src.height, mask.height }));

    // Stays in float until the end, so there is a single truncation: mask 128, opacity 0.5 and
    // source alpha 200 give 50.2, used as 50.
    compositeMasked (dst, src, mask, span, [opacity] (uint32_t m, uint32_t srcA)
                     { return (uint32_t) ((float) m * opacity * (float) srcA / 255.0f); });
}

void fillColourThroughMask (SxImageRgbaBytes& dst, uint32_t colour, const SxImageAlphaByte& mask, const SxBounds* box) noexcept
{
    if (dst.isEmpty() || mask.isEmpty())
        return;

    const uint32_t colourAlpha = colour & 0xffu;
    // The captured colour alpha and the mask byte combine into one coverage per pixel, so a
    // translucent colour stays translucent even where the mask is 255.
    forEachPair (dst, mask, spanFor (box, dst, mask), [=] (uint32_t& d, uint8_t m)
                 { fillColourPixel (d, colour, maskedColourAlpha (colourAlpha, m)); });
}

void compositeOntoOther (SxImageRgbaBytes& image, const SxImageRgbaBytes& other, float opacity, const SxBounds* box) noexcept
{
    if (image.isEmpty() || other.isEmpty())
        return;

    // Here the image being written is the upper layer: p lies over q and the result replaces p,
    // the reverse of compositeOver. That is why overStep below gets q as its destination.
    auto perPixel = [opacity] (uint32_t& p, uint32_t q)
    {
        const uint32_t a = (uint32_t) truncToByte ((float) (p & 0xffu) * opacity);

        // Where the upper layer contributes nothing, the lower pixel is taken whole, alpha
        // included. At 255 only the alpha is set, because p's own may be lower: alpha 170 at
        // opacity 1.5 gives 255.
        if (a == 0)
            p = q;
        else if (a == 255)
            p |= 0xffu;
        else
            p = overStep (q, p, a);
    };

    forEachPair (image, other, spanFor (box, image, other), perPixel);
}

//==============================================================================
void SxImageRgbaBytes::fillColourThroughMaskAt (uint32_t colour, const SxImageAlphaByte& mask, int xOffset, int yOffset, const SxBounds* box) noexcept
{
    if (isEmpty() || mask.isEmpty())
        return;

    const SxBounds whole { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f };
    // The span is in mask coordinates, and so is a box passed in; the offsets are added only when
    // the destination row is addressed.
    auto span = pixelSpanOf (box != nullptr ? *box : whole, mask.width, mask.height);

    // Mask pixels whose destination falls outside this image are skipped.
    span.x0 = (int) std::max<int64_t> (span.x0, -(int64_t) xOffset);
    span.y0 = (int) std::max<int64_t> (span.y0, -(int64_t) yOffset);
    // Computed in 64 bits because subtracting a large negative offset could leave the range of
    // int. Example: with width 100, offset 70 ends the mask columns at 29, while offset -20 starts
    // them at 20.
    span.x1 = (int) std::min<int64_t> (span.x1, (int64_t) width - 1 - xOffset);
    span.y1 = (int) std::min<int64_t> (span.y1, (int64_t) height - 1 - yOffset);

    const uint32_t colourAlpha = colour & 0xffu;

    for (int my = span.y0; my <= span.y1; ++my)
    {
        // Shifting the row by xOffset lets one index, the mask column, serve both rows. The
        // clipping above must come first, as it is what keeps row and column inside this image.
        auto* d = getLinePointer (my + yOffset) + xOffset;
        const auto* m = mask.getLinePointer (my);

        for (int mx = span.x0; mx <= span.x1; ++mx)
            fillColourPixel (d[mx], colour, maskedColourAlpha (colourAlpha, m[mx]));
    }
}

void SxImageRgbaBytes::fillColourThroughInverseMask (uint32_t colour, const SxImageAlphaByte& mask) noexcept
{
    if (isEmpty() || mask.isEmpty())
        return;

    const uint32_t colourAlpha = colour & 0xffu;
    // The mask is inverted before it scales the colour alpha, so mask 0 receives the colour at its
    // full alpha and mask 255 leaves the pixel alone.
    forEachPair (*this, mask, spanFor (nullptr, *this, mask), [=] (uint32_t& d, uint8_t m)
                 { fillColourPixel (d, colour, maskedColourAlpha (colourAlpha, 255u - m)); });
}

void SxImageRgbaBytes::flattenOntoColour (uint32_t colour) noexcept
{
    // The colour acts as the background. A fully transparent pixel takes it with its alpha, an
    // opaque pixel stays, and the rest are mixed over it by their own alpha.
    auto perPixel = [colour] (uint32_t& p)
    {
        const uint32_t a = p & 0xffu;

        if (a == 0)
            p = colour;
        else if (a != 255)
            p = overStep (colour, p, a);
    };

    forEachPixel (*this, perPixel);
}

void SxImageRgbaBytes::blendWith (const SxImageRgbaBytes& other, float t, const SxBounds* box) noexcept
{
    if (isEmpty() || other.isEmpty())
        return;

    SxBounds clipped = box != nullptr ? *box : SxBounds::empty();
    clipped.clipTo ({ 0.0f, 0.0f, (float) other.width - 1.0f, (float) other.height - 1.0f });

    forEachPair (*this, other, pixelSpanOf (clipped, std::min (width, other.width), std::min (height, other.height)), [t] (uint32_t& d, uint32_t o)
                 { lerpPixel (d, o, t); });
}

void SxImageRgbaBytes::blendWithMasked (const SxImageRgbaBytes& other, const SxImageAlphaByte& mask, float t) noexcept
{
    if (isEmpty() || other.isEmpty() || mask.isEmpty())
        return;

    // The mask scales the blend amount per pixel: mask 51 with t 0.5 blends by 0.1, and mask 0 by
    // nothing.
    forEachTriple (*this, other, mask, spanFor (nullptr, *this, other, mask), [t] (uint32_t& d, uint32_t o, uint8_t m)
                   { lerpPixel (d, o, (float) m / 255.0f * t); });
}

void SxImageRgbaBytes::blendTowardColour (uint32_t colour, float t) noexcept
{
    forEachPixel (*this, [&] (uint32_t& p)
                  { lerpPixel (p, colour, t); });
}

void SxImageRgbaBytes::fadeAlpha (float amount, const SxBounds* box) noexcept
{
    if (isEmpty())
        return;

    // Alpha shrinks in proportion while the colours stay: alpha 200 with amount 0.25 becomes 150.
    const float keep = 1.0f - amount;
    forEachPixelIn (*this, spanFor (box, width, height, width, height), [keep] (uint32_t& p)
                    { p = withAlpha (p, (uint32_t) truncToByte (keep * (float) (p & 0xffu))); });
}

void SxImageRgbaBytes::raiseAlpha (float amount) noexcept
{
    // Moves alpha toward 255 instead of adding a fixed step: alpha 100 with amount 0.25 gives 75 +
    // 63.75, stored as 138, and amount 1 makes every pixel opaque.
    const float keep = 1.0f - amount;
    const float add = amount * 255.0f;
    forEachPixel (*this, [keep, add] (uint32_t& p)
                  { p = withAlpha (p, (uint32_t) truncToByte (keep * (float) (p & 0xffu) + add)); });
}

namespace
{
// alpha = trunc (factor / 255 * alpha), the colours kept.
inline void scaleAlpha (uint32_t& p, uint32_t factor) noexcept
{
    // Truncated, so a factor of 128 turns alpha 200 into 100, and a factor of 255 leaves it as it
    // is.
    p = withAlpha (p, (uint32_t) truncToByte ((float) factor / 255.0f * (float) (p & 0xffu)));
}
} // namespace

void SxImageRgbaBytes::multiplyAlphaBy (const SxImageRgbaBytes& other, const SxBounds* box) noexcept
{
    if (isEmpty() || other.isEmpty())
        return;

    SxBounds clipped = box != nullptr ? *box : SxBounds::empty();
    clipped.clipTo ({ 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f });

    // Only the other image's alpha is used; its colours have no effect.
    forEachPair (*this, other, pixelSpanOf (clipped, std::min (width, other.width), std::min (height, other.height)), [] (uint32_t& d, uint32_t o)
                 { scaleAlpha (d, o & 0xffu); });
}

void SxImageRgbaBytes::multiplyAlphaByMask (const SxImageAlphaByte& mask) noexcept
{
    if (! isEmpty() && ! mask.isEmpty())
        forEachPair (*this, mask, spanFor (nullptr, *this, mask), [] (uint32_t& d, uint8_t m)
                     { scaleAlpha (d, m); });
}

SxBounds SxImageRgbaBytes::getAlphaBounds (uint8_t threshold) const noexcept
{
    // Starting values that any hit replaces. If no pixel passes, they are returned as they are, so
    // a non-empty image gives a box with left greater than right and top greater than bottom,
    // which callers can test for.
    int minX = width, minY = height, maxX = 0, maxY = 0;

    if (! isEmpty())
    {
        for (int y = 0; y < height; ++y)
        {
            const auto* row = getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                // Strictly above, so a threshold of 0 finds every pixel that is not fully
                // transparent and 255 finds none.
                if ((row[x] & 0xffu) > threshold)
                {
                    minX = std::min (minX, x);
                    maxX = std::max (maxX, x);
                    minY = std::min (minY, y);
                    maxY = std::max (maxY, y);
                }
            }
        }
    }

    // Right and bottom are the last matching pixels, the same inclusive convention that spanFor
    // expects of a box.
    return { (float) minX, (float) minY, (float) maxX, (float) maxY };
}

//==============================================================================
void SxImageRgbaBytes::invertColours() noexcept
{
    // Flips the three colour bytes to 255 minus their value and leaves alpha; a second call
    // restores the image.
    forEachPixel (*this, [] (uint32_t& p)
                  { p ^= 0xffffff00u; });
}

void SxImageRgbaBytes::premultiplyAlpha() noexcept
{
    auto perPixel = [] (uint32_t& p)
    {
        const uint32_t a = p & 0xffu;
        const float f = (float) a / 255.0f;
        // Truncation loses precision: 200 at alpha 128 becomes 100, which unpremultiplyAlpha turns
        // back into 199. At alpha 0 the colour is lost altogether.
        auto channel = [&] (int shift)
        { return (uint32_t) ((float) channelOf (p, shift) * f) << shift; };
        p = a | channel (8) | channel (16) | channel (24);
    };

    forEachPixel (*this, perPixel);
}

void SxImageRgbaBytes::unpremultiplyAlpha() noexcept
{
    forEachPixel (*this, [] (uint32_t& p)
                  { p = unpremultiplied (p); });
}

void SxImageRgbaBytes::unpremultiplySwappingRedBlue() noexcept
{
    auto perPixel = [] (uint32_t& p)
    {
        const uint32_t q = unpremultiplied (p);
        // Alpha and the middle channel stay while the two outer colour bytes trade places:
        // 0x11223344 becomes 0x33221144.
        p = (q & 0x00ff00ffu) | ((q >> 16) & 0x0000ff00u) | ((q << 16) & 0xff000000u);
    };

    forEachPixel (*this, perPixel);
}

void SxImageRgbaBytes::convertToRgbaOrder() noexcept
{
    // Rotates the pixel by one byte, 0x11223344 to 0x44112233, which moves alpha to the top. The
    // other methods here expect alpha in the low byte, so convertToArgbOrder, the exact inverse,
    // has to run before they are used again.
    forEachPixel (*this, [] (uint32_t& p)
                  { p = (p >> 8) | (p << 24); });
}

void SxImageRgbaBytes::convertToArgbOrder() noexcept
{
    forEachPixel (*this, [] (uint32_t& p)
                  { p = (p << 8) | (p >> 24); });
}

namespace
{
int channelShift (int channel) noexcept
{
    // Channel 0 is alpha and 1 to 3 are the colour bytes from low to high; any other number also
    // selects the highest byte.
    return channel == 0 ? 0 : (channel == 1 ? 8 : (channel == 2 ? 16 : 24));
}
} // namespace

void SxImageRgbaBytes::copyChannelTo (SxImageAlphaByte& mask, int channel) const noexcept
{
    if (isEmpty() || mask.isEmpty())
        return;

    jassert (mask.width == width && mask.height == height);
    const int shift = channelShift (channel);

    // Only the shared area is copied, so mask bytes beyond this image keep their values where the
    // assertion is compiled out.
    for (int y = 0; y < std::min (height, mask.height); ++y)
    {
        const auto* s = getLinePointer (y);
        auto* m = mask.getLinePointer (y);

        for (int x = 0; x < std::min (width, mask.width); ++x)
            m[x] = (uint8_t) (s[x] >> shift);
    }
}

void SxImageRgbaBytes::copyChannelFrom (const SxImageAlphaByte& mask, int channel) noexcept
{
    if (isEmpty() || mask.isEmpty())
        return;

    jassert (mask.width == width && mask.height == height);
    const int shift = channelShift (channel);
    // Clears just the target byte, for example 0xff00ffff for channel 2, so the other three
    // channels survive the write below.
    const uint32_t keep = ~(0xffu << shift);

    for (int y = 0; y < std::min (height, mask.height); ++y)
    {
        auto* d = getLinePointer (y);
        const auto* m = mask.getLinePointer (y);

        for (int x = 0; x < std::min (width, mask.width); ++x)
            d[x] = (d[x] & keep) | ((uint32_t) m[x] << shift);
    }
}

float SxImageRgbaBytes::directionAt (float x, float y) const noexcept
{
    const uint32_t p = getPixel (truncCoordinate (x), truncCoordinate (y));
    // The four bytes form two opposing pairs whose differences are the vector's components, so the
    // alpha byte holds direction data here, not opacity. Bytes of 200 against 100 in both pairs
    // give (100, 100), an angle of pi / 4.
    const float vx = (float) channelOf (p, 8) - (float) channelOf (p, 24);
    const float vy = (float) channelOf (p, 16) - (float) channelOf (p, 0);
    const float length = std::sqrt (vx * vx + vy * vy);

    // Equal pairs have no direction and would divide by zero. The 0 returned is also the angle of
    // a vector along positive x, so callers cannot tell the two apart.
    if (length == 0.0f)
        return 0.0f;

    return std::atan2 (vy / length, vx / length);
}
