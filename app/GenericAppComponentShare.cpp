// The share pop-over of the save button, Send To and the newsletter sign-up.

#include "app/GenericAppComponentLayers.h"

#include "app/save/SxImageSaving.h"
#include "app/share/SaveFileActivityWindow.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxUiImageNames.h"
#include "extras/share/SxNewsletterRequest.h"
#include "platform/SxDesktopLauncher.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/dialogs/SxAlertComponent.h"
#include "widgets/dialogs/SxEmailSignupDialog.h"
#include "widgets/popups/SxCallOutBox.h"

#include <iostream>

// The height set here is only a start: showShareMenu shrinks the controller to its rows each time
// the menu opens. No rows exist yet at this point; they are added on first opening.
void GenericAppComponentLayers::createShareController()
{
    shareController = std::make_unique<SxProShareController> (static_cast<SxProShareDialogCallback*> (this));
    shareController->setTopLeftPosition (0, 0);
    shareController->setSize (280, 1640);
}

// Row i gets the id firstCommandId + i, so the third program found is firstCommandId + 2.
// runShareItem recognises these ids by their range and passes them on whole. With no programs
// found, the section heading is left out as well.
void GenericAppComponentLayers::addSendToItems()
{
    if (shareController == nullptr || sendToAppController == nullptr)
        return;

    const auto& apps = sendToAppController->getFoundApps();

    if (apps.empty())
        return;

    shareController->addSection ("Send To...");

    for (size_t i = 0; i < apps.size(); ++i)
        shareController->addItem (apps[i].getFileNameWithoutExtension(), sendToAppController->getIconForApp (apps[i]), SxProShareSendToAppController::firstCommandId + (int) i);
}

// Opens the pop-over beside anchor. A second call while the box is open does nothing, because
// shareCallOut still points to it.
void GenericAppComponentLayers::showShareMenu (juce::Component* anchor)
{
    if (shareController == nullptr || anchor == nullptr || shareCallOut != nullptr)
        return;

    auto& share = *shareController;

    // Rows are added only when the controller reports no built content, otherwise each opening
    // would append the same rows again.
    if (! share.isContentBuilt())
    {
        share.buildContent();
        share.addSection ("Save");
        // The last argument of each row is the command id that runShareItem switches on, so the
        // two lists have to change together.
        share.addItem ("Save", getKitImage (uiImageShareSave), 0);

        if (supportsProjects())
            share.addItem ("Save Project", getKitImage (uiImageShareSave), 1);

        share.addItem ("Save Preset", getKitImage (uiImageSharePreset), 2);
        addProductShareItems();
        share.addSection ("Social");
        share.addItem ("Follow Us", getKitImage (uiImageShareFb), 8);
        share.addItem ("Newsletter Signup", getKitImage (uiImageShareNewsletter), 9);
        share.addItem ("Email Support", getKitImage (uiImageShareContact), 10);

        share.addRecommendedApps(); // nothing until a list was downloaded

        addSendToItems();
    }

    // The box grows with its rows up to 450 pixels: rows ending at 300 give a height of 300, rows
    // ending at 600 still give 450.
    share.setSize (280, juce::jmin (450, share.getNextY()));

    auto* window = getTopLevelComponent();
    // The anchor's bounds are relative to its parent, while the box lives in the top-level window,
    // so they are converted before the box is placed.
    const auto area = window->getLocalArea (anchor->getParentComponent(), anchor->getBounds());
    auto* box = new SxCallOutBox (share, area, window, false);
    box->setDismissCallback (this);
    shareCallOut = box;
    beginModalActivity (box, 0);
    share.grabKeyboardFocus();
}

