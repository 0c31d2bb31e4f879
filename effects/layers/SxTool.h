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
*/
class SxTool : public juce::ImageButton,
               public juce::Button::Listener,
               public juce::MultiTimer,
               public SxDocumentTool,
               public SxToolAccess
{
public:
    /** A deselected tool named name showing the three images; it listens to its own clicks. */
    SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxTool() override;

    virtual void viewChanged() override {}

    /** Stores the state, tells toolCallback then ownerCallback (each when set), and shows
        the down image in every role while selected. */
    virtual void setSelected (bool shouldBeSelected);

    /** update on every direct child of the options panel that is a kit control. */
    virtual void refreshOptions();

    /** Repaints the picture view when one is set. */
    virtual void repaintDocument();

    virtual void paintBelowImage (juce::Graphics&) override {}
    virtual void paintOverlay (juce::Graphics&, juce::Rectangle<int>) override {}
    virtual bool keyPressed (const juce::KeyPress&) override { return false; }
    virtual bool keyStateChanged (bool /*isKeyDown*/) override { return false; }
    virtual void beginStroke() {}
    virtual void continueStroke() {}
    virtual void endStroke() {}

    void mouseUp (const juce::MouseEvent& e) override { juce::ImageButton::mouseUp (e); }
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override { juce::ImageButton::mouseDown (e); }
    void mouseDrag (const juce::MouseEvent& e) override { juce::ImageButton::mouseDrag (e); }
    void mouseEnter (const juce::MouseEvent& e) override { juce::ImageButton::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::ImageButton::mouseExit (e); }

    /** Whether the tool is the current one. */
    bool isSelected() const noexcept { return selected; }
    bool isToolSelected() const override { return selected; }
    void setDocumentComponent (juce::Component*) override {}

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

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTool)
};
