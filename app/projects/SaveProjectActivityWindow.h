#pragma once

#include "app/activity/ThreadedActivityWindow.h"

#include <memory>

class GenericAppComponent;
struct ProjectSaveData;

//==============================================================================
/** Saves a project on a worker under the modal "Saving Project..." overlay. The
    constructor gathers what the project holds on the message thread
    (GenericAppComponent::gatherProjectSave); the worker encodes and writes only that.
    Constructed, run and deleted on the message thread.
*/
class SaveProjectActivityWindow : public ThreadedActivityWindow
{
public:
    /** Gathers the component's project now; a null component saves nothing. */
    explicit SaveProjectActivityWindow (GenericAppComponent* app);

    /** Waits for the worker before the members it reads go. */
    ~SaveProjectActivityWindow() override;

    /** Worker thread: writes the gathered project to file. */
    void run() override;

    juce::String file;

    /** What the save gave; read on the message thread once runThread has returned. */
    juce::Result result { juce::Result::fail ("The project was not saved.") };

private:
    std::unique_ptr<ProjectSaveData> data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveProjectActivityWindow)
};
