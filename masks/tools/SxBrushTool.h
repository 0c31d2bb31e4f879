#pragma once

#include "core/geometry/SxGeometry.h"
#include "effects/layers/SxLayerAddon.h"
#include "effects/layers/SxTool.h"

#include <array>
#include <memory>

class SxBrush;
class SxSlider;
class SxImageRgbaBytes;

//==============================================================================
/** What a colour brush asks of its owner: the brush-tool questions plus the picture to
    paint into. Not deleted through this interface. Message thread.
*/
class SxColorBrushToolCallback : public SxBrushToolCallback
{
public:
    /** The image the colour brush paints into (not owned), or null while no stroke is made. */
    virtual SxImageRgbaBytes* getColorImage() = 0;

protected:
    ~SxColorBrushToolCallback() = default;
};

//==============================================================================
/** The state and helpers both brush tools share: the brush built from size, softness and
    opacity, the stroke's last dab and dirty area, the linked sliders. Message thread.
*/
class SxBrushToolBase : public SxTool
{
public:
    SxBrushToolBase (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase);
    ~SxBrushToolBase() override;

    /** Each stores the value, rebuilds the brush and, when the tool is selected on a
        document, lets the cursor follow (viewChanged). */
    virtual void setBrushOpacity (float newOpacity);
    virtual void setBrushSize (float newSize);
    virtual void setBrushSoftness (float newSoftness);

    /** Deselects or selects, lets the cursor follow and enables the linked sliders only
        while selected. */
    void setSelected (bool shouldBeSelected) override;

    /** The brush the dabs are painted with (owned). */
    SxBrush& getBrush() noexcept { return *brush; }

    /** The tip's width at scale 1. */
    int getTipWidth();

    /** A one-pointer press paints a dab at the pointer and starts the stroke; a second
        pointer turns the stroke into the base's pinch gesture. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Dabs every spacing from the last dab toward the pointer; the rest of the distance
        is dropped, so the next event starts at the pointer. */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Ends the stroke; a stroke that never reached one spacing gets a dab at the release. */
    void mouseUp (const juce::MouseEvent& e) override;

    std::unique_ptr<SxBrush> brush;
    SxStrokePoint lastDabPoint;
    SxBounds dirtyBounds = SxBounds::empty();
    std::array<SxSlider*, 2> linkedSliders { nullptr, nullptr };
    bool gestureActive = false;
    float opacity = 0.5f;
    float size = 40.0f;
    float softness = 1.0f;
    bool erase = false;
    bool hideMaskOverlay = false;
    bool pressed = false;
    bool dragged = false;

protected:
    /** Replaces the brush by one of diameter trunc (size) with the current softness and
        opacity, its tip built. */
    void rebuildBrush();

    /** Stores a brush setting, rebuilds the brush and lets the cursor follow. */
    void applyBrushSetting (float& setting, float value);

    /** The number of pointers down on the document (0 without one). */
    int pointerCount() const;

    /** The document-image point under the event's whole-pixel view position. */
    SxStrokePoint imagePointOf (int viewX, int viewY) const;

    /** The document's view rectangle of an image of the given size. */
    juce::Rectangle<int> viewRectOfImage (int width, int height) const;

    /** Asks the application to re-render the area (after telling the owner). */
    void requestRender (const SxBounds& area);

    /** The owner asked for targets, spacing and point mapping; null before it is set. */
    virtual SxBrushToolCallback* getBrushOwner() const = 0;

    /** Paints one dab at the target point (nothing without a target); pressure is the
        event's. */
    virtual void paintDabAt (const SxStrokePoint& p, float pressure) = 0;

    /** Half the tip plus the tool's margin: a dab's rectangle is its point +- this. */
    virtual int dabMargin() = 0;

    /** Called at a one-pointer press before the first dab. */
    virtual void prepareStroke (float /*pressure*/) {}

    /** Called at the release that ends a stroke. */
    virtual void finishStroke() {}

    /** The target point of an event: the owner's mapping of the image point under it. */
    SxStrokePoint targetPointOf (const juce::MouseEvent& e) const;

    /** How many dabs fit between two points spacing apart: 0 for a spacing that is not
        above 0 (the caller then dabs at the pointer), at most a million. */
    static int dabCount (float dist, float spacing) noexcept;

