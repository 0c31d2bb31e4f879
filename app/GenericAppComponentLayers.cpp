/*
 * Adds projects, sharing and tooltips to the base application component, passing on to the base
 * what it does not handle itself. Files are told apart by the project extension, and opening a
 * picture over unsaved project changes asks first. Work that should not run inside the current
 * call goes through one-shot timers: the panel state is restored after 100 ms, and a project saved
 * under a newly chosen name is written after 75 ms, once no render is running. The component can
 * be deleted while a project is written or a question is open, so those roads hold a SafePointer
 * to it.
 */
#include "app/GenericAppComponentLayers.h"

#include "app/projects/SaveProjectActivityWindow.h"
#include "effects/layers/SxTool.h"
#include "extras/share/SxNewsletterRequest.h"
#include "extras/share/SxOrloProRecommendedApp.h"
#include "widgets/dialogs/SxAlertComponent.h"
#include "widgets/popups/SxCallOutBox.h"

namespace
{
// Searches depth first: a child is tested before its own descendants, and those before the next
// sibling. The first match by name or component ID wins, and null means there is none.
juce::Component* findNamedChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name || child->getComponentID() == name)
            return child;

        if (auto* found = findNamedChild (*child, name))
            return found;
    }

    return nullptr;
}
} // namespace

GenericAppComponentLayers::GenericAppComponentLayers()
{
    setAppComponentAccess (this);
}

GenericAppComponentLayers::~GenericAppComponentLayers()
{
    // No worker may reach this component while its parts go.
    stopWorkers();
    newsletterRequest.reset();

    // The member is cleared before the box is touched, so code running during the teardown finds
    // no box to use or delete again.
    if (auto* box = shareCallOut)
    {
        shareCallOut = nullptr;
        // Removed before the modal state ends, since dismissing the box must not call back into a
        // component that is being destroyed.
        box->setDismissCallback (nullptr);

        // The argument false asks whether the box is modal at all, even when another modal
        // component lies in front of it.
        if (box->isCurrentlyModal (false))
            box->exitModalState (0);

        delete box;
    }

    shareController.reset();
    sendToAppController.reset();
}

void GenericAppComponentLayers::restorePanelState()
{
    // A batch run shares nothing and has no screen to settle: it starts at once.
    if (batchMode)
    {
        GenericAppComponent::restorePanelState();
        return;
    }

    // Only the base class's restore waits for the timer. The controllers below are made at once,
    // so they exist when it fires, and the null tests keep them if this method runs again.
    startTimer (restorePanelStateTimerId, 100);

    if (sendToAppController == nullptr)
        sendToAppController = std::make_unique<SxProShareSendToAppController> (static_cast<SxSendToAppHost*> (this));

    if (shareController == nullptr)
        createShareController();
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    if (timerId == restorePanelStateTimerId)
    {
        // A JUCE timer repeats until it is stopped, so it is stopped before the work to make it
        // fire once.
        stopTimer (timerId);
        GenericAppComponent::restorePanelState();

        // Only a build that names the maker's list fetches it.
        if (shareController != nullptr && getRecommendedAppsAddress().isNotEmpty())
            shareController->requestRecommendedApps();

        return;
    }

    if (timerId == saveProjectTimerId)
    {
        stopTimer (timerId);

        // The worker reads the stack: a running render ends first.
        if (isRenderRunning())
        {
            // The callback enters this branch again with the same id. The render test is therefore
            // repeated, and a render started in the meantime is waited for too.
            runWhenRenderIdle ([this]
                               { timerCallback (saveProjectTimerId); });
            return;
        }

        runProjectSave (juce::File (pendingProjectPath));
    }

    GenericAppComponent::timerCallback (timerId);
}

