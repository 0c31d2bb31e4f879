/*
 * Keeps a path as nodes, each with an anchor and two handles, and stores it in property sets,
 * samples it into points, and edits or splits it. Two neighbouring nodes form one cubic segment:
 * getSegment picks the four control points, makeCubicSegment turns them into polynomial
 * coefficients, and sampleSegment evaluates these at even parameter steps for flattenToPoints and
 * splitByLength. smoothThroughAnchors ignores the handles and interpolates between anchors.
 * Loading accepts two stored forms, a nested property set and a binary block.
 */
#include "core/geometry/SxBezierCurve.h"

#include "core/geometry/SxVectorStorage.h"
#include "core/properties/SxPropertySet.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t curveBlockTag = 258;
constexpr int floatsPerNode = 6;
constexpr int curveHeaderWords = 4;

SxStrokePoint defaultPointAt (float x, float y) noexcept
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    return p;
}

// The order is anchor, first handle, second handle, x before y. The names in loadNestedCurve and
// the writing loop in saveToPropertySet have to keep the same order.
SxBezierNode nodeFromFloats (const float* f) noexcept
{
    return { defaultPointAt (f[0], f[1]), defaultPointAt (f[2], f[3]), defaultPointAt (f[4], f[5]) };
}

/** The parameter step and end of sampling at a density; false when nothing is sampled. */
struct SamplingSteps
{
    double step = 0.0, end = -1.0;
};

bool samplingStepsFor (float density, SamplingSteps& steps) noexcept
{
    // Written as a negated comparison so that NaN is refused too.
    if (! (density > 0.0f) || ! std::isfinite (density))
        return false;

    const double d = std::min (density, SxBezierCurve::maxSamplesPerSegment);
    steps.step = 1.0 / d;
    // The margin of a tenth of a step makes sure that t = 1 is still sampled when the added steps
    // land slightly above it. Density 4 gives step 0.25 and end 1.025, so t takes 0, 0.25, 0.5,
    // 0.75 and 1.
    steps.end = 1.0 + 0.1 / d;
    return true;
}

/** Calls sample (x, y) at t = 0, step, 2 step ... (accumulated) while t <= end. */
template <typename Sample>
void sampleSegment (const SxCubicSegment& segment, const SamplingSteps& steps, Sample&& sample)
{
    for (double t = 0.0; t <= steps.end; t += steps.step)
    {
        float x, y;
        segment.evaluate (t, x, y);
        sample (x, y);
    }
}

// Reads keys made of the node index and a field name, such as "0mAnchor.x". A missing coordinate
// counts as 0, and a node with a non-finite one is dropped, so the curve can end up with fewer
// nodes than PointCount.
void loadNestedCurve (const SxPropertySet& nested, SxBezierCurve& curve)
{
    curve.closed = readStoredInt (nested, "Closed", 0) != 0;
    curve.positivePath = readStoredInt (nested, "PositivePath", 0) != 0;
    // The stored count is not taken as it stands: the number of keys present and maxStoredNodes go
    // into limiting it.
    const int count = limitStoredCount (readStoredInt (nested, "PointCount", 0), countStoredKeys (nested),
                                        SxBezierCurve::maxStoredNodes);
    static const char* const names[floatsPerNode] = { "mAnchor.x", "mAnchor.y", "mHandle1.x",
                                                      "mHandle1.y", "mHandle2.x", "mHandle2.y" };

    for (int i = 0; i < count; ++i)
    {
        const juce::String index (i);
        float f[floatsPerNode];

        for (int k = 0; k < floatsPerNode; ++k)
            f[k] = readStoredFloat (nested, index + names[k], 0.0f);

        if (allFinite (f, floatsPerNode))
            curve.nodes.push_back (nodeFromFloats (f));
    }
}