// Takes the box down in two stages: it is unhooked, ended as a modal component and hidden at once,
// but deleted by a later message.
void GenericAppComponentLayers::closeShareCallOut()
{
    // The safe pointer turns null if something else deletes the box before that message runs, and
    // deleting null does nothing.
    juce::Component::SafePointer<juce::Component> box (shareCallOut);
    // Cleared before anything else happens, so a nested call caused by the steps below finds no
    // box and does not close it twice.
    shareCallOut = nullptr;

    if (auto* b = dynamic_cast<SxCallOutBox*> (box.getComponent()))
    {
        // Unhooked first, so that ending the modal state and hiding the box cannot report a
        // dismissal back to this component.
        b->setDismissCallback (nullptr);

        // Passing false asks whether the box is modal at all, even when another modal component
        // lies on top of it.
        if (b->isCurrentlyModal (false))
            endModalActivity (b);

        b->setVisible (false);

        // The content is kept for the next opening; only the box goes.
        if (shareController != nullptr && shareController->getParentComponent() != nullptr)
            shareController->getParentComponent()->removeChildComponent (shareController.get());
    }

    // The dismissal may come from inside the box's own handlers: delete once they returned.
    juce::MessageManager::callAsync ([box]
                                     { delete box.getComponent(); });
}

// Empties the rows, then removes the controller from wherever it sits: from the call-out if one is
// open, or from this component if it was added here directly.
void GenericAppComponentLayers::shareMenuClosed()
{
    if (shareController != nullptr)
        shareController->clearItems();

    if (shareCallOut != nullptr)
        closeShareCallOut();
    else if (shareController != nullptr && shareController->getParentComponent() == this)
        removeChildComponent (shareController.get());
}

void GenericAppComponentLayers::shareItemChosen (int commandId)
{
    // The menu goes first, so a dialog opened by the command does not appear under a call-out that
    // is still modal.
    shareMenuClosed();

    // The click is still being delivered to the row just deleted: act once it returned.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GenericAppComponentLayers> (this), commandId]
                                     {
                                         // This component may be destroyed between the click and
                                         // the message; the command is then dropped.
                                         if (safe != nullptr)
                                             safe->runShareItem (commandId); });
}

void GenericAppComponentLayers::runShareItem (int commandId)
{
    // Tested before the switch because the Send To ids form a range that depends on how many
    // programs were found.
    if (sendToAppController != nullptr && commandId >= SxProShareSendToAppController::firstCommandId && commandId <= SxProShareSendToAppController::lastCommandId)
    {
        sendToAppController->sendImageToApp (commandId);
        return;
    }

    // Ids without a case, such as 6 and 7, do nothing.
    switch (commandId)
    {
        case 0:
            savePhoto();
            break;
        case 1:
            // Asked again here although the menu hides the row, so the id has no effect in a
            // product without projects.
            if (supportsProjects())
                saveImageOrProject (false);
            break;
        case 2:
            showSavePresetDialog();
            break;
        case 3:
            performExtraShareItem();
            break;
        case 4:
            openProductInfoPage();
            break;
        case 5:
            openMakerAppsPage();
            break;
        case 8:
            openURL (getSocialPageLink());
            break;
        case 9:
            openURL (getNewsletterPageLink());
            break;
        case 10:
            openURL (getSupportMailLink());
            break;
        case 11:
            showEmailSignupDialog();
            break;
        default:
            break;
    }
}

juce::String GenericAppComponentLayers::getSupportMailLink()
{
    const auto subject = "Request For Service : " + getProductName() + "  Platform : " + juce::SystemStats::getOperatingSystemName() + " ";
    return makeSupportMailLink (subject, " ");
}

// Handlers are tried from the most specific to the most general: the call-out, the save button,
// the project controls, then the base class. Each one that takes the control ends the search.
void GenericAppComponentLayers::controlChanged (juce::Component* control)
{
    // The null test matters: with the menu closed shareCallOut is null too, and a null control
    // would otherwise match it.
    if (control != nullptr && control == shareCallOut)
    {
        closeShareCallOut();
        return;
    }

    if (control != nullptr && control->getName() == "savePhotoButton" && isHost (0))
    {
        showShareMenu (control);
        return;
    }

    if (handleProjectControl (control))
        return;

    GenericAppComponent::controlChanged (control);
}

