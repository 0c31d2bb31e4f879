#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class GenericAppComponent;
class Layer;

//==============================================================================
/** Test tooling: operates the application component by itself, one canned step per tick
    (save, a preset click, randomize everything or one layer, crop, a slider move, undo,
    redo, zoom), writing each step's status and the running count into two labels. Only
    tests construct it; nothing in the program starts it. Message thread.
*/
class TestAutomatedAddon
{
public:
    /** Drives app (not owned; it must outlive the driver). */
    explicit TestAutomatedAddon (GenericAppComponent& app);
    virtual ~TestAutomatedAddon() = default;

    /** One step at most: nothing while the app renders or while paused; a wait tick counts
        down; a pending crop is completed (not counted); otherwise the random step or the
        queue's front code, counted. */
    void tick();

    /** 3, then 4 seven times, then 1, then getExtraActions. */
    virtual std::vector<int> buildActionList();
    virtual std::vector<int> getExtraActions() { return {}; }
    virtual void runAction (int code) { performAction (code); }

    /** The step of one action code (codes without a step do nothing). */
    virtual void performAction (int code);

    /** Half the time a slider move on the selected layer, else a click on "savePhotoButton". */
    virtual void performRandomAction();

    bool paused = false;
    bool cropPending = false;
    int waitTicks = 0;
    bool randomMode = false;
    juce::Label* countLabel = nullptr;
    int actionCount = 0;
    juce::Label* actionLabel = nullptr;
    std::vector<int> actionQueue;

    /** The generator the random choices draw from (seed it for a repeatable run). */
    juce::Random random;

private:
    void showStatus (const juce::String& text);
    void clickAppButton (const juce::String& name);
    void clickPreset();
    void randomizeOneLayer();

    /** Moves a random slider of the layer's first settings page; true when one moved. */
    bool moveRandomSlider (Layer* layer);

    /** Clicks the showing crop panel's "applyButton"; nothing without one. */
    void completeCrop();

    /** A uniform float 0 <= x < 1 times count, truncated and kept below count (count > 0). */
    int randomIndex (int count);

    GenericAppComponent& app;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAutomatedAddon)
};
