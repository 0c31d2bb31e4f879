#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GenericAppComponent;

//==============================================================================
/** The program's only top-level window. It asks for the main component, runs its set-up
    (initialise, buildUI, setUpTooltips), sizes it from the desktop, owns it, installs the
    menu bar and the window's own look-and-feel, restores the saved window state and
    saves it again 10 s after the last move or resize. Its close button asks the
    application to quit. It parents the kit's call-outs. Message thread.
*/
class OrloMainWindow : public juce::DocumentWindow,
                       public juce::Timer
{
public:
    OrloMainWindow();

    /** Removes the menu bar, then deletes the main component with everything it owns. */
    ~OrloMainWindow() override;

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

    /** Marks the first picture of the window in the start-up timing log and then asks for
        the window's icon. */
    void paintOverChildren (juce::Graphics& g) override;

    /** The content size for a desktop whose user areas span totalWidth pixels: 0.3 x the
        width clamped to 1024..1920 wide, and 0.65 x the unclamped value (at least 601) high.
    */
    static juce::Point<int> getContentSizeForDesktopWidth (int totalWidth);

    /** The content size for a list of display user areas: the width of the bounding box of
        those with a positive size, as getContentSizeForDesktopWidth.
    */
    static juce::Point<int> getContentSizeForUserAreas (const juce::Array<juce::Rectangle<int>>& userAreas);

    /** The user areas of the desktop's displays. */
    static juce::Array<juce::Rectangle<int>> getDesktopUserAreas();

    /** True when a saved window state names a window of a size the window allows that
        shows at least 32 x 32 pixels on one of the user areas. A state that fails (no
        display, garbled or out-of-range numbers) leaves the centred default.
    */
    static bool isRestorableWindowState (const juce::String& state, const juce::Array<juce::Rectangle<int>>& userAreas);

    /** How long after the last move or resize the window state is written. */
    static constexpr int windowStateSaveDelayMs = 10000;

    /** Writes the pending window state ("windowSavedState") and saves the settings file;
        runs 10 s after the last move or resize. Message thread.
    */
    void timerCallback() override;

    /** Creates the main component; the application sets it (the framework's own component
        otherwise).
    */
    static std::function<GenericAppComponent*()>& mainComponentFactory();

    GenericAppComponent* mainComponent = nullptr;
    bool windowStatePending = false;
    juce::String pendingWindowState;
    juce::Image windowIcon; // null until the icon reached the window and its peer (after the first paint)

    /** Restores a saved window state ("windowSavedState") at exactly its position and
        size, whatever the resize limits say: it is a state this window had. Message thread.
    */
    void restoreSavedWindowState (const juce::String& state);

    /** The smallest size the user may give the window: what a first start gives it on a
        desktop whose content comes out at its smallest (1024 x 601), plus the window
        manager's frame once that is known (the resize limits count it). Message thread.
    */
    juce::Point<int> getMinimumWindowSize();

private:
    void recordWindowState (bool needsSettings);

    /** Sets the resize limits to getMinimumWindowSize (nothing when they already are). */
    void applyResizeLimits();
    bool iconRequested = false;
    bool restoringWindowState = false; // the saved state comes back whatever the limits say

    /** Gives the window and its peer the icon. Message thread. */
    void applyIcon (const juce::Image& icon);
};
