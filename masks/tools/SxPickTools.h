#pragma once

#include "effects/layers/SxTool.h"

#include <cstdint>

class SxEyeDropperTool;
class SxClickTool;

//==============================================================================
/** The owner of an eye dropper. Message thread. */
class SxEyeDropperToolCallback
{
public:
    virtual ~SxEyeDropperToolCallback() = default;

    /** The mouse was released at point (image pixels, not bounded to the picture). */
    virtual void colourPicked (SxEyeDropperTool* tool, const SxStrokePoint& point, bool shiftDown) = 0;

    /** Painted before the swatch at every overlay paint (imageViewRect: the picture in view
        pixels, left, top, right, bottom). The default paints nothing. */
    virtual void paintToolOverlay (SxEyeDropperTool*, juce::Graphics&, SxAppDocumentAccess*, const SxBounds& /*imageViewRect*/) {}

    /** The packed pixel (alpha in the low byte, then red, green, blue) the swatch shows for
        point. The default reads the application's working image at the point clamped to
        0..width and 0..height (written back); the far edge and a point that is not finite
        read transparent black. */
    virtual uint32_t sampleColour (SxEyeDropperTool* tool, SxStrokePoint& point);
};

/** The owner of a click tool. Message thread. Not deleted through this interface. */
class SxClickToolCallback
{
public:
    /** A press was released at point (image pixels). */
    virtual void clicked (SxClickTool* tool, const SxStrokePoint& point, bool shiftDown) = 0;

protected:
    ~SxClickToolCallback() = default;
};

//==============================================================================
/** Picks a colour from the picture: an eye-dropper cursor, a round swatch of the colour
    under the pointer beside it, and the release point handed to the callback. No
    two-finger zoom. Message thread only.
*/
class SxEyeDropperTool : public SxTool
{
public:
    SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                      SxEyeDropperToolCallback* callback);

    void setSelected (bool shouldBeSelected) override;
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** The swatch's diameter and its place beside the pointer (view pixels). */
    static constexpr int swatchSize = 30;
    /** Half the side of the square repainted around the pointer as it moves. */
    static constexpr int trailReach = 40;

    SxEyeDropperToolCallback* callback; // null: picks report nothing (its owner went first)
    juce::Point<int> lastPointer;

    /** The cursor picture, decoded at the first setSelected of any eye dropper. */
    static const juce::Image& getCursorImage();

private:
    juce::Point<int> pointerInView() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEyeDropperTool)
};

//==============================================================================
/** Reports the release point of every one-finger (or mouse) press; the releases that end
    a two-finger pinch report nothing. Message thread only.
*/
class SxClickTool : public SxTool
{
public:
    SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                 SxClickToolCallback* callback);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    SxClickToolCallback* const callback;
    bool gestureEnded = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxClickTool)
};
