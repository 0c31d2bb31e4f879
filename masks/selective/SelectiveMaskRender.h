#pragma once

#include "core/geometry/SxGeometry.h"
#include "masks/selective/SelectMaskData.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

class SxBrush;
class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
// What the selective-mask wizard shows over the picture while it is open, all at the
// size of the picture: the filled curves as a mask and as the picture tinted blue through
// it, and the keep and drop marks of the two brushes as a mask (255 keep, 128 drop) and
// as translucent green and red dabs on a transparent ground.

/** Colours packed with alpha in the lowest byte, then red, green, blue. */
namespace SelectiveMaskColours
{
inline constexpr uint32_t keepDab = 0x00FF007Fu; // green at alpha 127
inline constexpr uint32_t dropDab = 0x0000FF7Fu; // red at alpha 127
inline constexpr uint32_t curveTint = 0xFF0000A5u; // blue at alpha 165
inline constexpr uint32_t resetTint = 0xFF0000BFu; // blue at alpha 191 (the reset command's)
} // namespace SelectiveMaskColours

/** The stroke-mask values of the two brushes. */
inline constexpr uint8_t keepMarkValue = 255, dropMarkValue = 128;

/** A tip byte must be above this for a hard dab to mark its pixel. */
inline constexpr uint8_t hardDabThreshold = 24;

//==============================================================================
/** The four pictures and the two JUCE copies of the overlays. Any member may be missing
    until it is first needed. One thread at a time: the wizard's on the message thread, a
    render job's on its worker until the job hands them over.
*/
struct SelectiveMaskLayers
{
    SelectiveMaskLayers();
    ~SelectiveMaskLayers();
    SelectiveMaskLayers (SelectiveMaskLayers&&) noexcept;
    SelectiveMaskLayers& operator= (SelectiveMaskLayers&&) noexcept;

    std::unique_ptr<SxImageAlphaByte> curveMask, strokeMask;
    std::unique_ptr<SxImageRgbaBytes> curveOverlay, strokeOverlay;
    juce::Image curveOverlayImage, strokeOverlayImage; // drawn from the overlays' pixels

    /** A zeroed stroke mask of the size when there is none or it has another size (an
        existing one of the size keeps its bytes), and a cleared stroke overlay of the same size when there is none or it has
        another size. */
    void ensureStrokeImages (int width, int height);

    /** A copy of the stroke mask and overlay (for a job that adds to them while these are
        still shown); the curve pictures are left out, a render makes them anew. */
    SelectiveMaskLayers copyStrokeImages() const;

    /** Refreshes the JUCE copy of the stroke overlay (made anew: it is drawn from the
        overlay's pixels, so it follows a replaced overlay). */
    void refreshStrokeOverlayImage();
    void refreshCurveOverlayImage();
};

/** The soft (0.65) and hard (0.05) round brushes of one whole-number diameter, opacity 1. */
struct SelectiveMaskBrushes
{
    SelectiveMaskBrushes();
    ~SelectiveMaskBrushes();

    /** Replaces either brush whose diameter is not trunc (diameter) by a new one of that
        diameter; a diameter that is not finite or is negative changes nothing. */
    void match (float diameter);

    std::unique_ptr<SxBrush> soft, hard;
};

/** Whether a stroke of this diameter is drawn: finite and not negative. */
bool isDrawableStrokeDiameter (float diameter) noexcept;

/** Sets to value every pixel of the mask under the brush's tip at scale 1 whose tip byte is
    above hardDabThreshold. The tip's top-left lies at trunc (p - tip size / 2); pixels off
    the mask are skipped. A point that is not finite marks nothing. */
void stampHardDab (SxImageAlphaByte& mask, const SxStrokePoint& p, uint8_t value, SxBrush& brush);

/** One mark of a keep (erase false) or drop brush: the hard dab into the stroke mask and
    the soft coloured dab onto the stroke overlay. Both images must exist. */
void paintSelectiveMaskMark (SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes, const SxStrokePoint& p, bool erase);

/** The marks of every stroke into the stroke mask and overlay (made when missing for a
    width x height picture; the mask keeps earlier bytes, so marks are stamped again, not
    added, while the overlay darkens with every pass). Without strokes the curves are
    filled into the stroke mask instead. Strokes whose diameter isDrawableStrokeDiameter
    refuses are skipped; the brushes follow each stroke's diameter. The overlay's JUCE
    copy is refreshed. */
void rerenderSelectiveMaskStrokes (const SelectMaskData& data, int width, int height, SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes);

/** The whole render for a picture: a new curve mask with every curve filled in order
    (positive 255, negative 0), with the strokes first re-rendered when renderStrokes is
    set, and the curve overlay: the picture with curveTint through the curve mask. An
    empty picture makes nothing. Runs on the render job's worker on the job's own images. */
void renderSelectiveMask (const SelectMaskData& data, const SxImageRgbaBytes& source, bool renderStrokes, SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes);

/** The picture box a live mark touches for a brush of the given size: the point +- size / 2,
    clipped to the width x height picture. */
SxBounds selectiveMaskMarkBox (const SxStrokePoint& p, float brushSize, int width, int height) noexcept;

/** The view area a live mark repaints: the mark's box in view coordinates grown by 2
    pixels on every side (whole pixels: trunc (left) - 2, trunc (top) - 2, width + 1 + 4,
    height + 1 + 4). */
juce::Rectangle<int> selectiveMaskRepaintArea (const SxBounds& viewBox) noexcept;
