#pragma once

#include "masks/addons/BrushPointListAddon.h"
#include "widgets/base/SxToolAccess.h"

#include <memory>

class SxLayoutComponent;
class SxLabelSliderPro;
class SxProBrushSizeSlider;
class SxPropertySet;

//==============================================================================
/** The point-list brush add-on for layers that show its tools in the effect's own options
    panel: a tool strip (paint, erase, reset) and the "Brush Size" and "Brush Opacity"
    sliders, the size, opacity and chosen tool saved in the layer's settings, and the keys
    B/O, E, "[" and "]". Message thread.
*/
class BrushPointListAddonEffectUI : public BrushPointListAddon,
                                    public juce::Slider::Listener,
                                    public juce::Button::Listener,
                                    public SxToolCallback
{
public:
    BrushPointListAddonEffectUI (Layer* host, bool filled);
    ~BrushPointListAddonEffectUI() override;

    /** "B"/"O" and "E" make the paint or erase tool current (false: the key goes on);
        "[" and "]" step the shared size by 25 within 5..250 (false at 0 or at 250). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Fills the panel: the "Brushes" caption, the tool strip with the reset button, the
        size and opacity sliders; then makes the chosen tool current. */
    virtual void buildOptionsPanel (SxLayoutComponent& panel);

    /** Both tools take the shared size and opacity; the reset button removes every stroke. */
    void controlChanged (juce::Component* component) override;

    /** Makes the two tools when they do not exist (held here until a layer takes them). */
    void ensureTools() override;

    /** ensureTools, then the layer takes both tools (no option rows). */
    void createTools (Layer* layer) override;

    /** Reads "HandTintBrushBrushSize" (120 when missing or not a number; 0..250),
        "HandTintBrushBrushOpacity" (1; 0..1) and "HandTintBrushSelectedTool" (0). */
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;

    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void buttonClicked (juce::Button* button) override { controlChanged (button); }

    /** Once the panel is built, the selected tool becomes the saved choice and the host
        layer hears of it. */
    void toolSelectionChanged (SxToolAccess* tool, bool isSelected) override;

    int selectedTool = 0; // 0 brushOnTool, 1 brushOffTool
    juce::Component::SafePointer<SxProBrushSizeSlider> sizeSlider;
    juce::Component::SafePointer<SxLabelSliderPro> opacitySlider;
    bool uiBuilt = false;

private:
    /** Makes the tool current through the application unless it already is. */
    void selectThroughApp (SxBrushLineTool* tool);

    // Tools made before a layer took them (ensureTools before createTools).
    std::unique_ptr<SxBrushLineTool> unownedOnTool, unownedOffTool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushPointListAddonEffectUI)
};
