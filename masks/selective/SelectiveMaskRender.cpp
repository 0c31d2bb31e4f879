/*
 * Draws what the wizard lays over the picture. renderSelectiveMask makes the curve mask and the
 * tinted overlay, and on request first has rerenderSelectiveMaskStrokes replay the strokes,
 * matching the brushes to each stroke and painting a mark at each of its points. A mark goes into
 * the stroke mask as a hard-edged value and onto the stroke overlay as a soft colour. The JUCE
 * images are drawn from overlay pixels, so they are dropped before an overlay is replaced and
 * refreshed after painting.
 */
#include "masks/selective/SelectiveMaskRender.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float softBrushSoftness = 0.65f, hardBrushSoftness = 0.05f;

bool hasSize (const SxImageRgbaBytes* image, int width, int height) noexcept
{
    return image != nullptr && image->width == width && image->height == height;
}

std::unique_ptr<SxImageRgbaBytes> copyOf (const SxImageRgbaBytes* image)
{
    return image != nullptr ? std::make_unique<SxImageRgbaBytes> (*image) : nullptr;
}
} // namespace

//==============================================================================
SelectiveMaskLayers::SelectiveMaskLayers() = default;
SelectiveMaskLayers::~SelectiveMaskLayers()
{
    // The JUCE copies are drawn from the overlays' pixels: they go first.
    curveOverlayImage = {};
    strokeOverlayImage = {};
}
SelectiveMaskLayers::SelectiveMaskLayers (SelectiveMaskLayers&&) noexcept = default;
SelectiveMaskLayers& SelectiveMaskLayers::operator= (SelectiveMaskLayers&& other) noexcept
{
    // The images go before the overlays whose pixels they are drawn from. A default member-wise
    // move would replace the overlays first, since they are declared earlier.
    curveOverlayImage = {};
    strokeOverlayImage = {};
    curveMask = std::move (other.curveMask);
    strokeMask = std::move (other.strokeMask);
    curveOverlay = std::move (other.curveOverlay);
    strokeOverlay = std::move (other.strokeOverlay);
    curveOverlayImage = std::move (other.curveOverlayImage);
    strokeOverlayImage = std::move (other.strokeOverlayImage);
    return *this;
}

void SelectiveMaskLayers::ensureStrokeImages (int width, int height)
{
    // A mask left from a picture of another size would not line up: it is made anew.
    if (strokeMask == nullptr || strokeMask->width != width || strokeMask->height != height)
        strokeMask = std::make_unique<SxImageAlphaByte> (width, height);

    if (! hasSize (strokeOverlay.get(), width, height))
    {
        strokeOverlayImage = {};
        strokeOverlay = std::make_unique<SxImageRgbaBytes> (width, height);
        refreshStrokeOverlayImage();
    }
}

// The copy carries no JUCE image; rerenderSelectiveMaskStrokes makes one after adding its marks.
SelectiveMaskLayers SelectiveMaskLayers::copyStrokeImages() const
{
    SelectiveMaskLayers copy;

    if (strokeMask != nullptr)
        copy.strokeMask = std::make_unique<SxImageAlphaByte> (*strokeMask);

    copy.strokeOverlay = copyOf (strokeOverlay.get());
    return copy;
}

void SelectiveMaskLayers::refreshStrokeOverlayImage()
{
    strokeOverlayImage = {};

    if (strokeOverlay != nullptr)
        strokeOverlay->toJuceImage (strokeOverlayImage);
}

void SelectiveMaskLayers::refreshCurveOverlayImage()
{
    curveOverlayImage = {};

    if (curveOverlay != nullptr)
        curveOverlay->toJuceImage (curveOverlayImage);
}

//==============================================================================
SelectiveMaskBrushes::SelectiveMaskBrushes() = default;
SelectiveMaskBrushes::~SelectiveMaskBrushes() = default;

void SelectiveMaskBrushes::match (float diameter)
{
    if (! isDrawableStrokeDiameter (diameter))
        return;

    // The brushes cap their tips themselves; trunc stays a float, so no value overflows.
    const float whole = std::trunc (std::min (diameter, SxBrush::maxTipDiameter));

    // A diameter of 12.7 asks for 12, so a brush of 12 is kept when 12.2 follows. A new brush has
    // its tip built here, before a dab uses it.
    const auto rebuild = [whole] (std::unique_ptr<SxBrush>& brush, float softness)
    {
        if (brush != nullptr && brush->diameter == whole)
            return;

        brush = std::make_unique<SxBrush> (whole, softness, 1.0f);
        brush->buildTip();
    };

    rebuild (soft, softBrushSoftness);
    rebuild (hard, hardBrushSoftness);
}

bool isDrawableStrokeDiameter (float diameter) noexcept
{
    return std::isfinite (diameter) && diameter >= 0.0f;
}

