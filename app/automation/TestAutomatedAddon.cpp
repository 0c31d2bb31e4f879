/*
 * Drives the application from a timer-like tick: a call does at most one thing, and the gates at
 * its top (busy, paused, wait ticks, pending crop) decide whether a new step may start. Scripted
 * steps come from actionQueue, which is refilled from buildActionList when it runs dry, so the
 * script repeats; random mode bypasses the queue. Steps reach the application as a user would, by
 * triggering buttons found by name or by moving sliders, or through direct calls such as undo. A
 * crop takes two ticks, linked by cropPending: one opens the panel, a later one applies it.
 */
#include "app/automation/TestAutomatedAddon.h"

#include "app/GenericAppComponent.h"
#include "app/crop/CropController.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/layers/LayerController.h"
#include "panels/presets/PresetImageList.h"
#include "panels/presets/PresetImageListButton.h"
#include "panels/presets/PresetManager.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/sliders/SxSlider.h"

TestAutomatedAddon::TestAutomatedAddon (GenericAppComponent& appToDrive)
    : app (appToDrive)
{
}

// With no extra actions a round is nine steps, and the tick that finds the queue empty builds the
// next round and runs its first code at once.
std::vector<int> TestAutomatedAddon::buildActionList()
{
    std::vector<int> list { 3, 4, 4, 4, 4, 4, 4, 4, 1 };

    for (int code : getExtraActions())
        list.push_back (code);

    return list;
}

void TestAutomatedAddon::tick()
{
    // This test comes before the countdown, so wait ticks are not used up while the application
    // renders.
    if (app.renderBusy || paused)
        return;

    if (waitTicks > 0)
    {
        --waitTicks;
        return;
    }

    if (cropPending)
    {
        // Cleared before the attempt, so a crop panel that is not showing costs one tick and is
        // not retried.
        cropPending = false;
        completeCrop();
        return;
    }

    if (randomMode)
    {
        performRandomAction();
    }
    else
    {
        if (actionQueue.empty())
            actionQueue = buildActionList();

        // An override may give an empty list: then there is nothing to run this tick.
        if (! actionQueue.empty())
        {
            const int code = actionQueue.front();
            // The code is copied and removed before it runs, so an override of runAction may
            // change the queue freely.
            actionQueue.erase (actionQueue.begin());
            runAction (code);
        }
    }

    // Counts ticks that got this far, including those whose step was skipped for lack of a preset,
    // layer or slider.
    ++actionCount;

    if (countLabel != nullptr)
        countLabel->setText ("Testing Action Count : " + juce::String (actionCount), juce::dontSendNotification);
}

void TestAutomatedAddon::showStatus (const juce::String& text)
{
    if (actionLabel != nullptr)
        actionLabel->setText (text, juce::dontSendNotification);
}

int TestAutomatedAddon::randomIndex (int count)
{
    // With a count of 4, a draw of 0.6 gives 2.4 and so index 2. The limit matters when float
    // rounding lifts the product to count itself, which would be one past the last index.
    return juce::jlimit (0, count - 1, (int) (random.nextFloat() * (float) count));
}

// Looks at the direct children of the application component, not deeper, and stops at the first
// button with this name. Without a match nothing happens. triggerClick posts the click, so its
// effect comes after the current tick has returned.
void TestAutomatedAddon::clickAppButton (const juce::String& name)
{
    for (auto* child : app.getChildren())
        if (child->getName() == name)
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button->triggerClick();
}

void TestAutomatedAddon::performAction (int code)
{
    switch (code)
    {
        case 0:
        {
            showStatus ("Image Save Hires");
            juce::ApplicationCommandTarget::InvocationInfo info (8193);
            app.perform (info);
            break;
        }
        case 1:
            showStatus ("Image Load");
            break;
        case 2:
            clickPreset();
            break;
        case 3:
            showStatus ("Randomized Global");
            clickAppButton ("randomizeButton");
            break;
        case 4:
            randomizeOneLayer();
            break;
        case 5:
            showStatus ("Crop");
            // The panel opens after this tick because the click is posted; the flag makes the next
            // tick that passes the gates press Apply.
            cropPending = true;
            clickAppButton ("cropButton");
            break;
        case 6:
        {
            auto* manager = app.getLayerManager();
            Layer* layer = manager != nullptr ? manager->getSelectedLayer() : nullptr;

            // Without a selection the effect layer stands in, so the scripted step can still find
            // a slider. The random step has no such fallback.
            if (layer == nullptr && manager != nullptr)
                layer = manager->getEffectLayer();

            moveRandomSlider (layer);
            break;
        }
        case 7:
            showStatus ("Undo");
            app.undo();
            break;
        case 8:
            showStatus ("Redo");
            app.redo();
            break;
        case 14:
            showStatus ("Zoom In");
            clickAppButton ("zoomInButton");
            break;
        case 15:
            showStatus ("Zoom Out");
            clickAppButton ("zoomOutButton");
            break;
        default:
            break; // 9 to 13 and codes outside 0..15 have no step
    }
}

