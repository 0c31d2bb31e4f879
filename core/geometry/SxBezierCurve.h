#pragma once

#include "core/geometry/SxStroke.h"

#include <vector>

//==============================================================================
/**
    One node of a Bezier path: the anchor on the path, the handle that shapes the
    segment arriving at it (mHandle1) and the one that shapes the segment leaving it
    (mHandle2).
*/
struct SxBezierNode
{
    SxStrokePoint mAnchor;
    SxStrokePoint mHandle1;
    SxStrokePoint mHandle2;

    /** A node whose anchor and handles are all the default point at (x, y). */
    static SxBezierNode at (float x, float y) noexcept;

    bool operator== (const SxBezierNode&) const = default;
};

//==============================================================================
/**
    One cubic segment: its four control points and the polynomial coefficients per
    axis, c = 3 (c1 - p0), b = 3 (c2 - c1) - c (both in single precision) and
    a = p3 - p0 - c - b (in double).
*/
struct SxCubicSegment
{
    SxStrokePoint p0, c1, c2, p3;
    double ax = 0.0, bx = 0.0, cx = 0.0;
    double ay = 0.0, by = 0.0, cy = 0.0;

    /** The point at parameter t: a t^3 + b t^2 + c t + p0 per axis, in double and
        rounded to float. */
    void evaluate (double t, float& x, float& y) const noexcept;
};

//==============================================================================
/**
    A cubic Bezier path: nodes, open or closed, adding area when filled
    (positivePath) or removing it. The selective mask fills curves as polygons, mask
    tracing produces them, and the stroke renderers sample, split, thin, smooth, move
    and rotate them.

    Segments: a curve of n >= 1 nodes has max (1, n - 1) segments when open and n when
    closed (the last one runs from node n - 1 back to node 0); none without nodes.
    Segment i has p0 = anchor of node i, c1 = its mHandle2, c2 = mHandle1 of the next
    node and p3 = that node's anchor; a one-node curve has one segment with
    p0 = the anchor, c1 = its mHandle2 and c2 = p3 = the anchor.

    Stored form (the curve block, as the text of juce::MemoryBlock::toBase64Encoding):
    little-endian int32 tag 258, closed (0 or 1), positivePath (0 or 1), node count n,
    then per node six float32: anchor x, y, mHandle1 x, y, mHandle2 x, y. Only x and y
    are kept; loaded node points are default points. The older nested set ("Closed",
    "PositivePath", "PointCount" and "<i>mAnchor.x" ... "<i>mHandle2.y") still loads.

    Sampling: a density d (samples per segment) takes t = 0, 1/d, 2/d ... (accumulated
    in double) while t <= 1 + 0.1/d. A density that is not a finite positive number
    samples nothing; one above maxSamplesPerSegment samples as that bound.

    A plain value. Every operation runs on the calling thread; none reads a node that
    does not exist.
*/
class SxBezierCurve
{
public:
    /** The most nodes a stored curve loads; the rest of a longer one is not read. */
    static constexpr int maxStoredNodes = 1 << 16;

    /** The highest sampling density used (callers normally ask for 5 to 100). */
    static constexpr float maxSamplesPerSegment = 1000.0f;

    /** No nodes, open, positive. */
    SxBezierCurve() = default;

    //==============================================================================
    /** Writes the curve block under key. */
    void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** Clears the nodes, then reads a curve stored under key: the older nested set when
        the key holds one (its flags default to false), otherwise the curve block, whose
        first word is not checked. A block or set that promises more nodes than it holds
        gives the nodes present (at most maxStoredNodes); a node with a coordinate that
        is not a finite number is skipped. A missing or empty value leaves the flags as
        they were and no nodes.
    */
    void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    //==============================================================================
    /** The number of segments (see the class notes). */
    int getNumSegments() const noexcept;

    /** Segment index of the curve; a segment of zeros for an index outside
        0 .. getNumSegments() - 1. */
    SxCubicSegment getSegment (int index) const noexcept;

    /** The segment with these control points and its coefficients. */
    static SxCubicSegment makeCubicSegment (const SxStrokePoint& p0, const SxStrokePoint& c1,
                                           const SxStrokePoint& c2, const SxStrokePoint& p3) noexcept;

    //==============================================================================
    /** Appends the samples of every segment to out. Each sample carries the pressure,
        orientation and tilt of the segment's end node's mHandle1 (of the anchor for a
        one-node curve). A closed curve whose last sample differs from its first in both
        x and y gets its first sample appended once more.
    */
    void flattenToPoints (SxPointList& out, float density) const;

    /** Cuts the sampled path into runs of path length just over pieceLength: samples
        (carrying the segment's start anchor's pressure, orientation and tilt) join the
        current run; when the run's length exceeds pieceLength the run is appended to
        out and a new one starts at that sample, so neighbouring runs share it. The
        last, unfinished run is dropped. Nothing happens for an open curve of fewer
        than two nodes or a closed one without nodes.
    */
    void splitByLength (std::vector<SxPointList>& out, float pieceLength, float density) const;

    /** Appends a smooth line through the anchors (handles ignored), density samples per
        stretch (smoothCubicInterpolate between neighbouring anchors), from the first
        anchor to the last; a closed curve ends at its last anchor as well. Samples are
        default points. A density that is not a finite positive number appends nothing.
    */
    void smoothThroughAnchors (SxPointList& out, float density) const;

    //==============================================================================
    /** The middle of the box of the anchors, of mHandle1 of every node but the first
        and of mHandle2 of every node but the last; (0, 0) without nodes. */
    SxStrokePoint getCentre() const noexcept;

    /** Moves every point of every node by offset's x and y. */
    void translate (const SxStrokePoint& offset) noexcept;

    /** Turns every point of every node by angle (radians, sine and cosine rounded to
        float) about centre and scales it by scale from there; the points become
        default points at their new places. */
    void rotateAndScale (float angle, const SxStrokePoint& centre, float scale) noexcept;

    /** Blends the handles of every interior node (never the first or last) toward
        handles along the direction from the previous to the next anchor, each half
        as long as the distance to that neighbour: amount 0 keeps them, 1 replaces
        them. Where the previous and next anchors coincide the direction is (0, 0).
        Both handles take the anchor's pressure, orientation and tiltX; mHandle1's tiltY
        becomes 0 and mHandle2's the anchor's.
    */
    void smoothHandles (float amount) noexcept;

    /** Clears out, then cuts the curve into open, positive pieces at anchors: a piece
        ends at the node where the straight distance from anchor to anchor since its
        start first exceeds maxLength, and the next piece starts at that node. A
        remaining piece of non-zero length ends with its last node twice. The pieces
        belong to the caller.
    */
    void splitByAnchorDistance (std::vector<SxBezierCurve>& out, float maxLength) const;

    /** Keeps node 0, every node whose anchor lies at least minimumSpacing from the last
        kept one, and the last node. A curve without nodes is unchanged. */
    void thinNodes (float minimumSpacing);

    /** Appends a node. */
    void pushBackBezierNode (const SxBezierNode& node);

    //==============================================================================
    std::vector<SxBezierNode> nodes;
    bool closed = false;
    bool positivePath = true;
};
