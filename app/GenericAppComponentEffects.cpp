// The application component's effect groups and effect switching: which effect is the
// document's effect layer, the settings pages and tool panel it shows in the effect panel,
// and the randomize actions. Each effect keeps one working instance for the whole run;
// switching moves instances in and out of the stack, so every effect keeps its settings.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"

#include "app/SxAppIcon.h"
#include "core/base/SxRandom.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/tabs/SxTabBars.h"

//==============================================================================
void GenericAppComponent::addEffectGroup (const juce::String& name, const juce::Image& icon)
{
    // The newest group becomes current, so an addEffectSubGroup call that follows lands in it.
    // With two groups present, a third is pushed and the index becomes 3 - 1 = 2.
    EffectGroup group;
    group.name = name;
    group.icon = icon;
    effectGroups.push_back (std::move (group));
    currentGroupIndex = (int) effectGroups.size() - 1;
}

void GenericAppComponent::addEffectSubGroup (const juce::String& name)
{
    // Asking for the current group creates a default one when none exists, so a subgroup always
    // has a parent.
    auto& group = getCurrentEffectGroup();
    EffectGroup sub;
    sub.name = name;
    group.subGroups.push_back (std::move (sub));
    currentSubGroupIndex = (int) group.subGroups.size() - 1;
}

EffectGroup& GenericAppComponent::getCurrentEffectGroup()
{
    // An empty list gets a default group, so there is always an element to return. The reference
    // points into the effectGroups vector: adding another group can move the elements and leave it
    // dangling, so don't hold it across addEffectGroup.
    if (effectGroups.empty())
    {
        // The icon comes once the start-up's decode worker has made it: waiting for it here
        // held up the first paint whenever that worker was short of CPU.
        addEffectGroup (getProductName(), {});

        if (! batchMode) // nothing shows the icon in a batch run
            callWhenApplicationIconReady (128, [safe = juce::Component::SafePointer<GenericAppComponent> (this)] (const juce::Image& icon)
                                      {
                                          // The callback can run after the component is gone,
                                          // which the SafePointer detects. The null test keeps an
                                          // icon the first group has gained in the meantime.
                                          if (safe != nullptr && ! safe->effectGroups.empty() && safe->effectGroups.front().icon.isNull())
                                              safe->effectGroups.front().icon = icon; });
    }

    currentGroupIndex = juce::jlimit (0, (int) effectGroups.size() - 1, currentGroupIndex);
    return effectGroups[(size_t) currentGroupIndex];
}

std::vector<juce::Image> GenericAppComponent::getEffectGroupIcons()
{
    std::vector<juce::Image> icons;

    // A juce::Image shares its pixels when copied, so createCopy gives the caller separate ones.
    // An icon that has not arrived yet stays a null image, which keeps the positions in step with
    // getEffectGroupNames.
    for (const auto& group : effectGroups)
        icons.push_back (group.icon.createCopy());

    return icons;
}

std::vector<juce::String> GenericAppComponent::getEffectGroupNames()
{
    std::vector<juce::String> names;

    for (const auto& group : effectGroups)
        names.push_back (group.name);

    return names;
}

void GenericAppComponent::presetCategoryChanged (int, int, bool)
{
    stopPresetPreviewThread();
    // Starting a running timer again restarts its countdown, so quick category changes keep
    // pushing the thumbnails back until 500 ms pass without one.
    startTimer (presetThumbnailTimerId, 500);
}

void GenericAppComponent::selectEffectGroup (int groupIndex, int effectIndex, bool notify)
{
    // Asking for the group that is already current does nothing, and effectIndex is ignored too;
    // use selectEffect to change effect within a group.
    if (groupIndex == currentGroupIndex || effectGroups.empty())
        return;

    currentGroupIndex = juce::jlimit (0, (int) effectGroups.size() - 1, groupIndex);

    if (auto* user = getUserSettings())
        user->setValue ("LastCategory", currentGroupIndex);

    if (presetBrowser != nullptr)
    {
        presetBrowser->setPanelTitle (effectGroups[(size_t) currentGroupIndex].name);
        presetBrowser->rebuildSegments();
    }

    // An index outside the new group is ignored by selectEffect, so the group changes while the
    // old effect stays in the stack.
    selectEffect (effectIndex, notify);
}

