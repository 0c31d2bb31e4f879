#pragma once

#include "extras/drawing/SxDrawOnCanvasComponent.h"

#include <optional>

class SxInputCloseComponent;
class SxThreeImageButton;

//==============================================================================
/** A modal 800 x 396 box over the main window with a heading, a 700 x 250 drawing
    canvas ("signatureDrawnComponent") and the buttons Clear, Cancel and Apply. Apply
    hands the owner the strokes (those given to show plus the new ones); Cancel and a
    click outside close the box and give the target back the bytes it had at show.
    The box and its children belong to the application component while it is open; the
    dialog forgets them when it closes. Needs the application component. Message thread.
*/
class SxDrawCanvasDialogComponent : public SxComponent,
                                    public juce::Button::Listener,
                                    public SxControlChangedCallback,
                                    public SxDrawOnCanvasComponentCallback
{
public:
    SxDrawCanvasDialogComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* owner);

    /** An open box is closed as by Cancel. */
    ~SxDrawCanvasDialogComponent() override;

    /** The canvas's brush size, now when the box is open and at every later show. */
    virtual void setBrushSize (float size);

    /** Builds and shows the box over target (not owned; it must outlive the box), the
        strokes as the canvas's list. An open box is first closed as by Cancel.
    */
    virtual void show (SxStrokeList strokes, SxImageAlphaByte* target, const juce::String& heading);

    /** True while the box is open. */
    bool isShowing() const noexcept { return overlay != nullptr; }

    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }

    /** The canvas's own reports are not passed on. */
    void strokesChanged (juce::Component*, SxStrokeList) override {}

    /** The box closed (a click outside, Cancel or Apply). */
    void modelInputCompleted (SxComponent* closed) override;

    void paint (juce::Graphics& g) override;

    SxDrawOnCanvasComponentCallback* owner; // not owned
    SxDrawOnCanvasComponent* canvas = nullptr;
    SxThreeImageButton* applyButton = nullptr;
    SxThreeImageButton* cancelButton = nullptr;
    SxThreeImageButton* clearButton = nullptr;
    SxInputCloseComponent* overlay = nullptr;

private:
    void closeBox (bool keepDrawing);
    void forgetBox();
    SxThreeImageButton* addButton (juce::Component& parent, const juce::String& name, const juce::String& caption, bool active, int x);

    juce::Component::SafePointer<juce::Component> overlayWatch; // the application may delete the box first
    SxImageAlphaByte* shownTarget = nullptr;
    std::unique_ptr<SxImageAlphaByte> targetAtShow; // what Cancel gives back
    std::optional<float> brushSize;
    bool keepOnClose = false;
};
