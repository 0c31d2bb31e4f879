#pragma once

#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxStroke.h"

#include <vector>

class SxImageAlphaByte;
namespace juce { class PropertySet; class String; }

//==============================================================================
/**
    What the user drew for one selective mask: brush strokes, which mark areas with a
    keep (style 0) or a drop (style 1) brush, and Bezier curves, whose positive ones
    add their area to the mask and negative ones remove it.

    Stored form: a nested set under the key holding "StrokeCount", each stroke as
    "Stroke<i>" (SxStroke's nested set), "CurveCount" and each curve as "Curve<i>"
    (its curve block), i counting from 0.

    A plain value, used on one thread at a time.
*/
class SelectMaskData
{
public:
    /** The most strokes, and the most curves, a stored mask loads. */
    static constexpr int maxStoredStrokes = 1 << 16;
    static constexpr int maxStoredCurves = 1 << 16;

    SelectMaskData() = default;
    virtual ~SelectMaskData() = default;
    SelectMaskData (const SelectMaskData&) = default;
    SelectMaskData& operator= (const SelectMaskData&) = default;
    SelectMaskData (SelectMaskData&&) noexcept = default;
    SelectMaskData& operator= (SelectMaskData&&) noexcept = default;

    /** Removes every stroke and curve. */
    virtual void clear();

    /** Maps the mask from an image of oldSize to one of newSize (x = width, y = height):
        SxStroke::rescale on every stroke and a per-axis stretch of every node point of
        every curve. Sizes that canRescaleBetween refuses (a zero or non-finite old size)
        leave the mask unchanged. */
    virtual void rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize);

    /** Writes the nested set described above under key. */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** Clears the mask, then reads a nested set stored under key (without one the mask
        stays empty): "StrokeCount" strokes, each a default stroke read from its key (a
        missing entry still gives the default stroke; an unusable one, with a diameter
        that is not a finite number, is skipped), then "CurveCount" curves, each a
        default (open, positive) curve read from its key. Each count is limited by the
        keys the set holds and by maxStoredStrokes or maxStoredCurves. */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    /** Turns the selection inside out for a width x height picture: flips positivePath
        of every curve and, unless the first curve already is the covering rectangle
        (closed, four nodes with handles on their anchors, corners at or beyond
        (-1, 0), (width, 0), (width, height)), puts a positive covering rectangle
        (-width, 0) (2 width, 0) (2 width, 1.01 height) (-width, 1.01 height) in front.
        Inverting twice restores every drawn curve and leaves a negative rectangle in
        front, which fills nothing. Strokes are not touched. */
    void invert (float width, float height);

    /** Fills every curve into the mask in order, flattened at density 100: the inside of
        a positive curve becomes 255, of a negative one 0; other bytes stay. */
    void fillCurves (SxImageAlphaByte& mask) const;

    std::vector<SxStroke> strokes;
    std::vector<SxBezierCurve> curves;
};

//==============================================================================
// Lists of masks, stored flat in a set under a prefix p: p + "Count" holds the number
// of masks, mask i is stored under p + i. One thread at a time per list and set.

/** The most masks a stored list loads. */
constexpr int maxStoredMaskDataList = 4096;

/** Writes the count and every mask. */
void saveMaskDataList (const std::vector<SelectMaskData>& list, juce::PropertySet& set, const juce::String& prefix);

/** Clears the list, then appends the stored masks (a missing count gives none); the
    count is limited by the keys the set holds and by maxStoredMaskDataList. */
void loadMaskDataList (std::vector<SelectMaskData>& list, const juce::PropertySet& set, const juce::String& prefix);

/** SelectMaskData::rescale on every mask. */
void rescaleMaskDataList (std::vector<SelectMaskData>& list, const SxStrokePoint& newSize, const SxStrokePoint& oldSize);

/**
    The alpha mask of a list of n masks, in out (whose size is kept): each mask's curves
    are flattened at density 100 and filled in order (fillPolygon), 255 for a positive
    curve and 0 for a negative one, so later curves overwrite earlier ones; each
    resulting non-zero byte b then adds trunc (b x 1/n) to out, saturating at 255.
    Strokes play no part. An empty list gives all zeros.

    Any thread, on images the caller owns (rows may be shared out over the pool).
*/
void rasteriseMaskDataList (const std::vector<SelectMaskData>& list, SxImageAlphaByte& out);