    /** Repaints part of the document view (the cursor squares). */
    virtual void repaintViewArea (juce::Rectangle<int> area);

    /** The area p +- margin. */
    static SxBounds dabArea (const SxStrokePoint& p, int margin) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushToolBase)
};

//==============================================================================
/** Paints round dabs of its brush into its owner's 8-bit mask along the pointer's path
    (or lowers the mask when it erases), and shows a ring or tip-shaped cursor. The owner
    (callback) is set before the tool is used; without one the tool paints nothing.
    Message thread.
*/
class SxBrushTool : public SxBrushToolBase
{
public:
    SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase);
    ~SxBrushTool() override;

    /** Rebuilds the cursor picture (selected tools on a document only) and hides the
        system cursor. */
    void viewChanged() override;

    /** As the base, then repaints the cursor square of the larger of the two sizes. */
    void setBrushSize (float newSize) override;

    /** The mask while pressed (red through the mask), then the cursor. */
    void paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect) override;

    /** The cursor follows the pointer before the stroke's dabs. */
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** Draws the cursor picture at half its pixel size around the pointer. */
    virtual void paintCursor (juce::Graphics& g, juce::Rectangle<int> imageRect);

    /** The width of the cursor picture; before one exists, the brush at twice its view size
        (the cursor handlers then repaint the brush's square). */
    float getCursorPictureWidth() const;

    /** The mask value of a dab: opacity x 255 x pressure, once more x 255 when at most 1. */
    static uint8_t dabValue (float opacity, float pressure) noexcept;

    /** The strength of an erasing dab: opacity x 0.35 x pressure. */
    static float eraseStrength (float opacity, float pressure) noexcept { return opacity * 0.35f * pressure; }

    /** Whether cursorPoint is a pointer position (neither coordinate -1000). */
    bool hasCursorPoint() const noexcept { return cursorPoint.x != -1000.0f && cursorPoint.y != -1000.0f; }

    SxBrushToolCallback* callback = nullptr;
    bool scaleWithZoom = false;
    std::unique_ptr<SxImageRgbaBytes> cursorImage;
    juce::Image cursorJuceImage;
    SxStrokePoint cursorPoint { -1000.0f, -1000.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    bool outlineCursor = true;

protected:
    SxBrushToolCallback* getBrushOwner() const override { return callback; }
    void paintDabAt (const SxStrokePoint& p, float pressure) override;
    int dabMargin() override { return getTipWidth() / 2 + 1; }
    void prepareStroke (float pressure) override;
    void finishStroke() override;

    /** Moves the cursor to the view position and repaints the old and new squares. */
    void moveCursorTo (juce::Point<float> viewPosition);

    /** For scaleWithZoom: a brush of the diameter trunc (size / zoom) at the given opacity
        scale; true when the brush was replaced. */
    bool applyZoomScaledBrush (float pressure);

private:
    void buildRingCursor (float zoom);
    void buildTipCursor (float zoom);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushTool)
};

//==============================================================================
/** Blends its colour into (or erases the alpha of) its owner's colour image along the
    pointer's path. Its cursor is a system cursor made from the tip. Message thread.
*/
class SxColorBrushTool : public SxBrushToolBase
{
public:
    SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase);
    ~SxColorBrushTool() override;

    /** A mouse cursor made from the tip at the document's zoom (selected tools only). */
    void viewChanged() override;

    /** The colour image over the picture while pressed. */
    void paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect) override;

    // Move, enter and exit stay SxTool's: the system cursor follows the pointer by itself,
    // and the tool's own button still hears its hover.

    /** Stores the colour (packed: alpha in the lowest byte, then red, green, blue). */
    void setColor (uint32_t newColour) noexcept { color = newColour; }

    SxColorBrushToolCallback* callback = nullptr;
    uint32_t color = 0x0000ffffu; // opaque red

protected:
    SxBrushToolCallback* getBrushOwner() const override { return callback; }
    void paintDabAt (const SxStrokePoint& p, float pressure) override;
    int dabMargin() override { return getTipWidth() / 2 + 3; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorBrushTool)
};
