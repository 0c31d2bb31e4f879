/*
 * Carries a placed rectangle along when its parent changes, stores it in nested property sets and
 * restores it onto an image of another size. Saving works on a copy and loading reads through
 * readNumber before it fits the values to the new image; code that changes centre, size or
 * orientation directly must end with updateCorners. A two-point segment is stored the same way but
 * without any rescaling. The four-corner mapping chains a unit-square mapping with a scale by
 * sourceSize, and its terms follow the corners only after updateMapping.
 */
#include "core/geometry/SxPlacement.h"

#include "core/properties/SxPropertySet.h"
#include "core/geometry/SxRaster.h"

#include <cmath>

namespace
{
// A number from the set; text that is not a finite number reads as 0, so that
// damaged presets cannot carry NaN or infinity into the geometry.
double readNumber (const juce::PropertySet& set, const char* key)
{
    // A missing key takes the same path as damaged text and gives 0.
    const double value = set.getDoubleValue (key, 0.0);
    return std::isfinite (value) ? value : 0.0;
}

// Saving and loading with mode 1 share this size, so changing it would misplace placements that
// are already stored.
const SxStrokePoint referenceSize = pointAt (1000.0, 1000.0);
} // namespace

//==============================================================================
SxPlacement::SxPlacement (const SxStrokePoint& centre, const SxStrokePoint& newSize, double newOrientation) noexcept
    : SxTransform (centre, newOrientation, newSize)
{
    updateCorners();
}

void SxPlacement::rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept
{
    SxTransform::rescale (newSize, oldSize, fitMode);
}

void SxPlacement::followTransform (SxTransform newParent, SxTransform oldParent) noexcept
{
    // The assertion only speaks up in debug builds; the tests below keep a release build from
    // dividing by zero.
    jassert (oldParent.size.x != 0.0f && oldParent.size.y != 0.0f);

    // Scales by the parent's growth: a parent going from 200 to 300 wide turns a width of 50 into
    // 75.
    if (oldParent.size.x != 0.0f)
        size.x = newParent.size.x / oldParent.size.x * size.x;

    if (oldParent.size.y != 0.0f)
        size.y = newParent.size.y / oldParent.size.y * size.y;

    // The centre goes through the unit space of the old parent and out through the new one, which
    // carries the parent's shift, scale and turn in one step. The mapping calls work in place,
    // hence the local copies.
    float u = center.x, v = center.y;
    oldParent.mapToUnit (u, v);
    newParent.mapFromUnit (u, v);
    center.x = u;
    center.y = v;

    // Adding only the parent's change keeps the angle between the two as it was.
    orientation = orientation + newParent.orientation - oldParent.orientation;
    updateCorners();
}

void SxPlacement::saveToPropertySet (juce::PropertySet& set, const juce::String& key, const SxStrokePoint& imageSize, int mode) const
{
    // Rescaling a copy leaves this placement untouched, so the method can stay const.
    SxTransform stored (center, orientation, size);

    if (mode == 1)
        stored.rescale (referenceSize, imageSize, sxFitStretch);

    SxPropertySet nested;
    // Written in both modes, since loading with a mode other than 1 needs it to work out the
    // scale.
    setPropertyFloat (nested, "origImageSize.x", imageSize.x);
    setPropertyFloat (nested, "origImageSize.y", imageSize.y);
    setPropertyFloat (nested, "transform.center.x", stored.center.x);
    setPropertyFloat (nested, "transform.center.y", stored.center.y);
    setPropertyFloat (nested, "transform.scale.x", stored.size.x);
    setPropertyFloat (nested, "transform.scale.y", stored.size.y);
    // Narrowed to float, so a restored angle may differ from the saved double in its last digits.
    setPropertyFloat (nested, "transform.orientation", (float) stored.orientation);
    setPropertyInt (nested, "isSelected", isSelected ? 1 : 0);
    setPropertySetValue (set, key, nested);
}

