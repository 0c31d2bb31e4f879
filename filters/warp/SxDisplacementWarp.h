#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

class SxBrush;

//==============================================================================
/** One brush stroke that edits a displacement field. Only x and y of the points are
    used. Modes: 0 restore, 1 push, 2 bloat, 3 pinch, 4 twirl with the angle
    decreasing, 5 twirl with the angle increasing.
*/
struct WarpStroke
{
    std::vector<SxStrokePoint> points;
    float diameter = 0.0f;
    int32_t mode = 0;
    float strength = 0.0f;
};

//==============================================================================
/**
    One offset vector (dx, dy) per pixel, row-major: pair (x, y) at index
    x + y x width of data (two floats each). The owner allocates and frees the pairs;
    the field only reads and writes them. Strokes accumulate: applying the same stroke
    twice doubles its effect (up to the weight blend).

    Threads: one thread at a time edits a field; rendering only reads it.
*/
struct DisplacementField
{
    float* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    /** applyStroke for every stroke in order. */
    void applyStrokes (const std::vector<WarpStroke>& strokes);

    /**
        Stamps a soft round brush (diameter truncated and limited to
        SxBrush::maxTipDiameter, softness 1, opacity = the stroke's strength) along the
        stroke: with two or more points the path is resampled at a fifth of the tip
        width and each point is stamped with its predecessor as the previous point; one
        point is stamped once as its own predecessor. Points that are not finite are
        skipped (strokes may come from saved work); a mode outside 0..5 stamps nothing.
    */
    void applyStroke (const WarpStroke& stroke);

    /**
        Blends every pair under the brush's tip (centred on the current point, clipped
        to the field) toward the mode's target with the tip weight w = byte / 255:
        pair' = (1 - w) pair + w A, where A is B x pair (restore, B = 1 - 0.5 s), the
        pair minus B times the point's movement (push, B = 0.5 s), or the pair plus the
        move of the pixel toward (bloat, B = 1 - 0.1 s) or away from (pinch, B = 1 + 0.1 s)
        the centre or around it (twirls, B = s). Single precision.
    */
    void applyStamp (const SxStrokePoint& current, const SxStrokePoint& previous, float strength, SxBrush& brush, int mode);
};

/** The factor B of a stroke mode for stamp strength s (0 for a mode outside 0..5). */
float warpModeFactor (int mode, float strength) noexcept;
