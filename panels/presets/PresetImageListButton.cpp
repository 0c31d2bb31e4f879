/*
 * Shows a preset's larger picture in one call-out box shared by all thumbnails, and turns mouse
 * events on a thumbnail into either that preview or a click. Entering a thumbnail closes the box
 * already open, builds a panel from the thumbnail's picture and name, and hands it by reference to
 * a new box; leaving, clicking, the timer or destruction goes through closeHoverBox(). Each
 * thumbnail owns its panel while the box is reached through one static pointer, so the box must be
 * deleted before the panel it refers to. The owner list steers this with two flags:
 * showsHoverPanels and suppressClick.
 */
#include "panels/presets/PresetImageListButton.h"

#include "panels/presets/PresetImageList.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"

namespace
{
/** The one hover box of the program. A safe pointer: the application may delete its
    children (the box among them) before a thumbnail closes it.
*/
juce::Component::SafePointer<SxCallOutBox>& openHoverBox()
{
    // Created at the first call. It does not own the box, so code that clears it must also delete
    // the box.
    static juce::Component::SafePointer<SxCallOutBox> box;
    return box;
}
} // namespace

//==============================================================================
PresetPlainImageButton::PresetPlainImageButton (const juce::String& name)
    : ImageListButton (name)
{
}

void PresetPlainImageButton::mouseEnter (const juce::MouseEvent& e)
{
    // The qualified call skips ImageListButton's own handling, yet JUCE still updates the hover
    // state.
    juce::ImageButton::mouseEnter (e);
}

void PresetPlainImageButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);
}

void PresetPlainImageButton::mouseUp (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseUp (e);
}

//==============================================================================
PresetImageButtonHoverOverComponent::PresetImageButtonHoverOverComponent (const juce::String& name, PresetImageListButton* shown)
    : thumbnail (shown)
{
    setName (name);
    setSize (300, 300);

    auto* background = new ColorComponent();
    background->colour = juce::Colour (52, 52, 52);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    background->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* image = new SxImageComponent ({});
    // Read once, at construction: a later change of the thumbnail's picture does not reach an
    // existing panel.
    image->setImage (thumbnail != nullptr ? thumbnail->getNormalImage() : juce::Image(), juce::RectanglePlacement::stretchToFit);
    image->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (image);
    image->setBounds ("0, 22, parent.width, parent.height");
    picture = image;

    auto* label = new juce::Label ("presetHoverOverLabel", thumbnail != nullptr && thumbnail->nameLabel != nullptr ? thumbnail->nameLabel->getText() : juce::String());
    label->setFont (juce::Font (17.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centredTop);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // In the 300 wide panel this spans x 25 to 275 and y 3 to 48. It overlaps the picture, which
    // starts at 22, and stays on top because it is added later.
    label->setBounds ("(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
    nameLabel = label;
}

PresetImageButtonHoverOverComponent::~PresetImageButtonHoverOverComponent() = default;

//==============================================================================
PresetRenderedCacheImage::PresetRenderedCacheImage (const juce::Image& picture, const juce::File& presetFile)
    : image (picture), file (presetFile)
{
}

PresetRenderedCacheImage::~PresetRenderedCacheImage() = default;

//==============================================================================
PresetImageListButton::PresetImageListButton (const juce::String& name)
    : SxScaleToFillImageButton (name)
{
    acceptsFileDrop = false;
    fileDropCallback = nullptr;
}

PresetImageListButton::~PresetImageListButton()
{
    stopTimer (hoverTimer);
    auto* app = getAppComponentAccess();

    // The box shows this thumbnail's panel, which goes with it: the box goes first, also
    // while the application quits, so it never shows a deleted panel.
    if (openHoverBox() != nullptr && (app == nullptr || ! app->isShuttingDown() || hoverPanel != nullptr))
        closeHoverBox();

    hoverPanel.reset();
}

SxCallOutBox* PresetImageListButton::getOpenHoverBox() noexcept
{
    return openHoverBox().getComponent();
}

void PresetImageListButton::closeHoverBox()
{
    if (auto* box = openHoverBox().getComponent())
    {
        // Cleared before the delete, so code run during the box's destruction already finds no
        // open box.
        openHoverBox() = nullptr;
        box->dismissed = true; // deleting it is the dismissal; nobody listens for another
        delete box;
    }

    // Runs even when no box was open, and drops only this thumbnail's panel; a panel belonging to
    // another thumbnail stays with its owner.
    hoverPanel.reset();
}

void PresetImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseEnter (e);

    if (ownerList == nullptr || ! ownerList->showsHoverPanels)
        return;

    // Another thumbnail's box goes, and with it nothing of ours; ours is rebuilt below.
    if (openHoverBox() != nullptr)
        closeHoverBox();

    auto* app = getAppComponentAccess();

    if (app == nullptr)
        return;

    // Still set when another thumbnail closed our box, since that call reset only its own panel;
    // it is then reused.
    if (hoverPanel == nullptr)
        hoverPanel = std::make_unique<PresetImageButtonHoverOverComponent> ("hoverOverComponent", this);

    auto& container = app->getAppContainer();
    // The area is converted to the container's coordinates, so the scroll offset of the list is
    // included.
    openHoverBox() = new SxCallOutBox (*hoverPanel, container.getLocalArea (this, getLocalBounds()), &container, false);

    // The box only shows the picture: the thumbnail under it keeps the mouse.
    if (auto* box = openHoverBox().getComponent())
        box->setInterceptsMouseClicks (false, false);

    // Starting a running timer again restarts its count, so re-entry gets the full 10 seconds.
    startTimer (hoverTimer, hoverMs);
}

void PresetImageListButton::mouseExit (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseExit (e);

    if (openHoverBox() == nullptr)
        return;

    stopTimer (hoverTimer);
    closeHoverBox();
}

void PresetImageListButton::mouseUp (const juce::MouseEvent& e)
{
    if (ownerList != nullptr && ownerList->suppressClick)
    {
        // No click; only the pressed look goes.
        setState (isMouseOver() ? buttonOver : buttonNormal);
        // Returning here skips the base mouseUp, which would send the click, and leaves an open
        // box showing.
        return;
    }

    // The click is sent from inside the base call, so listeners run with the preview already gone.
    closeHoverBox();
    SxScaleToFillImageButton::mouseUp (e);
}

void PresetImageListButton::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped; this makes it fire once.
    stopTimer (timerId);

    if (openHoverBox() != nullptr)
        closeHoverBox();
}
