#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Layer;

//==============================================================================
/** What the preset strips use of the application component beyond the kit's access
    (widgets/base/SxAppAccess.h) and the layers' services: its framework switches, the
    current effect group, and the few application operations a strip button starts. The
    application component implements it and registers itself while it exists; the
    defaults are those of this product (single-effect mode, no projects). Message thread.
*/
class PresetBrowserHost
{
public:
    virtual ~PresetBrowserHost() = default;

    //==============================================================================
    // Framework switches
    /** The multi-layer stack: presets lie in one flat folder and layer presets exist. */
    virtual bool isLayerStackMode() const { return false; }

    /** The category strip offers a "Projects" category. */
    virtual bool showsProjectsCategory() const { return false; }

    /** The extension of project files, without the dot. */
    virtual juce::String getProjectExtension() const { return "ohp"; }

    //==============================================================================
    // The document
    /** The effects (registry prototypes, not owned) of the current effect group, in group
        order; empty when there is none.
    */
    virtual std::vector<Layer*> getCurrentEffectGroupEffects() { return {}; }

    /** The effect layer of the document (the layer stack's index 1), or null. */
    virtual Layer* getCurrentEffectLayer() { return nullptr; }

    //==============================================================================
    // Operations the strips start
    /** Opens the dialog that names and saves a preset of the current settings. */
    virtual void showSavePresetDialog() {}

    /** Writes the document as a project file (errors are the application's to show). */
    virtual void saveProject (const juce::File&) {}

    /** Opens a project file; its render takes down the activity overlay when it completes. */
    virtual void openProject (const juce::File&) {}

    /** Shows the application's busy overlay with the message over the picture view. */
    virtual void showActivityOverlay (const juce::String& /*message*/) {}

    /** Takes the busy overlay down. */
    virtual void hideActivityOverlay() {}

    /** The look-and-feel of the main window, for pop-up menus; null for the default. */
    virtual juce::LookAndFeel* getMainWindowLookAndFeel() { return nullptr; }
};

/** The registered application, or null (before start-up, after teardown, in tests
    without one). Message thread.
*/
PresetBrowserHost* getPresetBrowserHost() noexcept;

/** Registers (or with null clears) the application. Message thread. */
void setPresetBrowserHost (PresetBrowserHost* host) noexcept;
