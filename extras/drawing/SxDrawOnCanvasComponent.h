#pragma once

#include "core/geometry/SxPolyline.h"
#include "widgets/base/SxComponent.h"

#include <memory>
#include <vector>

class SxBrush;
class SxImageAlphaByte;
class SxDrawOnCanvasComponent;

/** Free-hand strokes: each an ordered list of points. */
using SxStrokeList = std::vector<SxPointList>;

/** The canvas of the drawing dialog; stored strokes are measured in this space. */
constexpr int drawingCanvasWidth = 700, drawingCanvasHeight = 250;

//==============================================================================
/** Hears the strokes of a drawing canvas. */
class SxDrawOnCanvasComponentCallback
{
public:
    virtual ~SxDrawOnCanvasComponentCallback() = default;

    /** A stroke ended (or the owner was handed the list): the receiver owns its copy.
        Message thread.
    */
    virtual void strokesChanged (juce::Component* reporter, SxStrokeList strokes) = 0;
};

//==============================================================================
/** Draws free-hand strokes with a round brush straight into an 8-bit grey image that
    its owner supplies (255 is white paper; dabs lower the bytes) and shows that image
    stretched over itself. Points are kept in the canvas's own pixel coordinates and
    mapped to the target by the float ratios of the two sizes. Without a target the
    mouse is ignored. The target and the callback belong to others. Message thread.
*/
class SxDrawOnCanvasComponent : public SxComponent
{
public:
    SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* callback);
    ~SxDrawOnCanvasComponent() override;

    /** With a target: every byte becomes 255, then the display is rebuilt. The stroke list
        is emptied either way; the callback is not told.
    */
    virtual void clear();

    /** Replaces the stroke list (the target's pixels are not stamped again). */
    virtual void setStrokes (SxStrokeList newStrokes);

    /** Stores the image (or none) and rebuilds the display from it, without repainting. */
    virtual void setTarget (SxImageAlphaByte* image);

    /** A new brush of diameter trunc (size), kept in 1..maxBrushSize; NaN is ignored. */
    virtual void setBrushSize (float size);

    /** Copies the target's pixels under the canvas box into the display and repaints
        the window at once (when the canvas is on screen).
    */
    virtual void renderRegion (const SxBounds& box);

    /** With a target: rebuilds the whole display and repaints. */
    void refresh();

    /** With a target: whitens it and stamps every stroke again, its points carried from
        the dialog's 700 x 250 canvas space to the target's size and smoothed.
    */
    void redrawStrokes();

    /** Target pixels per canvas pixel, across and down (0 without a target or size). */
    juce::Point<float> getTargetScale() const noexcept;

    /** Half the side of the canvas box one dab touches: r = trunc (tip width / 2) + 1
        target pixels, in canvas pixels (r itself over a target of the canvas's size).
    */
    juce::Point<float> getDabReach();

    /** The distance between the dabs of a drag: tip width / 7. */
    float getDabSpacing();

    /** A mouse press at the canvas position (while drawing is enabled and a target is
        set): a new stroke with one stamped point.
    */
    void beginStrokeAt (juce::Point<float> position);

    /** A drag to the canvas position: dabs every tip width / 7 from the stroke's last point
        toward it (the rest waits for the next move); a new stroke when none is going on.
    */
    void extendStrokeTo (juce::Point<float> position);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr float maxBrushSize = 500.0f;

    bool drawingEnabled = true;
    SxDrawOnCanvasComponentCallback* callback; // not owned
    SxImageAlphaByte* target = nullptr;        // not owned
    juce::Image displayImage;
    SxBounds dirtyBounds = SxBounds::empty();
    std::unique_ptr<SxBrush> brush;
    SxStrokeList strokes;

private:
    void stamp (const SxStrokePoint& canvasPoint);
    SxBounds dabBox (const SxStrokePoint& centre);
    void showRegion (const SxBounds& box);
    bool displaySizeMatches() const noexcept;
    void copyToDisplay (int left, int top, int right, int bottom);
    int tipWidth();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxDrawOnCanvasComponent)
};
