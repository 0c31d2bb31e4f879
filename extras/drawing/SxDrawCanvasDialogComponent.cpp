/*
 * Opens a modal box over the application in which strokes are drawn, with Apply, Cancel and Clear.
 * show copies the target image, builds the box and connects the canvas to the target. Every way of
 * closing ends in modelInputCompleted, which restores the target from the copy unless Apply has
 * set keepOnClose, and then forgets the box. The strokes go to the owner on Apply alone. The
 * target is held by plain pointer, so it must outlive the open box.
 */
#include "extras/drawing/SxDrawCanvasDialogComponent.h"

#include "core/image/SxImageAlphaByte.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <cmath>

SxDrawCanvasDialogComponent::SxDrawCanvasDialogComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* o)
    : SxComponent (name), owner (o)
{
}

SxDrawCanvasDialogComponent::~SxDrawCanvasDialogComponent()
{
    // An open box is cancelled, which also gives the target its old pixels back.
    if (overlay != nullptr && overlayWatch != nullptr)
        closeBox (false);
}

void SxDrawCanvasDialogComponent::setBrushSize (float size)
{
    // NaN is refused and the previous size stays.
    if (std::isnan (size))
        return;

    // Kept even while no box is open; show passes it to the next canvas.
    brushSize = size;

    if (canvas != nullptr && overlayWatch != nullptr)
        canvas->setBrushSize (size);
}

void SxDrawCanvasDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

//==============================================================================
void SxDrawCanvasDialogComponent::show (SxStrokeList strokes, SxImageAlphaByte* target, const juce::String& heading)
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr); // the box opens over the application's window

    if (app == nullptr)
        return;

    // A box still open is cancelled first. If it draws on the same target, its pixels must be
    // restored before the copy below is taken.
    if (overlay != nullptr && overlayWatch != nullptr)
        closeBox (false);

    forgetBox();
    shownTarget = target;
    targetAtShow = target != nullptr ? target->clone() : nullptr;
    keepOnClose = false;

    overlay = new SxInputCloseComponent ("sxDrawCanvasDialogComponent"); // modal from here
    overlay->modelInputCallback = this;
    overlayWatch = overlay;
    app->getAppContainer().addAndMakeVisible (overlay);
    // Centres a box of 800 x 396 in the space left of effectControlComponent and above
    // presetControlComponent. With those edges at 1000 and 600, x is 500 - 400 = 100 and y is 300
    // - 198 = 102.
    overlay->setBounds ("((effectControlComponent.left) / 2) - (800 / 2), ((presetControlComponent.top) / 2) - (396 / 2), left + 800, top + 396");

    auto* panel = new SxRoundedComponent ("sxDrawCanvasDialogComponentBoxRounded", 4.5f, true, false, true, false);
    overlay->addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* label = new juce::Label ("editorLabel", heading);
    label->setFont (juce::Font (16.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    panel->addAndMakeVisible (label);
    label->setBounds ("((parent.width) / 2) - (100 / 2), 30, left + 100, top + 25");

    canvas = new SxDrawOnCanvasComponent ("signatureDrawnComponent", this);
    panel->addAndMakeVisible (canvas);
    // The third value is the right edge: in the 800 wide box the canvas spans 50 to 750, and 70 to
    // 320 downwards, 10 above the buttons.
    canvas->setBounds ("50, 70, parent.width - 50, top + 250");
    canvas->setStrokes (std::move (strokes));
    canvas->setTarget (target);

    if (brushSize)
        canvas->setBrushSize (*brushSize);

    applyButton = addButton (*panel, "SxDrawCanvasDialogComponentApplyButton", "Apply", true, 550);
    applyButton->setTooltip ("Updates the text on-document.");
    cancelButton = addButton (*panel, "SxDrawCanvasDialogComponentCancelButton", "Cancel", false, 458);
    clearButton = addButton (*panel, "SxDrawCanvasDialogComponentClearButton", "Clear", false, 258);
}

SxThreeImageButton* SxDrawCanvasDialogComponent::addButton (juce::Component& parent, const juce::String& name,
                                                            const juce::String& caption, bool active, int x)
{
    auto* button = new SxThreeImageButton (name, caption, active);
    parent.addAndMakeVisible (button);
    button->setBounds (x, 330, 72, 26);
    button->addListener (this);
    return button;
}

//==============================================================================
void SxDrawCanvasDialogComponent::controlChanged (juce::Component* control)
{
    // Once the box is gone, a late report from one of its buttons is ignored.
    if (control == nullptr || canvas == nullptr || overlayWatch == nullptr)
        return;

    const auto name = control->getName();

    if (name == "SxDrawCanvasDialogComponentClearButton")
    {
        canvas->clear();
    }
    else if (name == "SxDrawCanvasDialogComponentCancelButton")
    {
        closeBox (false);
    }
    else if (name == "SxDrawCanvasDialogComponentApplyButton")
    {
        // Copied before closeBox, which clears the canvas.
        auto strokes = canvas->strokes;
        auto* receiver = owner;
        closeBox (true);

        // Last: the owner may delete the dialog here.
        if (receiver != nullptr)
            receiver->strokesChanged (this, std::move (strokes));
    }
}

void SxDrawCanvasDialogComponent::closeBox (bool keepDrawing)
{
    keepOnClose = keepDrawing;

    if (canvas != nullptr)
    {
        // Disconnected before clear, so that emptying the canvas cannot touch the target's pixels.
        canvas->setTarget (nullptr);
        canvas->clear();
    }

    if (overlay != nullptr)
        overlay->inputCompletedWhenModal(); // leaves modal state, reports here, deletes the box
}

void SxDrawCanvasDialogComponent::modelInputCompleted (SxComponent* closed)
{
    // A report from a box other than the current one must not reset the state of the current one.
    if (closed != overlay)
        return;

    // Cancel or a click outside: the target gets back what it showed when the box opened.
    if (! keepOnClose && shownTarget != nullptr && targetAtShow != nullptr
        && shownTarget->width == targetAtShow->width && shownTarget->height == targetAtShow->height)
        shownTarget->copyPixelsFrom (*targetAtShow);

    forgetBox();
}

void SxDrawCanvasDialogComponent::forgetBox()
{
    // Drops pointers without deleting the components, since the box deletes itself; the copy of
    // the target is the one thing freed here.
    overlay = nullptr;
    canvas = nullptr;
    applyButton = cancelButton = clearButton = nullptr;
    shownTarget = nullptr;
    targetAtShow.reset();
    keepOnClose = false;
}
