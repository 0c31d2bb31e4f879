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
                       private juce::Timer
{
public:
    OrloMainWindow();

    /** Removes the menu bar, then deletes the main component with everything it owns. */
    ~OrloMainWindow() override;

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

    /** The content size for a desktop whose user areas span totalWidth pixels: 0.3 x the
        width clamped to 1024..1920 wide, and 0.65 x the unclamped value (at least 601) high.
    */
    static juce::Point<int> getContentSizeForDesktopWidth (int totalWidth);

    /** Creates the main component; the application sets it (the framework's own component
        otherwise).
    */
    static std::function<GenericAppComponent*()>& mainComponentFactory();

    GenericAppComponent* mainComponent = nullptr;
    bool windowStatePending = false;
    juce::String pendingWindowState;

private:
    void recordWindowState (bool needsSettings);
    void timerCallback() override;
};
