#pragma once

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxToolAccess.h"

#include <memory>

//==============================================================================
/** The base of every canvas tool: its own tool-bar button (normal, over and down images)
    and, while it is the application's current tool, the receiver of the picture view's
    paint, key and mouse calls. It owns its options panel ("toolUIComponent"). Owned by a
    layer or by the application component. Message thread only.

    One object, two kinds of mouse events: the button's own (clicks on the tool in a tool
    strip, eventComponent == the tool) and the picture view's (forwarded by the view,
    eventComponent == the view). juce::Component and SxDocumentTool share the six mouse
    operations, so a subclass that overrides one of them starts with
        if (isToolButtonEvent (e)) return SxTool::mouseDown (e);
    (with the operation's own name), which lets the button handle its own events.
*/
class SxTool : public juce::ImageButton,
               public juce::Button::Listener,
               public juce::MultiTimer,
               public SxDocumentTool,
               public SxToolAccess
{
public:
    /** A deselected tool named name showing the three images; it listens to its own clicks
        and owns an empty options panel that fills whatever parent it is given.
    */
    SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);

    /** Deletes the button's children, then the options panel's children and the panel. */
    ~SxTool() override;

    /** The picture view changed its zoom or scroll position. Empty in the base. */
    virtual void viewChanged() override {}

    /** Stores the state, tells toolCallback then ownerCallback (each when set), shows the
        down image in every role while selected, and on a deselection clears the view's
        current tool when it is this one and restores the view's normal cursor.
    */
    virtual void setSelected (bool shouldBeSelected);

    /** update on every direct child of the options panel that is a kit control. */
    virtual void refreshOptions();

    /** Repaints the picture view when one is set. */
    virtual void repaintDocument();

    /** Drawn before the picture; empty in the base. */
    virtual void paintBelowImage (juce::Graphics&) override {}

    /** Drawn over the picture (imageRect: the picture in view coordinates); empty. */
    virtual void paintOverlay (juce::Graphics&, juce::Rectangle<int> /*imageRect*/) override {}

    /** A key while the tool is current; false (not used) in the base. */
    virtual bool keyPressed (const juce::KeyPress&) override { return false; }
    virtual bool keyStateChanged (bool /*isKeyDown*/) override { return false; }

    /** Strokes driven by program code; empty hooks. */
    virtual void beginStroke() {}
    virtual void continueStroke() {}
    virtual void endStroke() {}

    /** The picture view's mouse (the button's own events go to the button). The base runs
        the two-finger pinch, and only while the application runs for a touch host
        (isHostMode (7)): down stores the touches' centre and press distance, drag zooms
        (limited to half the fit factor .. 3) and scrolls by the centre's movement, up ends
        the gesture.
    */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** True for an event of the tool's own button (not one the picture view forwards). */
    bool isToolButtonEvent (const juce::MouseEvent& e) const noexcept { return e.eventComponent == this; }

    /** JUCE 7's image button honours setInterceptsMouseClicks in its hit test; the tool
        keeps taking clicks on its whole button area anyway.
    */
    bool hitTest (int x, int y) override;

    /** Whether the tool is the current one. */
    bool isSelected() const noexcept { return selected; }
    bool isToolSelected() const override { return selected; }

    /** The view calls this before it paints or forwards a mouse event: document becomes
        that view (null when the component is none).
    */
    void setDocumentComponent (juce::Component* view) override;

    // What the tool strips use
    juce::ImageButton& getToolButton() override { return *this; }
    void setToolCallback (SxToolCallback* callback) override { toolCallback = callback; }
    juce::Component* getToolUIComponent() override { return toolUIComponent.get(); }

    /** A click asks the application to make this tool current, or none when it already is. */
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void timerCallback (int) override {}

    SxToolCallback* toolCallback = nullptr;
    SxAppDocumentAccess* document = nullptr;
    SxToolCallback* ownerCallback = nullptr;
    std::unique_ptr<SxComponent> toolUIComponent;
    juce::Image normalImage, overImage, downImage;
    SxStrokePoint pinchCentre { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    float pinchDistance = 0.0f;

protected:
    void applyImages();

    /** Whether the two-finger gestures of the base are on (a touch host runs the program). */
    static bool pinchGesturesActive();

    /** Half way between the current positions of two touches, in whole view pixels
        (integer division of the truncated positions).
    */
    static juce::Point<int> touchMidpoint (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept;

    /** Distance between the current positions of two touches. */
    static float touchDistance (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept;

    /** Distance between the press positions of two touches. */
    static float touchPressDistance (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept;

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTool)
};
