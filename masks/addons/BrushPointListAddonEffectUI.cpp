/*
 * Gives a layer's options panel a paint tool, an erase tool and two sliders, and keeps them in
 * step with one brush size and opacity. A slider move or a bracket key changes the shared value
 * first, and both tools then take it over. The tools are made once, on whichever comes first of
 * building the panel or handing tools to a layer, and are held here until a layer takes them. The
 * chosen tool is remembered as 0 or 1, so it can be saved and made current again when the panel is
 * next built.
 */
#include "masks/addons/BrushPointListAddonEffectUI.h"

#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/BrushAddon.h"
#include "masks/addons/BrushPanelParts.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/painted/SxLabel.h"

#include <cmath>

namespace
{
const char* const sizeKey = "HandTintBrushBrushSize";
const char* const opacityKey = "HandTintBrushBrushOpacity";
const char* const toolKey = "HandTintBrushSelectedTool";

} // namespace

BrushPointListAddonEffectUI::BrushPointListAddonEffectUI (Layer* host, bool startFilled)
    : BrushPointListAddon (host, startFilled)
{
}

BrushPointListAddonEffectUI::~BrushPointListAddonEffectUI()
{
    // The layer may keep both tools after this object is gone, so their link back to it is cut
    // here.
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
        if (tool != nullptr)
            tool->ownerCallback = nullptr;

    for (auto* slider : { static_cast<SxSlider*> (sizeSlider.getComponent()), static_cast<SxSlider*> (opacitySlider.getComponent()) })
        if (slider != nullptr)
            slider->addSliderListener (nullptr);

    // Tools no layer took yet die with the add-on; the application forgets them first.
    for (auto* tool : { unownedOnTool.get(), unownedOffTool.get() })
        if (tool != nullptr)
            if (auto* services = getLayerAppServices())
                services->forgetTool (tool);
}

void BrushPointListAddonEffectUI::ensureTools()
{
    // Both tools are made together, so testing one is enough; a second call keeps the existing
    // pair.
    if (brushOnTool != nullptr)
        return;

    unownedOnTool = makeBrushLineTool (false, "icon_Mtab_brush_orig", "icon_Mtab_brush_orig_active", 0.2f, this, this);
    unownedOffTool = makeBrushLineTool (true, "icon_Mtab_brush_restore", "icon_Mtab_brush_restore_active", 0.2f, this, this);
    // These pointers stay usable after the owning pointers have handed the tools to a layer, so
    // the rest of the class works through them.
    brushOnTool = unownedOnTool.get();
    brushOffTool = unownedOffTool.get();
}

void BrushPointListAddonEffectUI::createTools (Layer* layer)
{
    if (toolsDisabled || layer == nullptr)
        return;

    // The panel may have been built earlier, in which case the tools exist and are handed over as
    // they are.
    ensureTools();
    giveToolsToLayer (*layer, unownedOnTool, unownedOffTool);
    sizeBrushes (brushSize, { brushOnTool, brushOffTool });
}

void BrushPointListAddonEffectUI::buildOptionsPanel (SxLayoutComponent& panel)
{
    ensureTools();
    // Selecting a tool at the end of this method can call toolSelectionChanged. While the flag is
    // false that call returns early, so building the panel neither rewrites selectedTool nor
    // notifies the layer.
    uiBuilt = false;

    auto* reset = makeResetToolButton (hostLayer, "Reset all paint strokes");
    addBrushToolStrip (panel, "tool_divider_3", { { brushOnTool, "62, 3, left + 24, top + 24" }, { brushOffTool, "114, 3, left + 24, top + 24" } }, reset, "167, 3, left + 24, top + 24");

    // The sliders get the addresses of brushSize and brushOpacity and write there themselves;
    // controlChanged relies on this and merely passes the values on.
    const auto [size, opacity] = addBrushSliders (panel, "02", &brushSize, &brushOpacity, this, "Increase the size of the brush strokes");
    sizeSlider = size;
    opacitySlider = opacity;

    // The rows show the shared values at once, not only at the panel's next update.
    size->update();
    opacity->update();

    sizeBrushes (brushSize, { brushOnTool, brushOffTool });

    if (hostLayer != nullptr)
        hostLayer->selectTool (selectedTool != 0 ? brushOffTool.getComponent() : brushOnTool.getComponent());

    uiBuilt = true;
}

