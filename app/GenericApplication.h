#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>

class GenericAppComponent;
class OrloMainWindow;

namespace SxSingleInstance
{
class Listener;
}

//==============================================================================
/**
    The framework's application object: start-up in a fixed order (GL context, main
    window, start-up command line, first screen), the one-instance-per-user rule, second
    starts, and the quit and shut-down order. Products derive from it and name their main
    component. Message thread.

    The single-instance rule is our own per-user socket (JUCE's lock is one file shared by
    all users and its hand-over does nothing here), so JUCE is told that more than one
    instance is allowed. A batch run ("-r") never takes nor hands over the rule.
*/
class GenericApplication : public juce::JUCEApplication,
                           private juce::Timer
{
public:
    GenericApplication();

    /** Deletes the main window (which deletes the main component) or the off-screen
        component of a batch run without a display.
    */
    ~GenericApplication() override;

    const juce::String getApplicationName() override { return "GenericApp"; }
    const juce::String getApplicationVersion() override { return "1.8"; }

    /** True: the rule is kept by our per-user socket instead (see the class comment). */
    bool moreThanOneInstanceAllowed() override { return true; }

    /** Hands this start's arguments to a running instance and ends (exit code 0) when one
        answers; otherwise takes the rule and starts. Batch runs skip both.
    */
    bool initialiseApp() override;

    /** The start-up sequence: GL context made and its maximum texture size read, the main
        window (or, for a batch run without a display, the component off-screen), the
        start-up command line, and the message that finishes the first screen.
    */
    void initialise (const juce::String& commandLine) override;

    /** The set-up of a batch run ("-r"): the main component alone, off-screen. */
    void initialiseBatchRun();

    /** Stops the main component's preset-thumbnail thread. */
    void shutdown() override;

    /** A second start's command line as one text (split at blanks outside quotes). */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** A second start's argument vector: queued, and opened in order as soon as no render,
        save or modal activity runs.
    */
    void secondStartArrived (const juce::StringArray& arguments);

    void openFiles (const std::vector<juce::String>& filePaths) override { forwardOpenFiles (nullptr, filePaths); }

    /** Asks the main component's confirmQuit; quits when it agrees. A request made while a
        render runs waits for it to finish.
    */
    void systemRequestedQuit() override;

    void suspended() override { setSuspendedFlag (true); }
    void resumed() override;
    void afterUnhandledExceptionHook() override;

    /** The main component: the one already made, or a new framework component (not kept). */
    virtual GenericAppComponent* createMainComponent();

    /** Reads the start-up arguments: "-r" sets batch mode on the component; an existing
        photo file is opened. The window is not used.
    */
    void handleStartupCommandLine (OrloMainWindow* window, const juce::StringArray& arguments);

    /** A second start's arguments: a project path opens the project, an existing photo file
        the photo; anything else nothing. The window is not used.
    */
    void openFileFromCommandLine (OrloMainWindow* window, const juce::StringArray& arguments);

    /** Passes a copy of the list to the main component's openFiles. */
    void forwardOpenFiles (OrloMainWindow* window, const std::vector<juce::String>& filePaths);

    /** Shows a white text in a bubble over target (placed in the main component, moved by
        the offsets) for the given time; a click removes it, it deletes itself afterwards.
        Nothing without a main component. Message thread.
    */
    void showBubbleMessage (juce::Component* target, juce::AttributedString text, float xOffset, float yOffset, int milliseconds);

    /** True when nothing keeps a second start's open waiting. */
    bool canOpenSecondStartNow() const;

    juce::String commandLine;
    juce::StringArray commandLineArguments;
    std::unique_ptr<OrloMainWindow> mainWindow;
    GenericAppComponent* mainComponent = nullptr; // owned by the window (or offscreenComponent)

    /** Second starts waiting for the component to be idle, oldest first. */
    std::deque<juce::StringArray> pendingSecondStarts;

    /** Every argument vector a second start handed over, in arrival order. */
    juce::Array<juce::StringArray> receivedSecondStarts;

private:
    void timerCallback() override;
    void openPendingSecondStarts();
    bool isRenderRunning() const;

    std::unique_ptr<GenericAppComponent> offscreenComponent;
    std::unique_ptr<SxSingleInstance::Listener> instanceListener;
    bool quitPending = false;

    JUCE_DECLARE_NON_COPYABLE (GenericApplication)
};

/** The application object, or null before one was made. Message thread. */
GenericApplication* getGenericApplication() noexcept;
