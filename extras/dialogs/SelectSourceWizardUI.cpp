/*
 * Builds a fixed-size side panel and passes the clicks of its one button to an owner. The
 * constructor gets a scrolling column from buildWizardColumn, puts a button, a picture well and a
 * caption into it, and ends with setSize. That size change runs resized, which lays the same
 * children out again from the integer rectangles. After that a click travels from buttonClicked to
 * callback, by way of a check of the button's name.
 */
#include "extras/dialogs/SelectSourceWizardUI.h"

#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/GenericImageList.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/layout/SxWizardColumn.h"

namespace
{
// The column sits at x 0 of the viewport: further right, none of it would be in view.
const juce::Rectangle<int> scrollerInsideBounds { 0, 0, 243, 268 };
// This rectangle and the two below repeat the bounds strings in the constructor, and resized
// applies them, so a new position has to be entered in both places.
const juce::Rectangle<int> infoButtonBounds { 198, 11, 24, 24 };
const juce::Rectangle<int> imageWellBounds { 170, 18, 60, 60 };
const juce::Rectangle<int> imageLabelBounds { 12, 35, 150, 24 };

// The string gives left, top, right and bottom, not a width and a height: "198, 11, left + 24, top
// + 24" spans 198 to 222 and 11 to 35, which equals infoButtonBounds.
void place (juce::Component& parent, juce::Component& child, const juce::String& bounds)
{
    parent.addAndMakeVisible (child);
    child.setPositioner (nullptr);
    child.setBounds (bounds);
}
} // namespace

SelectSourceWizardUI::SelectSourceWizardUI()
    : SxUIComponent ({})
{
    const auto column = buildWizardColumn (*this, scrollerInsideBounds);
    mainTab = column.mainTab;
    scrollerInside = column.inside;
    scroller = column.scroller;

    infoButton = new SxImageButton ("infoButton");
    place (*scrollerInside, *infoButton, "198, 11, left + 24, top + 24");
    const auto info = getKitImage (uiImageIconMtabInfo);
    const auto active = getKitImage (uiImageIconMtabInfoActive);
    infoButton->setKitImages (false, true, false, info, 1.0f, juce::Colours::transparentBlack, info, 1.0f, juce::Colours::transparentBlack, active, 1.0f, juce::Colours::transparentBlack);
    infoButton->addListener (this);

    imageWell = new SxCustomImageComponent ("sxImageComponent", {});
    place (*scrollerInside, *imageWell, "170, 18, left + 60, top + 60");
    imageWell->setImage (nullptr);

    // The well overlaps the lower part of the button; the button stays clickable.
    infoButton->toFront (false);

    imageLabel = new juce::Label ("CustomImageLabel", "Load Image");
    place (*scrollerInside, *imageLabel, "12, 35, left + 150, top + 24");
    imageLabel->setFont (juce::Font (15.0f, juce::Font::plain));
    imageLabel->setJustificationType (juce::Justification::centredRight);
    imageLabel->setEditable (false, false, false);
    imageLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    imageLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    imageLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    // Must stay last: the size change calls resized, which uses the child pointers without
    // checking them.
    setSize (253, 456);
}

SelectSourceWizardUI::~SelectSourceWizardUI()
{
    infoButton->removeListener (this);
}

void SelectSourceWizardUI::resized()
{
    placeWizardColumn (*mainTab, *scrollerInside, *scroller, getLocalBounds(), scrollerInsideBounds);
    setFixedBounds (*infoButton, infoButtonBounds);
    setFixedBounds (*imageWell, imageWellBounds);
    setFixedBounds (*imageLabel, imageLabelBounds);
}

void SelectSourceWizardUI::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getName() != "infoButton")
        return;

    // Until the owner has set callback, a click is dropped.
    if (callback != nullptr)
        callback->uiControlChanged (button);
}
