/*
 * Drives a preset strip from folders on disk: each category folder becomes a segment, and
 * selecting one writes its name into the list's folderName and rebuilds the list. Clicks and
 * selectCategoryByName go through segmentSelected, which also stores the index and reports it;
 * selectSegmentIndex does neither. Saving or opening a project puts the file in
 * pendingProjectFile, shows an overlay and starts a timer, and timerCallback does the work when it
 * fires.
 */
#include "panels/presets/PresetManagerCategory.h"

#include "core/properties/SxProductFolder.h"
#include "effects/layers/SxLayerHost.h"
#include "effects/layers/SxTool.h"
#include "panels/presets/PresetBrowserHost.h"
#include "panels/presets/PresetFiles.h"
#include "panels/presets/PresetImageListCategory.h"
#include "widgets/base/SxAppAccess.h"

// Static, so saving, opening and all instances share it. The timers read it when they fire, so the
// last file written before that is used.
juce::File PresetManagerCategory::pendingProjectFile;

namespace
{
// Holds a segment position, not a folder name: the same number can mean another category once
// folders are added or removed.
const juce::String lastCategoryKey ("LastPresetCategory");
}

//==============================================================================
PresetManagerCategory::PresetManagerCategory()
{
    projectsEnabled = false;
}

PresetManagerCategory::~PresetManagerCategory()
{
    stopTimer (saveProjectTimer);
    stopTimer (openProjectTimer);
}

void PresetManagerCategory::setProjectsEnabled (bool enabled)
{
    projectsEnabled = enabled;
}

PresetImageList* PresetManagerCategory::createImageList()
{
    return new PresetImageListCategory ("presetImageList", false);
}

juce::File PresetManagerCategory::getListFolder() const
{
    return presetImageList != nullptr ? presetImageList->getEffectPresetFolder ({}) : juce::File();
}

//==============================================================================
juce::Array<juce::File> PresetManagerCategory::getCategoryFolders()
{
    const auto root = getEffectPresetsFolder();
    auto folders = root.isDirectory() ? root.findChildFiles (juce::File::findDirectories, false, "*") : juce::Array<juce::File>();
    sortPresetFiles (folders);

    // "Projects" is taken out of the sorted result before it goes in front, so an existing folder
    // is not listed twice: Animals, Projects, Warm becomes Projects, Animals, Warm.
    // createDirectory also makes missing parents, so the root need not exist yet.
    if (projectsEnabled)
    {
        const auto projects = root.getChildFile ("Projects");
        folders.removeAllInstancesOf (projects);
        projects.createDirectory();
        folders.insert (0, projects);
    }

    return folders;
}

std::vector<juce::String> PresetManagerCategory::getSegmentNames()
{
    // Reads the disk on each call, so the result can differ from the segments, which keep the
    // names they were built with.
    std::vector<juce::String> names;

    for (const auto& folder : getCategoryFolders())
        names.push_back (folder.getFileName());

    return names;
}

juce::File PresetManagerCategory::getCurrentPresetFolder()
{
    return getEffectPresetsFolder().getChildFile (presetImageList != nullptr ? presetImageList->folderName : juce::String());
}

void PresetManagerCategory::selectSegmentIndex (int index)
{
    // In layer-stack mode buildUI calls this method itself with the stored category; the index
    // requested here is applied after that and wins.
    if (presetImageList == nullptr || effectSegmentBar == nullptr)
        buildUI();

    if (presetImageList == nullptr || effectSegmentBar == nullptr)
        return;

    const auto names = getSegmentNames();

    // Without category folders the strip shows one placeholder segment. The range check is then
    // left to selectIndex, and folderName keeps its value.
    if (! names.empty() && ! juce::isPositiveAndBelow (index, (int) names.size()))
        return;

    effectSegmentBar->selectIndex (index);

    if (! names.empty())
        presetImageList->folderName = names[(size_t) index];

    presetImageList->rebuild();
}

void PresetManagerCategory::buildUI()
{
    if (presetImageList != nullptr && effectSegmentBar != nullptr)
    {
        presetImageList->rebuild();
        return;
    }

    auto names = getSegmentNames();

    if (names.empty())
        names.push_back ("User Presets");

    const auto rowHeight = juce::String (segmentRowHeight);
    // In a parent 1000 pixels wide the holder runs from 30 to 970 when there is a group bar,
    // otherwise from 60 to 850, leaving 150 pixels free at the right.
    buildStrip (names, showsEffectGroupBar() ? "30, 0, left + parent.width-60, top + " + rowHeight : "60, 0, left + parent.width-60-150, top + " + rowHeight, true, names.front());

    auto* host = getPresetBrowserHost();

    if (host == nullptr || ! host->isLayerStackMode())
        return;

    auto* app = getAppComponentAccess();
    auto* settings = app != nullptr ? app->getUserSettings() : nullptr;
    int index = settings != nullptr ? settings->getIntValue (lastCategoryKey, 0) : 0;

    // A stored 5 with only four categories left falls back to the first.
    if (! juce::isPositiveAndBelow (index, (int) names.size()))
        index = 0;

    const auto& segments = effectSegmentBar->getSegments();

    if (index > 0 && index < (int) segments.size())
        centreSegment (presetScroller, segments[(size_t) index]);

    // Bypasses segmentSelected, so restoring a category neither stores it again nor reports it to
    // the callback.
    selectSegmentIndex (index);
}