void GenericAppComponentLayers::runProjectSave (const juce::File& file)
{
    juce::String failure;
    const juce::Component::SafePointer<GenericAppComponentLayers> alive (this);

    {
        // The inner block destroys the job and its window before an alert is shown. The error text
        // is copied out because job.result goes with it.
        SaveProjectActivityWindow job (this);
        job.file = file.getFullPathName();
        job.runThread (5);

        if (alive == nullptr)
            return; // the window closed while the project was written

        if (job.result.failed())
            failure = job.result.getErrorMessage();
    }

    if (failure.isNotEmpty())
        new SxAlertComponent ("SaveProjectFailed", "Cannot Save Project", failure, nullptr); // deletes itself
}

//==============================================================================
bool GenericAppComponentLayers::isInterestedInFileDrag (const juce::StringArray& files)
{
    // In a hand-off session the picture comes from the host, so no dropped file may replace it.
    if (isHost (1))
        return false;

    const auto extension = getProjectExtension();

    // One project among the files is enough to accept the drag. The extension must not be empty,
    // because every path ends with an empty string.
    for (const auto& path : files)
        if (extension.isNotEmpty() && path.endsWithIgnoreCase (extension))
            return true;

    return GenericAppComponent::isInterestedInFileDrag (files);
}

void GenericAppComponentLayers::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (files.isEmpty())
        return;

    const auto extension = getProjectExtension();

    if (supportsProjects() && extension.isNotEmpty() && files[0].endsWithIgnoreCase (extension))
    {
        const juce::File file (files[0]);

        // A dropped project that no longer exists is ignored and does not fall through to the
        // image road.
        if (file.existsAsFile())
            openProject (file);

        return;
    }

    // Only the first dropped file is passed on; the others are ignored.
    GenericAppComponent::filesDropped (juce::StringArray (files[0]), x, y);
}

void GenericAppComponentLayers::openImage (const juce::File& file, bool refitLater)
{
    auto* user = getUserSettings();

    // Opens without a question when there are no settings, when the project counts as fresh (also
    // the default for a missing entry) or when nothing is unsaved.
    if (user == nullptr || user->getBoolValue ("freshProject", true) || ! hasUnsavedChanges())
    {
        GenericAppComponent::openImage (file, refitLater);
        return;
    }

    // The answer may come after this component is gone, so the callback holds a SafePointer and
    // its own copy of the file.
    juce::Component::SafePointer<GenericAppComponentLayers> safe (this);
    askToSaveProject ([safe, file] (int result)
                      {
                          if (auto* app = safe.getComponent())
                              app->saveProjectQuestionAnswered (result, file); });
}

void GenericAppComponentLayers::saveProjectQuestionAnswered (int result, const juce::File& file)
{
    // Answer 2 opens the picture without saving, 1 saves first, and any other answer keeps the
    // current picture. The base openImage is called directly because the override here would ask
    // again.
    if (result == 2)
    {
        GenericAppComponent::openImage (file, false);
        return;
    }

    if (result != 1)
        return;

    saveProjectBeforeOpening (file);
}

//==============================================================================
juce::File GenericAppComponentLayers::chooseProjectFile (const juce::String& title, const juce::File& initial, const juce::String& pattern, bool save)
{
    // The last argument false selects JUCE's own dialog instead of the system's. Cancelling
    // returns an empty File, which callers must test for.
    juce::FileChooser chooser (title, initial, pattern, false);

    if (save ? ! chooser.browseForFileToSave (true) : ! chooser.browseForFileToOpen())
        return {};

    return chooser.getResult();
}

void GenericAppComponentLayers::showOpenProjectDialog()
{
    const auto file = chooseProjectFile ("Image Selection", {}, "*" + getProjectExtension() + ";", false);

    if (file != juce::File())
        openProject (file);
}