void BrushPointListAddonEffectUI::controlChanged (juce::Component* component)
{
    // The sliders have already written the shared values.
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
    {
        if (tool == nullptr)
            continue;

        // Both tools are updated, not just the current one, so switching between paint and erase
        // keeps the same brush.
        tool->setBrushSize (brushSize);
        tool->setBrushOpacity (brushOpacity);
        tool->viewChanged();
    }

    // The reset button is recognised by its component name, so renaming it would silently
    // disconnect it.
    if (component != nullptr && component->getName() == "resetToolButton")
    {
        removeAllStrokes();

        if (hostLayer != nullptr)
            hostLayer->notifyChanged (nullptr);
    }
}

void BrushPointListAddonEffectUI::selectThroughApp (SxBrushLineTool* tool)
{
    // A tool that is already selected is left alone, so repeated key presses do not select it
    // again.
    if (tool == nullptr || tool->isSelected())
        return;

    if (auto* services = getLayerAppServices())
        if (auto* app = services->getAppLayerCallback())
            app->setCurrentTool (tool);
}

bool BrushPointListAddonEffectUI::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == 'B' || code == 'O' || code == 'b' || code == 'o')
    {
        selectThroughApp (brushOnTool);
        return false;
    }

    if (code == 'E' || code == 'e')
    {
        selectThroughApp (brushOffTool);
        return false;
    }

    if (code == '[')
    {
        // From 120 the steps are 95, 70, 45, 20 and then 5, because 20 - 25 is raised to the
        // minimum. At 5 the key is still consumed though nothing changes; a stored size of 0 stays
        // 0.
        if (brushSize == 0.0f)
            return false;

        brushSize = std::max (brushSize - 25.0f, 5.0f);
    }
    else if (code == ']')
    {
        if (brushSize >= 250.0f)
            return false;

        // From 120 the steps end 220, 245, 250, the last one cut from 270; from 0 the first step
        // gives 25.
        brushSize = std::min (brushSize + 25.0f, 250.0f);
    }
    else
    {
        return false;
    }

    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, {});

    // The keys changed the value behind the sliders' backs, so they are told to read it again.
    for (auto* slider : { static_cast<SxSlider*> (sizeSlider.getComponent()), static_cast<SxSlider*> (opacitySlider.getComponent()) })
        if (slider != nullptr)
            slider->update();

    updateUI();
    return true;
}

void BrushPointListAddonEffectUI::toolSelectionChanged (SxToolAccess* tool, bool isSelected)
{
    auto* component = dynamic_cast<juce::Component*> (tool);

    // Of the two calls a tool switch can cause, the one for the tool losing its selection is
    // ignored.
    if (! isSelected || ! uiBuilt || component == nullptr)
        return;

    // A component with another name leaves the saved choice unchanged, but the layer is still told
    // below.
    if (component->getName() == "brushOnTool")
        selectedTool = 0;
    else if (component->getName() == "brushOffTool")
        selectedTool = 1;

    if (hostLayer != nullptr)
        hostLayer->controlChanged (component);
}

void BrushPointListAddonEffectUI::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions*)
{
    // 0 stays possible ("[" then does nothing); anything else is kept to what the slider shows.
    brushSize = storedSetting (set, sizeKey, 120.0, 0.0, 250.0);
    brushOpacity = storedSetting (set, opacityKey, 1.0, 0.0, 1.0);
    // Any stored number other than 0 counts as the erase tool, so selectedTool is 0 or 1 after
    // loading.
    selectedTool = set.containsKey (toolKey) ? (set.getIntValue (toolKey, 0) != 0 ? 1 : 0) : 0;
}

void BrushPointListAddonEffectUI::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions*)
{
    setPropertyFloat (set, sizeKey, brushSize);
    setPropertyFloat (set, opacityKey, brushOpacity);
    setPropertyInt (set, toolKey, selectedTool);
}
