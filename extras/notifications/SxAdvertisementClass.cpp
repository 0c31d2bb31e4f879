/*
 * Prepares one notification on a background thread and shows its picture in a call-out box. The
 * worker loads saved reminders from disk and prepares one of them, or downloads the feed when
 * there are none. It then triggers an async update, and the message thread waits for the worker to
 * end before it reads the result, so the two share their state without a lock. Clicking the
 * picture and dismissing the box take the same path: the notification is recorded as handled, then
 * the box and its content are removed.
 */
#include "extras/notifications/SxAdvertisementClass.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/buttons/SxButtons.h"

#ifndef VANTROKE_MAKER_WEB_HOST
// A build can define its own host; both feed addresses use it.
#define VANTROKE_MAKER_WEB_HOST "www.orlomet.com"
#endif

SxAdvertisementClass::SxAdvertisementClass()
    : juce::Component ("SxAdvertisementClass"), fetcher (fetchNotificationResource)
{
}

SxAdvertisementClass::~SxAdvertisementClass()
{
    cancelPendingUpdate();

    if (setupThread != nullptr)
    {
        setupThread->signalThreadShouldExit();
        // Waits without a limit because the worker holds a reference to this object.
        setupThread->waitForThreadToExit (-1);
        setupThread.reset();
    }

    deleteCallOut();
    closeContent();
}

juce::String SxAdvertisementClass::getNotificationURL()
{
    return juce::String ("https://") + VANTROKE_MAKER_WEB_HOST + "/notify/WinOS.orloNotification";
}

juce::String SxShareMenuAdvertisementClass::getNotificationURL()
{
    return juce::String ("https://") + VANTROKE_MAKER_WEB_HOST + "/notify/v2/WinOS.orloNotification";
}

juce::Array<juce::File> SxAdvertisementClass::listReminderFiles()
{
    auto files = getReminderFolder().findChildFiles (juce::File::findFiles, true, "*.orloNotification");
    // The order matters: prepareOnWorker takes from the back, so the last path is used first.
    files.sort();
    return files;
}

// Runs on the worker, so the callback, fetcher and bundle identifier must be set before start
// launches it.
std::unique_ptr<SxOrloNotification> SxAdvertisementClass::makeNotification (const juce::String& address)
{
    auto notification = std::make_unique<SxOrloNotification> (address);
    notification->callback = callback;
    notification->owner = this;
    notification->fetcher = fetcher;
    notification->bundleIdentifier = bundleIdentifier;
    return notification;
}

void SxAdvertisementClass::loadReminders()
{
    for (const auto& file : listReminderFiles())
    {
        const auto set = readNotificationPlist (readCappedTextFile (file, maxNotificationFileBytes));

        if (set == nullptr)
            continue;

        // The empty address fits a reminder, whose contents come from the file and not from a
        // download.
        auto notification = makeNotification ({});
        notification->loadFromPropertySet (*set);
        reminders.push_back (std::move (notification));
    }
}

void SxAdvertisementClass::start()
{
    if (started)
        return;

    // Never cleared, so an object runs its worker at most once.
    started = true;

    if (auto* app = getAppComponentAccess())
        bundleIdentifier = app->getBundleIdentifier();

    feedAddress = getNotificationURL();
    setupThread = std::make_unique<SxSetupOrloNotifications> (*this);
    setupThread->startThread();
}

void SxAdvertisementClass::prepareOnWorker()
{
    if (remindersPending)
    {
        loadReminders();
        remindersPending = false;
    }

    // With no feed address even loaded reminders are left alone; current stays null and
    // handleAsyncUpdate shows nothing.
    if (feedAddress.isEmpty())
        return;

    if (! reminders.empty())
    {
        // Takes one reminder per run; the files of the others stay on disk.
        current = std::move (reminders.back());
        reminders.pop_back();
        const auto& id = current->notificationID;

        if (isValidNotificationIdentifier (id))
        {
            const auto folder = getReminderFolder();
            const auto pictureFile = folder.getChildFile (id + ".orloPicture");

            if (pictureFile.existsAsFile())
            {
                const auto data = readPictureFile (pictureFile);
                current->image = decodeNotificationPicture (data.getData(), data.getSize());
            }

            // Deleted only after the picture has been read, but before anything is shown, so this
            // reminder is not loaded again even if no box opens.
            folder.getChildFile (id + ".orloNotification").deleteFile();
            pictureFile.deleteFile();
        }

        current->prepare();
        return;
    }

    current = makeNotification (feedAddress);
    current->downloadFeed();
    current->prepare();
}

