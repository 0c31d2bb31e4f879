/*
 * Builds and runs the sliding strip of effect segments, preset thumbnails and tool buttons, with
 * an optional bar of effect groups above it. buildUI either creates the strip through buildStrip
 * or, once the list and segment bar exist, refreshes the list. Clicks on segments first scroll the
 * segment to the centre, and the callback hears of the choice at once or when a timer ends. The
 * same timer callback finishes the show and hide slides and stores the opened state. Effects come
 * from the browser host and group names from the callback, so both are asked again whenever they
 * are needed.
 */
#include "panels/presets/PresetManager.h"

#include "core/properties/SxProductFolder.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerHost.h"
#include "panels/presets/PresetBrowserHost.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/panelchrome/SxPanelComponent.h"

// Static, so the pending indexes are shared between PresetManager objects. segmentSelected writes
// one just before it starts the matching timer, and timerCallback reads it back.
int PresetManager::pendingEffectIndex = 0;
int PresetManager::pendingGroupIndex = 0;

namespace
{
const juce::String openedKey ("PresetManagerOpened");

juce::String number (int value) { return juce::String (value); }

// Answers false when there is no application component, so the strip then takes its default
// layout.
bool isHost (int kind)
{
    auto* app = getAppComponentAccess();
    return app != nullptr && app->isHostMode (kind);
}

// Asks the host on each call and keeps no copy, so a change of mode shows at the next call.
// Without a host the strip behaves as in per-effect mode.
bool isLayerStackMode()
{
    auto* host = getPresetBrowserHost();
    return host != nullptr && host->isLayerStackMode();
}

// Returns a raw pointer that the caller must add to a parent component.
SxColorComponent* makeColourFill (juce::Colour colour)
{
    auto* fill = new SxColorComponent();
    fill->setColor (packedKitFromColour (colour));
    return fill;
}

/** An image button showing the images at half their pixel size in every state. */
void setButtonImages (juce::ImageButton& button, bool resizeToImage, bool keepProportions, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    // The empty overlay colours leave the images untinted, and the opacity of 1 is the same for
    // the three states, so a state differs only by its image.
    button.setImages (resizeToImage, true, keepProportions, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {});
}
} // namespace

//==============================================================================
PresetManager::PresetManager()
{
    controlsEnabled = true;
}

// Order matters here: timers and animations stop first, because both can still act on the strip or
// on the up arrow, which fades in through the same animator. Only then are the arrow and the
// children deleted.
PresetManager::~PresetManager()
{
    for (int id : { hiddenTimer, shownTimer, effectTimer, groupTimer })
        stopTimer (id);

    // Passing false leaves the components where they are instead of jumping them to the end of
    // their slide.
    animator.cancelAllAnimations (false);

    // The up arrow lives in the application component but reports here: it goes with
    // the strip, so it never calls a deleted one.
    if (auto* arrow = upArrowButton.getComponent())
    {
        arrow->removeListener (this);
        // The pointer is a safe one, so if the application container has already deleted the arrow
        // this block is skipped and there is no double delete.
        delete arrow;
    }

    deleteAllChildren();
}

//==============================================================================
std::vector<Layer*> PresetManager::getCurrentEffects()
{
    auto* host = getPresetBrowserHost();
    return host != nullptr ? host->getCurrentEffectGroupEffects() : std::vector<Layer*>();
}

// A null effect yields an empty name instead of being skipped. Names and effects therefore stay
// parallel, and a segment index can be used directly in getCurrentEffects.
std::vector<juce::String> PresetManager::getSegmentNames()
{
    std::vector<juce::String> names;

    for (auto* effect : getCurrentEffects())
        names.push_back (effect != nullptr ? effect->getDisplayName() : juce::String());

    return names;
}

juce::File PresetManager::getEffectPresetsFolder()
{
    return getProductFolder().getChildFile ("EffectPresets");
}

// Layer-stack mode uses EffectPresets itself, with no subfolder. Otherwise the folder is named
// after the current effect's short name, and EffectPresets is again the answer when there is no
// host or no current effect.
juce::File PresetManager::getCurrentPresetFolder()
{
    if (isLayerStackMode())
        return getEffectPresetsFolder();

    auto* host = getPresetBrowserHost();
    auto* effect = host != nullptr ? host->getCurrentEffectLayer() : nullptr;
    return effect != nullptr ? getEffectPresetsFolder().getChildFile (effect->getShortName()) : getEffectPresetsFolder();
}

// Outside layer-stack mode the result is an empty File, so callers must check it before they use
// it as a folder.
juce::File PresetManager::getLayerPresetsFolder()
{
    return isLayerStackMode() ? getProductFolder().getChildFile ("Layer_Presets") : juce::File();
}

void PresetManager::addRenderedPreview (const juce::File& presetFile, const SxImageRgbaBytes* image)
{
    if (presetImageList != nullptr)
        presetImageList->addRenderedPreview (presetFile, image);
}