void loadCurveBlock (const juce::MemoryBlock& block, SxBezierCurve& curve)
{
    SxBlockReader reader (block);

    // A block without a full header, such as an empty one, leaves the curve as it was.
    if (reader.remainingWords() < curveHeaderWords)
        return;

    reader.readInt(); // the tag, which older writers did not always set
    curve.closed = reader.readInt() != 0;
    curve.positivePath = reader.readInt() != 0;
    const int64_t count = reader.readInt();
    // A node takes six words, so the words that remain bound the count: 20 words hold 3 whole
    // nodes. This comes before the reserve, which would otherwise follow a damaged count.
    const int n = limitStoredCount (count, reader.remainingWords() / floatsPerNode, SxBezierCurve::maxStoredNodes);
    curve.nodes.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        float f[floatsPerNode];

        for (auto& v : f)
            v = reader.readFloat();

        if (allFinite (f, floatsPerNode))
            curve.nodes.push_back (nodeFromFloats (f));
    }
}

/** a <- amount * target + (1 - amount) * a, in x and y. */
void blendTowards (SxStrokePoint& a, float targetX, float targetY, float amount) noexcept
{
    a.x = amount * targetX + (1.0f - amount) * a.x;
    a.y = amount * targetY + (1.0f - amount) * a.y;
}
} // namespace

//==============================================================================
SxBezierNode SxBezierNode::at (float x, float y) noexcept
{
    const auto p = defaultPointAt (x, y);
    return { p, p, p };
}

// Computes ((a t + b) t + c) t + p0 in expanded form and in double, rounding to float only at the
// end. The range of t is not checked, and sampling may pass values slightly above 1.
void SxCubicSegment::evaluate (double t, float& x, float& y) const noexcept
{
    const double t2 = t * t, t3 = t2 * t;
    x = (float) (ax * t3 + bx * t2 + cx * t + (double) p0.x);
    y = (float) (ay * t3 + by * t2 + cy * t + (double) p0.y);
}

//==============================================================================
void SxBezierCurve::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    juce::MemoryBlock block;
    // The size is given in words: two nodes take 4 + 2 * 6 = 16. Only x and y of each point are
    // written, so pressure, tilt and the other point fields do not survive a save and load.
    SxBlockWriter writer (block, curveHeaderWords + floatsPerNode * nodes.size());
    writer.writeInt (curveBlockTag);
    writer.writeInt (closed ? 1 : 0);
    writer.writeInt (positivePath ? 1 : 0);
    writer.writeInt ((int32_t) nodes.size());

    for (const auto& node : nodes)
        for (const auto* p : { &node.mAnchor, &node.mHandle1, &node.mHandle2 })
        {
            writer.writeFloat (p->x);
            writer.writeFloat (p->y);
        }

    writeStoredBlock (set, key, block);
}

void SxBezierCurve::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    // Cleared first, so a key that holds neither form leaves a curve without nodes.
    nodes.clear();

    SxPropertySet nested;

    if (readNestedPropertySet (set, key, nested))
    {
        loadNestedCurve (nested, *this);
        return;
    }

    juce::MemoryBlock block;
    // The last argument is in bytes, hence the factor of 4 on the largest word count a curve may
    // have.
    readStoredBlock (set, key, block, (size_t) (curveHeaderWords + floatsPerNode * maxStoredNodes) * 4);
    loadCurveBlock (block, *this);
}

//==============================================================================
int SxBezierCurve::getNumSegments() const noexcept
{
    const int n = (int) nodes.size();

    if (n == 0)
        return 0;

    // Four nodes give 3 segments when open and 4 when closed. A single node still counts as one
    // segment, which getSegment builds specially.
    return closed ? n : std::max (1, n - 1);
}

