/*
 * Paints shadows and grey relief into an RGBA picture in place. The three shadow functions share
 * one path: take coverage bytes, soften a private copy with two box passes, then shift and colour
 * it, so a caller's mask is never changed. Two of them lay the colour over the picture through
 * drawMaskedColour, while dropShadowBehind takes the picture's own alpha as the shape and puts the
 * shadow under it. The relief step uses no blur and shifts the colour channels by a signed amount.
 */
#include "effects/SxShadingOps.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxShadingKernel.h"
#include "filters/SxBoxBlur.h"

#include <cstring>
#include <memory>

namespace
{
    /** The two box passes of radius blur / 2 that soften every mask shadow, in place. */
    void softenMask (SxImageAlphaByte& mask, float blur)
    {
        boxBlurAlpha (mask, mask, blur / 2.0f);
        boxBlurAlpha (mask, mask, blur / 2.0f);
    }

    /** The colour drawn over a pixel with alpha b = div255 (v * colour alpha): opaque
        replaces the pixel by the colour at alpha 255, otherwise the over step.
    */
    inline void drawMaskedColour (uint32_t& pixel, uint32_t colour, uint32_t v) noexcept
    {
        // Both alphas scale each other: v = 128 with an opaque colour gives 128. The product can
        // also come out as 0 for faint pairs, such as 1 and 100, and the pixel is then left alone.
        const uint32_t b = div255 (v * pixelAlpha (colour));

        if (b == 0)
            return;

        pixel = b == 255 ? (colour | 0xffu) : overStep (pixel, colour, b);
    }
}

//==============================================================================
void addRelief (SxImageRgbaBytes& image, const SxImageAlphaByte& grey, float amount, const SxBounds* area)
{
    // The smaller of the two sizes keeps both line pointers in range when picture and relief
    // differ.
    const int w = juce::jmin (image.width, grey.width);
    const int h = juce::jmin (image.height, grey.height);

    if (image.isEmpty() || grey.isEmpty() || w <= 0 || h <= 0)
        return;

    SxBounds box { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };

    if (area != nullptr)
    {
        SxBounds given = *area;
        given.clipTo (box);
        box = given;
    }

    const int x0 = truncLimited (box.left, 0, w - 1);
    // The lower limit of -1 lets the right edge fall before column 0, so the loop runs zero times.
    const int x1 = truncLimited (box.right, -1, w - 1);
    const int y0 = truncLimited (box.top, 0, h - 1);
    const int y1 = truncLimited (box.bottom, -1, h - 1);

    for (int y = y0; y <= y1; ++y)
    {
        uint32_t* line = image.getLinePointer (y);
        const uint8_t* relief = grey.getLinePointer (y);

        for (int x = x0; x <= x1; ++x)
        {
            // Grey 127 is neutral. Grey 147 at amount 0.25 adds 20 * 0.25 * 2 = 10 to red, green
            // and blue; alpha is kept.
            const float delta = (float) ((int) relief[x] - 127) * amount * 2.0f;
            const uint32_t p = line[x];
            auto channel = [delta] (uint32_t c) { return (uint32_t) truncToByte ((float) c + delta); };
            line[x] = makePixel (pixelAlpha (p), channel (pixelRed (p)), channel (pixelGreen (p)), channel (pixelBlue (p)));
        }
    }
}