void PresetManager::setPanelTitle (const juce::String& text)
{
    // The title is set only if the background really is an SxPanelComponent; for another kind of
    // component the cast gives null and the call does nothing.
    if (auto* panel = dynamic_cast<SxPanelComponent*> (static_cast<juce::Component*> (stripBackground)))
        panel->setTitle (text);
}

void PresetManager::clearRenderedPreviews()
{
    if (presetImageList != nullptr)
        presetImageList->clearRenderedPreviews();
}

// The bar needs at least two groups to choose from, so one group or a missing callback means no
// bar. Host kinds 2, 7, 9 and 10 never show it, and kind 7 returns before the callback is asked.
// Several build steps call this again, so the answer has to stay the same while a strip is being
// built.
bool PresetManager::showsEffectGroupBar()
{
    if (isHost (7))
        return false;

    const auto names = callback != nullptr ? callback->getEffectGroupNames() : std::vector<juce::String>();
    return names.size() >= 2 && ! isHost (2) && ! isHost (9) && ! isHost (10);
}

// The caller owns the new list until it adds it to a parent; buildStrip does so straight away and
// sets the list's callback.
PresetImageList* PresetManager::createImageList()
{
    return new PresetImageList ("presetImageList", false);
}

//==============================================================================
void PresetManager::buildUI()
{
    // Both pointers must be set for a refresh. If one is null the code below builds a whole new
    // strip, so rebuildSegments puts a new segment bar in place before it calls here.
    if (presetImageList != nullptr && effectSegmentBar != nullptr)
    {
        // Refresh: the list of the effect the bar shows as selected.
        const int index = effectSegmentBar->selectedButton != nullptr ? effectSegmentBar->selectedButton->getName().getIntValue() : 0;
        const auto effects = getCurrentEffects();

        // If the index has no effect behind it, for example after the group became shorter, the
        // list keeps its former folder and is still rebuilt.
        if (juce::isPositiveAndBelow (index, (int) effects.size()) && effects[(size_t) index] != nullptr)
            presetImageList->folderName = effects[(size_t) index]->getShortName();

        presetImageList->rebuild();
        return;
    }

    const bool groupBar = showsEffectGroupBar();
    const auto effects = getCurrentEffects();
    // A new strip opens on the first effect's folder. The name stays empty when there are no
    // effects or the first one is null.
    const auto folder = ! effects.empty() && effects.front() != nullptr ? effects.front()->getShortName() : juce::String();
    // With a group bar the segments have a row of their own and take the full width. Without one
    // they share the row with the arrow and tool buttons, so 60 pixels stay free on the left and
    // 110 on the right: a parent 600 wide gives a scroller from 60 to 490.
    buildStrip (getSegmentNames(), groupBar ? "0, 0, left + parent.width, top + " + number (segmentRowHeight) : "60, 0, left + parent.width-60-110, top + " + number (segmentRowHeight), false, folder);
}

// The name is more than a label: buttonClicked picks the action by comparing it. The normal image
// also serves for the hover state.
juce::ImageButton* PresetManager::makeToolButton (const juce::String& name, const juce::Image& normal, const juce::Image& down, bool keepProportions, const juce::String& bounds, const juce::String& tooltip)
{
    auto* button = new juce::ImageButton (name);
    setButtonImages (*button, false, keepProportions, normal, normal, down);
    addAndMakeVisible (button);
    button->setBounds (bounds);
    button->setTooltip (tooltip);
    button->addListener (this);
    return button;
}

// Can be called repeatedly: adding the arrow to the container it is already in changes nothing,
// and its bounds are simply set again. It does nothing before the arrow exists or without an
// application.
void PresetManager::addUpArrowToApplication()
{
    auto* app = getAppComponentAccess();
    auto* arrow = upArrowButton.getComponent();

    if (app == nullptr || arrow == nullptr)
        return;

    app->getAppContainer().addAndMakeVisible (arrow);
    arrow->setBounds ("0, parent.height - 33, left + 41, top + 30");
}

