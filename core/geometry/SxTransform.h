#pragma once

#include "core/geometry/SxGeometry.h"

#include <cstdint>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/**
    Four corners (top-left, bottom-left, top-right, bottom-right) and the terms of
    the inverse mapping between them and the unit square (u across, v down), shared
    by SxTransform and SxQuadTransform.

    The top edge gives the axis; the bottom corners' positions in its frame give the
    terms that undo a non-rectangular quadrilateral. For a rectangle the mapping is
    the exact inverse of mapFromUnit. Corners and terms are zero until set up.
*/
struct SxQuadMapping
{
    /** Recomputes origin, invTopLength, topAxisX/Y, skewU, denomU, denomV and vScale
        from the corners. Corners with a zero-length top edge or zero height leave a
        mapping that yields NaN or infinity. */
    void setUpMapping() noexcept;

    /** An image point to (u, v) (in place). */
    void mapToUnit (float& x, float& y) const noexcept;

    /** (u, v) to the image point, bilinear over the four corners (in place). */
    void mapFromUnit (float& u, float& v) const noexcept;

    SxStrokePoint corners[4];
    float skewU = 0.0f;
    float denomU = 0.0f;
    float denomV = 0.0f;
    SxStrokePoint origin;
    float invTopLength = 0.0f;
    float topAxisX = 0.0f;
    float topAxisY = 0.0f;
    float vScale = 0.0f;
};

//==============================================================================
/**
    A rectangle of a given size, turned by an angle about its centre and placed on
    an image.

    A point (lx, ly) of the rectangle's own frame (origin at the centre, x right,
    y down, before turning) lies in the image at
    (cx + lx cos θ + ly sin θ, cy - lx sin θ + ly cos θ). The rectangle's unit
    square runs 0..1 across (u) and 0..1 down (v).

    The corners and the inverse-mapping terms are derived from centre, size and
    orientation by updateCorners; plain writes of the fields, rescale and dragHandle
    leave them stale until the caller calls it. A rectangle of zero width or height
    has no defined mapping (its coverage and mapped points may be NaN).

    Threads: a value type; any thread, one writer at a time.
*/
class SxTransform : public SxQuadMapping
{
public:
    /** Centre (0, 0), orientation 0, size 100 x 100; corners and mapping terms zero
        until updateCorners. */
    SxTransform() noexcept;

    /** The three values given; corners and mapping terms zero until updateCorners. */
    SxTransform (const SxStrokePoint& centre, double orientation, const SxStrokePoint& size) noexcept;

    virtual ~SxTransform() = default;

    SxTransform (const SxTransform&) = default;
    SxTransform& operator= (const SxTransform&) = default;

    //==============================================================================
    /** Recomputes the corners and the mapping terms from centre, size and orientation. */
    virtual void updateCorners() noexcept;

    /** Carries centre and size from oldSize to newSize with rescalePoint's fit mode.
        Does not call updateCorners. */
    virtual void rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept;

    //==============================================================================
    /** The integer box of the corners: (minX, minY, maxX - 1, maxY - 1) of the
        truncated corner coordinates; left and top never exceed 50000, right and
        bottom never fall below -1. */
    void getBoundingBox (SxBounds& out) const noexcept;

    // mapToUnit and mapFromUnit (SxQuadMapping) map between the image and the unit square.

    /** 1 inside, 0 outside (a point exactly on the right or bottom edge is outside);
        with antialias, a soft value for points less than one pixel outside an edge. */
    float getCoverageAt (float x, float y, bool antialias) const noexcept;

    /** True when the antialiased coverage at the point is not 0. */
    bool containsPoint (const SxStrokePoint& point) const noexcept;

    /** True when the box holds a corner, the rectangle holds the whole box, or their
        edges cross (one to four integer crossings). False for the empty box. */
    bool intersectsBounds (const SxBounds& box) const noexcept;

    /** The box of the region both rectangles cover, or the empty value when they do not
        overlap (or a corner is not a finite number). */
    SxBounds getIntersectionBounds (const SxTransform& other) const;

    /** True when either rectangle holds all four corners of the other, or they share
        some area. */
    bool overlaps (const SxTransform& other) const;

