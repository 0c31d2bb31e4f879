/*
 * Clips polygons by converting both inputs to integer paths, running Clipper on them and scaling
 * the solution back to doubles. The hole flag becomes a winding direction on the way in and is
 * read back from the winding on the way out, so both conversions must agree on which direction
 * means a hole. Bad coordinates and Clipper failures end in false with no contours.
 */
#include "core/geometry/SxPolygonClipper.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace
{
// 2^16: a sixty-fourth-thousandth of a pixel is finer than any caller needs, and
// 2^40 * 2^16 stays far inside Clipper's 62-bit coordinate range.
constexpr double clipScale = 65536.0;
constexpr double clipLimit = 1099511627776.0; // 2^40

// On false, paths may hold the contours converted so far; the caller must discard them.
bool toClipperPaths (const SxClipPolygon& polygon, ClipperLib::Paths& paths)
{
    paths.clear();
    paths.reserve (polygon.contours.size());

    for (const auto& contour : polygon.contours)
    {
        ClipperLib::Path path;
        path.reserve (contour.vertices.size());

        for (const auto& v : contour.vertices)
        {
            if (! (std::abs (v.x) <= clipLimit && std::abs (v.y) <= clipLimit))
                return false; // NaN fails the comparison too

            // Rounds to the nearest step: 1.25 becomes 81920.
            path.emplace_back ((ClipperLib::cInt) std::llround (v.x * clipScale),
                               (ClipperLib::cInt) std::llround (v.y * clipScale));
        }

        // Compared after rounding, so a closing vertex that differs by less than a step can go
        // too. It must go before the count below, or A, B, A would pass as three vertices.
        if (path.size() > 1 && path.front() == path.back())
            path.pop_back();

        // Fewer than three vertices enclose no area; the contour is skipped without failing the
        // call.
        if (path.size() < 3)
            continue;

        // Non-zero filling: outer contours wind one way and holes the other,
        // whatever order the caller listed their vertices in.
        if (ClipperLib::Orientation (path) == contour.isHole)
            ClipperLib::ReversePath (path);

        paths.push_back (std::move (path));
    }

    return true;
}

ClipperLib::ClipType toClipType (SxClipOperation operation)
{
    switch (operation)
    {
        case SxClipOperation::intersection:
            return ClipperLib::ctIntersection;
        case SxClipOperation::unionOf:
            return ClipperLib::ctUnion;
        case SxClipOperation::difference:
            return ClipperLib::ctDifference;
        case SxClipOperation::exclusiveOr:
            return ClipperLib::ctXor;
    }

    // Reached only by a value outside the four enumerators.
    return ClipperLib::ctIntersection;
}
} // namespace

void SxClipPolygon::addContour (std::vector<SxClipVertex> vertices, bool isHole)
{
    contours.push_back ({ std::move (vertices), isHole });
}

bool clipPolygons (const SxClipPolygon& subject,
                   const SxClipPolygon& clip,
                   SxClipOperation operation,
                   SxClipPolygon& result)
{
    // Clearing first makes each failure return leave an empty result. It also means result must
    // not be the same object as subject or clip, which are read afterwards.
    result.contours.clear();

    ClipperLib::Paths subjectPaths, clipPaths, solution;

    if (! toClipperPaths (subject, subjectPaths) || ! toClipperPaths (clip, clipPaths))
        return false;

    try
    {
        ClipperLib::Clipper clipper;
        // The results of AddPaths are not checked: a side without usable contours simply counts as
        // empty, and a union then yields the other side.
        clipper.AddPaths (subjectPaths, ClipperLib::ptSubject, true);
        clipper.AddPaths (clipPaths, ClipperLib::ptClip, true);

        // Inside a hole the windings of outer contour and hole add up to 1 - 1 = 0, which non-zero
        // filling leaves empty.
        if (! clipper.Execute (toClipType (operation), solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
    }
    catch (const ClipperLib::clipperException&)
    {
        return false;
    }

    result.contours.reserve (solution.size());

    for (const auto& path : solution)
    {
        SxClipContour contour;
        // Mirrors toClipperPaths, where outer contours are the ones for which Orientation is true.
        contour.isHole = ! ClipperLib::Orientation (path);
        contour.vertices.reserve (path.size());

        for (const auto& p : path)
            contour.vertices.push_back ({ (double) p.X / clipScale, (double) p.Y / clipScale });

        result.contours.push_back (std::move (contour));
    }

    return true;
}
