/*
 * Opens an enlarged preview of a thumbnail button while the mouse is over it and takes it down
 * again. Entering builds the preview component on demand, wraps it in a call-out and starts a
 * timer; leaving, releasing the mouse and the timer running out all end in closePreview. The
 * buttons share one static pointer to the open call-out, so a button clears whatever that pointer
 * holds before it opens its own.
 */
#include "widgets/imagelists/ImageListButton.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

juce::Component::SafePointer<SxCallOutBox> ImageListButton::activeHoverCallOut;

//==============================================================================
ImageListButtonHoverOverComponent::ImageListButtonHoverOverComponent (const juce::String& name, ImageListButton* previewed)
    : button (previewed)
{
    setName (name);
    setSize (300, 300);

    auto* field = new ColorComponent();
    field->colour = juce::Colour (52, 52, 52);
    field->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (field);
    field->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* picture = new SxImageComponent ({});
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(), juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    picture->setBounds ("0, 0, parent.width, parent.height");
}

//==============================================================================
ImageListButton::ImageListButton (const juce::String& name)
    : SxImageButton (name)
{
}

ImageListButton::~ImageListButton()
{
    stopTimer (previewTimer);

    // Also while the application quits: a preview never outlives the button it shows.
    dismissActivePreview();
    hoverComponent.reset();
}

void ImageListButton::dismissActivePreview()
{
    if (auto* box = activeHoverCallOut.getComponent())
    {
        // Cleared before the delete, so code that runs while the box is torn down already finds no
        // open preview.
        activeHoverCallOut = nullptr;
        box->dismissed = true; // its removal is no dismissal anyone listens for
        delete box;
    }
}

void ImageListButton::closePreview()
{
    // The box was built around hoverComponent by reference, so it has to go first; the reverse
    // order would leave it holding a deleted component.
    dismissActivePreview();
    hoverComponent.reset();
}

void ImageListButton::mouseEnter (const juce::MouseEvent&)
{
    if (activeHoverCallOut != nullptr)
        closePreview();

    auto* app = getAppComponentAccess();

    if (app == nullptr)
        return;

    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<ImageListButtonHoverOverComponent> ("hoverOverComponent", this);

    auto& container = app->getAppContainer();
    // The button's bounds are converted to the container's coordinates, since the container is
    // what the box is given.
    activeHoverCallOut = new SxCallOutBox (*hoverComponent, container.getLocalArea (this, getLocalBounds()), &container, false);
    startTimer (previewTimer, previewMs);
}

void ImageListButton::mouseExit (const juce::MouseEvent&)
{
    if (activeHoverCallOut == nullptr)
        return;

    stopTimer (previewTimer);
    closePreview();
}

void ImageListButton::mouseUp (const juce::MouseEvent& e)
{
    if (activeHoverCallOut != nullptr)
        closePreview();

    SxImageButton::mouseUp (e);
}

void ImageListButton::timerCallback (int timerId)
{
    // A JUCE timer repeats until it is stopped; this makes it a single shot.
    stopTimer (timerId);

    if (activeHoverCallOut != nullptr)
        closePreview();
}
