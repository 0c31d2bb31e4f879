#pragma once

#include "core/geometry/SxPolyline.h"

#include <cstdint>
#include <vector>

namespace juce { class PropertySet; class String; }
class SxPropertySet;

//==============================================================================
// Point lists in property sets.
//
// The stored form is the point block, kept as the text of
// juce::MemoryBlock::toBase64Encoding: little-endian int32 tag 258, int32 count n, then
// per point six float32 (x, y, pressure, orientation, tiltX, tiltY).
//
// Older forms still read: a nested set with "Count" and the keys "Item=<i>ValueX" and
// "Item=<i>ValueY"; and an untagged block (int32 count, then count pairs of float32
// x, y). Points read from those get pressure 1 and zero orientation and tilt.
//
// Any thread, on sets and lists no other thread touches.

/** The most points a stored list loads; the rest of a longer one is not read. */
constexpr int maxStoredPoints = 1 << 20;

/** Writes the point block of the list under key. */
void savePointVector (juce::PropertySet& set, const juce::String& key, const SxPointList& points);

/** Clears points, then reads the list stored under key in any of the forms above.
    A missing or empty value gives an empty list; a block or set whose count promises
    more points than it holds gives the points present (at most maxStoredPoints);
    bytes after the last point are ignored. A point with a coordinate, pressure,
    orientation or tilt that is not a finite number is skipped.
*/
void loadPointVector (const juce::PropertySet& set, const juce::String& key, SxPointList& points);

/** True when a record can be mapped from an image of oldSize to one of newSize: both
    sizes finite, the old one without a zero side, and both ratios new / old finite.
    Rescaling between other sizes leaves strokes, curves and masks unchanged. */
bool canRescaleBetween (const SxStrokePoint& newSize, const SxStrokePoint& oldSize) noexcept;

//==============================================================================
/**
    One brush stroke: a polyline with colour, opacity, diameter, softness and style.
    Brush and line tools record strokes, masks and add-ons keep lists of them, and the
    stroke renderers turn them back into dabs.

    The colour is packed with alpha in the lowest byte, then red, green, blue. What a
    style does is up to the renderer: 0 paints (or keeps), 1 erases (or drops).

    A plain value: copies copy the points and the five fields. One thread at a time.
*/
class SxStroke
{
public:
    /** No points, opaque white, opacity 1, diameter 10, softness 1, style 0. */
    SxStroke() = default;

    /** Takes over the points (points is left empty), with the colour and opacity and
        the other fields as the default constructor sets them. */
    SxStroke (SxPointList&& points, uint32_t colour, float opacity);

    virtual ~SxStroke() = default;
    SxStroke (const SxStroke&) = default;
    SxStroke& operator= (const SxStroke&) = default;
    SxStroke (SxStroke&&) noexcept = default;
    SxStroke& operator= (SxStroke&&) noexcept = default;

    /** Maps the stroke from an image of oldSize to one of newSize (x = width,
        y = height): every point is stretched per axis (rescalePoint, sxFitStretch)
        and the diameter by newSize.x / oldSize.x. Returns the new diameter.
        Sizes that canRescaleBetween refuses leave the stroke unchanged (its diameter
        is returned).
    */
    virtual float rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize);

    /** Stores the stroke as a nested set under key: "mLine" (point block),
        "mColor.red", "mColor.green", "mColor.blue", "mColor.alpha" (ints 0..255),
        "mOpacity", "mDiameter", "mSoftness" (floats) and "strokeStyle" (int). */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** What loadFromPropertySet found under the key. */
    enum class LoadResult
    {
        notStored,  // no nested set under the key: the stroke is unchanged
        loaded,     // the stroke was read
        unusable    // a nested set whose diameter is not a finite number: the stroke is unchanged
    };

    /** Reads a stroke stored by saveToPropertySet. Missing keys give the defaults
        255 for each colour byte, opacity 1, diameter 50, softness 1, style 0 and no
        points; a colour value keeps its low 8 bits; an opacity or softness that is
        not a finite number reads as 1. Owners of stroke lists skip unusable strokes.
    */
    virtual LoadResult loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    SxPointList mLine;
    uint32_t mColor = 0xFFFFFFFFu;
    float mOpacity = 1.0f;
    float mDiameter = 10.0f;
    float mSoftness = 1.0f;
    int32_t strokeStyle = 0;

protected:
    /** The keys of saveToPropertySet written into a nested set, for subclasses that
        store more keys beside them. */
    void writeStrokeKeys (SxPropertySet& nested) const;

    /** Reads the keys of writeStrokeKeys (with their defaults) from a nested set;
        returns false, changing nothing, when the diameter is not a finite number. */
    bool readStrokeKeys (const SxPropertySet& nested);
};