void SxAdvertisementClass::handleAsyncUpdate()
{
    if (setupThread != nullptr)
    {
        // The worker triggers this update as its last step, so the wait is short, and afterwards
        // current belongs to this thread alone.
        setupThread->waitForThreadToExit (-1);
        setupThread.reset();
    }

    if (current == nullptr || callOutBox != nullptr)
        return;

    if (current->image.isValid() && isValidNotificationIdentifier (current->notificationID) && ! isNotificationHandled (*current))
    {
        current->buildImageButton();

        if (current->imageButton != nullptr)
            showNotification (*current);
    }
}

void SxAdvertisementClass::showNotification (SxOrloNotification& notification)
{
    auto* app = getAppComponentAccess();

    if (app == nullptr || notification.imageButton == nullptr)
        return;

    const int pictureWidth = notification.image.getWidth(), pictureHeight = notification.image.getHeight();

    if (pictureWidth <= 0 || pictureHeight <= 0)
        return;

    // Scales the longer side to 512, enlarging small pictures too: 800 x 400 gives 512 x 256,
    // while 400 x 800 first gives a height of 1024 and is redone as 256 x 512. The 64-bit product
    // cannot overflow.
    auto w = 512, h = (int) ((juce::int64) pictureHeight * 512 / pictureWidth);

    if (h > 512)
    {
        h = 512;
        w = (int) ((juce::int64) pictureWidth * 512 / pictureHeight);
    }

    content = std::make_unique<SxComponent> (juce::String());
    content->setSize (w + 1, h + 1);
    content->addAndMakeVisible (notification.imageButton.get());
    notification.imageButton->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto& container = app->getAppContainer();
    // Fallback anchor at the middle of the top edge, used when productsButton is found neither by
    // component ID nor by name.
    juce::Rectangle<int> target (container.getWidth() / 2, 0, 1, 1);

    if (auto* products = container.findChildWithID ("productsButton"); products != nullptr)
        target = container.getLocalArea (products, products->getLocalBounds());
    else
        for (auto* child : container.getChildren())
            if (child->getName() == "productsButton")
                target = child->getBounds();

    auto* box = new SxCallOutBox (*content, target, &container, false);
    callOutBox = box;
    box->setDismissCallback (this);
    app->enterModalComponent (box, 0);
}

void SxAdvertisementClass::closeContent()
{
    if (content == nullptr)
        return;

    // The notification owns the image button, so it is detached before the content is destroyed.
    content->removeAllChildren();
    content.reset();
}

void SxAdvertisementClass::deleteCallOut()
{
    if (auto* box = callOutBox.getComponent())
    {
        // Unhooked first, so that closing the box here cannot come back through controlChanged.
        box->setDismissCallback (nullptr);

        if (box->isCurrentlyModal (false))
        {
            if (auto* app = getAppComponentAccess())
                app->exitModalComponent (box);
            else
                box->exitModalState (0);
        }

        delete box;
    }

    callOutBox = nullptr;
}

// Also reached from dismiss with a null button, so the argument is not used. current is kept, so
// the image button outlives its own click.
void SxAdvertisementClass::buttonClicked (juce::Button*)
{
    if (current != nullptr)
        markNotificationHandled (*current);

    // The box first: it still refers to the content while it exists.
    deleteCallOut();
    closeContent();
}

void SxAdvertisementClass::dismiss()
{
    buttonClicked (nullptr);
}

void SxAdvertisementClass::controlChanged (juce::Component* component)
{
    // The null test is needed because an emptied callOutBox would otherwise match a null sender.
    if (component == nullptr || component != callOutBox.getComponent())
        return;

    // The box is still inside its own dismissal call: it is deleted once that returns.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SxAdvertisementClass> (this)]
                                     {
                                         // The safe pointer turns this into a no-op if the object
                                         // is deleted before the message arrives.
                                         if (self != nullptr)
                                             self->dismiss(); });
}

bool SxAdvertisementClass::isNotificationHandled (const SxOrloNotification& notification)
{
    return notification.isHandled();
}

void SxAdvertisementClass::markNotificationHandled (const SxOrloNotification& notification)
{
    const auto& id = notification.notificationID;

    // The identifier becomes part of file names, so one that fails the check deletes nothing and
    // is not recorded.
    if (! isValidNotificationIdentifier (id))
        return;

    const auto folder = getReminderFolder();
    folder.getChildFile (id + ".orloPicture").deleteFile();
    folder.getChildFile (id + ".orloNotification").deleteFile();
    markIdentifierHandled (id);
}

//==============================================================================
SxSetupOrloNotifications::SxSetupOrloNotifications (SxAdvertisementClass& ownerToTell)
    : juce::Thread (juce::String()), owner (ownerToTell)
{
}

SxSetupOrloNotifications::~SxSetupOrloNotifications() = default;

void SxSetupOrloNotifications::run()
{
    owner.prepareOnWorker();
    // Must come last: the update it triggers reads what prepareOnWorker has written.
    owner.triggerAsyncUpdate();
}