SxCubicSegment SxBezierCurve::getSegment (int index) const noexcept
{
    if (index < 0 || index >= getNumSegments())
        return {};

    const size_t n = nodes.size();

    // A lone node gives a segment that leaves its anchor towards the second handle and comes back
    // to the same anchor.
    if (n == 1)
    {
        const auto& a = nodes[0].mAnchor;
        return makeCubicSegment (a, nodes[0].mHandle2, a, a);
    }

    const auto& start = nodes[(size_t) index];
    // The remainder joins the last node to the first in a closed curve: with 4 nodes, segment 3
    // ends at node 0. In an open curve with several nodes the index never gets that far.
    const auto& end = nodes[((size_t) index + 1) % n];
    return makeCubicSegment (start.mAnchor, start.mHandle2, end.mHandle1, end.mAnchor);
}

SxCubicSegment SxBezierCurve::makeCubicSegment (const SxStrokePoint& p0, const SxStrokePoint& c1,
                                                const SxStrokePoint& c2, const SxStrokePoint& p3) noexcept
{
    SxCubicSegment s { p0, c1, c2, p3 };

    const float cx = 3.0f * (c1.x - p0.x), cy = 3.0f * (c1.y - p0.y);
    const float bx = 3.0f * (c2.x - c1.x) - cx, by = 3.0f * (c2.y - c1.y) - cy;
    s.cx = cx;
    s.cy = cy;
    s.bx = bx;
    s.by = by;
    // The cubic term is whatever is left once the others are taken off, so that the coefficients
    // and p0 add up to p3 at t = 1. For x values 0, 1, 2, 3 this gives cx = 3, bx = 0 and ax = 0,
    // a straight run of 3t.
    s.ax = (double) p3.x - (double) p0.x - s.cx - s.bx;
    s.ay = (double) p3.y - (double) p0.y - s.cy - s.by;
    return s;
}

//==============================================================================
void SxBezierCurve::flattenToPoints (SxPointList& out, float density) const
{
    SamplingSteps steps;
    const int numSegments = getNumSegments();

    if (numSegments == 0 || ! samplingStepsFor (density, steps))
        return;

    const size_t n = nodes.size();
    // Points are appended after whatever out already holds, so the closing step below needs to
    // know where this curve began.
    const size_t first = out.size();
    out.reserve (first + (size_t) numSegments * (size_t) (1.0 / steps.step + 2.0));

    for (int i = 0; i < numSegments; ++i)
    {
        // Sampling yields only x and y; the other fields come unblended from the first handle of
        // the segment's end node, or from the anchor when there is just one node.
        const auto& carrier = n == 1 ? nodes[0].mAnchor : nodes[((size_t) i + 1) % n].mHandle1;

        sampleSegment (getSegment (i), steps, [&] (float x, float y)
        {
            auto p = carrier;
            p.x = x;
            p.y = y;
            out.push_back (p);
        });
    }

    if (closed && out.size() > first)
    {
        const auto start = out[first];

        if (start.x != out.back().x && start.y != out.back().y)
            out.push_back (start);
    }
}

void SxBezierCurve::splitByLength (std::vector<SxPointList>& out, float pieceLength, float density) const
{
    SamplingSteps steps;

    if (nodes.empty() || (! closed && nodes.size() < 2) || ! samplingStepsFor (density, steps))
        return;

    const int numSegments = getNumSegments();
    SxStrokePoint previous = getSegment (0).p0;
    float length = 0.0f;
    SxPointList run;

    for (int i = 0; i < numSegments; ++i)
    {
        // Here the other point fields come from the anchor at the segment's start, unlike in
        // flattenToPoints.
        const auto& carrier = nodes[(size_t) i].mAnchor;

        sampleSegment (getSegment (i), steps, [&] (float x, float y)
        {
            auto p = carrier;
            p.x = x;
            p.y = y;
            run.push_back (p);
            length += distanceBetween (p, previous);

            // The point that passes the limit both ends this piece and starts the next, so
            // neighbouring pieces join without a gap. With samples 4 apart and a pieceLength of
            // 10, the length runs 0, 4, 8, 12 and the cut falls on the fourth point.
            if (length > pieceLength)
            {
                out.push_back (run);
                run.clear();
                run.push_back (p);
                length = 0.0f;
            }

            previous = p;
        });
    }
}

