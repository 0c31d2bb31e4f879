#pragma once

#include "core/geometry/SxPolyline.h"

#include <algorithm>
#include <cmath>

//==============================================================================
/** Drops the points whose x or y is not a finite number (strokes come from saved
    work and may hold anything); the rest keep their order. Any thread. */
inline void keepFinitePoints (SxPointList& points)
{
    points.erase (std::remove_if (points.begin(), points.end(),
                                  [] (const SxStrokePoint& p) { return ! (std::isfinite (p.x) && std::isfinite (p.y)); }),
                  points.end());
}