// Creates the parts from back to front, parents before children, since later steps use earlier
// pointers without null checks. The bounds strings are JUCE expressions in the order left, top,
// right, bottom, which is why widths are written as "left + ...". They follow the parent's size
// without code in resized. categoryStrip chooses hover images for the arrows and a Change App
// button in place of the group tabs.
void PresetManager::buildStrip (const std::vector<juce::String>& segmentNames, const juce::String& scrollerParentBounds, bool categoryStrip, const juce::String& initialFolder)
{
    const bool overArrowImages = categoryStrip;
    const bool groupBar = showsEffectGroupBar();
    const bool touchHost = isHost (7);
    const auto rowHeight = number (segmentRowHeight);

    stripBackground = makeColourFill (touchHost ? juce::Colour (52, 52, 52) : juce::Colour (77, 77, 77));
    addAndMakeVisible (stripBackground);
    stripBackground->setBounds ("0, 0, left + parent.width, top + parent.height");

    if (groupBar)
    {
        auto* backdrop = makeColourFill (juce::Colour (65, 65, 65));
        stripBackground->addAndMakeVisible (backdrop);
        backdrop->setBounds ("0, 0, left + parent.width, top + 30");
    }

    // Holds the segment row and the thumbnails, so that a group bar can push both down by 30
    // pixels together while the tool buttons stay on the strip itself.
    insideComponent = new SxComponent ({});
    insideComponent->setComponentID ("mainInsideComponent");
    addAndMakeVisible (insideComponent);
    insideComponent->setBounds (groupBar ? "0, 30, left + parent.width, top + parent.height" : "0, 0, left + parent.width, top + parent.height");

    scrollerParent = new SxComponent ({});
    // The arrow buttons' bounds refer to "scrollerParent.left" and "scrollerParent.right", and
    // JUCE resolves that name through the component ID. Changing the ID here means changing those
    // strings as well.
    scrollerParent->setComponentID ("scrollerParent");
    insideComponent->addAndMakeVisible (scrollerParent);
    scrollerParent->setBounds (scrollerParentBounds);

    presetScroller = new SxScroller ("PresetScroller");
    presetScroller->setComponentID ("PresetScrollerComponent");
    scrollerParent->addAndMakeVisible (presetScroller);
    presetScroller->addMouseListener (this, true);
    presetScroller->setInterceptsMouseClicks (true, true);
    presetScroller->setBounds ("0, 0, left + parent.width, top + " + rowHeight);
    presetScroller->setScrollBarsShown (false, true);
    presetScroller->horizontalDrag = true;
    presetScroller->callback = this;

    scrollContent = new juce::Component();
    // The width of 32 is a placeholder; buildSegmentBar sets the real one from the number of
    // segments.
    scrollContent->setBounds (0, 0, 32, segmentRowHeight);
    scrollContent->setVisible (true);

    auto* rowImage = new juce::ImageComponent();
    rowImage->setImage (getKitImage (touchHost ? uiImageButnStyleBarStretch : (groupBar ? uiImageButnStyleBarStretchMacMultiApps : uiImageButnStyleBarStretchMac)), juce::RectanglePlacement::stretchToFit);
    // The row image is only a backdrop, so it must let clicks through to the components it
    // overlaps.
    rowImage->setInterceptsMouseClicks (false, false);
    insideComponent->addAndMakeVisible (rowImage);
    rowImage->setBounds ("0, 0, left + parent.width, top + " + rowHeight);

    auto makeArrow = [&] (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& over, const SxUiImageName& down, const juce::String& bounds)
    {
        auto* arrow = new juce::ImageButton (name);
        arrow->setImages (false, true, true, getKitImage (normal), 1.0f, {}, getKitImage (over), 1.0f, {}, getKitImage (down), 1.0f, {}, 0.0f);
        insideComponent->addAndMakeVisible (arrow);
        arrow->setBounds (bounds);
        arrow->addListener (this);
        return arrow;
    };

    leftArrowButton = makeArrow ("leftArrowButton", uiImageToolArrowL, overArrowImages ? uiImageToolArrowLHover : uiImageToolArrowL, uiImageToolArrowLDown, "scrollerParent.left - 30, 0, left + 30, top + " + rowHeight);
    rightArrowButton = makeArrow ("rightArrowButton", uiImageToolArrowR, overArrowImages ? uiImageToolArrowRHover : uiImageToolArrowR, uiImageToolArrowRDown, "scrollerParent.right, 0, left + 30, top + " + rowHeight);
    // The view starts at its left end, where there is nothing to scroll back to.
    // visibleAreaChanged shows and hides both arrows from then on.
    leftArrowButton->setVisible (false);

    presetImageList = createImageList();
    presetImageList->callback = this;
    insideComponent->addAndMakeVisible (presetImageList);
    presetImageList->setBounds ("0, " + rowHeight + ", left + parent.width, top + 128");

    // Must come after the scroller, its content and both arrows have been created, as
    // buildSegmentBar uses all of them unchecked.
    buildSegmentBar (segmentNames);
    // The folder is set before the rebuild so that the first listing is already for the right
    // effect.
    presetImageList->folderName = initialFolder;
    presetImageList->rebuild();

    // In layer-stack mode the presets are not split by effect, so the segments are hidden, though
    // still built, and a fixed caption takes their place. The 80 pixel label is centred: with a
    // parent of 600 it runs from 260 to 340.
    if (isLayerStackMode() && ! categoryStrip)
    {
        scrollerParent->setVisible (false);
        auto* label = new SxLabel ({}, "PRESETS");
        label->setFont (juce::Font (15.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (67, 67, 67));
        insideComponent->addAndMakeVisible (label);
        label->setBounds ("parent.width / 2 - 40, 0, left + 80, 30");
    }

    downArrowButton = new juce::ImageButton ("presetArrowDownButton");
    const auto downImage = getKitImage (groupBar ? uiImageUiArrowDown : uiImageUiArrowDownGrey);
    setButtonImages (*downArrowButton, true, true, downImage, downImage, downImage);
    addAndMakeVisible (downArrowButton);
    downArrowButton->setBounds (groupBar ? "0, 0, left + 41, top + 30" : "0, -1, left + 41, top + 30");
    downArrowButton->setTooltip ("Click to hide the Style Browser.");
    downArrowButton->addListener (this);

    // The group tabs and the Change App button are two ways to reach the same choice of group, so
    // a strip gets one or the other.
    if (groupBar && ! categoryStrip)
        buildGroupBar();

    if (groupBar && categoryStrip)
    {
        auto* change = new SxRoundRectangleButton ("changeAppButton", "Change App", "Choose which application you would like to use.", 0, packedKitFromColour (juce::Colour (79, 195, 212)), packedKitFromColour (juce::Colour (49, 49, 49)), packedKitFromColour (juce::Colour (129, 129, 129)), packedKitFromColour (juce::Colour (59, 59, 59)));
        addAndMakeVisible (change);
        change->setBounds ("50, 3, left + 120, top + 22");
        change->addListener (this);
        // Starts disabled and becomes usable through setEnabled, which includes this button in its
        // list.
        change->setEnabled (false);
        changeAppButton = change;
    }

    // The arrow is made only when there is an application to hold it, because it has to stay
    // visible while the strip is out of sight. The strip keeps it in a safe pointer and deletes it
    // in the destructor.
    if (auto* app = getAppComponentAccess())
    {
        auto* arrow = new juce::ImageButton ("upArrowButton");
        arrow->setAlpha (1.0f);
        const auto upImage = getKitImage (uiImageUiArrowUp);
        setButtonImages (*arrow, true, true, upImage, upImage, upImage);
        arrow->setTooltip ("Click to show the Style Browser.");
        arrow->addListener (this);
        upArrowButton = arrow;
        addUpArrowToApplication();
        juce::ignoreUnused (app);
    }

    const auto save = getKitImage (uiImageToolSavePreset), saveDown = getKitImage (uiImageToolSavePresetDown);
    // With a group bar the normal and pressed images change places, here and for the next two tool
    // buttons.
    addPresetButton = makeToolButton ("addPresetButton", groupBar ? saveDown : save, groupBar ? save : saveDown, false, "parent.width - 103, -8, left + 44, top + 44", "Save Preset. This saves the current settings to a file located in the 'Style Browser' and allows you to apply the settings to future projects.");

    const auto remove = getKitImage (uiImageToolDeletePreset), removeDown = getKitImage (uiImageToolDeletePresetDown);
    removePresetButton = makeToolButton ("removePresetButton", groupBar ? removeDown : remove, groupBar ? remove : removeDown, true, "parent.width - 55, -8, left + 44, top + 44", "Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use them to delete. If you delete a default preset (one that came with the app), go to the File menu in Preferences and choose 'Rebuild Default Presets'.");

    const auto random = getKitImage (uiImageToolRandomStyle), randomDown = getKitImage (uiImageToolRandomStyleDown);
    randomizeEffectButton = makeToolButton ("randomizeEffectButton", groupBar ? randomDown : random, groupBar ? random : randomDown, true, "parent.width - 150, -8, left + 44, top + 44", "Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    randomizeEffectButton->setAlwaysOnTop (true);
    // Hidden on creation; its place at the left of the tool buttons overlaps the segment row,
    // hence the always-on-top flag.
    randomizeEffectButton->setVisible (false);
}

// Fills scrollContent with a new bar. It runs for the first build and again from rebuildSegments,
// which must delete the old bar beforehand since the pointer is overwritten here.
void PresetManager::buildSegmentBar (const std::vector<juce::String>& names)
{
    const bool groupBar = showsEffectGroupBar();
    const bool touchHost = isHost (7);

    effectSegmentBar = new PresetSegmentController (true);
    scrollContent->addAndMakeVisible (effectSegmentBar);
    effectSegmentBar->setName ("presetSegmentController");
    effectSegmentBar->setBounds ("0, 0, left + parent.width, top + parent.height");
    effectSegmentBar->callback = this;

    const auto inner = touchHost ? uiImageButnStyleBarL : (groupBar ? uiImageButnStyleBarLMacMulti : uiImageButnStyleBarLMac);
    const auto innerActive = touchHost ? uiImageButnStyleBarLActive : (groupBar ? uiImageButnStyleBarLActiveMacMulti : uiImageButnStyleBarLActiveMac);
    const auto last = touchHost ? uiImageButnStyleBar : (groupBar ? uiImageButnStyleBarMacMulti : uiImageButnStyleBarMac);
    const auto lastActive = touchHost ? uiImageButnStyleBarActive : (groupBar ? uiImageButnStyleBarActiveMacMulti : uiImageButnStyleBarActiveMac);

    for (size_t i = 0; i < names.size(); ++i)
    {
        // The final segment closes the row and has its own pair of images. A single segment counts
        // as the last one.
        const bool isLast = i + 1 == names.size();
        const auto normal = getKitImage (isLast ? last : inner);
        effectSegmentBar->addButton (normal, normal, getKitImage (isLast ? lastActive : innerActive), names[i]);
    }

    effectSegmentBar->layoutButtons();
    effectSegmentBar->setAlwaysOnTop (true);

    // The content is as wide as its segments together: five names with a segmentWidth of 80 would
    // give 400. With no names the width is 0.
    scrollContent->setBounds (0, 0, (int) names.size() * effectSegmentBar->segmentWidth, segmentRowHeight);
    scrollContent->setVisible (true);

    // Segments that fit are centred and need no arrows: content of 400 in a holder of 600 starts
    // at 100. placeScroller applies the same rule later, when sizes change.
    if (scrollContent->getWidth() < scrollerParent->getWidth())
    {
        presetScroller->setBounds ("(parent.width / 2) - (width / 2), 0, left + " + number (scrollContent->getWidth()) + ", top + " + number (presetScroller->getHeight()));
        leftArrowButton->setVisible (false);
        rightArrowButton->setVisible (false);
    }

    // After a rebuild the scroller still views the same content component, in which only the bar
    // was replaced, so it is set just once.
    if (presetScroller->getViewedComponent() != scrollContent)
        presetScroller->setViewedComponent (scrollContent, true);

    presetScroller->setAlwaysOnTop (true);
    scrollerParent->setAlwaysOnTop (true);
    // Mouse events on the segments are passed to the scroller too, so a drag that begins on a
    // button can still scroll the row.
    scrollContent->addMouseListener (presetScroller, true);
}

// Mirrors the segment row for groups: holder, scroller, then a bar of tabs. Here the bar itself is
// the viewed component, with no content component between, so placeScroller is given
// groupSegmentBar as the content.
void PresetManager::buildGroupBar()
{
    groupScrollerParent = makeColourFill (juce::Colour (77, 77, 77));
    groupScrollerParent->setComponentID ("appSelectionScrollerParent");
    stripBackground->addAndMakeVisible (groupScrollerParent);
    groupScrollerParent->setBounds ("60, 0, left + parent.width-60-110, top + 30");

    groupScroller = new SxScroller ("appSelectionScroller");
    groupScroller->setComponentID ("appSelectionScroller");
    groupScrollerParent->addAndMakeVisible (groupScroller);
    groupScroller->addMouseListener (this, true);
    groupScroller->setInterceptsMouseClicks (true, true);
    groupScroller->setBounds ("0, 0, left + parent.width, top + 30");
    groupScroller->setScrollBarsShown (false, true);
    groupScroller->horizontalDrag = true;
    groupScroller->callback = this;

    const auto names = callback != nullptr ? callback->getEffectGroupNames() : std::vector<juce::String>();
    // Images are drawn at half their pixel size, so an image 240 pixels wide makes a tab of 120,
    // and three groups a bar of 360.
    const int tabWidth = getKitImage (uiImageTabAppNameL).getWidth() / 2;

    groupSegmentBar = new PresetSegmentController (true);
    groupSegmentBar->setName ("appSelectionSegmentController");
    groupSegmentBar->selectedLabelColour = juce::Colours::black;
    groupSegmentBar->normalLabelColour = juce::Colours::white;
    groupSegmentBar->setBounds (0, 0, (int) names.size() * tabWidth, 30);
    groupSegmentBar->callback = this;

    for (size_t i = 0; i < names.size(); ++i)
    {
        const bool isLast = i + 1 == names.size();
        const auto normal = getKitImage (isLast ? uiImageTabAppNameR : uiImageTabAppNameL);
        groupSegmentBar->addButton (normal, normal, getKitImage (isLast ? uiImageTabAppNameRActive : uiImageTabAppNameLActive), names[i]);
    }

    groupSegmentBar->layoutButtons();
    groupScroller->setViewedComponent (groupSegmentBar, true);
    groupScroller->setAlwaysOnTop (true);
    groupScrollerParent->setAlwaysOnTop (true);
    groupSegmentBar->addMouseListener (groupScroller, true);
}

// Replaces the segments after the set of effects has changed. The bar is taken out of its parent,
// deleted and cleared, then built anew from the host's current effects. The closing buildUI finds
// list and bar present and only refreshes the list; if no strip exists yet it builds one.
void PresetManager::rebuildSegments()
{
    if (effectSegmentBar != nullptr && scrollContent != nullptr)
    {
        scrollContent->removeChildComponent (effectSegmentBar);
        delete effectSegmentBar;
        effectSegmentBar = nullptr;
    }

    if (scrollContent != nullptr)
    {
        buildSegmentBar (getSegmentNames());
        // The new bar may be wider or narrower than the old one, so the choice between centred and
        // full width is made again.
        placeScroller (presetScroller, scrollContent, scrollerParent);
    }

    buildUI();
}

// Updates the display for a group. The index picks the tab and the title, but the segments come
// from the host's current group, so the host must have switched before this is called. Without a
// group bar nothing happens, not even the rebuild.
void PresetManager::selectEffectGroupIndex (int index)
{
    if (groupSegmentBar == nullptr)
        return;

    groupSegmentBar->selectIndex (index);

    const auto names = callback != nullptr ? callback->getEffectGroupNames() : std::vector<juce::String>();

    if (juce::isPositiveAndBelow (index, (int) names.size()))
        setPanelTitle (names[(size_t) index]);

    rebuildSegments();

    const auto& tabs = groupSegmentBar->getSegments();

    if (juce::isPositiveAndBelow (index, (int) tabs.size()))
        centreSegment (groupScroller, tabs[(size_t) index]);
}

void PresetManager::selectEffectByName (const juce::String& displayName)
{
    if (presetImageList == nullptr || effectSegmentBar == nullptr)
        buildUI();

    if (effectSegmentBar == nullptr)
        return;

    const auto names = getSegmentNames();

    // The loop does not stop at a match, so if two effects share a display name the last one ends
    // up selected. An unknown name leaves the selection alone.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == displayName)
            selectSegmentIndex ((int) i);
}

// Selects a segment and lists its presets without calling the callback itself. The strip is built
// first if needed, and an index outside the current effects returns before anything is changed.
void PresetManager::selectSegmentIndex (int index)
{
    if (presetImageList == nullptr || effectSegmentBar == nullptr)
        buildUI();

    const auto effects = getCurrentEffects();

    if (effectSegmentBar == nullptr || ! juce::isPositiveAndBelow (index, (int) effects.size()))
        return;

    effectSegmentBar->selectIndex (index);

    // A null effect has no short name, so the list stays on its former folder.
    if (effects[(size_t) index] != nullptr)
        presetImageList->folderName = effects[(size_t) index]->getShortName();

    presetImageList->rebuild();
}

//==============================================================================
void PresetManager::setEnabled (bool shouldBeEnabled)
{
    // The pointers may still be null, as some of these controls exist only in certain layouts. The
    // scroll arrows and the hide button are left out and stay usable.
    for (juce::Component* c : { static_cast<juce::Component*> (effectSegmentBar),
                                static_cast<juce::Component*> (addPresetButton),
                                static_cast<juce::Component*> (removePresetButton),
                                static_cast<juce::Component*> (randomizeEffectButton),
                                static_cast<juce::Component*> (changeAppButton),
                                static_cast<juce::Component*> (groupSegmentBar) })
        if (c != nullptr)
            c->setEnabled (shouldBeEnabled);

    // Kept apart from the buttons' own state because segmentSelected tests it, which also stops
    // selections that arrive while the strip is disabled.
    controlsEnabled = shouldBeEnabled;
}

// Adds the thumbnail list, which setEnabled on its own leaves untouched.
void PresetManager::setAllControlsEnabled (bool shouldBeEnabled)
{
    setEnabled (shouldBeEnabled);

    if (presetImageList != nullptr)
        presetImageList->setEnabled (shouldBeEnabled);
}

// A thumbnail that is still fading in counts as showing, since only an alpha of exactly 0 is
// treated as hidden. An empty list gives false.
bool PresetManager::isFirstThumbnailShowing() const
{
    return presetImageList != nullptr && ! presetImageList->thumbnails.empty() && presetImageList->thumbnails.front()->getAlpha() != 0.0f;
}

bool PresetManager::isSelectionFrameShowing() const
{
    return presetImageList != nullptr && presetImageList->isSelectionFrameShowing();
}

void PresetManager::fadeOutSelectionFrame()
{
    if (presetImageList != nullptr)
        presetImageList->fadeOutSelectionFrame();
}

void PresetManager::toggleListEditMode()
{
    if (presetImageList != nullptr)
        presetImageList->toggleEditMode();
}

//==============================================================================
void PresetManager::placeScroller (SxScroller* scroller, juce::Component* content, juce::Component* holder)
{
    if (scroller == nullptr || content == nullptr || holder == nullptr)
        return;

    // The height is written into the new expression as a number, so only the horizontal placement
    // changes.
    const auto height = number (scroller->getHeight());

    if (content->getWidth() < holder->getWidth())
        scroller->setBounds ("(parent.width / 2) - (width / 2), 0, left + " + number (content->getWidth()) + ", top + " + height);
    else
        scroller->setBounds ("0, 0, left + parent.width, top + " + height);
}

// The bounds strings follow the parent by themselves, but whether a row is centred or fills its
// holder depends on comparing widths, so that choice is repeated here. It can run before the strip
// is built, when placeScroller returns on the null pointers.
void PresetManager::resized()
{
    placeScroller (presetScroller, scrollContent, scrollerParent);
    placeScroller (groupScroller, groupSegmentBar, groupScrollerParent);
}

// Scrolls so that the segment's middle lies in the middle of the view. Callers take the result as
// whether a scroll has begun and wait for it if so; missing parts give false.
bool PresetManager::centreSegment (SxScroller* scroller, juce::Component* segment)
{
    if (scroller == nullptr || segment == nullptr || scroller->getViewedComponent() == nullptr)
        return false;

    // The position is converted to the content's coordinates, as the segment may sit inside a
    // nested bar.
    const auto segmentX = (float) scroller->getViewedComponent()->getLocalPoint (segment, juce::Point<int>()).x;
    const auto visibleWidth = (float) scroller->getViewArea().getWidth();
    // A segment at 500 with a width of 100 in a view of 300 gives 500 + 50 - 150 = 400. Near the
    // left end the result can be negative, as with 0 + 50 - 150 = -100.
    const auto x = (int) (segmentX + (float) segment->getWidth() * 0.5f - visibleWidth * 0.5f);
    return scroller->smoothScrollTo ({ x, 0 }, false, true);
}

// Handles both bars and tells them apart by pointer. When centring starts a scroll, the callback
// is delayed until the scroll time has passed, so that the work it sets off does not run during
// the movement; otherwise it is called at once.
void PresetManager::segmentSelected (int index, PresetSegmentController* bar, juce::Button* segment)
{
    if (! controlsEnabled || bar == nullptr)
        return;

    if (bar == effectSegmentBar)
    {
        const bool moves = centreSegment (presetScroller, segment);
        // A newer click replaces one that is still waiting, so only the last segment is reported.
        stopTimer (effectTimer);

        if (! moves)
        {
            if (callback != nullptr)
                callback->effectSegmentSelected (index);
        }
        else
        {
            pendingEffectIndex = index;
            due.start (effectTimer, scrollMs);
        }
    }
    else if (bar == groupSegmentBar)
    {
        const bool moves = centreSegment (groupScroller, segment);
        // A waiting effect choice is dropped as well, because its index belongs to the group being
        // left and would mean another effect in the new one.
        stopTimer (effectTimer);
        stopTimer (groupTimer);

        if (! moves)
        {
            if (callback != nullptr)
                callback->selectEffectGroup (index, 0, true);
        }
        else
        {
            pendingGroupIndex = index;
            due.start (groupTimer, scrollMs);
        }
    }
}

void PresetManager::visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& visibleArea)
{
    // The group scroller reports here too, but the arrows belong to the segment row alone.
    if (scroller != presetScroller || scrollContent == nullptr)
        return;

    // The right arrow shows while content remains beyond the view. With content of 900 and a view
    // of 400 it is visible at 0 (400 < 900) and hidden at 500 (900 < 900 is false).
    if (rightArrowButton != nullptr)
        rightArrowButton->setVisible (visibleArea.getX() + visibleArea.getWidth() < scrollContent->getWidth());

    if (leftArrowButton != nullptr)
        leftArrowButton->setVisible (visibleArea.getX() != 0);
}

//==============================================================================
bool PresetManager::isBrowserHidden() const
{
    auto* parent = getParentComponent();
    return parent != nullptr && getY() >= parent->getHeight();
}

void PresetManager::showBrowser()
{
    // Shown already: the invisible up arrow must not lift a strip that is in sight.
    if (animator.isAnimating (this) || ! isBrowserHidden())
        return;

    const auto b = getBounds();
    // The slide goes one pixel further than the strip is high. With a parent of 600 and a strip of
    // 150 resting at 600 it ends at 449, and the timer then settles it at 450.
    animator.animateComponent (this, b.withY (b.getY() - b.getHeight() - 1), 1.0f, slideMs, false, 0.5, 0.5, 1);
    due.start (shownTimer, slideMs);

    if (auto* arrow = upArrowButton.getComponent())
    {
        // The arrow becomes transparent instead of being removed, so it must also stop taking
        // clicks or it would catch them unseen. The hidden timer reverses both.
        arrow->setAlpha (0.0f);
        arrow->setInterceptsMouseClicks (false, false);
    }

    addUpArrowToApplication();

    // In host kind 7 the strip is modal while shown. hideBrowser ends that state, so the two calls
    // must stay paired.
    if (isHost (7))
        if (auto* app = getAppComponentAccess())
            app->enterModalComponent (this, 1);
}

// A running slide blocks a new one, because the target is worked out from the current bounds and
// would be wrong halfway. The stored state changes only when the timer ends the slide.
void PresetManager::hideBrowser()
{
    if (animator.isAnimating (this))
        return;

    const auto b = getBounds();
    animator.animateComponent (this, b.withY (b.getY() + b.getHeight() + 1), 1.0f, slideMs, false, 0.5, 0.5, 0);
    due.start (hiddenTimer, slideMs);

    if (isHost (7))
        if (auto* app = getAppComponentAccess())
            app->exitModalComponent (this);
}

// Treats the end of modal input as a request to put the strip away.
void PresetManager::inputCompletedWhenModal()
{
    hideBrowser();
}

void PresetManager::storeOpened (bool opened)
{
    auto* app = getAppComponentAccess();
    auto* settings = app != nullptr ? app->getUserSettings() : nullptr;

    // Without settings the state is simply not remembered. Otherwise it is saved at once, after
    // each completed slide.
    if (settings == nullptr)
        return;

    // An empty value reads back as false.
    settings->setValue (openedKey, opened ? juce::var (true) : juce::var (juce::String()));
    app->saveUserSettings();
}

//==============================================================================
void PresetManager::presetClicked (const juce::File& file)
{
    auto* services = getLayerAppServices();
    auto* host = services != nullptr ? services->getAppLayerCallback() : nullptr;

    if (host == nullptr || host->getSourceImage() == nullptr)
        return;

    if (callback != nullptr)
        callback->presetChosen (file);
}

void PresetManager::presetDeleted (const juce::File&)
{
    if (callback != nullptr)
        callback->presetListChanged();
}

// One handler serves the strip's buttons and the up arrow in the application container. It goes by
// component name, so a name changed where a button is created must be changed here too.
void PresetManager::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getName();

    if (name == "changeAppButton")
    {
        const auto names = callback != nullptr ? callback->getEffectGroupNames() : std::vector<juce::String>();
        juce::PopupMenu menu;

        for (size_t i = 0; i < names.size(); ++i)
            menu.addItem ((int) i + 1, names[i], true, false);

        if (auto* host = getPresetBrowserHost())
            menu.setLookAndFeel (host->getMainWindowLookAndFeel());

        // The menu is asynchronous and may outlive the strip, so the lambda holds a safe pointer
        // and checks it before use.
        const juce::Component::SafePointer<PresetManager> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button), [self] (int result)
                            {
                                if (self != nullptr && result > 0 && self->callback != nullptr)
                                    self->callback->selectEffectGroup (result - 1, 0, true); });
    }
    else if (name == "presetArrowDownButton")
    {
        hideBrowser();
    }
    else if (name == "upArrowButton")
    {
        showBrowser();
    }
    else if (name == "addPresetButton")
    {
        if (auto* host = getPresetBrowserHost())
            host->showSavePresetDialog();
    }
    else if (name == "removePresetButton")
    {
        if (presetImageList != nullptr)
        {
            // Set before the toggle so that the list enters its edit mode as a deletion.
            presetImageList->deleteMode = true;
            presetImageList->toggleEditMode();
        }
    }
    else if (name == "randomizeEffectButton")
    {
        if (callback != nullptr)
            callback->randomizeCurrentEffect();
    }
    else if (name == "leftArrowButton")
    {
        if (presetScroller != nullptr)
            presetScroller->smoothScrollTo ({ 0, 0 }, false, true);
    }
    else if (name == "rightArrowButton")
    {
        // The target is the content's full width, past the last position that still fills the
        // view, so this asks for the far end and not for one step.
        if (presetScroller != nullptr && scrollContent != nullptr)
            presetScroller->smoothScrollTo ({ scrollContent->getWidth(), 0 }, false, true);
    }
}

