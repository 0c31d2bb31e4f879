/*
 * Scales, stores, loads and inverts the strokes and curves of selective masks, and turns the
 * curves into alpha bytes. Order carries meaning: curves are filled front to back and later ones
 * overwrite earlier ones, which lets invert work by flipping signs behind a rectangle put in
 * front. For a list of several masks, each is filled into a shared scratch image, its scaled bytes
 * are added to the result, and the rows it used are zeroed for the next one.
 */
#include "masks/selective/SelectMaskData.h"

#include "core/base/SxParallel.h"
#include "core/geometry/SxRaster.h"
#include "core/geometry/SxVectorStorage.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/properties/SxPropertySet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** The covering rectangle of invert: closed, positive, four nodes on their handles. */
SxBezierCurve coveringRectangle (float width, float height)
{
    // For a 100 x 50 picture the corners are (-100, 0), (200, 0), (200, 50.5) and (-100, 50.5).
    // isCoveringRectangle depends on this order.
    SxBezierCurve rectangle;
    rectangle.closed = true;
    rectangle.positivePath = true;
    const float tall = 1.01f * height;

    for (const auto& corner : { std::pair { -width, 0.0f }, { 2.0f * width, 0.0f }, { 2.0f * width, tall }, { -width, tall } })
        rectangle.nodes.push_back (SxBezierNode::at (corner.first, corner.second));

    return rectangle;
}

// The test does not look at positivePath, so a rectangle that an earlier invert turned negative
// still counts and is flipped back instead of getting a second one in front.
bool isCoveringRectangle (const SxBezierCurve& curve, float width, float height)
{
    if (! curve.closed || curve.nodes.size() != 4)
        return false;

    for (const auto& node : curve.nodes)
        if (! (node.mHandle1 == node.mAnchor && node.mHandle2 == node.mAnchor))
            return false;

    const auto& a = curve.nodes;
    // The comparisons are exact and tied to node order: edges 0-1 and 2-3 are level, 1-2 and 3-0
    // upright, and node 0 is the top left. The same shape started from another corner is refused.
    return a[0].mAnchor.y == a[1].mAnchor.y && a[1].mAnchor.x == a[2].mAnchor.x
        && a[2].mAnchor.y == a[3].mAnchor.y && a[3].mAnchor.x == a[0].mAnchor.x
        && a[0].mAnchor.x <= -1.0f && a[0].mAnchor.y <= 0.0f
        && a[1].mAnchor.x >= width && a[2].mAnchor.y >= height;
}

/** A range of rows, empty while first > last. */
struct RowSpan
{
    int first = 0, last = -1;

    bool isEmpty() const noexcept { return first > last; }

    void grow (const RowSpan& more) noexcept
    {
        if (more.isEmpty())
            return;

        // An empty span still holds first = 0, so taking the minimum would pull the range up to
        // row 0: growing it by 10..20 must give 10..20, not 0..20.
        first = isEmpty() ? more.first : std::min (first, more.first);
        last = std::max (last, more.last);
    }
};

/** Rows fillPolygon may write for these points in a mask of the given height: from the
    first point row, clipped to the mask, to the last (never above row 0). */
RowSpan rowsOf (const SxPointList& points, int height) noexcept
{
    RowSpan rows;

    if (points.empty())
        return rows;

    // Since high starts at 0, points wholly above the mask still give rows 0..0, while points
    // wholly below it give an empty span: at height 100, y = 150 yields first 150 and last 99.
    int64_t low = 5000000, high = 0;

    for (const auto& p : points)
    {
        const int64_t y = truncCoordinate (p.y);
        low = std::min (low, y);
        high = std::max (high, y);
    }

    rows.first = (int) std::max<int64_t> (low, 0);
    rows.last = (int) std::min<int64_t> (high, (int64_t) height - 1);
    return rows;
}

/** Fills the mask's curves into target; returns the rows written to. */
RowSpan fillCurves (const SelectMaskData& mask, SxImageAlphaByte& target, SxPointList& points)
{
    RowSpan rows;

    for (const auto& curve : mask.curves)
    {
        points.clear();
        curve.flattenToPoints (points, 100.0f);
        // Negative curves count too, although they write zeros. A span that is too wide costs only
        // time; one too narrow would leave bytes behind in the scratch image.
        rows.grow (rowsOf (points, target.height));
        fillPolygon (points, target, curve.positivePath ? 255 : 0);
    }

    return rows;
}
} // namespace

//==============================================================================
void SelectMaskData::fillCurves (SxImageAlphaByte& mask) const
{
    SxPointList points;
    ::fillCurves (*this, mask, points);
}

void SelectMaskData::clear()
{
    strokes.clear();
    curves.clear();
}

void SelectMaskData::rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize)
{
    if (! canRescaleBetween (newSize, oldSize))
        return;

    for (auto& stroke : strokes)
        stroke.rescale (newSize, oldSize);

    for (auto& curve : curves)
        for (auto& node : curve.nodes)
            for (auto* p : { &node.mAnchor, &node.mHandle1, &node.mHandle2 })
                rescalePoint (*p, newSize, oldSize, sxFitStretch);
}