void GenericAppComponent::selectEffectGroupByName (juce::String name, int effectIndex, bool notify)
{
    // Case is ignored and the first match wins. A name that matches nothing leaves 0, which
    // selects the first group.
    int index = 0;

    for (int i = 0; i < (int) effectGroups.size(); ++i)
        if (effectGroups[(size_t) i].name.equalsIgnoreCase (name))
        {
            index = i;
            break;
        }

    selectEffectGroup (index, effectIndex, notify);
}

std::vector<Layer*> GenericAppComponent::getGroupEffects()
{
    // The result is a copy of the list, but its pointers own nothing: the instances belong to
    // workingEffects or to the layer stack.
    if (! juce::isPositiveAndBelow (currentGroupIndex, (int) effectGroups.size()))
        return {};

    return effectGroups[(size_t) currentGroupIndex].effects;
}

void GenericAppComponent::selectEffect (int index, bool notify)
{
    const auto effects = getGroupEffects();

    if (juce::isPositiveAndBelow (index, (int) effects.size()))
        switchToEffect (effects[(size_t) index], notify);
}

//==============================================================================
void GenericAppComponent::keepEffectInstance (std::unique_ptr<Layer> instance)
{
    if (instance == nullptr)
        return;

    // Slots emptied by takeEffectInstance are filled first, so switching does not grow the list:
    // taking B out leaves a gap, and the replaced A goes into it.
    for (auto& slot : workingEffects)
        if (slot == nullptr)
        {
            slot = std::move (instance);
            return;
        }

    workingEffects.push_back (std::move (instance));
}

std::unique_ptr<Layer> GenericAppComponent::takeEffectInstance (Layer* effect)
{
    // Moving the instance out leaves a null slot behind. The null test on effect stops a null
    // request from matching such a slot.
    for (auto& slot : workingEffects)
        if (effect != nullptr && slot.get() == effect)
            return std::move (slot);

    return nullptr;
}

bool GenericAppComponent::hasBaseLayer() const
{
    return layerManager != nullptr && layerManager->getLayer (0) != nullptr;
}

void GenericAppComponent::switchToEffect (Layer* effect, bool notify)
{
    if (effect == nullptr || ! hasBaseLayer() || layerManager == nullptr)
        return;

    // In layer stack mode the selected layer is replaced, otherwise the single effect layer.
    auto* outgoing = isLayerStackMode() ? layerManager->getSelectedLayer() : layerManager->getEffectLayer();

    if (! isLayerStackMode() && outgoing == effect)
        return;

    // Only an instance the component keeps can go in: one of another stack or of none
    // would be deleted by the stack's next reload.
    auto incoming = takeEffectInstance (effect);

    if (incoming == nullptr)
        return;

    // The tab controller lets go of the outgoing pages before they are deleted.
    if (mainTabController != nullptr)
        mainTabController->clearPages();

    if (outgoing != nullptr)
        outgoing->releaseUI();

    shownEffect = nullptr;
    holdShownComposite();

    for (auto& group : effectGroups)
        for (auto* e : group.effects)
            if (e != nullptr)
                e->releaseCaches();

    setCurrentTool ((SxTool*) nullptr);

    // The manager and callback are set before the instance enters the stack. The raw effect
    // pointer stays valid after the move, since only ownership changes hands.
    incoming->setLayerManager (layerManager.get());
    incoming->setLayerCallback (this);
    keepEffectInstance (layerManager->replaceEffectLayer (incoming, false));

    // A refused instance stays with the component.
    if (incoming != nullptr)
    {
        keepEffectInstance (std::move (incoming));
        return;
    }

    layerManager->selectLayer (effect, true);
    effect->markChanged (true);
    layerManager->layerChanged (effect, notify);

    // A batch run shows no panel.
    if (! batchMode)
        buildEffectPanels (effect);
}

void GenericAppComponent::holdShownComposite()
{
    if (compositeImage == nullptr || compositeImage == previewImage || compositeImage == heldComposite.get())
        return;

    // The view keeps showing the last composite until the incoming effect's arrives.
    // Without memory for the copy it shows the plain preview instead.
    auto copy = compositeImage->clone();
    auto* shown = copy != nullptr ? copy.get() : previewImage;

    // The document is redirected only if it was showing this composite; any other image it holds
    // is left alone.
    if (document != nullptr && document->getImage() == compositeImage)
        document->setImage (shown);

    compositeImage = shown;

    // Moving the unique_ptr keeps the copy's address, so compositeImage and the document still
    // point at a live image.
    if (copy != nullptr)
        heldComposite = std::move (copy);
}