void TestAutomatedAddon::performRandomAction()
{
    // The cast truncates to 0..99 and 50..99 moves a slider: a draw of 0.499 gives 49 and saves
    // instead.
    if ((int) (random.nextFloat() * 100.0f) > 49)
    {
        auto* manager = app.getLayerManager();
        moveRandomSlider (manager != nullptr ? manager->getSelectedLayer() : nullptr);
        return;
    }

    showStatus ("Image Save Hires");
    clickAppButton ("savePhotoButton");
}

void TestAutomatedAddon::clickPreset()
{
    auto* browser = app.getPresetBrowser();
    auto* list = browser != nullptr ? browser->presetImageList : nullptr;
    const int count = list != nullptr ? (int) list->thumbnails.size() : 0;

    // randomIndex needs a count above zero, so an absent browser, an absent list and an empty list
    // all end here.
    if (count == 0)
        return showStatus ("Clicking Preset Skipped (no presets)");

    auto* button = list->thumbnails[(size_t) randomIndex (count)];
    showStatus ("Clicking Preset : " + button->presetFile.getFileNameWithoutExtension());
    button->triggerClick();
}

void TestAutomatedAddon::randomizeOneLayer()
{
    auto* manager = app.getLayerManager();
    const int n = manager != nullptr ? manager->getNumLayers() : 0;

    // One layer means just the base layer. With four layers the draw below is randomIndex (3) + 1,
    // which is 1 to 3.
    if (n - 1 <= 0)
        return showStatus ("Randomize Local Skipped (no layers)");

    // Never the base layer (index 0).
    auto* layer = manager->getLayer (randomIndex (n - 1) + 1);

    if (layer == nullptr)
        return showStatus ("Randomize Local Skipped (invalid layer)");

    // The layer has to be selected before randomizeCurrentEffect is called, through the layer
    // panel when it exists and otherwise on the manager directly.
    if (auto* panel = app.layersPanel.getComponent())
        panel->selectLayer (layer, false);
    else
        manager->selectLayer (layer, true);

    showStatus ("Randomized Local: " + layer->getDisplayName());
    app.randomizeCurrentEffect();
}

bool TestAutomatedAddon::moveRandomSlider (Layer* layer)
{
    if (layer == nullptr)
        return false;

    const auto pages = layer->getSettingsPages();

    if (pages.empty() || pages.front() == nullptr)
        return false;

    std::vector<juce::Component*> descendants;
    pages.front()->getAllDescendants (descendants);
    std::vector<SxSliderBase*> sliders;

    for (auto* c : descendants)
        if (auto* slider = dynamic_cast<SxSliderBase*> (c))
            sliders.push_back (slider);

    if (sliders.empty())
        return false;

    const int i = randomIndex ((int) sliders.size());
    // The new value is drawn from 0 to 1 whatever the slider, and its listeners are notified
    // asynchronously, after this call.
    sliders[(size_t) i]->setValue ((double) random.nextFloat(), juce::sendNotificationAsync);
    showStatus ("Moved Slider : " + juce::String (i));
    return true;
}

void TestAutomatedAddon::completeCrop()
{
    std::vector<juce::Component*> descendants;
    app.getAllDescendants (descendants);

    for (auto* c : descendants)
    {
        auto* crop = dynamic_cast<CropController*> (c);

        if (crop == nullptr || ! crop->isShowing())
            continue;

        // CropController::buildUI adds the button as a direct child under this name. Clicking it
        // leads to the panel's buttonClicked and on to its callback, as a user's click does.
        for (auto* child : crop->getChildren())
            if (child->getName() == "applyButton")
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    return button->triggerClick();
    }
}