//==============================================================================
void stampHardDab (SxImageAlphaByte& mask, const SxStrokePoint& p, uint8_t value, SxBrush& brush)
{
    if (mask.isEmpty() || ! std::isfinite (p.x) || ! std::isfinite (p.y))
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const int tw = tip.width, th = tip.height;

    // The corner in double: a point far off the mask must not overflow the int conversion.
    const double cx = std::trunc ((double) p.x - tw * 0.5), cy = std::trunc ((double) p.y - th * 0.5);

    // Past this test part of the tip lies on the mask, so the corner is within a tip size of it
    // and fits an int.
    if (cx >= mask.width || cy >= mask.height || cx + tw <= 0.0 || cy + th <= 0.0)
        return;

    const int ox = (int) cx, oy = (int) cy;
    // The ranges are half-open: a tip 5 wide at p.x = 1 has its corner at trunc (-1.5) = -1, so
    // mask columns 0 to 3 are visited and the tip's first column is cut off.
    const int x0 = std::max (ox, 0), x1 = std::min (ox + tw, mask.width);
    const int y0 = std::max (oy, 0), y1 = std::min (oy + th, mask.height);

    for (int y = y0; y < y1; ++y)
    {
        // Shifted by ox so that the mask column x indexes the tip as well: with ox = 7, x = 7
        // reads tip column 0.
        const uint8_t* tipRow = tip.getLinePointer (y - oy) - ox;
        uint8_t* row = mask.getLinePointer (y);

        // The value replaces the old byte instead of blending, so a drop mark over a keep mark
        // leaves 128 and stamping it again changes nothing.
        for (int x = x0; x < x1; ++x)
            if (tipRow[x] > hardDabThreshold)
                row[x] = value;
    }
}

// Needs ensureStrokeImages and a match with a drawable diameter beforehand, as it uses both images
// and both brushes directly. The JUCE image is not refreshed here, so a caller can do that once
// after many marks.
void paintSelectiveMaskMark (SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes, const SxStrokePoint& p, bool erase)
{
    stampHardDab (*layers.strokeMask, p, erase ? dropMarkValue : keepMarkValue, *brushes.hard);
    paintBrushDabColor (*layers.strokeOverlay, nullptr, p, erase ? SelectiveMaskColours::dropDab : SelectiveMaskColours::keepDab, *brushes.soft, 1.0f);
}

void rerenderSelectiveMaskStrokes (const SelectMaskData& data, int width, int height, SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes)
{
    layers.ensureStrokeImages (width, height);

    // This depends on the list being empty: when there are strokes but all of them are skipped,
    // the curves are not filled in.
    if (data.strokes.empty())
        data.fillCurves (*layers.strokeMask);

    for (const auto& stroke : data.strokes)
    {
        // Negative and non-finite diameters mark nothing (and are never made integers).
        if (! isDrawableStrokeDiameter (stroke.mDiameter))
            continue;

        brushes.match (stroke.mDiameter);

        for (const auto& point : stroke.mLine)
            paintSelectiveMaskMark (layers, brushes, point, stroke.strokeStyle != 0);
    }

    layers.refreshStrokeOverlayImage();
}

void renderSelectiveMask (const SelectMaskData& data, const SxImageRgbaBytes& source, bool renderStrokes, SelectiveMaskLayers& layers, SelectiveMaskBrushes& brushes)
{
    if (source.isEmpty())
        return;

    const int width = source.width, height = source.height;
    // Made new each time, so no curve from an earlier render is left in it.
    layers.curveMask = std::make_unique<SxImageAlphaByte> (width, height);

    if (renderStrokes)
        rerenderSelectiveMaskStrokes (data, width, height, layers, brushes);

    data.fillCurves (*layers.curveMask);

    if (! hasSize (layers.curveOverlay.get(), width, height))
    {
        layers.curveOverlayImage = {};
        layers.curveOverlay = std::make_unique<SxImageRgbaBytes> (width, height);
    }

    // Starting from the picture again removes the previous tint, which would otherwise build up in
    // a reused overlay.
    layers.curveOverlay->copyPixelsFrom (source);
    fillColourThroughMask (*layers.curveOverlay, SelectiveMaskColours::curveTint, *layers.curveMask);
    layers.refreshCurveOverlayImage();
}

SxBounds selectiveMaskMarkBox (const SxStrokePoint& p, float brushSize, int width, int height) noexcept
{
    const float half = brushSize / 2.0f;
    SxBounds box { p.x - half, p.y - half, p.x + half, p.y + half };
    // The limits are the last pixel's coordinates, not the size. In a 100 x 80 picture, size 20 at
    // (5, 50) gives -5..15 by 40..60, clipped to 0..15 by 40..60.
    box.clipTo ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
    return box;
}

juce::Rectangle<int> selectiveMaskRepaintArea (const SxBounds& v) noexcept
{
    // View boxes come from finite picture boxes; the limits keep a huge zoom in int range.
    const auto whole = [] (float f)
    { return (int) std::clamp (f, -1.0e9f, 1.0e9f); };
    // With left 10.5 and right 20.5, x is 8 and the width 11 + 4 = 15, so columns 8 to 22 are
    // repainted.
    return { whole (v.left) - 2, whole (v.top) - 2, whole (v.right - v.left + 1.0f) + 4, whole (v.bottom - v.top + 1.0f) + 4 };
}