    /** Handles 0..3 are the corners (top-left, bottom-left, top-right, bottom-right),
        4..7 the middles of the top, bottom, left and right edges. Another index is a
        caller mistake and gives the centre. */
    SxStrokePoint getHandlePoint (int index) const noexcept;

    /** Resizes the rectangle by dragging a handle to point (see getHandlePoint), never
        below minimum. Corners: the opposite corner stays (or the centre, with
        keepCentre); keepAspect keeps width / height. Edges: the opposite edge stays, or
        with keepAspect the rectangle grows on both sides. Does not call updateCorners;
        other handle values change nothing. */
    void dragHandle (int handle, const SxStrokePoint& point, bool keepAspect, bool keepCentre, const SxStrokePoint& minimum) noexcept;

    /** Moves this rectangle from the source placement into the target placement (its
        corners keep their unit-square positions), then updateCorners. */
    void remapThrough (SxTransform target, SxTransform source) noexcept;

    /** Edge 0 top-left to bottom-left, 1 bottom-left to bottom-right, 2 bottom-right to
        top-right, 3 top-right to top-left (cache not filled). Other indexes leave out
        unchanged. */
    void getEdgeSegment (int index, SxSegment& out) const noexcept;

    //==============================================================================
    // Drawing through the rectangle. Each walks the rectangle's bounding box (grown by
    // 2 pixels) clipped to the destination and to clip (null: no further clip), maps
    // every pixel into the unit square and samples the source there: nearest, or
    // bilinear when asked. Without antialias the pixels inside the rectangle are drawn;
    // with it also those less than one pixel outside, at their partial coverage.
    // They call updateCorners first. Any thread, one writer per destination.

    /** Composites src, stretched over the rectangle, onto dst (blendPixelOver), its
        alpha scaled by the coverage and by opacity. */
    void paintImage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity);

    /** Composites src as placed by sourcePlacement onto dst, only where this rectangle
        covers (nearest sampling). sourcePlacement's mapping terms are used as they are. */
    void paintImageThrough (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, SxTransform sourcePlacement, const SxBounds* clip, bool antialias);

    /** Adds the mask src, stretched over the rectangle, to dst as a union:
        d + (255 - d) * s / 255. */
    void paintMask (SxImageAlphaByte& dst, const SxImageAlphaByte& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity);

    /** Adds the rectangle's own coverage to dst as a union. */
    void paintCoverage (SxImageAlphaByte& dst, const SxBounds* clip, bool antialias);

    /** Composites colour onto dst with the mask src (stretched over the rectangle) as
        its alpha. */
    void paintMaskTinted (SxImageRgbaBytes& dst, const SxImageAlphaByte& src, uint32_t colour, const SxBounds* clip, bool antialias, bool bilinear, float opacity);

    /** Overwrites the box with a frame band along the inside of the rectangle's edges
        (0.08 * amount of the longer side wide, with a one-pixel soft inner edge); the
        rest of the box becomes 0, all of it when amount <= 0.05. */
    void paintBorderMask (SxImageAlphaByte& dst, float amount, const SxBounds* clip);

    //==============================================================================
    SxStrokePoint center;
    double orientation = 0.0;
    SxStrokePoint size;

    /** The box the drawing members walk: after updateCorners, the bounding box grown
        by 2 pixels, clipped to a dstWidth x dstHeight destination and then to clip
        (SxBounds::clipTo: a box that collapses takes the limits whole). Callers limit
        it to the destination again, since a clip box may reach beyond it. */
    SxBounds getPaintBox (int dstWidth, int dstHeight, const SxBounds* clip);

    /** getCoverageAt for a point already mapped into the unit square. */
    float coverageFromUnit (float u, float v, bool antialias) const noexcept
    {
        const float hard = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;

        if (! antialias)
            return hard;

        // Within one pixel outside an edge the coverage falls off linearly.
        auto outside = [] (float t, float extent)
        {
            if (t < 0.0f)
                return -t * extent < 1.0f ? -t * extent : 1.0f;

            if (t > 1.0f)
                return (t - 1.0f) * extent < 1.0f ? (t - 1.0f) * extent : 1.0f;

            return 0.0f;
        };

        const float r = (1.0f - outside (u, size.x)) * (1.0f - outside (v, size.y));
        return r < 1.0f ? r : hard;
    }
};