void GenericAppComponentLayers::saveImageOrProject (bool loadPending)
{
    const auto extension = getProjectExtension();
    const auto pattern = "*." + extension + ";";
    auto* user = getUserSettings();
    const auto imagePath = user != nullptr ? user->getValue ("ImagePath", {}) : juce::String();
    // A relative or empty path becomes an empty File, as juce::File expects absolute paths.
    const juce::File current (juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File());

    // A project already on disk is written again in place. A plain image has no project file yet,
    // so a location is asked for and the write is left to the timer.
    if (current != juce::File() && current.hasFileExtension (extension))
    {
        runProjectSave (current);
    }
    else
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        auto chosen = chooseProjectFile ("Save Project Location", documents.getChildFile ("project." + extension), pattern, true);

        if (chosen != juce::File())
        {
            // The extension is forced, so "trip.jpg" keeps "trip" and takes the project extension.
            // Without it the file would not be recognised as a project when dropped or reopened.
            chosen = chosen.withFileExtension (extension);
            pendingProjectPath = chosen.getFullPathName();
            startTimer (saveProjectTimerId, 75);
        }
    }

    if (user != nullptr)
    {
        user->setValue ("freshProjectUndoCount", juce::String());
        // While this is true, openImage replaces the picture without asking.
        user->setValue ("freshProject", true);
        saveUserSettings();
    }

    if (! loadPending || user == nullptr)
        return;

    // The entry holds either the word "newProject" or an absolute path. The word is tested first,
    // because the path test would reject it.
    const auto pending = user->getValue ("NeedsToLoadImagePath", {});

    if (pending.isEmpty())
        return;

    if (pending == "newProject")
    {
        newProject();
        return;
    }

    if (! juce::File::isAbsolutePath (pending))
        return;

    const juce::File file (pending);

    if (! file.existsAsFile())
        return;

    if (pending.endsWithIgnoreCase (extension))
        openProject (file);
    else
        GenericAppComponent::openImage (file, false);
}

//==============================================================================
bool GenericAppComponentLayers::handleProjectControl (juce::Component* control)
{
    // True means that the click was used up here, false that this method did nothing with it.
    const auto name = control != nullptr ? control->getName() : juce::String();

    // isHost (0) holds only for hostKind 0, so the choice between image and project is not offered
    // in a host session.
    if (name == "getPhotoButton" && supportsProjects() && isHost (0))
    {
        auto* box = new SxPopoverComboBox ("openProjectImageComboBox", 100, 150, true);
        box->popoverCallback = this;
        // The order of the items matters: popoverItemChosen takes index 0 as the image and any
        // other as the project.
        box->addItem ("Open Image", 14, juce::Colour (250, 250, 250));
        box->addItem ("Open Project", 14, juce::Colour (250, 250, 250));
        box->showPopover (control);
        return true;
    }

    if (name == "infoButton" && hasProductTips())
    {
        showProductTips();
        return true;
    }

    return false;
}

void GenericAppComponentLayers::popoverItemChosen (SxPopoverComboBox* box, int index)
{
    // The box is recognised by name, so a choice made in another popover changes nothing here.
    if (box == nullptr || box->getName() != "openProjectImageComboBox")
        return;

    if (index == 0)
        getPhoto();
    else
        showOpenProjectDialog();
}

//==============================================================================
void GenericAppComponentLayers::setUpTooltips()
{
    willSetUpTooltips();

    static const std::pair<const char*, const char*> tips[] = {
        { "getPhotoButton", "Load a photo or project" },
        { "savePhotoButton", "Save your image or project" },
        { "cropButton", "Cut out an area of your image hiding the rest" },
        { "zoomInButton", "Zoom in to examine small details : keyboard (+)" },
        { "panTool", "Move your image within the app (spacebar)" },
        { "zoomOutButton", "Zoom Out to view a larger proportion of your image : keyboard (-)" },
        { "redoButton", "Redo the last edit that was undone" },
        { "originalButton", "Hold down to view the original image for a quick comparison" },
        { "infoButton", "Opens up the Product Tips dialog" },
        { "productsButton", "Takes you to our website" },
        { "leftArrowButton", "Click to hide/show layers and settings" },
    };

    for (const auto& [name, tip] : tips)
    {
        // The pan tool is reached through its member when that is set; the other controls are
        // searched for by name. A control missing from this screen gives null, the cast then gives
        // null too, and its tip is skipped.
        juce::Component* control = juce::String (name) == "panTool" && panTool != nullptr ? static_cast<juce::Component*> (panTool) : findNamedChild (*this, name);

        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (control))
            client->setTooltip (tip);
    }
}
