#pragma once

#include "widgets/base/SxToolAccess.h"
#include "widgets/layout/SxLayoutComponent.h"

class SxMainTabComponent;

//==============================================================================
/** A tab of the effect panel's tab bar: an image button that keeps its normal, down and
    selected pictures and the caption the tab bar shows when it is clicked.
*/
class SxTabSegmentButton : public juce::ImageButton
{
public:
    /** An unnamed button with null pictures and an empty caption. */
    SxTabSegmentButton();
    ~SxTabSegmentButton() override;

    juce::Image normalImage, downImage, selectedImage;
    juce::String messageText;

    /** Set by the tab bar that took the button: that bar deletes it. */
    bool heldByTabBar = false;
};

/** Told when a page becomes the selected page of the main tab controller. */
class SxMainTabComponentCallback
{
public:
    virtual ~SxMainTabComponentCallback() = default;

    /** The page is now shown. The default does nothing. Message thread. */
    virtual void mainTabSelected (SxMainTabComponent*) {}
};

//==============================================================================
/** One page of the effect panel's main tabs: a scrolling stack (never full width) that
    also owns the page's tab button until a tab bar takes it. Message thread only.
*/
class SxMainTabComponent : public SxLayoutComponent,
                           public SxToolCallback,
                           public SxControlChangedCallback
{
public:
    /** The stack as SxLayoutComponent builds it, always leaving room for the bar, and the
        home tab button "SxHomeTabButton".
    */
    SxMainTabComponent (int fullWidthContent, int showScrollBar);

    /** Deletes the tab button when no tab bar holds it, then the rows. */
    ~SxMainTabComponent() override;

    /** Names the page; the tab's caption and tabTitle become the same text. */
    void setName (const juce::String& newName) override;

    /** Replaces the tab button by one showing these pictures (half their size; the normal
        picture at 0.9 opacity) and empties tabTitle. The old button is deleted unless a
        tab bar holds it.
    */
    virtual void setTabImages (const juce::Image& normal, const juce::Image& down, const juce::Image& selected);

    /** Appends a row without a keep-horizontal mark. */
    virtual void addMarkedRow (juce::Component* component);

    /** Appends three controls side by side as one row. */
    virtual void addRowTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds);

    /** The first slider row whose name contains the text (case-sensitive), or null. */
    virtual juce::Component* findSlider (const juce::String& text);

    void paint (juce::Graphics&) override {}
    void resized() override {}

    SxMainTabComponentCallback* mainTabCallback = nullptr;
    /** Null once the tab bar that held the button deleted it. */
    juce::Component::SafePointer<SxTabSegmentButton> tabButton;
    juce::String tabTitle;

private:
    void releaseTabButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabComponent)
};
