#pragma once

#include "core/geometry/SxPolyline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

//==============================================================================
/** Drops the points whose x or y is not a finite number (strokes come from saved
    work and may hold anything); the rest keep their order. Any thread. */
inline void keepFinitePoints (SxPointList& points)
{
    points.erase (std::remove_if (points.begin(), points.end(),
                                  [] (const SxStrokePoint& p) { return ! (std::isfinite (p.x) && std::isfinite (p.y)); }),
                  points.end());
}

/** A stroke's line as a renderer lays its dabs: the points whose dabs can reach the
    target (see resamplePolylineWithin; all of them without resampling), each with its
    place in the whole line and the number of points of the whole line it stands for (a
    run of points at one place is held once), and that line's size. */
struct SxDabLine
{
    SxPointList points;
    std::vector<size_t> indices, repeats;
    size_t size = 0;

    /** True when the point before points[n] in the whole line is points[n - 1] (the last
        of its run). */
    bool followsHeld (size_t n) const noexcept { return n > 0 && indices[n - 1] + repeats[n - 1] == indices[n]; }
};

/** Takes the stroke's line (its finite points), resampled at spacing when asked:
    only the part whose dabs can land inside reach is laid out. */
inline SxDabLine takeDabLine (SxPointList& line, bool resample, float spacing, const SxBounds& reach)
{
    SxDabLine dabs;
    keepFinitePoints (line);

    if (resample && ! line.empty())
    {
        dabs.size = resamplePolylineWithin (line, dabs.points, dabs.indices, spacing, reach, &dabs.repeats);
        SxPointList().swap (line);
        return dabs;
    }

    dabs.points = std::move (line);
    dabs.size = dabs.points.size();
    dabs.indices.resize (dabs.size);
    std::iota (dabs.indices.begin(), dabs.indices.end(), size_t { 0 });
    dabs.repeats.assign (dabs.size, 1);
    return dabs;
}
