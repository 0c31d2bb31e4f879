#pragma once

#include "core/image/SxImageAlphaByte.h"

#include <cstdint>
#include <memory>

//==============================================================================
/**
    A round brush tip: a grey image whose bytes weight every pixel a dab touches.
    The tip is built from the diameter, softness (0 hard edge .. 1 soft from the
    centre) and opacity (1 gives 255), optionally times a grey pattern, and kept; a
    resampled copy for another scale is cached beside it.

    Changing a field does not rebuild the tip; call buildTip again (owners usually
    replace the whole brush). Subclasses replace the tip builder only.

    Threads: one thread at a time uses a brush (getScaledTip fills the cache).
*/
class SxBrush
{
public:
    /** The widest tip a brush builds; a larger diameter (or scaled size) acts as this
        one, so that no stored or hostile value can ask for a huge image.
    */
    static constexpr float maxTipDiameter = 4096.0f;

    SxBrush (float diameter, float softness, float opacity) noexcept;
    virtual ~SxBrush();

    SxBrush (const SxBrush&) = delete;
    SxBrush& operator= (const SxBrush&) = delete;

    /** (Re)creates the tip: width max (trunc (diameter + 0.99), 1); opacity inside the
        radius x (1 - softness), a smoothstep fall-off to the radius, 0 beyond; with a
        pattern the height follows the pattern's aspect and each byte is
        trunc (pattern byte x profile). A non-finite diameter acts as 0.
    */
    virtual void buildTip();

    /** The tip at scale (built first when missing): the tip itself when the scaled size
        equals it, otherwise a bilinear copy of size max (trunc (size x scale), 1),
        cached until another size is asked for. Owned by the brush; valid until the
        next call or the brush's destruction. Never null.
    */
    virtual SxImageAlphaByte* getScaledTip (float scale);

    /** The byte of the tip getScaledTip last returned at (trunc (x), trunc (y)); 0
        outside it or before any getScaledTip.
    */
    virtual uint8_t getTipValue (float x, float y) const noexcept;

    /** Attaches a grey pattern (taken over; null removes it). Takes effect at the next buildTip. */
    void setPattern (std::unique_ptr<SxImageAlphaByte> newPattern) noexcept;

    float diameter = 1.0f;
    float softness = 0.0f;
    float opacity = 1.0f;

protected:
    /** buildTip with another fall-off between the inner radius and the radius: without
        a pattern the profile there is falloff (g) x opacity, g = (R - d) / (R - r) in
        0..1; with a pattern it stays the smoothstep. */
    void buildTipWithFalloff (float (*falloff) (float g));

    std::unique_ptr<SxImageAlphaByte> tip, scaledTip, pattern;
    const SxImageAlphaByte* lastScaled = nullptr;
};

/**
    Composites colour over pixel with the given coverage (0..255); both are four bytes
    in the image's memory order A, R, G, B. The colour's alpha is scaled by the
    coverage (rounded); 0 leaves the pixel, 255 replaces it; otherwise the pixel's
    alpha is weakened by the remainder, the new alpha is their sum and each channel the
    alpha-weighted mean. Any thread.
*/
void blendColorOverPixel (uint8_t* pixel, const uint8_t* colour, int coverage) noexcept;
