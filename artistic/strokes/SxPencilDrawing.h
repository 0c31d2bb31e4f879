#pragma once

#include "artistic/texture/SxSketchLines.h"
#include "core/geometry/SxStroke.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Pencil drawings of a photograph: strokes built from the photograph (line segments,
    stamped hatches, the ink outline) drawn onto a canvas with the pencil renderer,
    optionally through a paper texture. Each entry makes a pencil brush of
    trunc (diameter), softness 1 and opacity 1 for the call. Every stroke is built
    before anything is drawn, so the canvas may be the source itself.

    Calling thread (the filters inside split rows over the pool); the stroke order of
    the renderer comes from the calling thread's generator.
*/

/** Hatches (stamped type 0, always seed 0, count cells, image colours) and the
    segment sketch (density count, the seed, radius 10), drawn in one pencil pass. */
void drawPencilHatching (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int count, int seed, float length,
                         float variation, float diameter, float angleOffset, float gain,
                         const SxImageAlphaByte* paperTexture, float textureScale);

/** The segment sketch (radius 10) drawn in one pencil pass. */
void drawPencilSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int density, int seed, float diameter,
                       float gain, const SxImageAlphaByte* paperTexture, float textureScale);

/** The size of the work image the outline sketch runs on: with nh = h x 1500 / w and
    nw = 1500, or when nh > 1500 nh = 1500 and nw = w x 1500 / h (integer division),
    (nw + 1) x (nh + 1); e.g. 3000 x 2000 gives 1501 x 1001 and 1000 x 3000 501 x 1501. */
SxWorkingSize outlineSketchWorkingSize (int width, int height) noexcept;

/** Appends the outline-sketch strokes of the source, found on the work image and mapped
    back to the source's size (points and diameters), all in the colour. An empty
    source gives no strokes. */
void buildOutlineSketchStrokes (const SxImageRgbaBytes& source, std::vector<SxStroke>& out, int density, int seed,
                                float diameter, uint32_t colour, float detail);

/** buildOutlineSketchStrokes drawn in one pencil pass. */
void drawOutlineSketch (const SxImageRgbaBytes& source, SxImageRgbaBytes& canvas, int density, int seed, float diameter,
                        float gain, const SxImageAlphaByte* paperTexture, float textureScale, uint32_t colour, float detail);
