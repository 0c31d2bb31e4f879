#pragma once

#include "app/activity/ThreadedActivityWindow.h"

class GenericAppComponent;

//==============================================================================
/** Saves a project on a worker under the modal "Saving Project..." overlay: run() calls
    the application component's saveProject with the target file and keeps its result.
    Constructed, run and deleted on the message thread.
*/
class SaveProjectActivityWindow : public ThreadedActivityWindow
{
public:
    explicit SaveProjectActivityWindow (GenericAppComponent* app);

    /** Waits for the worker before the members it reads go. */
    ~SaveProjectActivityWindow() override;

    /** Worker thread: saveProject (file) when the component is set. */
    void run() override;

    juce::String file;
    GenericAppComponent* const appComponent;

    /** What the save gave; read on the message thread once runThread has returned. */
    juce::Result result { juce::Result::fail ("The project was not saved.") };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveProjectActivityWindow)
};
