/*
 * Builds the wizard's panel: a scrolled column holding a brush size slider, four buttons and the
 * plates behind the tool strips. The constructor makes and places the controls, and resized places
 * them again when the panel's size changes. Slider and button events are passed on through
 * callback, so the panel itself changes nothing in the mask. The brush tools are not made here;
 * the wizard adds them to scrollerInside.
 */
#include "masks/selective/SelectiveMaskWizardUI.h"

#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxBrushSizeSliders.h"
#include "widgets/imagelists/GenericImageList.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/layout/SxWizardColumn.h"
#include "widgets/painted/SxLabel.h"

namespace
{
// The column sits at x 0 of the viewport: further right its tools and buttons would be
// out of view and out of reach.
const juce::Rectangle<int> scrollerInsideBounds { 0, 0, 243, 268 };

void place (juce::Component& parent, juce::Component& child, const juce::String& bounds)
{
    parent.addAndMakeVisible (child);
    child.setBounds (bounds);
}

// The last two parts are the right and bottom edges, written relative to left and top. A rectangle
// at 14, 110 of size 222 by 46 gives "14, 110, left + 222, top + 46".
juce::String expressionFor (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", left + " + juce::String (r.getWidth()) + ", top + " + juce::String (r.getHeight());
}

SxImageComponent* makeDivider (SxComponent& parent, const char* name, const SxUiImageName& image, juce::Rectangle<int> bounds)
{
    auto* divider = new SxImageComponent (name);
    divider->setImage (getKitImage (image), juce::RectanglePlacement::stretchToFit);
    // The plate is decoration: neither it nor a child of it takes clicks, so they reach what lies
    // there.
    divider->setInterceptsMouseClicks (false, false);
    place (parent, *divider, expressionFor (bounds));
    return divider;
}

SxImageButton* makeButton (SxComponent& parent, const char* name, const SxUiImageName& normal, const SxUiImageName& down, juce::Rectangle<int> bounds)
{
    auto* button = new SxImageButton (name);
    const auto up = getKitImage (normal), pressed = getKitImage (down);
    const auto none = juce::Colours::transparentBlack;
    // The same picture serves for the normal and the mouse-over state, so the button changes only
    // while it is pressed.
    button->setKitImages (false, true, false, up, 1.0f, none, up, 1.0f, none, pressed, 1.0f, none);
    place (parent, *button, expressionFor (bounds));
    return button;
}
} // namespace

SelectiveMaskWizardUI::SelectiveMaskWizardUI()
    : SxUIComponent ({})
{
    const auto column = buildWizardColumn (*this, scrollerInsideBounds);
    mainTab = column.mainTab;
    scrollerInside = column.inside;
    scroller = column.scroller;

    // The strips' plates stay inside the scrolled area, clear of the slide-in's frame on
    // the left, centred over the slider; both have three slots, so the second row's three
    // buttons sit centred under the first row's brushes and reset.
    toolHolder = makeDivider (*scrollerInside, "ToolHolder", uiImageToolDivider3, Places::firstStrip);
    toolHolder2 = makeDivider (*scrollerInside, "ToolHolder2", uiImageToolDivider3, Places::secondStrip);

    brushSizeSlider = new SxBrushSizeLabelSlider ("brushSizeSlider", nullptr, "Brush Size", false);
    place (*scrollerInside, *brushSizeSlider, "14, 110, left + 222, top + 46");
    brushSizeSlider->slider->setRange (10.0, 200.0, 0.01);
    brushSizeSlider->addSliderListener (this);

    resetButton = makeButton (*scrollerInside, "resetButton", uiImageIconMtabReset, uiImageIconMtabResetActive, Places::reset);
    infoButton = makeButton (*scrollerInside, "infoButton", uiImageIconMtabInfo, uiImageIconMtabInfoActive, Places::info);
    invertButton = makeButton (*scrollerInside, "invertButton", uiImageIconMtabInvert, uiImageIconMtabInvertActive, Places::invert);
    invertButton->setTooltip ("Invert Mask");
    randomizeButton = makeButton (*scrollerInside, "randomizeButton", uiImageIconTabRandom, uiImageIconTabRandomDown, Places::randomize);
    randomizeButton->setTooltip ("Randomize Mask");

    for (auto* button : { resetButton, infoButton, invertButton, randomizeButton })
        button->addListener (this);

    // The size is set last because the change calls resized, which uses the column parts, plates,
    // slider and buttons without testing them for null.
    setSize (253, 456);
}

SelectiveMaskWizardUI::~SelectiveMaskWizardUI()
{
    for (auto* button : { resetButton, infoButton, invertButton, randomizeButton })
        button->removeListener (this);
}

void SelectiveMaskWizardUI::resized()
{
    placeWizardColumn (*mainTab, *scrollerInside, *scroller, getLocalBounds(), scrollerInsideBounds);
    setFixedBounds (*toolHolder, Places::firstStrip);
    setFixedBounds (*toolHolder2, Places::secondStrip);
    // These numbers repeat the slider's expression in the constructor, so the two have to be
    // changed together. The plates and buttons take their rectangles from Places in both spots and
    // cannot drift apart.
    setFixedBounds (*brushSizeSlider, { 14, 110, 222, 46 });
    setFixedBounds (*resetButton, Places::reset);
    setFixedBounds (*infoButton, Places::info);
    setFixedBounds (*invertButton, Places::invert);
    setFixedBounds (*randomizeButton, Places::randomize);
}

void SelectiveMaskWizardUI::sliderValueChanged (juce::Slider* changed)
{
    // The event comes from the inner slider, but the wizard recognises controls by name, so the
    // outer brushSizeSlider is passed on instead.
    if (callback != nullptr && brushSizeSlider != nullptr && changed == brushSizeSlider->slider)
        callback->uiControlChanged (brushSizeSlider);
}

void SelectiveMaskWizardUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || callback == nullptr)
        return;

    // Only these names are passed on; a new button also needs its name here and a matching branch
    // in the wizard's controlChanged.
    static const juce::StringArray reported { "resetButton", "infoButton", "invertButton", "randomizeButton", "autoSelectButton" };

    if (reported.contains (button->getName()))
        callback->uiControlChanged (button);
}
