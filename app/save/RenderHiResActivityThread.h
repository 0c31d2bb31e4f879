#pragma once

#include "app/activity/ThreadedActivityWindow.h"

#include <functional>

class GenericAppComponent;
class LayerManager;

//==============================================================================
/** The full-size render of a save under the busy overlay: its worker renders the
    composite into the application component's fullSizeImage and returns the stack to
    preview state (GenericAppComponent::renderFullSizeOnWorker), then runs afterRender, if
    any, on the same worker. Constructed, run and deleted on the message thread by
    GenericAppComponent::runFullSizeJob.
*/
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    /** The overlay shows message; the destructor waits stopTimeoutMs before it reports an
        unfinished worker (and keeps waiting). */
    RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs, LayerManager& layers, GenericAppComponent& app, bool restorePreview, std::function<void()> afterRender = {});

    /** Waits for the worker before the members it reads go. */
    ~RenderHiResActivityThread() override;

    /** Worker thread. */
    void run() override;

    LayerManager& layerManager;
    GenericAppComponent& appComponent;
    const bool restorePreview;
    const std::function<void()> afterRender;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderHiResActivityThread)
};