void PresetManagerCategory::selectCategoryByName (const juce::String& name)
{
    if (effectSegmentBar == nullptr)
        return;

    const auto names = getSegmentNames();
    const auto& segments = effectSegmentBar->getSegments();

    // Stops at the shorter list, because the names come from the disk now and the segments from an
    // earlier build.
    for (size_t i = 0; i < names.size() && i < segments.size(); ++i)
    {
        if (names[i] == name)
        {
            // Taken as a click, so the choice is stored and reported, and is ignored while the
            // controls are disabled.
            segmentSelected ((int) i, effectSegmentBar, segments[i]);
            return;
        }
    }
}

void PresetManagerCategory::setEnabled (bool shouldBeEnabled)
{
    PresetManager::setEnabled (shouldBeEnabled);
}

//==============================================================================
void PresetManagerCategory::segmentSelected (int index, PresetSegmentController* bar, juce::Button* segment)
{
    if (! controlsEnabled || bar == nullptr)
        return;

    if (bar == effectSegmentBar)
    {
        centreSegment (presetScroller, segment);

        if (auto* app = getAppComponentAccess())
        {
            if (auto* settings = app->getUserSettings())
            {
                settings->setValue (lastCategoryKey, index);
                app->saveUserSettings();
            }
        }

        // Comes before the report, so the callback finds folderName already set to the new
        // category.
        selectSegmentIndex (index);

        if (callback != nullptr)
            callback->presetCategoryChanged (index, 0, true);
    }
    else if (bar == groupSegmentBar)
    {
        if (callback != nullptr)
            callback->selectEffectGroup (index, 0, true);
    }
}

void PresetManagerCategory::presetClicked (const juce::File& file)
{
    // The file's parent folder decides, not the selected segment: Projects/Beach waits for the
    // timer, Warm/Beach takes the ordinary preset path.
    if (! projectsEnabled || file.getParentDirectory().getFileName() != "Projects")
    {
        PresetManager::presetClicked (file);
        return;
    }

    auto* host = getPresetBrowserHost();

    if (host == nullptr || getAppComponentAccess() == nullptr)
        return;

    pendingProjectFile = file;

    // A second click while one opens only changes which project opens.
    if (isTimerRunning (openProjectTimer))
        return;

    // The opening runs on the message thread, which also paints; the 100 ms give the overlay a
    // chance to appear first.
    host->showActivityOverlay ("Loading Project...");
    startTimer (openProjectTimer, projectDelayMs);
}

void PresetManagerCategory::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getName() != "addPresetButton")
    {
        PresetManager::buttonClicked (button);
        return;
    }

    // A further click must not start another save while one waits, since its name would overwrite
    // pendingProjectFile.
    if (isTimerRunning (saveProjectTimer))
        return;

    if (! projectsEnabled || getListFolder().getFileName() != "Projects")
    {
        if (auto* host = getPresetBrowserHost())
            host->showSavePresetDialog();

        return;
    }

    new SxNamingDialog ("PresetSaveDialog", this, "Save Project");
}

void PresetManagerCategory::nameEntered (const juce::String& name, SxNamingDialog*)
{
    auto* app = getAppComponentAccess();
    auto* host = getPresetBrowserHost();

    if (app == nullptr || host == nullptr)
        return;

    const auto file = getListFolder().getChildFile (name + "." + host->getProjectExtension());
    // Stored before the question is asked, because replaceProjectAnswered receives nothing but the
    // result code.
    pendingProjectFile = file;

    if (! file.exists())
    {
        startProjectSave();
        return;
    }

    if (auto* document = app->getDocumentAccess())
        document->getDocumentComponent().setMouseCursor (juce::MouseCursor::NormalCursor);

    const juce::String message = "You already have a project named \"" + name + "\". Would you like to replace it?";
    // Returns at once and the answer comes later. forComponent watches the strip and passes null
    // if it has been deleted meanwhile, hence the check.
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Replace Project?", message, this, juce::ModalCallbackFunction::forComponent (
                                                                                                                        +[] (int result, PresetManagerCategory* strip)
                                                                                                                        {
                                                                                                                            if (strip != nullptr)
                                                                                                                                strip->replaceProjectAnswered (result);
                                                                                                                        },
                                                                                                                        this));
}

void PresetManagerCategory::replaceProjectAnswered (int result)
{
    // Runs for either answer, before a save starts.
    if (auto* services = getLayerAppServices())
        if (auto* tool = services->getCurrentTool())
            tool->viewChanged();

    if (result == 1)
        startProjectSave();
}

void PresetManagerCategory::startProjectSave()
{
    if (auto* host = getPresetBrowserHost())
        host->showActivityOverlay ("Saving Project...");

    startTimer (saveProjectTimer, projectDelayMs);
}

void PresetManagerCategory::timerCallback (int timerId)
{
    if (timerId == saveProjectTimer)
    {
        // JUCE timers repeat: without this the save would run again every 100 ms, and
        // buttonClicked would go on refusing new saves.
        stopTimer (timerId);
        auto* host = getPresetBrowserHost();

        if (host != nullptr)
            host->saveProject (pendingProjectFile);

        buildUI(); // lists the new project

        if (host != nullptr)
            host->hideActivityOverlay();

        return;
    }

    if (timerId == openProjectTimer)
    {
        stopTimer (timerId);

        // The overlay stays: the opened project's render takes it down.
        if (auto* host = getPresetBrowserHost())
            host->openProject (pendingProjectFile);

        return;
    }

    PresetManager::timerCallback (timerId);
}