void SxBezierCurve::smoothThroughAnchors (SxPointList& out, float density) const
{
    if (nodes.empty() || ! (density > 0.0f) || ! std::isfinite (density))
        return;

    const float d = std::min (density, maxSamplesPerSegment);
    const size_t n = nodes.size();

    // The anchors of a copy with one more node: a repeat of the start of the last segment.
    std::vector<SxStrokePoint> anchors;
    anchors.reserve (n + 1);

    for (const auto& node : nodes)
        anchors.push_back (node.mAnchor);

    anchors.push_back (nodes[closed ? n - 1 : (n >= 2 ? n - 2 : 0)].mAnchor);

    const int m = (int) anchors.size();
    const int numStretches = closed ? std::max (1, m - 1) : std::max (1, m - 2);
    const int k = closed ? m : m - 1;
    const float step = 1.0f / d;
    // With density 4 the end is 1.25, and since the loop stops before it, t takes 0, 0.25, 0.5,
    // 0.75 and 1.
    const float end = 1.0f + 1.0f / d;

    for (int i = 0; i < numStretches; ++i)
    {
        // A stretch runs from b to c, with p and e as outer neighbours. Where a neighbour is
        // lacking, the stretch's own end stands in: in an open curve of 4 nodes, the first stretch
        // uses anchor 0 as both p and b, and the last uses anchor 3 as both c and e.
        const auto& p = anchors[(size_t) std::max (0, i - 1)];
        const auto& b = anchors[(size_t) i];
        const auto& c = anchors[(size_t) i + 1];
        const auto& e = anchors[(size_t) (i < k - 2 ? i + 2 : i + 1)];

        for (float t = 0.0f; t < end; t += step)
            out.push_back (defaultPointAt (smoothCubicInterpolate (t, p.x, b.x, c.x, e.x),
                                           smoothCubicInterpolate (t, p.y, b.y, c.y, e.y)));
    }
}

//==============================================================================
SxStrokePoint SxBezierCurve::getCentre() const noexcept
{
    if (nodes.empty())
        return defaultPointAt (0.0f, 0.0f);

    auto box = SxBounds::empty();

    // The box covers control points, not the drawn curve, which may be smaller. The first node's
    // first handle and the last node's second handle are left out, as no segment of an open curve
    // uses them.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        box.expandToInclude (nodes[i].mAnchor);

        if (i > 0)
            box.expandToInclude (nodes[i].mHandle1);

        if (i + 1 < nodes.size())
            box.expandToInclude (nodes[i].mHandle2);
    }

    return defaultPointAt ((box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f);
}

void SxBezierCurve::translate (const SxStrokePoint& offset) noexcept
{
    // Copied first because offset may refer to a point of this very curve, which the loop changes.
    const float dx = offset.x, dy = offset.y;

    for (auto& node : nodes)
        for (auto* p : { &node.mAnchor, &node.mHandle1, &node.mHandle2 })
        {
            p->x += dx;
            p->y += dy;
        }
}

void SxBezierCurve::rotateAndScale (float angle, const SxStrokePoint& centre, float scale) noexcept
{
    const float cx = centre.x, cy = centre.y; // centre may be one of the points moved below
    const auto cosine = (float) std::cos ((double) angle);
    const auto sine = (float) std::sin ((double) angle);

    for (auto& node : nodes)
        for (auto* p : { &node.mAnchor, &node.mHandle1, &node.mHandle2 })
        {
            // The angle is in radians. A quarter turn with scale 2 about (0, 0) moves (1, 0) to
            // (0, 2). The assignment replaces the whole point, so fields other than x and y return
            // to their defaults.
            const float dx = p->x - cx, dy = p->y - cy;
            *p = defaultPointAt (cx + scale * (cosine * dx - sine * dy), cy + scale * (sine * dx + cosine * dy));
        }
}

