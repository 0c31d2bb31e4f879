#pragma once

#include "core/geometry/SxTransform.h"

namespace juce
{
class PropertySet;
class String;
} // namespace juce

//==============================================================================
/**
    The placed rectangle that layers and placed items keep: an SxTransform with a
    selection flag that follows a parent placement and stores itself in a property
    set relative to the image it belongs to, so that it lands in the same relative
    spot on an image of another size.

    Threads: a value type; any thread, one writer at a time (the property set's own
    lock guards the set).
*/
class SxPlacement : public SxTransform
{
public:
    /** The SxTransform defaults, not selected. */
    SxPlacement() noexcept = default;

    /** The three values given, not selected, corners computed. */
    SxPlacement (const SxStrokePoint& centre, const SxStrokePoint& size, double orientation) noexcept;

    ~SxPlacement() override = default;
    SxPlacement (const SxPlacement&) = default;
    SxPlacement& operator= (const SxPlacement&) = default;

    /** Carries centre and size to a new image size (see SxTransform::rescale). */
    void rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept override;

    /** Keeps this placement at the same relative spot, scale and turn inside a parent
        placement that changed from oldParent to newParent (whose mapping terms must be
        current), then updateCorners. A parent of zero width or height leaves that
        dimension alone. */
    virtual void followTransform (SxTransform newParent, SxTransform oldParent) noexcept;

    /** Stores centre, size, orientation, selection and the image size as a nested set
        (plist XML) under key. With mode 1, centre and size are stored relative to a
        1000 x 1000 image; otherwise in pixels of imageSize. Thread of the set's owner. */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key, const SxStrokePoint& imageSize, int mode) const;

    /** Restores a placement stored by saveToPropertySet onto an image of imageSize
        (mode 1: from the 1000 x 1000 reference; otherwise fitted and centred from the
        stored image size), then updateCorners. A missing or unreadable entry reads as
        all zeros; a stored value that is not a finite number reads as 0. */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key, const SxStrokePoint& imageSize, int mode);

    bool isSelected = false;
};

//==============================================================================
/**
    A free four-corner variant of the placed rectangle's mapping: a source rectangle
    of sourceSize mapped onto an arbitrary quadrilateral (corners top-left,
    bottom-left, top-right, bottom-right). setCorner leaves the mapping stale until
    updateMapping.

    Threads: a value type; any thread, one writer at a time.
*/
class SxQuadTransform : public SxQuadMapping
{
public:
    /** sourceSize (1, 1); corners and terms zero. */
    SxQuadTransform() noexcept;

    /** The four corners, sourceSize (1, 1), mapping set up. */
    SxQuadTransform (const SxStrokePoint& topLeft, const SxStrokePoint& bottomLeft, const SxStrokePoint& topRight, const SxStrokePoint& bottomRight) noexcept;

    virtual ~SxQuadTransform() = default;
    SxQuadTransform (const SxQuadTransform&) = default;
    SxQuadTransform& operator= (const SxQuadTransform&) = default;

    /** Recomputes the mapping terms from the current corners. */
    virtual void updateMapping() noexcept;

    /** The average of the four corners (pressure, orientation and tilt of the top-left). */
    virtual SxStrokePoint getCenter() const noexcept;

    /** A copy of corner 0..3; another index is a caller mistake and gives (0, 0). */
    virtual SxStrokePoint getCorner (int index) const noexcept;

    /** Replaces corner 0..3 (another index is ignored); the mapping stays until updateMapping. */
    virtual void setCorner (int index, const SxStrokePoint& point) noexcept;

    /** An image point to source coordinates (0..sourceSize) (in place). */
    void mapToSource (float& x, float& y) const noexcept;

    /** Source coordinates to the image point (in place). */
    void mapFromSource (float& x, float& y) const noexcept;

    /** A box test: top-left.x <= x <= top-right.x and top-left.y <= y <= bottom-right.y
        (not a test against a slanted quadrilateral). */
    bool containsPoint (const SxStrokePoint& point) const noexcept;

    SxStrokePoint sourceSize;
};
