#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/base/SxToolAccess.h"
#include "widgets/layout/SxMainTabComponent.h"

#include <cstdint>
#include <vector>

class SxImageComponent;
class SxLabel;
class SxMainTabController;

//==============================================================================
/** The row of image tabs over the effect panel's pages: the selected tab shows its
    selected picture over a highlight and cannot be clicked; a click on another tab shows
    its caption above it and selects its page. Owns its tabs. Message thread only.
*/
class SxTabSegmentController : public SxComponent,
                               public juce::Button::Listener
{
public:
    SxTabSegmentController();

    /** Deletes every tab, then the children. */
    ~SxTabSegmentController() override;

    /** Takes the button (the bar deletes it from now on), names it with its index and
        listens to it.
    */
    virtual void addTab (SxTabSegmentButton* button);

    /** Selects tab index (ignored when it names no tab): the old tab shows its normal
        pictures and takes clicks again, the new one its selected picture in every state and
        takes none. With notify, the main tab controller (when set) selects the page,
        storing its index in the layer when storeInLayer is set.
    */
    virtual void selectTab (int index, bool notify, bool storeInLayer);

    /** Deletes every tab and the row that held them; a later layoutTabs builds a new row. */
    virtual void removeAllTabs();

    /** Builds the row once (nothing without tabs or when it exists): tabs tabSpacing apart,
        centred when centred is set, shown only with two or more tabs; selects tab 0
        without storing it in the layer.
    */
    virtual void layoutTabs();

    /** The background, and the highlight behind the selected tab when there are two tabs
        or more.
    */
    void paint (juce::Graphics&) override;

    /** A click on a tab other than the selected one (with a main tab controller set). */
    void buttonClicked (juce::Button*) override;

    bool centred = true;
    int tabSpacing = 14;
    uint32_t selectionColor = 0x343434FF;
    uint32_t backgroundColor = 0xFFFFFF00;
    SxMainTabController* mainTabController = nullptr;
    SxComponent* tabContainer = nullptr; // a child
    juce::Button* selectedTab = nullptr;
    std::vector<SxTabSegmentButton*> tabs; // owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabSegmentController)
};

//==============================================================================
/** Notification interface of the main tab controller; the kit never calls it. */
class SxMainTabControllerCallback
{
public:
    virtual ~SxMainTabControllerCallback() = default;

    /** The default does nothing. */
    virtual void mainTabControllerChanged (SxMainTabController*) {}
};

/** The effect panel's pages, one visible (alpha 1) at a time, the others transparent.
    Pages are its children; their tabs go to tabBar. Message thread only.
*/
class SxMainTabController : public SxComponent,
                            public juce::MultiTimer
{
public:
    SxMainTabController();
    ~SxMainTabController() override;

    /** Takes every page off (without deleting it), removes the tabs, selects nothing. */
    virtual void clearPages();

    /** Adds the page over the whole controller, transparent, named with its tab title;
        its tab goes to tabBar when one is set.
    */
    virtual void addPage (SxMainTabComponent* page);

    /** Builds the tab bar's row (when tabBar is set). */
    virtual void layoutTabs();

    /** Shows page index and hides the old one, selects its tab, stores the index in
        tabLayer when asked and tells the page's mainTabCallback. Nothing when the page is
        already selected or the index names no page (stored indices come from settings).
    */
    virtual void selectPage (int index, bool storeInLayer);

    /** selectPage with the page's index; nothing for a page that is not listed or already
        selected.
    */
    virtual void selectPageComponent (SxMainTabComponent* page, bool storeInLayer);

    std::vector<SxMainTabComponent*> pages; // children
    SxLayerAccess* tabLayer = nullptr;
    SxTabSegmentController* tabBar = nullptr;
    int selectedIndex = -1;

private:
    void timerCallback (int timerId) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabController)
};

//==============================================================================
/** The caption bubble that shows a tab's text above it for a moment: fades in, stays
    displayTime, fades out, then deletes itself together with the bubble. The bubble is a
    child of the application component and this object an invisible child of the bubble,
    so whoever deletes the bubble (the application at shutdown) deletes both. Message
    thread only.
*/
class SxTabTextAnimationComponent : public SxComponent,
                                    public juce::MultiTimer
{
public:
    /** Creates the 150 x 20 bubble (transparent, no clicks) in the application component. */
    SxTabTextAnimationComponent();

    /** Ends the fades and deletes the bubble unless the bubble is deleting this object. */
    ~SxTabTextAnimationComponent() override;

    virtual void setMessage (const juce::String& text);

    /** Fades the bubble in over ms (ending any fade where it is) and hides it again after
        ms + displayTime.
    */
    virtual void showFor (int ms);

    /** Fades the bubble out over ms, then deletes this object and the bubble. */
    virtual void hideOver (int ms);

    /** Sizes the bubble to the text plus 30 and puts it centred above the anchor (y offset
        added, 4 pixels gap), kept inside the application component.
    */
    virtual void positionAt (juce::Component* anchor, int yOffset);

    juce::ComponentAnimator animator;
    SxImageComponent* bubble = nullptr;
    SxLabel* messageLabel = nullptr; // child of the bubble
    bool hiding = false;
    int displayTime = 1000;

    static constexpr int hideTimer = 101, deleteTimer = 103;

private:
    void timerCallback (int timerId) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabTextAnimationComponent)
};

//==============================================================================
/** The tool strip above the picture: the application's tools, then the selected layer's,
    24 x 24 and 39 apart, a divider and the current tool's options. The tools and their
    options belong to their layers or the application; the strip only shows them. While
    disabled a "blockingComponent" covers it. Message thread only.
*/
class SxToolTabController : public SxComponent,
                            public SxToolCallback,
                            public SxControlChangedCallback,
                            public SxMainTabControllerCallback
{
public:
    /** The strip of the layers' tools; the manager is not owned and may be null. */
    explicit SxToolTabController (SxLayerManagerAccess* layerManager);

    /** Hands the shown tools and options back to their owners (and stops being their
        receiver), then deletes its own pieces.
    */
    ~SxToolTabController() override;

    /** Disabling puts "blockingComponent" over the whole strip; enabling removes it. */
    void setEnabled (bool shouldBeEnabled) override;

    /** A hook for subclasses; does nothing. */
    virtual void toolsHook() {}

    /** Lays the strip out again from the application's tools and (with includeLayerTools)
        those of the only selected layer, picks the current tool and shows its options
        (visible with showOptions).
    */
    virtual void rebuildTools (bool includeLayerTools, bool showOptions);

    /** Shows the selected tool's options (an application tool also becomes currentTool). */
    void toolSelectionChanged (SxToolAccess* tool, bool selected) override;

    SxLayerManagerAccess* layerManager;
    SxComponent* blockingComponent = nullptr; // a child
    SxComponent* toolOptions = nullptr; // a child
    SxToolAccess* currentTool = nullptr;

private:
    struct ShownTool
    {
        SxToolAccess* tool;
        juce::Component::SafePointer<juce::Component> button;
    };

    void releaseShownTools();
    void clearToolOptions();

    std::vector<ShownTool> shownTools;
    SxImageComponent* divider = nullptr; // a child

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxToolTabController)
};