void GenericAppComponent::buildEffectPanels (Layer* effect)
{
    // The layer is told before its pages are built and again after they and the tool panel are in
    // place, so keep these two calls as the outer pair.
    effect->settingsUIWillShow();
    shownEffect = effect;

    if (mainTabController != nullptr)
    {
        mainTabController->tabLayer = effect;
        mainTabController->clearPages();
    }

    if (effectTitleLabel != nullptr)
        effectTitleLabel->setText (isLayerStackMode() ? "ADJUST : " + effect->getDisplayName() : effect->getDisplayName(), juce::dontSendNotification);

    effect->buildSettingsUI();

    if (mainTabController != nullptr)
    {
        for (auto* page : effect->getSettingsPages())
            mainTabController->addPage (page);

        // Tabs are laid out once all pages are added, and only then is the tab the effect last had
        // selected restored.
        mainTabController->layoutTabs();
        mainTabController->selectPage (effect->getSelectedTabIndex(), false);
    }

    if (presetBrowser != nullptr)
        presetBrowser->selectEffectByName (effect->getDisplayName());

    showToolPanel (effect);
    effect->settingsUIBuilt();
}

void GenericAppComponent::showToolPanel (Layer* effect)
{
    // A layer hands its tool panel over: the previous one goes before the next is made.
    if (subToolInside != nullptr)
        subToolInside->removeAllChildren();

    shownToolPanel.reset();
    shownToolPanel.reset (effect->createTools());
    auto* panel = shownToolPanel.get();

    // Without a bar the panel is not shown, but shownToolPanel still owns it.
    if (subToolBar == nullptr || subToolInside == nullptr)
        return;

    const auto barTop = juce::String (topBar != nullptr ? topBar->getHeight() : 33);

    if (panel != nullptr)
    {
        subToolBar->setBounds ("0, " + barTop + ", effectControlComponent.left, top+30");
        subToolBar->setVisible (true);
        subToolInside->addAndMakeVisible (panel);
        const int width = panel->getWidth();
        // The panel is centred using whole-number halves: in an 800 wide parent, a 301 wide panel
        // starts at 400 - 150 = 250 and ends at 551.
        panel->setBounds (juce::String::formatted ("((parent.width / 2) - %d), 0, left + %d, top+parent.height", width / 2, width));
    }
    else
    {
        subToolBar->setBounds ("0, topBar.bottom - 30, effectControlComponent.left, top+30");
        subToolBar->setVisible (false);
    }

    subToolInside->setVisible (panel != nullptr);
}

//==============================================================================
int GenericAppComponent::getRandomEffectIndex()
{
    const int count = (int) getGroupEffects().size();

    // For an empty group the 0 is harmless, because selectEffect rejects it.
    if (count <= 0)
        return 0;

    // With 5 effects, 0.73 gives 3.65 and so index 3. The limit covers a draw of exactly 1.0,
    // which would otherwise give 5.
    return juce::jlimit (0, count - 1, (int) (nextRandomFloat() * (float) count));
}

void GenericAppComponent::randomize()
{
    if (isLayerStackMode())
    {
        applyRandomPreset();
        return;
    }

    randomizeEffectAndSettings();
}

void GenericAppComponent::randomizeEffectAndSettings()
{
    if (layerManager == nullptr)
        return;

    // The draw may pick the effect already in place; the switch then does nothing and only the
    // settings change.
    selectEffect (getRandomEffectIndex(), false);
    layerManager->randomizeAllLayers();
    layerManager->markAllLayersChanged();

    if (auto* effect = layerManager->getEffectLayer())
        effect->updateUI();

    renderLayers (true, nullptr);
    // The undo state is saved after the new values are set, so it records the result of the
    // randomizing.
    saveUndoState();
    startTimer (presetThumbnailTimerId, 2000);
}

void GenericAppComponent::randomizeCurrentEffect()
{
    if (layerManager == nullptr)
        return;

    if (isLayerStackMode())
    {
        layerManager->randomizeSelectedLayer();
    }
    else if (auto* effect = layerManager->getEffectLayer())
    {
        effect->randomize();
        effect->updateUI();
        layerManager->layerChanged (effect, true);
    }

    saveUndoState();
}
