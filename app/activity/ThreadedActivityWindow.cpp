/*
 * Runs a job on its own thread behind a modal overlay that shows its status text. The constructor
 * shows the overlay and reports the job to the app; runThread starts the worker and holds its
 * caller until the job ends. Meanwhile a timer carries the text, shared under a lock, to the
 * overlay, and closes the overlay once the thread has stopped. The destructor waits for the worker
 * before it reports the job as ended.
 */
#include "app/activity/ThreadedActivityWindow.h"

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "widgets/indicators/SxActivityContainer.h"

ThreadedActivityWindow::ThreadedActivityWindow (const juce::String& message, int stopTimeoutMs)
    : juce::Thread ("Activity Window"), overlay (std::make_unique<SxActivityContainer>()), stopTimeoutMilliseconds (stopTimeoutMs)
{
    auto* app = getAppComponent();

    if (app != nullptr && app->getDocument() != nullptr)
    {
        auto* view = app->getDocument();
        // The view only displays the overlay; this object's unique_ptr keeps owning it.
        view->addAndMakeVisible (overlay.get());
        overlay->toFront (false);
        overlay->setCentreRelative (0.5f, 0.5f);
    }

    statusMessage = message;
    overlay->setMessage (message);

    if (app != nullptr)
    {
        app->activityJobStarted (this);
        app->beginModalActivity (overlay.get(), 1);
    }
    else
    {
        overlay->enterModalState (false, nullptr, false);
    }
}

ThreadedActivityWindow::~ThreadedActivityWindow()
{
    stopTimer();
    waitForWorker();

    if (! overlayClosed)
        closeOverlay();

    if (auto* app = getAppComponent())
        app->activityJobEnded (this);
}

// Sends no exit request and has no time limit, so it lasts as long as the job does.
void ThreadedActivityWindow::waitUntilFinished()
{
    if (isThreadRunning())
        waitForThreadToExit (-1);
}

void ThreadedActivityWindow::abandon()
{
    // Comes first because the wait that follows does not ask the worker to stop.
    cancelWork();
    waitUntilFinished();

    if (! overlayClosed)
        closeOverlay();

    // The view deletes its children with itself: the overlay is this job's.
    if (auto* parent = overlay->getParentComponent())
        parent->removeChildComponent (overlay.get());
}

void ThreadedActivityWindow::waitForWorker()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();

    // Never killed: a job ends in its own time, which only a job that ignores the exit
    // request stretches; that is reported, not cut short.
    if (! waitForThreadToExit (stopTimeoutMilliseconds))
    {
        DBG ("ThreadedActivityWindow: the worker ignores the exit request; waiting for it");
        waitForThreadToExit (-1);
    }
}

juce::Thread::Priority ThreadedActivityWindow::toThreadPriority (int priority) noexcept
{
    if (priority <= 1)
        return juce::Thread::Priority::background;

    if (priority < 5)
        return juce::Thread::Priority::low;

    if (priority == 5)
        return juce::Thread::Priority::normal;

    // Here 6 to 8 give high and 9 upwards highest; below, 2 to 4 gave low and 1 or less
    // background.
    return priority < 9 ? juce::Thread::Priority::high : juce::Thread::Priority::highest;
}

bool ThreadedActivityWindow::startThread (int priority)
{
    return juce::Thread::startThread (toThreadPriority (priority));
}

bool ThreadedActivityWindow::runThread (int priority)
{
    startThread (priority);
    // A job that ends before the first tick is still noticed: the tick finds no running thread and
    // closes the overlay.
    startTimer (tickIntervalMs);
    overlay->startSpinner();

    {
        const juce::ScopedLock sl (statusLock);
        overlay->setMessage (statusMessage);
    }

    // The constructor normally made the overlay modal already; the check avoids entering that
    // state twice.
    if (! overlay->isCurrentlyModal (false))
        overlay->enterModalState (true, nullptr, false);

    int result = 0;

#if JUCE_MODAL_LOOPS_PERMITTED
    // JUCE ends this loop when the overlay stops showing (a minimised window).
    if (overlay->isShowing() && overlay->isCurrentlyModal (false))
        result = overlay->runModalLoop();
#endif

    // Whatever ended the loop, the job runs to its end: keep the window alive meanwhile.
    auto& messages = *juce::MessageManager::getInstance();

    while (isThreadRunning())
    {
#if JUCE_MODAL_LOOPS_PERMITTED
        // Dispatches messages in slices of 10 ms. When this returns false, as after a quit
        // message, the wait on the thread keeps the loop from spinning.
        if (! messages.runDispatchLoopUntil (10))
#endif
            waitForThreadToExit (10);
    }

    juce::ignoreUnused (messages);
    waitForWorker();

    if (! overlayClosed)
        closeOverlay();

    // Nonzero only if the modal loop itself ended with a result; a job that finishes in the
    // polling loop returns false.
    return result != 0;
}

void ThreadedActivityWindow::closeOverlay()
{
    // Set before the modal state ends, so anything that runs as a result already finds the overlay
    // marked closed.
    overlayClosed = true;
    stopTimer();
    overlay->stopSpinner();

    if (auto* app = getAppComponent())
        app->endModalActivity (overlay.get());
    else if (overlay->isCurrentlyModal (false))
        overlay->exitModalState (1);

    overlay->setVisible (false);
}

void ThreadedActivityWindow::setStatusMessageNow (const juce::String& text)
{
    // Touches the overlay directly, so it belongs on the message thread.
    const juce::ScopedLock sl (statusLock);
    statusMessage = text;
    overlay->setMessage (text);
}

void ThreadedActivityWindow::setStatusMessage (const juce::String& text)
{
    // Only stores the text, so the worker can call it; the next timer tick displays it.
    const juce::ScopedLock sl (statusLock);
    statusMessage = text;
}

juce::String ThreadedActivityWindow::getStatusMessage() const
{
    const juce::ScopedLock sl (statusLock);
    return statusMessage;
}

void ThreadedActivityWindow::timerCallback()
{
    if (isThreadRunning())
    {
        // Takes a copy, so the lock is free again before the overlay is updated.
        const auto text = getStatusMessage();
        overlay->setMessage (text);
        return;
    }

    // Takes the overlay out of its modal state with the result 1, which ends the loop.
    closeOverlay();
}
