/*
 * Builds two small status displays out of child components, which are plain pointers deleted
 * through their parent. The busy card is complete once constructed, and its other methods only
 * pass calls on to the label or the spinner. The dot row waits for buildTabs because it needs a
 * width, and setTabCount tears it down and builds it again. Both take their sizes from kit
 * pictures, halving the pixel counts.
 */
#include "widgets/indicators/SxActivityContainer.h"

#include "widgets/animation/ActivityIndicator.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"

SxActivityContainer::SxActivityContainer()
    : SxComponent ({})
{
    const auto card = getKitImage (uiImageActivityWindow2);
    setSize (card.getWidth() / 2, card.getHeight() / 2);

    auto* background = new SxImageComponent ({});
    addAndMakeVisible (background);
    background->setImage (card, juce::RectanglePlacement::stretchToFit);
    background->setBounds ("0, 0, left + parent.width, top + parent.height");

    messageLabel = new juce::Label ("SxActivityContainerTitleLabel", {});
    messageLabel->setColour (juce::Label::textColourId, kitCaptionColour);
    addAndMakeVisible (messageLabel);
    messageLabel->setSize (300, 23);
    // The centre is worked out once from the parent's size, so the card must be sized and the
    // label added and sized before this. 0.8 of 169 puts the centre at y = 135, below the spinner,
    // which ends at y = 115.
    messageLabel->setCentreRelative (0.5f, 0.8f);
    messageLabel->setJustificationType (juce::Justification::centred);

    spinner = new ActivityIndicator();
    spinner->setBounds (65, 15, 100, 100);
    addAndMakeVisible (spinner);
}

SxActivityContainer::~SxActivityContainer()
{
    // The background is held by no member, so it can only be freed as a child.
    deleteAllChildren();
}

void SxActivityContainer::setMessage (const juce::String& text)
{
    messageLabel->setText (text, juce::sendNotification);
}

void SxActivityContainer::startSpinner()
{
    spinner->start();
}

void SxActivityContainer::stopSpinner()
{
    spinner->stop();
}

void SxActivityContainer::showSpinner()
{
    spinner->setVisible (true);
}

void SxActivityContainer::hideSpinner()
{
    spinner->setVisible (false);
}

void SxActivityContainer::setSpinnerStyle (bool alternate)
{
    spinner->setAlternateStyle (alternate);
}

//==============================================================================
SxCircleTabsComponent::SxCircleTabsComponent (int count)
    : SxComponent ({}), tabCount (count)
{
}

SxCircleTabsComponent::~SxCircleTabsComponent()
{
    deleteAllChildren();
    dots.clear();
}

void SxCircleTabsComponent::setActiveTab (int index)
{
    // The caller may know the pages before the dots exist: nothing to show then.
    if (! juce::isPositiveAndBelow (index, (int) dots.size()))
        return;

    const auto normal = getKitImage (uiImageSwipeDotNormal);

    // Every dot goes back to normal first, so only one is left active whichever page was shown
    // before.
    for (auto* dot : dots)
        dot->setImage (normal, juce::RectanglePlacement::stretchToFit);

    dots[(size_t) index]->setImage (getKitImage (uiImageSwipeDotActive), juce::RectanglePlacement::stretchToFit);
}

void SxCircleTabsComponent::buildTabs()
{
    if (getWidth() == 0)
        return;

    dots.clear();

    const auto active = getKitImage (uiImageSwipeDotActive);
    const auto normal = getKitImage (uiImageSwipeDotNormal);
    // Each dot takes half its picture's width plus a gap of 5, the last one included: with
    // 14-pixel pictures, three pages give 3 * (7 + 5) = 36, with dots at x = 0, 12 and 24.
    const int holderWidth = tabCount * (active.getWidth() / 2 + 5);
    const int holderHeight = normal.getHeight() / 2 + 3;

    dotHolder = new SxComponent ({});
    dotHolder->setName ("circleTabHolderComponent");
    addAndMakeVisible (dotHolder);
    dotHolder->setBounds (juce::String::formatted ("(parent.width / 2) - %d, (parent.height / 2) - %d, left + %d, top + %d",
                                                   holderWidth / 2,
                                                   holderHeight / 2,
                                                   holderWidth,
                                                   holderHeight));

    int x = 0;

    for (int i = 0; i < tabCount; ++i)
    {
        auto* dot = new SxImageComponent ({});
        dotHolder->addAndMakeVisible (dot);
        dot->setBounds (x, 0, active.getWidth() / 2, active.getHeight() / 2);
        dot->setImage (i == 0 ? active : normal, juce::RectanglePlacement::stretchToFit);
        dots.push_back (dot);
        x += dot->getWidth() + 5;
    }
}

void SxCircleTabsComponent::setTabCount (int count)
{
    dots.clear(); // the dots go with their holder below
    tabCount = juce::jmax (0, count);
    deleteAllChildren();
    // buildTabs returns early at width 0, so the deleted holder's pointer must not survive. After
    // a build the first dot is current again; another page needs a new setActiveTab call.
    dotHolder = nullptr;
    buildTabs();
}
