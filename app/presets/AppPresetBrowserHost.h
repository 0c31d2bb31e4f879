#pragma once

#include "panels/presets/PresetBrowserHost.h"

class GenericAppComponent;

//==============================================================================
/** What the preset strips ask of the application, answered from the application
    component: its switches, the current effect group, the effect layer, the save dialog
    and the busy overlay. The component owns it and registers it while it exists.
    Message thread.
*/
class AppPresetBrowserHost : public PresetBrowserHost
{
public:
    explicit AppPresetBrowserHost (GenericAppComponent& owner);

    /** Unregisters itself when it is still the registered host. */
    ~AppPresetBrowserHost() override;

    bool isLayerStackMode() const override;
    bool showsProjectsCategory() const override;
    juce::String getProjectExtension() const override;

    /** The effects of the current effect group, in group order. */
    std::vector<Layer*> getCurrentEffectGroupEffects() override;

    /** The document's effect layer; before a photo is open, the current group's first
        effect (the one a photo would open with).
    */
    Layer* getCurrentEffectLayer() override;

    void showSavePresetDialog() override;
    void openProject (const juce::File& file) override;

    /** The "Projects" category's save: the component's saveProject. */
    void saveProject (const juce::File& file) override;

    /** "Loading ..." style overlays of the strips: a spinning overlay over the picture. */
    void showActivityOverlay (const juce::String& message) override;
    void hideActivityOverlay() override;
    juce::LookAndFeel* getMainWindowLookAndFeel() override;

private:
    GenericAppComponent& app;
};
