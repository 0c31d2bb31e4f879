#pragma once

#include "panels/presets/PresetImageList.h"
#include "panels/presets/PresetSegmentController.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxDueTimers.h"
#include "widgets/layout/SxScroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Layer;
class SxColorComponent;
class SxComponent;
class SxImageRgbaBytes;

//==============================================================================
/** How the preset strip reports to the application component, which implements it.
    Every operation has a harmless default. Not deleted through this interface. Message
    thread.
*/
class PresetManagerCallback
{
public:
    /** True while the application renders (the strip itself does not ask). */
    virtual bool isBusy() { return false; }

    /** Load and apply that preset file. */
    virtual void presetChosen (const juce::File&) {}

    /** A preset file of the list was deleted. */
    virtual void presetListChanged() {}

    /** Randomise the settings of the current effect, keeping the effect. */
    virtual void randomizeCurrentEffect() {}

    /** Make effect index of the current group the document's effect. */
    virtual void effectSegmentSelected (int /*index*/) {}

    /** One icon per effect group, in group order. */
    virtual std::vector<juce::Image> getEffectGroupIcons() { return {}; }

    /** One name per effect group, in group order. */
    virtual std::vector<juce::String> getEffectGroupNames() { return {}; }

    /** Make that group current (the application then rebuilds the strip's segments) and
        select effectIndex in it.
    */
    virtual void selectEffectGroup (int /*groupIndex*/, int /*effectIndex*/, bool /*flag*/) {}

    /** As selectEffectGroup with the group found by name. */
    virtual void selectEffectGroupByName (juce::String /*name*/, int /*effectIndex*/, bool /*flag*/) {}

    /** The category strip selected a category. */
    virtual void presetCategoryChanged (int /*categoryIndex*/, int /*effectIndex*/, bool /*flag*/) {}

protected:
    ~PresetManagerCallback() = default;
};