void SxPlacement::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key, const SxStrokePoint& imageSize, int mode)
{
    const auto nested = getPropertySetValue (set, key);

    auto newCentre = pointAt (readNumber (nested, "transform.center.x"), readNumber (nested, "transform.center.y"));
    auto newSize = pointAt (readNumber (nested, "transform.scale.x"), readNumber (nested, "transform.scale.y"));
    const double newOrientation = readNumber (nested, "transform.orientation");
    const double storedWidth = readNumber (nested, "origImageSize.x");
    const double storedHeight = readNumber (nested, "origImageSize.y");
    isSelected = nested.getIntValue ("isSelected", 0) != 0;

    // A stored size of zero, which a missing entry also gives, must not reach the divisions in the
    // other branch; the values are then read as relative to the reference size.
    if (mode == 1 || storedWidth == 0.0 || storedHeight == 0.0)
    {
        SxTransform stored (newCentre, newOrientation, newSize);
        stored.rescale (imageSize, referenceSize, mode);
        newCentre = stored.center;
        newSize = stored.size;
    }
    else
    {
        // Fit and centre from the stored image size onto this one.
        const double s = std::min (imageSize.x / storedWidth, imageSize.y / storedHeight);
        // With 1000 x 500 stored and an image of 2000 x 2000, s is min (2, 4) = 2. A centre of
        // (500, 250) becomes (1000, 500 + (2000 - 1000) / 2) = (1000, 1000), so the middle stays
        // the middle.
        newSize = pointAt (s * newSize.x, s * newSize.y);
        newCentre = pointAt (s * newCentre.x + (imageSize.x - s * storedWidth) / 2.0,
                             s * newCentre.y + (imageSize.y - s * storedHeight) / 2.0);
    }

    center = pointAt (newCentre.x, newCentre.y);
    size = pointAt (newSize.x, newSize.y);
    orientation = newOrientation;
    updateCorners();
}

//==============================================================================
void SxSegment::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    setPropertyFloat (nested, "mPt1.x", mPt1.x);
    setPropertyFloat (nested, "mPt1.y", mPt1.y);
    setPropertyFloat (nested, "mPt2.x", mPt2.x);
    setPropertyFloat (nested, "mPt2.y", mPt2.y);
    setPropertySetValue (set, key, nested);
}

void SxSegment::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    // A missing key or unreadable XML leaves both points as they were, unlike SxPlacement, which
    // falls back to zeros. Once the XML parses, a coordinate it lacks becomes 0.
    if (! set.containsKey (key))
        return;

    const auto xml = parsePropertySetXml (set.getValue (key));

    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.restoreFromPlistXml (*xml);

    mPt1.x = (float) readNumber (nested, "mPt1.x");
    mPt1.y = (float) readNumber (nested, "mPt1.y");
    mPt2.x = (float) readNumber (nested, "mPt2.x");
    mPt2.y = (float) readNumber (nested, "mPt2.y");
}

//==============================================================================
SxQuadTransform::SxQuadTransform() noexcept
{
    // A size of one keeps the divisions in mapFromSource defined and makes source and unit
    // coordinates the same.
    sourceSize = pointAt (1.0, 1.0);
}

SxQuadTransform::SxQuadTransform (const SxStrokePoint& topLeft, const SxStrokePoint& bottomLeft, const SxStrokePoint& topRight, const SxStrokePoint& bottomRight) noexcept
{
    corners[0] = topLeft;
    corners[1] = bottomLeft;
    corners[2] = topRight;
    corners[3] = bottomRight;
    sourceSize = pointAt (1.0, 1.0);
    // Inside a constructor this virtual call runs this class's own version, not an override in a
    // derived class.
    updateMapping();
}

void SxQuadTransform::updateMapping() noexcept
{
    setUpMapping();
}

SxStrokePoint SxQuadTransform::getCenter() const noexcept
{
    auto c = corners[0];
    c.x = (corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f;
    c.y = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f;
    return c;
}

SxStrokePoint SxQuadTransform::getCorner (int index) const noexcept
{
    if (index >= 0 && index < 4)
        return corners[index];

    jassertfalse; // corners are 0..3
    return {};
}

void SxQuadTransform::setCorner (int index, const SxStrokePoint& point) noexcept
{
    jassert (index >= 0 && index < 4);

    if (index >= 0 && index < 4)
        corners[index] = point;
}

void SxQuadTransform::mapToSource (float& x, float& y) const noexcept
{
    // Uses the terms of the last updateMapping, so corners set since then have no effect here.
    mapToUnit (x, y);
    x *= sourceSize.x;
    y *= sourceSize.y;
}

void SxQuadTransform::mapFromSource (float& x, float& y) const noexcept
{
    // Undoes mapToSource in reverse order; both components of sourceSize must be non-zero.
    x /= sourceSize.x;
    y /= sourceSize.y;
    mapFromUnit (x, y);
}

bool SxQuadTransform::containsPoint (const SxStrokePoint& point) const noexcept
{
    // Reads the corners directly, so a setCorner counts at once, even before updateMapping. Points
    // on the border are inside.
    return corners[0].x <= point.x && point.x <= corners[2].x
           && corners[0].y <= point.y && point.y <= corners[3].y;
}
