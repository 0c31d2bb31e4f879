#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

#include <memory>

class SxCheckbox;
class SxGenericSlideLayoutComponent;
class SxLayoutController;
class SxScroller;
class SxThreeImageButton;

//==============================================================================
/** The sliding panel of a slide component: while it is modal, a click outside it closes
    the panel. Deletes its children when destroyed.
*/
class SxGenericSlideLayoutComponentModalContainer : public juce::Component
{
public:
    SxGenericSlideLayoutComponentModalContainer (const juce::String& name, SxGenericSlideLayoutComponent& owner);
    ~SxGenericSlideLayoutComponentModalContainer() override;

    void inputCompletedWhenModal() override;

    SxGenericSlideLayoutComponent& owner;
};

//==============================================================================
/** A tab that slides a panel in from the right edge of the application: the owner's
    image list in a scrolling column, a title, "Close" and "Check to Auto-Close". A choice
    in the list (any button of it that reports to this component) closes the panel unless
    auto-close is off; the box is the user setting "shouldCloseImageList" (default on),
    saved at once. The owner sets imageList (and titleText, fillsPanel), sizes the
    component and calls buildPanel. The component owns the panel: deleted while open, it
    ends the panel's modal state and takes the panel away. Needs the application
    component, with a child named "presetControlComponent" where the panel ends. Message
    thread only.
*/
class SxGenericSlideLayoutComponent : public SxComponent,
                                      public juce::Button::Listener,
                                      public juce::MultiTimer,
                                      public juce::ChangeListener,
                                      public juce::AsyncUpdater,
                                      public SxControlChangedCallback
{
public:
    SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& tabText);
    ~SxGenericSlideLayoutComponent() override;

    /** Builds the tab and the panel, once (later calls do nothing). */
    virtual void buildPanel();

    bool isPanelOpen() const noexcept { return isOpen; }

    /** Acts as a click on the tab. */
    void clickTab();

    /** Slides the panel out (nothing while it moves). */
    void closePanel();

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void controlChanged (juce::Component* control) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void handleAsyncUpdate() override {}

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    SxLayoutController* layoutController = nullptr; // child
    juce::String titleText { "null" };
    juce::String tabText;
    juce::Component* imageList = nullptr; // the owner's; held by insideComponent once built
    bool fillsPanel = false;
    SxScroller* scroller = nullptr; // in the container
    juce::Component* insideComponent = nullptr; // owned by the scroller
    SxThreeImageButton* tabButton = nullptr; // child
    SxCheckbox* autoCloseCheckbox = nullptr; // in the container
    juce::Point<int> savedViewPosition;
    bool isOpen = false;
    EaseComponentAnimator animator;

    SxGenericSlideLayoutComponentModalContainer* getContainer() const noexcept { return container.get(); }

    static constexpr int openedTimer = 100;
    static constexpr int closedTimer = 101;
    static constexpr int choiceTimer = 102;
    static constexpr int closingTimer = 103;

private:
    void openPanel();
    void buildChrome();
    void buildCloseControls();
    void endModal();

    std::unique_ptr<SxGenericSlideLayoutComponentModalContainer> container;
    bool containerModal = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxGenericSlideLayoutComponent)
};
