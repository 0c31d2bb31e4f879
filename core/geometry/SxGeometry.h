#pragma once

#include <cstdint>

class SxSegment;

namespace juce { class PropertySet; class String; }

//==============================================================================
/**
    A point record: a position in image pixels (y grows downwards), a vector or a
    size (x = width, y = height). Only x and y take part in the geometry; pressure
    and the pointer's orientation and tilt are carried along unchanged.
*/
struct SxStrokePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 1.0f;
    float orientation = 0.0f;
    float tiltX = 0.0f;
    float tiltY = 0.0f;

    bool operator== (const SxStrokePoint&) const = default;
};

//==============================================================================
/**
    A box with inclusive float edges: the box that covers every pixel of a w x h
    image is (0, 0, w - 1, h - 1). Boxes are grown from the empty value
    (50000, 50000, -50000, -50000); isEmpty, clipTo and containsPoint also treat
    (0, 0, 0, 0) as empty.
*/
struct SxBounds
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    static constexpr float emptyValue = 50000.0f;

    /** The empty value that boxes are started at before growing. */
    static constexpr SxBounds empty() noexcept { return { emptyValue, emptyValue, -emptyValue, -emptyValue }; }

    /** True for the empty value and for a box of four zeros. */
    bool isEmpty() const noexcept;

    /** True when the point lies inside or on an edge; false for an empty box. */
    bool containsPoint (const SxStrokePoint& p) const noexcept;

    /** Clamps every edge into the limits. An empty box takes the limits and true is
        returned; otherwise false is returned, and a box wholly outside collapses
        onto the nearest edge of the limits.
    */
    bool clipTo (const SxBounds& limits) noexcept;

    /** Grows the box to hold the point; the empty value becomes the point itself. */
    void expandToInclude (const SxStrokePoint& p) noexcept;

    /** A random point on one of the four edges, relative to (left, top); the right
        and bottom edges lie one pixel outside the inclusive box. Message thread
        (uses the shared random generator).
    */
    SxStrokePoint randomEdgePoint() const;

    /** Tests the segment against the top, right, bottom and left edges in that
        order; writes the first crossing to out and returns true, else false.
    */
    bool findSegmentIntersection (const SxSegment& segment, SxStrokePoint& out) const noexcept;

    bool operator== (const SxBounds&) const = default;
};

/** Shrinks box a to the size of limit box b keeping its aspect ratio; the limiting
    side is chosen by orientation (landscape limits the height, otherwise the width),
    and a result larger than before keeps the old size. Returns the resulting box,
    which is also written into a.
*/
SxBounds limitBoundsSize (SxBounds& a, const SxBounds& b) noexcept;

/** Grows box in place to include other; a box still at the empty value takes other
    unchanged.
*/
void unionBounds (SxBounds& box, const SxBounds& other) noexcept;

//==============================================================================
/**
    A line segment from mPt1 to mPt2, with six values cached by the code that builds
    segment lists (see updateCache). The operations here read only the two points.
*/
class SxSegment
{
public:
    SxSegment() noexcept = default;
    virtual ~SxSegment() = default;
    SxSegment (const SxSegment&) = default;
    SxSegment& operator= (const SxSegment&) = default;

    /** A segment between two points with its cache filled. */
    SxSegment (const SxStrokePoint& start, const SxStrokePoint& end) noexcept;

    /** Fills the cached difference, length, direction and inverse length from the
        two points. A zero-length segment caches infinite inverse values.
    */
    void updateCache() noexcept;

    /** Distance from p to the nearest point of the segment (ends capped);
        a zero-length segment measures from mPt1.
    */
    float distanceToPoint (const SxStrokePoint& p) const noexcept;

    /** Integer segment intersection: all coordinates are truncated to integers first.
        Returns true and the crossing (rounded to whole numbers, halves away from zero)
        when the segments cross or touch; false when they do not, or are parallel or
        collinear (also when overlapping).
    */
    bool findIntersection (const SxSegment& other, SxStrokePoint& out) const noexcept;

    /** 0 when the segments intersect, else the smallest end-to-segment distance,
        at most 65535.
    */
    float distanceToSegment (const SxSegment& other) const noexcept;

    /** Stores the two points ("mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y") as a nested
        property set under key (its plist XML on one line). Thread of the set's owner. */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** Reads the two points back from the nested set under key (missing values read
        as 0; the points' other fields and the cache keep what they held). A missing
        key, or a value that is not property-set XML, changes nothing. */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    SxStrokePoint mPt1;
    SxStrokePoint mPt2;
    double mDx = 0.0;
    double mDy = 0.0;
    double mLength = 0.0;
    double mDirX = 0.0;
    double mDirY = 0.0;
    double mInvLength = 0.0;
};

//==============================================================================
// Point and vector functions. Only x and y take part; new points get pressure 1
// and zero orientation and tilt. Any thread.

/** x * x */
inline float square (float x) noexcept { return x * x; }

/** True when x and y are both 0. */
bool isZeroPoint (const SxStrokePoint& p) noexcept;

/** Clamps the point into the box: x into left..right, y into top..bottom. */
void clampPointToBounds (SxStrokePoint& p, const SxBounds& box) noexcept;

/** Euclidean distance from a to b. */
float distanceBetween (const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

/** Squared distance from a to b. */
float squaredDistanceBetween (const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

/** sqrt (x² + y²) */
float vectorLength (const SxStrokePoint& v) noexcept;

/** The point halfway between a and b. */
SxStrokePoint midpointOf (const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

/** Distance of p from the infinite line through a and b; when a equals b, the
    distance from p to a.
*/
float distanceToLine (const SxStrokePoint& p, const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

/** (y, -x) when flag is true, (-y, x) when false. */
SxStrokePoint perpendicularOf (const SxStrokePoint& v, bool flag) noexcept;

/** Rotates v by angle radians: x' = x cos - y sin, y' = y cos + x sin. */
void rotateVector (SxStrokePoint& v, float angle) noexcept;

/** Rotates p by angle radians about centre. */
void rotatePointAround (SxStrokePoint& p, float angle, const SxStrokePoint& centre) noexcept;

/** Fit modes of rescalePoint. */
enum SxFitMode
{
    sxFitStretch = 1,       // each axis by its own ratio
    sxFitFill = 2,          // the larger ratio
    sxFitInside = 3,        // the smaller ratio
    sxFitInsideCentred = 4  // the smaller ratio, centred in the new size
};

/** Carries a position or size from oldSize to newSize (x = width, y = height) with
    one of the fit modes above; any other mode leaves p unchanged.
*/
void rescalePoint (SxStrokePoint& p, const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept;

/** A smooth curve through p1 at t = 0 and p2 at t = 1, shaped by p0 and p3. */
float smoothCubicInterpolate (float t, float p0, float p1, float p2, float p3) noexcept;

/** out.x and out.y = smoothCubicInterpolate of the four x and four y values; the
    other fields of out are left unchanged.
*/
void interpolatePointSmooth (SxStrokePoint& out, const SxStrokePoint& p0, const SxStrokePoint& p1,
                             const SxStrokePoint& p2, const SxStrokePoint& p3, float t) noexcept;

/** Expresses p in the frame of the segment a to b, in units of its length: x is the
    position along it (0 at a, 1 at b), y the signed offset across it (positive to
    the right of a->b with y down). A zero-length segment leaves p unchanged.
*/
void toSegmentFrame (SxStrokePoint& p, const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

/** Divides x, y and z by their length; a zero vector is left unchanged. */
void normalizeVector3 (float& x, float& y, float& z) noexcept;
