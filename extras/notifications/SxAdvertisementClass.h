#pragma once

#include "extras/notifications/SxOrloNotification.h"
#include "widgets/base/SxComponent.h"
#include "widgets/popups/SxCallOutBox.h"

#include <memory>
#include <vector>

class SxSetupOrloNotifications;

//==============================================================================
/** The invisible component that shows one of the maker's notifications: a reminder saved
    on disk, or else the notification the feed offers. Its picture opens in a modal
    call-out pointing at the top bar's "productsButton"; a click on it opens its link.
    Clicked, dismissed by Escape or a click outside, the notification is recorded as
    handled and never shown again.

    start works at most once per run. Everything slow (reading reminder files, fetching
    the feed and the picture, decoding) runs on the worker SxSetupOrloNotifications, which
    owns current and reminders until it ends; it then signals the message thread, which
    waits for its end, builds the picture button and shows the call-out. Message thread
    unless stated.
*/
class SxAdvertisementClass : public juce::Component,
                             public juce::Button::Listener,
                             public juce::AsyncUpdater,
                             public SxControlChangedCallback
{
public:
    SxAdvertisementClass();

    /** Waits for a running worker, then closes an open call-out without recording it. */
    ~SxAdvertisementClass() override;

    /** The "*.orloNotification" files in the reminder folder and its sub-folders, sorted by
        path. Any thread.
    */
    virtual juce::Array<juce::File> listReminderFiles();

    /** One notification per readable reminder file (at most maxNotificationFileBytes,
        property-set XML), in file order, appended to reminders. Worker thread.
    */
    virtual void loadReminders();

    /** Opens the call-out for the notification's picture, fitted into 512 x 512 (integer
        arithmetic) plus one pixel each way, and makes it modal.
    */
    virtual void showNotification (SxOrloNotification& notification);

    /** On the first call only: starts the worker, which loads the reminders once, then
        takes the last reminder (deleting its two files) or, without one, fetches the
        feed. Later calls do nothing.
    */
    virtual void start();

    /** Removes the content's children without deleting them, then deletes the content. */
    virtual void closeContent();

    /** Ends the current notification as buttonClicked with no button does. */
    virtual void dismiss();

    /** Whether the handled list holds the notification. Any thread. */
    virtual bool isNotificationHandled (const SxOrloNotification& notification);

    /** Deletes the notification's reminder files and records it in the handled list;
        nothing for an identifier that names no file.
    */
    virtual void markNotificationHandled (const SxOrloNotification& notification);

    /** The feed address: https on the maker's web host, path
        "/notify/WinOS.orloNotification". Any thread.
    */
    virtual juce::String getNotificationURL();

    /** Records the current notification as handled and closes the call-out. */
    void buttonClicked (juce::Button* button) override;

    /** The worker has finished: waits for its end, then shows current when it is not
        handled, holds a picture and a valid identifier.
    */
    void handleAsyncUpdate() override;

    /** The call-out was dismissed (Escape or a click outside): handled as a click with no
        button, once the call-out's own call has returned.
    */
    void controlChanged (juce::Component* component) override;

    /** Clicks outside are the call-out's to handle. */
    void inputCompletedWhenModal() override {}

    /** The worker's part of start. Worker thread (or the caller's thread in tests). */
    void prepareOnWorker();

    SxAdvertisementCallback* callback = nullptr; // not owned; copied into every notification
    SxNotificationFetcher fetcher; // copied into every notification
    std::unique_ptr<SxComponent> content;
    juce::Component::SafePointer<SxCallOutBox> callOutBox; // a child of the application component
    std::unique_ptr<SxSetupOrloNotifications> setupThread;
    bool remindersPending = true;
    bool started = false;
    std::unique_ptr<SxOrloNotification> current;
    std::vector<std::unique_ptr<SxOrloNotification>> reminders;

private:
    std::unique_ptr<SxOrloNotification> makeNotification (const juce::String& feedAddress);
    void deleteCallOut();

    juce::String bundleIdentifier; // read on the message thread when start begins
    juce::String feedAddress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAdvertisementClass)
};

//==============================================================================
/** The same component reading the share menu's feed ("/notify/v2/WinOS.orloNotification").
    Nothing in this product creates one.
*/
class SxShareMenuAdvertisementClass : public SxAdvertisementClass
{
public:
    juce::String getNotificationURL() override;
};

//==============================================================================
/** The notification worker: the owner's prepareOnWorker, then its async update. */
class SxSetupOrloNotifications : public juce::Thread
{
public:
    explicit SxSetupOrloNotifications (SxAdvertisementClass& owner);
    ~SxSetupOrloNotifications() override;

    void run() override;

    SxAdvertisementClass& owner;
};
