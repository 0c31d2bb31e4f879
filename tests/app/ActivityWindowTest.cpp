// The threaded activity window: the overlay over the picture view while a job runs, the
// status text a worker sets, and a job that runs to its end even when the overlay stops
// showing.

#include "app/activity/ThreadedActivityWindow.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/indicators/SxActivityContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
/** A job whose work is a function; it records that it ran to the end. */
class Job : public ThreadedActivityWindow
{
public:
    explicit Job (std::function<void (Job&)> work)
        : ThreadedActivityWindow ("Rendering...", 10000), body (std::move (work)) {}

    // run() reads this class's members: the worker stops before they go.
    ~Job() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        body (*this);
        result = 42;
        finished = true;
    }

    std::function<void (Job&)> body;
    int result = 0; // read after runThread, as the program's callers read theirs
    std::atomic<bool> finished { false };
};

juce::String overlayText (const Job& job)
{
    return job.getOverlay()->messageLabel->getText();
}
} // namespace

TEST (ActivityWindow, AJobThatReturnsAtOnceClosesTheOverlayAtTheFirstTick)
{
    KitTestWindow window;
    window.loadPhoto();
    auto* panel = window.app->findScreenChild ("savePhotoButton"); // an edit control
    Job job ([] (Job&) {});

    // Shown, modal and in front of the picture view from construction on.
    auto* overlay = job.getOverlay();
    EXPECT_EQ (overlay->getParentComponent(), window.app->document);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds().getCentre(), window.app->document->getLocalBounds().getCentre());
    EXPECT_TRUE (overlay->isCurrentlyModal (false));
    EXPECT_EQ (overlayText (job), "Rendering...");
    EXPECT_FALSE (panel->isEnabled());

    job.setStatusMessageNow ("Saving...");
    EXPECT_EQ (overlayText (job), "Saving...");

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (job.runThread (5));
    // One tick, not the 10 s stop time-out (half of it leaves room for a loaded sanitizer run).
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_TRUE (job.finished);
    EXPECT_EQ (job.result, 42);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (panel->isEnabled());
}

TEST (ActivityWindow, AStatusSetByTheWorkerShowsAtTheNextTick)
{
    KitTestWindow window;
    window.loadPhoto();
    std::atomic<bool> shown { false };
    juce::WaitableEvent release;

    Job job ([&] (Job& self)
             {
                 self.setStatusMessage ("Half way");
                 release.wait (20000); });

    // The worker never touches the overlay; the message thread's 50 ms tick shows the text.
    Poller poll ([&]
                 {
                     if (! shown && overlayText (job) == "Half way")
                     {
                         shown = true;
                         release.signal();
                     } });

    EXPECT_TRUE (job.runThread (5));
    EXPECT_TRUE (shown);
    EXPECT_TRUE (job.finished);
    EXPECT_EQ (ThreadedActivityWindow::tickIntervalMs, 50);
}

TEST (ActivityWindow, AJobWhoseOverlayStopsShowingStillCompletes)
{
    KitTestWindow window;
    window.loadPhoto();
    auto* panel = window.app->findScreenChild ("savePhotoButton"); // an edit control
    juce::WaitableEvent release;
    bool hidden = false;

    Job job ([&] (Job&)
             { release.wait (20000); });

    // The window disappears (as when minimised) while the job still works: JUCE ends the
    // overlay's modal loop, but the job must still run to its end before runThread returns.
    Poller poll ([&]
                 {
                     if (! hidden && job.isThreadRunning())
                     {
                         hidden = true;
                         window.setVisible (false);
                         juce::Timer::callAfterDelay (300, [&] { release.signal(); });
                     } });

    job.runThread (5);
    EXPECT_TRUE (hidden);
    EXPECT_TRUE (job.finished); // never returned before the job ended
    EXPECT_FALSE (job.isThreadRunning());
    EXPECT_EQ (job.result, 42);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (panel->isEnabled());
    window.setVisible (true);
}

TEST (ActivityWindow, WithoutTheApplicationTheJobStillRuns)
{
    Job job ([] (Job&)
             { juce::Thread::sleep (30); });
    EXPECT_EQ (job.getOverlay()->getParentComponent(), nullptr);
    job.runThread (5);
    EXPECT_TRUE (job.finished);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (ActivityWindow, DeletingAnUnfinishedJobWaitsForIt)
{
    KitTestWindow window;
    window.loadPhoto();
    std::atomic<bool> ended { false };

    {
        Job job ([&] (Job& self)
                 {
                     while (! self.threadShouldExit())
                         juce::Thread::sleep (5);

                     ended = true; });
        job.startThread (5);
    }

    EXPECT_TRUE (ended); // asked to stop and waited for, never killed
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (window.app->findScreenChild ("savePhotoButton")->isEnabled());
}

TEST (ActivityWindow, PrioritiesMapOntoJuceThreadPriorities)
{
    using P = juce::Thread::Priority;
    EXPECT_EQ (ThreadedActivityWindow::toThreadPriority (5), P::normal);
    EXPECT_EQ (ThreadedActivityWindow::toThreadPriority (0), P::background);
    EXPECT_EQ (ThreadedActivityWindow::toThreadPriority (3), P::low);
    EXPECT_EQ (ThreadedActivityWindow::toThreadPriority (8), P::high);
    EXPECT_EQ (ThreadedActivityWindow::toThreadPriority (10), P::highest);
}
