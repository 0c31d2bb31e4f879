#pragma once

#include "panels/presets/PresetManager.h"
#include "widgets/dialogs/SxNamingDialog.h"

//==============================================================================
/** The framework's category strip: its segments are the sub-folders of "EffectPresets"
    (the preset categories) instead of the current group's effects, optionally led by a
    "Projects" category through which project files are saved and opened. Everything
    else is the preset strip's. Message thread only.
*/
class PresetManagerCategory : public PresetManager,
                              public SxNamingDialogCallback
{
public:
    PresetManagerCategory();
    ~PresetManagerCategory() override;

    /** Offers (or not) the "Projects" category, first in the list. */
    virtual void setProjectsEnabled (bool enabled);

    /** Handles the first category of that exact name as a click on its segment; nothing
        when there is none.
    */
    virtual void selectCategoryByName (const juce::String& name);

    /** The category folders directly inside "EffectPresets", in natural name order; with
        projects offered, "Projects" first (created when missing).
    */
    juce::Array<juce::File> getCategoryFolders();

    /** The category folders' names. */
    std::vector<juce::String> getSegmentNames() override;

    /** The selected category's folder. */
    juce::File getCurrentPresetFolder() override;

    /** Shows category index as selected and lists it. Nothing outside the list. */
    void selectSegmentIndex (int index) override;

    /** Effect changes do not move the category selection. */
    void selectEffectByName (const juce::String&) override {}

    /** Builds the strip on the first call (categories as segments, "User Presets" when
        there is none); later calls reload the list.
    */
    void buildUI() override;

    void setEnabled (bool shouldBeEnabled) override;

    /** A project of the "Projects" category opens (no photo needed); other presets as
        the preset strip.
    */
    void presetClicked (const juce::File& file) override;

    void buttonClicked (juce::Button* button) override;
    void segmentSelected (int index, PresetSegmentController* bar, juce::Button* segment) override;

    /** The name of a project to save: asks before replacing one, then saves behind the
        activity overlay.
    */
    void nameEntered (const juce::String& name, SxNamingDialog* dialog) override;

    /** The answer of the "Replace Project?" box: 1 (OK) saves, anything else abandons. */
    void replaceProjectAnswered (int result);

    void timerCallback (int timerId) override;

    bool projectsEnabled = false;

    /** The project to save (timer 1000) or to open (timer 1001). */
    static juce::File pendingProjectFile;

    static constexpr int saveProjectTimer = 1000;
    static constexpr int openProjectTimer = 1001;
    static constexpr int projectDelayMs = 100;

protected:
    PresetImageList* createImageList() override;

private:
    void startProjectSave();
    juce::File getListFolder() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerCategory)
};