void PresetManager::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so stopping first makes each of these fire once. It also
    // lets the early check below start the timer again without being undone.
    stopTimer (timerId);

    if (due.restartIfEarly (timerId))
        return;

    // The slide's steps round their edges outwards: the height is read once it has ended.
    if (timerId == shownTimer || timerId == hiddenTimer)
        animator.cancelAnimation (this, true);

    const auto height = number (getHeight());

    switch (timerId)
    {
        case shownTimer:
            // Replaces the animated pixel position with an expression, so the strip stays on the
            // parent's bottom edge when the window is resized.
            setBounds ("0, parent.height - " + height + ", left + parent.width, top + " + height);
            storeOpened (true);
            break;

        case hiddenTimer:
            // Rests exactly below the parent: a strip that slid to 601 in a parent of 600 moves to
            // 600, which isBrowserHidden still counts as hidden.
            setBounds ("0, parent.height, left + parent.width, top + " + height);

            if (auto* arrow = upArrowButton.getComponent())
            {
                // The arrow takes clicks again only now, when the slide is over and showBrowser
                // can accept them.
                arrow->setInterceptsMouseClicks (true, true);
                animator.fadeIn (arrow, 300);
            }

            storeOpened (false);
            addUpArrowToApplication();
            break;

        case effectTimer:
            if (callback != nullptr)
                callback->effectSegmentSelected (pendingEffectIndex);
            break;

        case groupTimer:
            if (callback != nullptr)
                callback->selectEffectGroup (pendingGroupIndex, 0, true);
            break;

        default:
            break;
    }
}