//==============================================================================
void GenericAppComponentLayers::sendPictureToApp (const juce::File& program)
{
    // Rendering and writing can both outlast this window, so the pointer is tested after each of
    // them before a member is touched.
    const juce::Component::SafePointer<GenericAppComponent> alive (this);
    auto picture = renderFullSize();

    if (alive == nullptr)
        return; // the window closed during the render

    if (picture == nullptr)
    {
        new SxAlertComponent ("sendToFailedAlert", "Send To", lastSaveError.isNotEmpty() ? lastSaveError : juce::String ("There is no photo to send."), nullptr);
        return;
    }

    // The picture's own name is used for the file; a picture that has none is named after the
    // product.
    auto baseName = currentFile.getFileNameWithoutExtension();

    if (baseName.isEmpty())
        baseName = getProductName();

    juce::File written;
    juce::String error;

    {
        // The job refers to the picture's pixels. The enclosing block ends the job before the
        // picture is released further down.
        SaveFileActivityWindow job (*picture, getSendToPicturesFolder(), baseName, documentDpiX, documentDpiY);
        job.runThread (5);

        if (alive == nullptr)
            return; // the window closed while the file was written: no program starts

        // Copied out because the job and its results end with this block.
        written = job.getWrittenFile();
        error = job.getError();
    }

    // Frees the full-size pixels before an alert is shown or another program starts.
    picture.reset();

    // The file is also looked up on disk, so a job that reports no error but left no file still
    // counts as failed.
    if (error.isNotEmpty() || ! written.existsAsFile())
    {
        new SxAlertComponent ("sendToFailedAlert", "Send To", error.isNotEmpty() ? error : getSaveFailedMessage (written), nullptr);
        return;
    }

    // The program starts only now, on the message thread, with the file complete.
    if (! launchProgramWithPicture (program, written))
    {
        std::cout << "The process could not be started..." << std::endl;
        new SxAlertComponent ("sendToFailedAlert", "Send To", program.getFileName() + " could not be started. The picture was saved as " + written.getFullPathName() + ".", nullptr);
    }
}

//==============================================================================

void GenericAppComponentLayers::showEmailSignupDialog()
{
    // One dialog at a time: a second request leaves the open one alone.
    if (emailSignupDialog != nullptr)
        return;

    emailSignupDialog = new SxEmailSignupDialog (&emailSignupReceiver);
}

juce::String GenericAppComponentLayers::getNewsletterSignupEndpoint()
{
    return getNewsletterEndpoint();
}

std::unique_ptr<SxHttpPostTransport> GenericAppComponentLayers::createNewsletterTransport()
{
    // An empty pointer, so submitNewsletterSignup hands its request no transport.
    return {};
}

void GenericAppComponentLayers::submitNewsletterSignup (const juce::String& email)
{
    const auto message = "InApp Email Signup:" + getProductName();
    // The member owns the request while it runs, and a new sign-up replaces and destroys an
    // earlier one. When the report arrives, ownership moves into a shared pointer, because the
    // function given to callAsync must be copyable and a lambda holding a unique pointer is not.
    newsletterRequest = std::make_unique<SxNewsletterSignupRequest> (
        getNewsletterSignupEndpoint(), email, message, [this] (bool signedUp)
        {
                                                                         // The request goes once its report has returned.
                                                                         juce::MessageManager::callAsync ([request = std::shared_ptr<SxNewsletterSignupRequest> (std::move (newsletterRequest))] {});

                                                                         if (signedUp)
                                                                             new SxAlertFadeMessage ("newsletterFadeMessage", "Registered", nullptr, 800, this);
                                                                         else
                                                                             new SxAlertComponent ("newsletterFailedAlert", "Newsletter", "The newsletter sign-up failed. Please check your connection and try again.", nullptr); },
        createNewsletterTransport());
}