void SelectMaskData::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    setPropertyInt (nested, "StrokeCount", (int32_t) strokes.size());

    for (size_t i = 0; i < strokes.size(); ++i)
        strokes[i].saveToPropertySet (nested, "Stroke" + juce::String ((int64_t) i));

    setPropertyInt (nested, "CurveCount", (int32_t) curves.size());

    for (size_t i = 0; i < curves.size(); ++i)
        curves[i].saveToPropertySet (nested, "Curve" + juce::String ((int64_t) i));

    setPropertySetValue (set, key, nested);
}

void SelectMaskData::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    clear();

    SxPropertySet nested;

    if (! readNestedPropertySet (set, key, nested))
        return;

    // Counted once and used for both limits, so a stored count far above the number of keys cannot
    // keep the loops below running.
    const int64_t keys = countStoredKeys (nested);
    const int numStrokes = limitStoredCount (readStoredInt (nested, "StrokeCount", 0), keys, maxStoredStrokes);

    for (int i = 0; i < numStrokes; ++i)
    {
        SxStroke stroke;

        // Skipped strokes leave no gap: if Stroke1 of three is unusable, Stroke2 lands at index 1
        // and the next save writes it as Stroke1.
        if (stroke.loadFromPropertySet (nested, "Stroke" + juce::String (i)) != SxStroke::LoadResult::unusable)
            strokes.push_back (std::move (stroke));
    }

    const int numCurves = limitStoredCount (readStoredInt (nested, "CurveCount", 0), keys, maxStoredCurves);
    curves.reserve ((size_t) numCurves);

    for (int i = 0; i < numCurves; ++i)
    {
        curves.emplace_back();
        curves.back().loadFromPropertySet (nested, "Curve" + juce::String (i));
    }
}

void SelectMaskData::invert (float width, float height)
{
    const bool hasRectangle = ! curves.empty() && isCoveringRectangle (curves.front(), width, height);

    for (auto& curve : curves)
        curve.positivePath = ! curve.positivePath;

    // Inserted after the flip so that it stays positive, and in front so that it is filled first.
    // A single positive curve thus becomes a ground of 255 with that curve cut out as 0.
    if (! hasRectangle)
        curves.insert (curves.begin(), coveringRectangle (width, height));
}

//==============================================================================
void saveMaskDataList (const std::vector<SelectMaskData>& list, juce::PropertySet& set, const juce::String& prefix)
{
    setPropertyInt (set, prefix + "Count", (int32_t) list.size());

    for (size_t i = 0; i < list.size(); ++i)
        list[i].saveToPropertySet (set, prefix + juce::String ((int64_t) i));
}

void loadMaskDataList (std::vector<SelectMaskData>& list, const juce::PropertySet& set, const juce::String& prefix)
{
    list.clear();
    const int count = limitStoredCount (readStoredInt (set, prefix + "Count", 0), countStoredKeys (set), maxStoredMaskDataList);
    list.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        list.emplace_back();
        list.back().loadFromPropertySet (set, prefix + juce::String (i));
    }
}

void rescaleMaskDataList (std::vector<SelectMaskData>& list, const SxStrokePoint& newSize, const SxStrokePoint& oldSize)
{
    for (auto& mask : list)
        mask.rescale (newSize, oldSize);
}

void rasteriseMaskDataList (const std::vector<SelectMaskData>& list, SxImageAlphaByte& out)
{
    if (out.isEmpty())
        return;

    const size_t width = (size_t) out.width;
    std::memset (out.pixels, 0, width * (size_t) out.height);

    if (list.empty())
        return;

    SxPointList points;

    // One mask adds trunc (b x 1) = b onto zeros: its curves can be filled in place.
    if (list.size() == 1)
    {
        fillCurves (list.front(), out, points);
        return;
    }

    const float k = 1.0f / (float) list.size();
    uint8_t share[256];

    // Truncation happens per mask, so full overlap can stay below 255: with two masks share[255]
    // is 127 and both together give 254.
    for (int b = 0; b < 256; ++b)
        share[b] = (uint8_t) std::clamp ((int) ((float) b * k), 0, 255);

    // Only the rows a mask's curves reached are combined and cleared again.
    SxImageAlphaByte scratch (out.width, out.height);

    for (const auto& mask : list)
    {
        // scratch must be all zeros here: every row the previous mask may have written has been
        // cleared below, or its bytes would be added again.
        const auto rows = fillCurves (mask, scratch, points);

        if (rows.isEmpty())
            continue;

        // begin and end count from the first touched row, hence the offset in the loop. Each row
        // uses only its own lines of scratch and out, so rows can run in any order.
        parallelForRows (rows.last - rows.first + 1, (int64_t) width, [&] (int begin, int end)
        {
            for (int y = rows.first + begin; y < rows.first + end; ++y)
            {
                uint8_t* source = scratch.getLinePointer (y);
                uint8_t* target = out.getLinePointer (y);

                for (size_t x = 0; x < width; ++x)
                {
                    const int sum = target[x] + share[source[x]];
                    target[x] = (uint8_t) (sum < 255 ? sum : 255);
                }

                std::memset (source, 0, width);
            }
        });
    }
}
