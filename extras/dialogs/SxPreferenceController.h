#pragma once

#include "widgets/base/SxComponent.h"

class ImageListButton;
class SxLabelSegmentController;
class SxPanelComponent;

//==============================================================================
/** The framework's settings panel "Settings": an "Image Quality" choice ("Low",
    "Medium", "High", stored under "sxPreferenceControllerImageQuality" at once), a
    "Rebuild Default Presets" button and a "Done" button. Escape acts as "Done". The
    owner sizes it, adds it, calls buildPanel and removes it when told through
    closeListener. Message thread.
*/
class SxPreferenceController : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener
{
public:
    /** Creates the component only. */
    SxPreferenceController();
    ~SxPreferenceController() override;

    /** Builds every control for the current size, reads the quality (default 2, "High")
        and takes the keyboard focus.
    */
    virtual void buildPanel();

    /** Stores the quality, saves the settings file and tells closeListener (when set) with
        the button that closed the panel. The panel stays where it is.
    */
    virtual void close (juce::Button* button);

    /** The quality choice changed: stored and saved at once. */
    void controlChanged (juce::Component* component) override;

    /** "Done" closes; "Rebuild Default Presets" rebuilds the built-in presets, then closes. */
    void buttonClicked (juce::Button* button) override;

    /** Escape acts as a click on "Done". */
    bool keyPressed (const juce::KeyPress& key) override;

    int imageQuality = 2;
    SxPanelComponent* panel = nullptr; // children, made by buildPanel
    SxLabelSegmentController* qualityControl = nullptr;
    ImageListButton* rebuildButton = nullptr;
    ImageListButton* closeButton = nullptr;
    SxControlChangedCallback* closeListener = nullptr; // not owned

private:
    void storeQuality();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPreferenceController)
};
