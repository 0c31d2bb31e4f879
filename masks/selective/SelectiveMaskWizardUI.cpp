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

SxImageComponent* makeDivider (SxComponent& parent, const char* name, const SxUiImageName& image, const juce::String& bounds)
{
    auto* divider = new SxImageComponent (name);
    divider->setImage (getKitImage (image), juce::RectanglePlacement::stretchToFit);
    divider->setInterceptsMouseClicks (false, false);
    place (parent, *divider, bounds);
    return divider;
}

SxImageButton* makeButton (SxComponent& parent, const char* name, const SxUiImageName& normal, const SxUiImageName& down, const juce::String& bounds)
{
    auto* button = new SxImageButton (name);
    const auto up = getKitImage (normal), pressed = getKitImage (down);
    const auto none = juce::Colours::transparentBlack;
    button->setKitImages (false, true, false, up, 1.0f, none, up, 1.0f, none, pressed, 1.0f, none);
    place (parent, *button, bounds);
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

    toolHolder = makeDivider (*scrollerInside, "ToolHolder", uiImageToolDivider3, "0, 7, left + 254, top + 47");
    toolHolder2 = makeDivider (*scrollerInside, "ToolHolder2", uiImageToolDivider2or4, "0, 56, left + 254, top + 47");

    brushSizeSlider = new SxBrushSizeLabelSlider ("brushSizeSlider", nullptr, "Brush Size", false);
    place (*scrollerInside, *brushSizeSlider, "14, 110, left + 222, top + 46");
    brushSizeSlider->slider->setRange (10.0, 200.0, 0.01);
    brushSizeSlider->addSliderListener (this);

    resetButton = makeButton (*scrollerInside, "resetButton", uiImageIconMtabReset, uiImageIconMtabResetActive, "142, 11, left + 24, top + 24");
    infoButton = makeButton (*scrollerInside, "infoButton", uiImageIconMtabInfo, uiImageIconMtabInfoActive, "192, 60, left + 24, top + 24");
    invertButton = makeButton (*scrollerInside, "invertButton", uiImageIconMtabInvert, uiImageIconMtabInvertActive, "136, 60, left + 24, top + 24");
    invertButton->setTooltip ("Invert Mask");
    randomizeButton = makeButton (*scrollerInside, "randomizeButton", uiImageIconTabRandom, uiImageIconTabRandomDown, "80, 60, left + 24, top + 24");
    randomizeButton->setTooltip ("Randomize Mask");

    for (auto* button : { resetButton, infoButton, invertButton, randomizeButton })
        button->addListener (this);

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
    setFixedBounds (*toolHolder, { 0, 7, 254, 47 });
    setFixedBounds (*toolHolder2, { 0, 56, 254, 47 });
    setFixedBounds (*brushSizeSlider, { 14, 110, 222, 46 });
    setFixedBounds (*resetButton, { 167, 11, 24, 24 });
    setFixedBounds (*infoButton, { 197, 60, 24, 24 });
    setFixedBounds (*invertButton, { 141, 60, 24, 24 });
    setFixedBounds (*randomizeButton, { 88, 58, 27, 27 });
}

void SelectiveMaskWizardUI::sliderValueChanged (juce::Slider* changed)
{
    if (callback != nullptr && brushSizeSlider != nullptr && changed == brushSizeSlider->slider)
        callback->uiControlChanged (brushSizeSlider);
}

void SelectiveMaskWizardUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || callback == nullptr)
        return;

    static const juce::StringArray reported { "resetButton", "infoButton", "invertButton", "randomizeButton", "autoSelectButton" };

    if (reported.contains (button->getName()))
        callback->uiControlChanged (button);
}