void SxBezierCurve::smoothHandles (float amount) noexcept
{
    // The first and last nodes lack a neighbour on one side and keep their handles. Anchors are
    // never moved, so nodes handled earlier do not affect later ones.
    for (size_t i = 1; i + 1 < nodes.size(); ++i)
    {
        const auto& previous = nodes[i - 1].mAnchor;
        const auto& next = nodes[i + 1].mAnchor;
        auto& node = nodes[i];
        const auto& a = node.mAnchor;

        const float dx = next.x - previous.x, dy = next.y - previous.y;
        const float span = std::sqrt (dx * dx + dy * dy);
        // When both neighbours coincide or the span overflows there is no usable direction; ux and
        // uy are then 0 and both handles are drawn towards the anchor.
        const bool hasDirection = span > 0.0f && std::isfinite (span);
        const float ux = hasDirection ? dx / span : 0.0f;
        const float uy = hasDirection ? dy / span : 0.0f;

        const float back = distanceBetween (a, previous), ahead = distanceBetween (next, a);
        // Each handle aims at half the distance to the neighbour on its side, along the line from
        // previous to next. With anchors at x = 0, 4 and 10 the targets are 2 and 7. An amount of
        // 1 moves the handles all the way, 0 leaves them in place.
        blendTowards (node.mHandle1, a.x - ux * back / 2.0f, a.y - uy * back / 2.0f, amount);
        blendTowards (node.mHandle2, a.x + ux * ahead / 2.0f, a.y + uy * ahead / 2.0f, amount);

        for (auto* h : { &node.mHandle1, &node.mHandle2 })
        {
            h->pressure = a.pressure;
            h->orientation = a.orientation;
            h->tiltX = a.tiltX;
        }

        node.mHandle1.tiltY = 0.0f;
        node.mHandle2.tiltY = a.tiltY;
    }
}

void SxBezierCurve::splitByAnchorDistance (std::vector<SxBezierCurve>& out, float maxLength) const
{
    out.clear();

    if (nodes.empty())
        return;

    SxBezierCurve piece;
    piece.nodes.push_back (nodes[0]);
    float length = 0.0f;

    for (size_t i = 1; i < nodes.size(); ++i)
    {
        length += distanceBetween (nodes[i].mAnchor, nodes[i - 1].mAnchor);
        piece.nodes.push_back (nodes[i]);

        // Lengths are straight distances between anchors, so cuts fall only on nodes, and the cut
        // node belongs to both pieces. Anchors at 0, 3, 6 and 9 with a maxLength of 5 are cut at
        // 6.
        if (length > maxLength)
        {
            out.push_back (std::move (piece));
            // A moved-from curve has no dependable content, so a fresh one is assigned before
            // reuse.
            piece = SxBezierCurve();
            piece.nodes.push_back (nodes[i]);
            length = 0.0f;
        }
    }

    // The length is 0 right after a cut at the last node, which avoids an extra piece holding that
    // node alone.
    if (length != 0.0f)
    {
        piece.nodes.push_back (nodes.back());
        out.push_back (std::move (piece));
    }
}

// Spacing is measured from the last node kept, not from the direct predecessor, so small steps add
// up. With a spacing of 5, anchors at 0, 2, 6 and 8 leave 0, 6 and 8: the last node stays even
// when it is too close.
void SxBezierCurve::thinNodes (float minimumSpacing)
{
    if (nodes.empty())
        return;

    std::vector<SxBezierNode> kept { nodes[0] };
    size_t lastKept = 0;

    for (size_t i = 1; i < nodes.size(); ++i)
    {
        if (distanceBetween (nodes[i].mAnchor, nodes[lastKept].mAnchor) >= minimumSpacing)
        {
            kept.push_back (nodes[i]);
            lastKept = i;
        }
    }

    // True when the loop did not keep the last node; the test also stops a single node from being
    // added twice.
    if (lastKept + 1 != nodes.size())
        kept.push_back (nodes.back());

    nodes = std::move (kept);
}

void SxBezierCurve::pushBackBezierNode (const SxBezierNode& node)
{
    nodes.push_back (node);
}
