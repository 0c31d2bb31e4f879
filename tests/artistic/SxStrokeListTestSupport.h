#pragma once

// Helpers of the stroke-list tests: points and exact comparison of stroke lists.

#include "core/geometry/SxRaster.h"
#include "core/geometry/SxStroke.h"

#include <vector>

namespace artistictest
{
inline SxStrokePoint pt (float x, float y) { return pointAt (x, y); }

inline bool samePoint (const SxStrokePoint& a, const SxStrokePoint& b)
{
    return a.x == b.x && a.y == b.y && a.pressure == b.pressure;
}

/** Same points (position and pressure), colour, opacity, diameter, softness and style. */
inline bool sameStrokes (const std::vector<SxStroke>& a, const std::vector<SxStroke>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].mColor != b[i].mColor || a[i].mOpacity != b[i].mOpacity || a[i].mDiameter != b[i].mDiameter
            || a[i].mSoftness != b[i].mSoftness || a[i].strokeStyle != b[i].strokeStyle
            || a[i].mLine.size() != b[i].mLine.size())
            return false;

        for (size_t j = 0; j < a[i].mLine.size(); ++j)
            if (! samePoint (a[i].mLine[j], b[i].mLine[j]))
                return false;
    }

    return true;
}
} // namespace artistictest
