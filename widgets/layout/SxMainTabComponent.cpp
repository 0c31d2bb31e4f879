/*
 * Adds a tab button to the scrolling stack, plus helpers that put rows on the refresh list and
 * pass them to the stack's controller. The page owns its button until heldByTabBar is set, so
 * replacing the button and destroying the page both go through releaseTabButton.
 */
#include "widgets/layout/SxMainTabComponent.h"

#include "widgets/base/SxKitImages.h"
#include "widgets/layout/SxLayoutController.h"

SxTabSegmentButton::SxTabSegmentButton()
    : juce::ImageButton (juce::String())
{
}

SxTabSegmentButton::~SxTabSegmentButton() = default;

//==============================================================================
SxMainTabComponent::SxMainTabComponent (int fullWidth, int showBar)
    : SxLayoutComponent (fullWidth, showBar)
{
    // The base constructor has already run with the caller's value; layouts from here on leave
    // room for the bar.
    fullWidthContent = 0;
    const auto home = getKitImage (uiImageIconTabHome);
    const auto homeDown = getKitImage (uiImageIconTabHomeDown);
    auto* button = new SxTabSegmentButton();
    button->setName ("SxHomeTabButton");
    // A picture of 120 by 80 gives a button of 60 by 40.
    button->setSize (home.getWidth() / 2, home.getHeight() / 2);
    button->setImages (false, true, true, home, 1.0f, {}, home, 1.0f, {}, homeDown, 1.0f, {});
    button->normalImage = home;
    button->downImage = homeDown;
    button->selectedImage = homeDown;
    // tabTitle is still empty here, so the button has no caption until setName is called.
    button->messageText = tabTitle;
    tabButton = button;
}

SxMainTabComponent::~SxMainTabComponent()
{
    releaseTabButton();
}

void SxMainTabComponent::releaseTabButton()
{
    // A button a tab bar took belongs to that bar; one it never took is this page's.
    if (tabButton != nullptr && ! tabButton->heldByTabBar)
        delete tabButton.getComponent();

    // Cleared whoever owns the button, so a second call finds nothing to delete.
    tabButton = nullptr;
}

void SxMainTabComponent::setName (const juce::String& newName)
{
    juce::Component::setName (newName);
    tabTitle = newName;

    if (tabButton != nullptr)
        tabButton->messageText = newName;
}

void SxMainTabComponent::setTabImages (const juce::Image& normal, const juce::Image& down, const juce::Image& selected)
{
    releaseTabButton();
    auto* button = new SxTabSegmentButton();
    button->setName ("SxHomeTabButton");
    button->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    button->setImages (false, true, true, normal, 0.9f, {}, normal, 1.0f, {}, down, 1.0f, {});
    button->normalImage = normal;
    button->downImage = down;
    button->selectedImage = selected;
    tabButton = button;
    // The new button has no caption either, so setName has to come after this call to give it one.
    tabTitle = {};
}

void SxMainTabComponent::addMarkedRow (juce::Component* component)
{
    registerForUpdate (component);
    layoutController->appendComponent (component);
}

void SxMainTabComponent::addRowTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds)
{
    registerForUpdate (first);
    registerForUpdate (second);
    registerForUpdate (third);
    layoutController->addComponentTriple (first, second, third, keepBounds);
}

juce::Component* SxMainTabComponent::findSlider (const juce::String& text)
{
    return layoutController->findSlider (text);
}