// The area chooses which mask bytes are read; the write loops test only against the picture's
// edges.
void drawBlurredMaskOver (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour, float blur,
                          float offsetX, float offsetY, const SxBounds* area)
{
    if (image.isEmpty() || mask.isEmpty())
        return;

    SxBounds box { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };

    if (area != nullptr)
    {
        if (area->left > area->right || area->top > area->bottom)
            return;

        box = *area;
    }

    // The mask bytes drawn into the area come from the area moved back by the offset;
    // the margin lets the blur reach in from outside it.
    const int dx = truncLimited (offsetX, -(1 << 24), 1 << 24);
    // The limit of 2^24 keeps the later index sums well inside int, and whole numbers up to it are
    // exact as floats.
    const int dy = truncLimited (offsetY, -(1 << 24), 1 << 24);
    const float margin = blur * 1.25f;
    // With left 100, blur 8 and dx 6 the part starts at 100 - 10 - 6 = 84. Two passes of radius 4
    // reach 8 pixels, inside the margin of 10.
    SxBounds part { box.left - margin - (float) dx, box.top - margin - (float) dy,
                    box.right + margin - (float) dx, box.bottom + margin - (float) dy };

    // A part wholly off the mask must leave here, since the limits below would pull it onto an
    // edge row or column. Written as a negated test, it also rejects NaN.
    if (! (part.right >= 0.0f && part.bottom >= 0.0f && part.left <= (float) (mask.width - 1)
           && part.top <= (float) (mask.height - 1)))
        return;

    part.clipTo ({ 0.0f, 0.0f, (float) (mask.width - 1), (float) (mask.height - 1) });
    const int left = truncLimited (part.left, 0, mask.width - 1);
    const int top = truncLimited (part.top, 0, mask.height - 1);
    const int right = truncLimited (part.right, 0, mask.width - 1);
    const int bottom = truncLimited (part.bottom, 0, mask.height - 1);

    // Both edges are inclusive, hence the + 1.
    SxImageAlphaByte piece (right - left + 1, bottom - top + 1);

    for (int y = top; y <= bottom; ++y)
        std::memcpy (piece.getLinePointer (y - top), mask.getLinePointer (y) + left, (size_t) piece.width);

    softenMask (piece, blur);

    for (int py = 0; py < piece.height; ++py)
    {
        const int y = top + py + dy;

        if (y < 0 || y >= image.height)
            continue;

        const uint8_t* values = piece.getLinePointer (py);
        uint32_t* line = image.getLinePointer (y);

        for (int px = 0; px < piece.width; ++px)
        {
            const int x = left + px + dx;

            if (x >= 0 && x < image.width && values[px] != 0)
                drawMaskedColour (line[x], colour, values[px]);
        }
    }
}

void dropShadowBehind (SxImageRgbaBytes& image, uint32_t colour, float blur, float offsetX, float offsetY)
{
    if (image.isEmpty())
        return;

    SxImageAlphaByte shape;
    // The alpha is copied before any pixel is written, because the shadow goes into the same
    // picture that supplies its shape.
    copyAlphaFrom (shape, image);
    softenMask (shape, blur);

    const int dx = truncLimited (offsetX, -(1 << 24), 1 << 24);
    const int dy = truncLimited (offsetY, -(1 << 24), 1 << 24);
    const uint32_t colourAlpha = pixelAlpha (colour);

    for (int my = 0; my < shape.height; ++my)
    {
        const int y = my + dy;

        if (y < 0 || y >= image.height)
            continue;

        const uint8_t* values = shape.getLinePointer (my);
        uint32_t* line = image.getLinePointer (y);

        for (int mx = 0; mx < shape.width; ++mx)
        {
            const int x = mx + dx;

            if (x < 0 || x >= image.width)
                continue;

            // Keeps the colour's upper three bytes and replaces its alpha with the scaled
            // coverage.
            const uint32_t shadow = (colour & ~0xffu) | div255 (values[mx] * colourAlpha);
            line[x] = drawOverShadow (line[x], shadow);
        }
    }
}

void drawShadowMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour, float blur,
                     float offsetX, float offsetY, const SxStrokePoint& position)
{
    if (image.isEmpty() || mask.isEmpty())
        return;

    auto soft = mask.clone();
    softenMask (*soft, blur);

    // Walks picture pixels and looks up the mask, the reverse of the functions above, so the
    // fractions of position and offset are summed before truncation.
    for (int y = 0; y < image.height; ++y)
    {
        // The limits -1 and height both lie outside the mask, so a miss is skipped instead of
        // repeating an edge row. Row 10 with position 5 and offset 3 reads mask row 12.
        const int my = truncLimited ((float) y + position.y - offsetY, -1, soft->height);

        if (my < 0 || my >= soft->height)
            continue;

        const uint8_t* values = soft->getLinePointer (my);
        uint32_t* line = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const int mx = truncLimited ((float) x + position.x - offsetX, -1, soft->width);

            if (mx >= 0 && mx < soft->width && values[mx] != 0)
                drawMaskedColour (line[x], colour, values[mx]);
        }
    }
}
