/*
 * Draws pencil pictures by gathering strokes from the source into one list and passing that list
 * to a single render, so strokes of different kinds are shuffled and mixed together. The brush
 * plays two parts: its diameter goes into the strokes while they are built, and its tip, which
 * must be built first, does the painting. The outline sketch works on a resized copy of the source
 * and maps its strokes back before drawing.
 */
#include "artistic/strokes/SxPencilDrawing.h"

#include "artistic/strokes/SxLineSegmentStrokes.h"
#include "artistic/strokes/SxPencilBrush.h"
#include "artistic/strokes/SxPencilStrokes.h"
#include "artistic/strokes/SxStampedStrokes.h"
#include "core/geometry/SxRaster.h"

namespace
{
/** The call's brush: trunc (diameter) as a float, softness 1, opacity 1. */
SxPencilBrush makeBrush (float diameter)
{
    // A diameter of 2.9 becomes 2. The tip is not built here.
    return SxPencilBrush ((float) truncCoordinate (diameter), 1.0f, 1.0f);
}

void drawStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke>&& strokes, SxPencilBrush& brush, float gain,
                  const SxImageAlphaByte* paperTexture, float textureScale)
{
    // The renderer stamps this brush's tip and does not read the diameters stored in the strokes.
    renderPencilStrokes (canvas, std::move (strokes), brush, gain, paperTexture, textureScale, true);
}
} // namespace

void drawPencilHatching (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int count, int seed, float length,
                         float variation, float diameter, float angleOffset, float gain,
                         const SxImageAlphaByte* paperTexture, float textureScale)
{
    auto brush = makeBrush (diameter);
    brush.buildTip();

    std::vector<SxStroke> strokes;
    generateStampedStrokes (source, nullptr, sxStampHatching, count, 0, length, variation, diameter, angleOffset, brush,
                            strokes, 360.0f, false, true, 0xffffffffu);
    // Appends to the hatches, with count now acting as the density.
    segmentSketchStrokes (source, strokes, count, seed, 10.0f, brush);
    drawStrokes (canvas, std::move (strokes), brush, gain, paperTexture, textureScale);
}

void drawPencilSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int density, int seed, float diameter,
                       float gain, const SxImageAlphaByte* paperTexture, float textureScale)
{
    auto brush = makeBrush (diameter);
    brush.buildTip();

    std::vector<SxStroke> strokes;
    segmentSketchStrokes (source, strokes, density, seed, 10.0f, brush);
    drawStrokes (canvas, std::move (strokes), brush, gain, paperTexture, textureScale);
}

SxWorkingSize outlineSketchWorkingSize (int width, int height) noexcept
{
    // Returns before the divisions below could meet a zero side: 0 x 50 gives 1 x 51.
    if (width <= 0 || height <= 0)
        return { std::max (width, 0) + 1, std::max (height, 0) + 1 };

    // In 64 bits, since height x 1500 would overflow an int above 1431655.
    int64_t nw = 1500, nh = (int64_t) height * 1500 / width;

    if (nh > 1500)
    {
        nh = 1500;
        nw = (int64_t) width * 1500 / height;
    }

    return { (int) nw + 1, (int) nh + 1 };
}

void buildOutlineSketchStrokes (const SxImageRgbaBytes& source, std::vector<SxStroke>& out, int density, int seed,
                                float diameter, uint32_t colour, float detail)
{
    if (source.isEmpty())
        return;

    // No tip is needed, as only the diameter is read.
    const auto brush = makeBrush (diameter);
    const int w = source.width, h = source.height;
    const auto size = outlineSketchWorkingSize (w, h);
    // Strokes already in the list stay as they are; rescaling and recolouring start here.
    const size_t first = out.size();
    {
        SxImageRgbaBytes work (size.width, size.height);
        work.drawImage (source, { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) },
                        { 0.0f, 0.0f, (float) (size.width - 1), (float) (size.height - 1) }, 1);
        outlineSketchStrokes (work, out, density, seed, brush, detail);
    }

    const auto newSize = pointAt (w, h), oldSize = pointAt (size.width, size.height);

    for (size_t i = first; i < out.size(); ++i)
    {
        // From a 1501-wide work image to a 3000-wide source, a stroke grows about twofold.
        out[i].rescale (newSize, oldSize);
        // Replaces the colour sampled from the work image.
        out[i].mColor = colour;
    }
}

void drawOutlineSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int density, int seed, float diameter,
                        float gain, const SxImageAlphaByte* paperTexture, float textureScale, uint32_t colour, float detail)
{
    std::vector<SxStroke> strokes;
    buildOutlineSketchStrokes (source, strokes, density, seed, diameter, colour, detail);

    auto brush = makeBrush (diameter);
    brush.buildTip();
    drawStrokes (canvas, std::move (strokes), brush, gain, paperTexture, textureScale);
}