//==============================================================================
/** The "Style Browser": the strip at the bottom of the main screen. From top to bottom:
    an optional row of effect-group tabs (only with two or more groups), a 28-pixel row of
    segments with one segment per effect of the current group, and the thumbnails of the
    selected effect's presets. Save, delete and randomise tool buttons sit at its top
    right (randomise stays hidden), a down arrow at its top left hides the strip, and an
    up arrow in the application's bottom-left corner shows it again; it slides in 150 ms
    and remembers in "PresetManagerOpened" whether it was open. It never changes the
    document: every action goes to its callback. Message thread only.
*/
class PresetManager : public juce::Component,
                      public PresetImageListCallback,
                      public PresetSegmentControllerCallback,
                      public juce::Button::Listener,
                      public juce::MultiTimer,
                      public SxScrollerCallback
{
public:
    /** An empty strip: no child exists before buildUI. */
    PresetManager();

    /** Deletes every child of the strip and the up arrow, then the animator. */
    ~PresetManager() override;

    //==============================================================================
    /** Selects group tab index (when the group bar exists), names the strip after the
        group, rebuilds the segments and centres the tab.
    */
    virtual void selectEffectGroupIndex (int index);

    /** Selects every segment whose name equals displayName exactly (building the strip
        first when needed).
    */
    virtual void selectEffectByName (const juce::String& displayName);

    /** The product folder's "EffectPresets". */
    virtual juce::File getEffectPresetsFolder();

    /** Where a saved preset goes: the current effect's folder under "EffectPresets"
        (in layer-stack mode "EffectPresets" itself).
    */
    virtual juce::File getCurrentPresetFolder();

    /** The product folder's "Layer_Presets" in layer-stack mode; juce::File() otherwise. */
    virtual juce::File getLayerPresetsFolder();

    /** Hands a rendered preview to the list (the image stays the caller's). */
    virtual void addRenderedPreview (const juce::File& presetFile, const SxImageRgbaBytes* image);

    /** The display names of the current group's effects, in group order. */
    virtual std::vector<juce::String> getSegmentNames();

    /** Builds a new segment bar for the current group, then refreshes the list. */
    virtual void rebuildSegments();

    /** Builds the strip on the first call; later calls reload the list for the selected
        segment's effect.
    */
    virtual void buildUI();

    /** Shows segment index as selected (unreported) and lists its effect's presets.
        Nothing for an index outside the current group.
    */
    virtual void selectSegmentIndex (int index);

    //==============================================================================
    /** Sets the title of a panel background (the colour background has none). */
    void setPanelTitle (const juce::String& text);

    /** Forgets the list's rendered previews (a new photo). */
    void clearRenderedPreviews();

    /** Slides the strip out of sight (nothing while it slides). */
    void hideBrowser();

    /** Slides the strip into sight (nothing while it slides or when it shows). */
    void showBrowser();

    /** Whether the strip's top edge is at or below its parent's bottom. */
    bool isBrowserHidden() const;

    /** Whether the group tabs exist: two or more groups and no host of kinds 2, 7, 9, 10. */
    bool showsEffectGroupBar();

    bool isFirstThumbnailShowing() const;
    bool isSelectionFrameShowing() const;
    void fadeOutSelectionFrame();
    void toggleListEditMode();

    /** setEnabled, and the list too. */
    void setAllControlsEnabled (bool shouldBeEnabled);

    /** Enables or disables the segment bars and the tool buttons (not the strip, its
        list or its arrows).
    */
    void setEnabled (bool shouldBeEnabled) override;

    void resized() override;

    /** A click outside the strip while it is modal (a touch host): hides it. */
    void inputCompletedWhenModal() override;

    // PresetImageListCallback
    /** Applies the preset through the callback, only once a photo is open. */
    void presetClicked (const juce::File& file) override;
    void presetDeleted (const juce::File& file) override;

    // PresetSegmentControllerCallback
    void segmentSelected (int index, PresetSegmentController* bar, juce::Button* segment) override;

    // SxScrollerCallback
    void visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& visibleArea) override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    SxColorComponent* stripBackground = nullptr;
    SxComponent* insideComponent = nullptr;
    SxComponent* scrollerParent = nullptr;
    SxScroller* presetScroller = nullptr;
    juce::Component* scrollContent = nullptr;
    juce::ImageButton* leftArrowButton = nullptr;
    juce::ImageButton* rightArrowButton = nullptr;
    PresetManagerCallback* callback = nullptr;
    PresetImageList* presetImageList = nullptr;
    PresetSegmentController* effectSegmentBar = nullptr;
    PresetSegmentController* groupSegmentBar = nullptr;
    SxColorComponent* groupScrollerParent = nullptr;
    SxScroller* groupScroller = nullptr;
    juce::Button* changeAppButton = nullptr;
    juce::Component::SafePointer<juce::ImageButton> upArrowButton;
    juce::ImageButton* downArrowButton = nullptr;
    juce::ImageButton* addPresetButton = nullptr;
    juce::ImageButton* removePresetButton = nullptr;
    juce::ImageButton* randomizeEffectButton = nullptr;
    EaseComponentAnimator animator;
    bool controlsEnabled = true;

    /** The effect and group a scrolling segment click reports when its scroll ends. */
    static int pendingEffectIndex;
    static int pendingGroupIndex;

    static constexpr int segmentRowHeight = 28;
    static constexpr int slideMs = 150;
    static constexpr int hiddenTimer = 200;
    static constexpr int shownTimer = 201;
    static constexpr int effectTimer = 350;
    static constexpr int groupTimer = 351;
    static constexpr int scrollMs = 400;

protected:
    /** The list this strip builds: a plain preset list (the category strip builds its own). */
    virtual PresetImageList* createImageList();

    /** Builds the strip on its first build: the segments for the names, the segment
        holder at scrollerParentBounds, the list of initialFolder. The category strip
        (categoryStrip) has hover images on its arrows, no "PRESETS" label and no group
        bar, and a "Change App" button instead where there are groups.
    */
    void buildStrip (const std::vector<juce::String>& segmentNames, const juce::String& scrollerParentBounds, bool categoryStrip, const juce::String& initialFolder);

    /** Builds the segment bar for the names inside scrollContent and sizes the content. */
    void buildSegmentBar (const std::vector<juce::String>& names);

    /** Places a scroller against its holder: centred while its content is narrower. */
    static void placeScroller (SxScroller* scroller, juce::Component* content, juce::Component* holder);

    /** Scrolls the scroller so the segment is centred; false when it need not move. */
    static bool centreSegment (SxScroller* scroller, juce::Component* segment);

    /** The effects of the current group. */
    static std::vector<Layer*> getCurrentEffects();

    /** Writes "PresetManagerOpened" (true, or an empty value that reads false). */
    static void storeOpened (bool opened);

    juce::ImageButton* makeToolButton (const juce::String& name, const juce::Image& normal, const juce::Image& down, bool keepProportions, const juce::String& bounds, const juce::String& tooltip);

    void addUpArrowToApplication();

private:
    SxDueTimers due { *this }; // reports wait for the slide or scroll they follow

    void buildGroupBar();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
