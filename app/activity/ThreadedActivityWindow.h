#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SxActivityContainer;

//==============================================================================
/** One piece of long work on a worker thread while the message thread shows a modal busy
    overlay (message and spinner) over the picture view and keeps the user's input away
    from the rest of the window until the work has ended. A subclass supplies run(); the
    caller constructs the job on the message thread, may change the message, calls
    runThread (which returns only once run() has returned and the overlay has gone) and
    then reads the job's results and deletes it.

    The worker is never killed: JUCE's stopThread would do so after its time-out, which
    could leave a result half-written. The worker reaches the overlay only through
    setStatusMessage, which the message thread's 50 ms timer shows. A subclass whose run()
    reads the subclass's own members stops the worker in its own destructor (as with any
    juce::Thread, waitUntilFinished), since this destructor runs after those members are
    gone.

    The application component knows the jobs that run (from construction to destruction):
    when it goes while one runs (the window closed inside the job's modal loop), it
    abandons them first, so no worker outlives it and no overlay stays in its view. The
    caller of runThread then finds the component gone and touches nothing of it.
*/
class ThreadedActivityWindow : public juce::Thread,
                               private juce::Timer
{
public:
    static constexpr int tickIntervalMs = 50;

    /** Message thread. Shows the overlay with the message in front of the application's
        picture view (centred; unparented when there is no application) and begins the
        application's modal activity, which disables its controls. stopTimeoutMs is how
        long the destructor waits for an unfinished worker before it reports it (it keeps
        waiting: see the destructor). */
    ThreadedActivityWindow (const juce::String& message, int stopTimeoutMs);

    /** Message thread. Asks an unfinished worker to exit and waits for it (never kills it),
        ends the modal activity when it is still on and deletes the overlay. */
    ~ThreadedActivityWindow() override;

    /** Message thread. Starts the worker with the priority (0..10; 5 is JUCE's normal), the
        50 ms timer and the spinner, and runs the overlay's modal loop. When that loop ends
        early (the overlay stopped showing: a hidden or minimised window) messages keep being
        dispatched until the worker has returned. Returns true when the modal loop ended
        with a non-zero result (the worker finished while the overlay showed). Run once. */
    bool runThread (int priority = 5);

    /** Starts the worker with a 0..10 priority (5 is JUCE's normal). */
    bool startThread (int priority);
    using juce::Thread::startThread;

    /** Message thread: stores the text and shows it at once. */
    void setStatusMessageNow (const juce::String& text);

    /** Any thread: stores the text; the next timer tick (within 50 ms) shows it. */
    void setStatusMessage (const juce::String& text);

    /** The text the overlay shows next. Any thread. */
    juce::String getStatusMessage() const;

    /** The busy overlay (owned). */
    SxActivityContainer* getOverlay() const noexcept { return overlay.get(); }

    /** Returns once the worker has ended (at once when it has or never started). Never
        kills it. Message thread. */
    void waitUntilFinished();

    /** For the application component that goes while the job runs: asks the work to stop
        (cancelWork), waits for the worker, ends the overlay's modal state and takes the
        overlay out of the picture view, so runThread returns at once. Message thread. */
    void abandon();

    /** JUCE's thread priority for the 0..10 scale of the program's callers. */
    static juce::Thread::Priority toThreadPriority (int priority) noexcept;

protected:
    /** Ends the overlay once the worker has finished (message thread). */
    void timerCallback() override;

    /** Asks the work to end early; the default raises JUCE's exit flag. Message thread. */
    virtual void cancelWork() { signalThreadShouldExit(); }

private:
    void closeOverlay();
    void waitForWorker();

    std::unique_ptr<SxActivityContainer> overlay;
    juce::String statusMessage;
    juce::CriticalSection statusLock;
    int stopTimeoutMilliseconds = 10000;
    bool overlayClosed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedActivityWindow)
};
