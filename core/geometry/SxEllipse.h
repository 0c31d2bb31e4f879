#pragma once

#include "core/geometry/SxGeometry.h"

#include <cstdint>
#include <utility>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/**
    A turned ellipse: the detail-ellipse tool's shape and the ellipse add-on's soft
    mask.

    A point (ux, uy) of the unturned frame is turned to
    (ux cos a - uy sin a, ux sin a + uy cos a) and moved to the centre. The cached
    terms follow angle and radii only through updateCachedTerms: callers that change
    either call it before mapping, measuring or asking for handles (the drawing
    operations call it themselves).

    The soft mask falls off from `inner` (a fraction of the radius) to the rim with a
    smoothstep; with the invert flag it is 1 in the middle and 0 outside, otherwise
    the reverse.

    Threads: a value type; any thread, one writer at a time. renderEllipseMask draws
    its dither from a generator of the calling thread, so masks may be rendered on
    several workers at once.
*/
struct SxEllipse
{
    SxEllipse() noexcept;

    /** Recomputes the cached cosines, sines and inverse radii from angle and radii. */
    void updateCachedTerms() noexcept;

    /** The unit circle onto the ellipse: (x * radii.x, y * radii.y), turned, plus centre (in place). */
    void mapFromUnit (SxStrokePoint& point) const noexcept;

    /** The reverse of mapFromUnit (in place). */
    void mapToUnit (SxStrokePoint& point) const noexcept;

    /** sqrt ((dx' / radii.x)² + (dy' / radii.y)²) of the point turned back: 1 on the rim. */
    double ellipticDistance (const SxStrokePoint& point) const noexcept;

    /** True strictly inside the rim. */
    bool containsPoint (const SxStrokePoint& point) const noexcept;

    /** The unturned ellipse's distance from the centre at parameter t (radians). */
    double radiusAtAngle (double t) const noexcept;

    /** x and y of out become mapFromUnit (cos t, sin t). */
    void pointAtAngle (SxStrokePoint& out, double t) const noexcept;

    /** Corner 0..3 of the turned bounding rectangle: mapFromUnit of (-1, -1), (1, -1),
        (-1, 1), (1, 1). */
    SxStrokePoint getCornerPoint (int index) const noexcept;

    /** The middle of side 0 top, 1 right, 2 bottom, 3 left of the turned bounding
        rectangle; any other index gives (0, 0). */
    SxStrokePoint getHandlePoint (int index) const noexcept;

    /** The integer box of the turned bounding rectangle's corners (as
        SxTransform::getBoundingBox). */
    void getBoundingBox (SxBounds& out) const noexcept;

    /** The weight of the soft mask at elliptic distance d (0..1). */
    double weightAt (double d, bool invert) const noexcept;

    /** Draws the rim into the mask with one-pixel lines: 255, or 0 when erasing. */
    void drawOutlineMask (SxImageAlphaByte& mask, bool erase);

    /** Draws the rim into the image: opaque white, or transparent black when erasing. */
    void drawOutline (SxImageRgbaBytes& image, bool erase);

    /** Draws the centre cross (crossSize > 0), the centre disc (drawCentre: black ring of
        handleRadius + 1 under a disc of handleRadius) and a disc at each handle, in
        opaque white (transparent black when erasing). */
    void drawHandles (SxImageRgbaBytes& image, bool erase, int handleRadius, int crossSize, bool drawCentre);

    /** Composites colour over every pixel of the image with the soft mask as its alpha. */
    void paintInto (SxImageRgbaBytes& image, uint32_t colour, bool invert);

    SxStrokePoint center;
    SxStrokePoint radii;
    double angle = 0.0;
    double inner = 0.0;
    bool flag = false; // carried for the tools; nothing here reads it

    /** The point relative to the centre, turned back and divided by the radii. */
    std::pair<double, double> toUnitFrame (const SxStrokePoint& point) const noexcept;

    double cosAngle = 1.0, sinAngle = 0.0;
    double cosMinusAngle = 1.0, sinMinusAngle = 0.0;
    double invRadiusX = 1.0, invRadiusY = 1.0;
};

/** Carries centre and radii to a new image size with rescalePoint's fit mode. */
void rescaleEllipse (SxEllipse& ellipse, const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept;

/** Writes the ellipse's soft mask, dithered by up to +/- 1.5 levels, as bytes 0..255:
    into every pixel of the mask, or with clip only into the ellipse's bounding box
    (the rest keeps its values). Updates the ellipse's cached terms first. Any thread. */
void renderEllipseMask (SxEllipse& ellipse, SxImageAlphaByte& mask, bool invert, bool clip);
