#include "masks/addons/BrushPointListAddonEffectUI.h"

#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/BrushAddon.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/painted/SxLabel.h"

#include <cmath>

namespace
{
/** The tool strip: it shows the layer's tools but does not own them. The kit's image
    component deletes its children with itself, so the borrowed tools leave first. */
class BrushToolStrip : public SxImageComponent
{
public:
    BrushToolStrip()
        : SxImageComponent ({}) {}

    ~BrushToolStrip() override
    {
        for (auto& tool : borrowed)
            if (tool != nullptr)
                removeChildComponent (tool.getComponent());
    }

    void showTool (juce::Component* tool, const char* bounds)
    {
        borrowed.add (tool);
        addAndMakeVisible (tool);
        tool->setBounds (bounds);
    }

private:
    juce::Array<juce::Component::SafePointer<juce::Component>> borrowed;
};

const char* const sizeKey = "HandTintBrushBrushSize";
const char* const opacityKey = "HandTintBrushBrushOpacity";
const char* const toolKey = "HandTintBrushSelectedTool";

/** A stored number inside the range; fallback when missing or not a number. */
float storedValue (const SxPropertySet& set, const char* key, double fallback, double lowest, double highest)
{
    const double value = set.containsKey (key) ? set.getDoubleValue (key, fallback) : fallback;
    return (float) (std::isfinite (value) ? juce::jlimit (lowest, highest, value) : fallback);
}
} // namespace

BrushPointListAddonEffectUI::BrushPointListAddonEffectUI (Layer* host, bool startFilled)
    : BrushPointListAddon (host, startFilled)
{
}

BrushPointListAddonEffectUI::~BrushPointListAddonEffectUI()
{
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
    if (brushOnTool != nullptr)
        return;

    const auto make = [this] (bool erasing, const char* normalName, const char* downName)
    {
        const auto normal = getKitImage (normalName);
        auto tool = std::make_unique<SxBrushLineTool> (erasing ? "brushOffTool" : "brushOnTool", normal, normal, getKitImage (downName), erasing);
        setUpBrushTool (*tool, erasing, 0.2f);
        tool->lineCallback = this;
        tool->ownerCallback = this;
        return tool;
    };

    unownedOnTool = make (false, "icon_Mtab_brush_orig", "icon_Mtab_brush_orig_active");
    unownedOffTool = make (true, "icon_Mtab_brush_restore", "icon_Mtab_brush_restore_active");
    brushOnTool = unownedOnTool.get();
    brushOffTool = unownedOffTool.get();
}

void BrushPointListAddonEffectUI::createTools (Layer* layer)
{
    if (toolsDisabled || layer == nullptr)
        return;

    ensureTools();

    if (unownedOnTool != nullptr)
        layer->addTool (std::move (unownedOnTool), true);

    if (unownedOffTool != nullptr)
        layer->addTool (std::move (unownedOffTool), true);

    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
    {
        tool->setBrushSize (brushSize);
        tool->viewChanged();
    }
}

void BrushPointListAddonEffectUI::buildOptionsPanel (SxLayoutComponent& panel)
{
    ensureTools();
    uiBuilt = false;

    auto* reset = new SxImageButton ("resetToolButton");
    const auto resetImage = getKitImage ("icon_Mtab_reset");
    reset->setImages (false, true, true, resetImage, 1.0f, {}, resetImage, 1.0f, {}, getKitImage ("icon_Mtab_reset_active"), 1.0f, {});
    reset->setTooltip ("Reset all paint strokes");

    if (hostLayer != nullptr)
        reset->addListener (hostLayer);

    auto* caption = new juce::Label ("toolsLabel", "Brushes");
    caption->setFont (juce::Font (12.0f, juce::Font::plain));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setJustificationType (juce::Justification::centredLeft);
    caption->setInterceptsMouseClicks (false, false);
    panel.addRow (caption, false);
    caption->setBounds (2, 0, 190, 23);
    panel.setSpaceAfter (caption, -22);

    auto* strip = new BrushToolStrip();
    strip->setImage (getKitImage ("tool_divider_3"), juce::RectanglePlacement::stretchToFit);
    strip->setBounds ("-3, 15, left + 251, top + 47");
    strip->showTool (brushOnTool, "62, 3, left + 24, top + 24");
    strip->showTool (brushOffTool, "114, 3, left + 24, top + 24");
    strip->addAndMakeVisible (reset);
    reset->setBounds ("167, 3, left + 24, top + 24");
    panel.addRow (strip, true);
    panel.setSpaceBefore (strip, 14);

    auto* size = new SxProBrushSizeSlider ("manualBrushSizeSlider02", nullptr, "Brush Size");
    size->setRange (5.0, 250.0, 0.0);
    size->setValuePointer (&brushSize);
    size->addSliderListener (this);
    size->slider->setTooltip ("Increase the size of the brush strokes");
    panel.addRow (size, false);
    sizeSlider = size;

    auto* opacity = new SxLabelSliderPro ("manualBrushOpacitySlider02", nullptr, "Brush Opacity");
    opacity->setValuePointer (&brushOpacity);
    opacity->addSliderListener (this);
    opacity->slider->setTooltip ("Adjust the strength of the brush strokes");
    panel.addRow (opacity, false);
    opacitySlider = opacity;

    // The rows show the shared values at once, not only at the panel's next update.
    size->update();
    opacity->update();

    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
    {
        tool->setBrushSize (brushSize);
        tool->viewChanged();
    }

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

        tool->setBrushSize (brushSize);
        tool->setBrushOpacity (brushOpacity);
        tool->viewChanged();
    }

    if (component != nullptr && component->getName() == "resetToolButton")
    {
        removeAllStrokes();

        if (hostLayer != nullptr)
            hostLayer->notifyChanged (nullptr);
    }
}

void BrushPointListAddonEffectUI::selectThroughApp (SxBrushLineTool* tool)
{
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
        if (brushSize == 0.0f)
            return false;

        brushSize = std::max (brushSize - 25.0f, 5.0f);
    }
    else if (code == ']')
    {
        if (brushSize >= 250.0f)
            return false;

        brushSize = std::min (brushSize + 25.0f, 250.0f);
    }
    else
    {
        return false;
    }

    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, {});

    for (auto* slider : { static_cast<SxSlider*> (sizeSlider.getComponent()), static_cast<SxSlider*> (opacitySlider.getComponent()) })
        if (slider != nullptr)
            slider->update();

    updateUI();
    return true;
}

void BrushPointListAddonEffectUI::toolSelectionChanged (SxToolAccess* tool, bool isSelected)
{
    auto* component = dynamic_cast<juce::Component*> (tool);

    if (! isSelected || ! uiBuilt || component == nullptr)
        return;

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
    brushSize = storedValue (set, sizeKey, 120.0, 0.0, 250.0);
    brushOpacity = storedValue (set, opacityKey, 1.0, 0.0, 1.0);
    selectedTool = set.containsKey (toolKey) ? (set.getIntValue (toolKey, 0) != 0 ? 1 : 0) : 0;
}

void BrushPointListAddonEffectUI::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions*)
{
    setPropertyFloat (set, sizeKey, brushSize);
    setPropertyFloat (set, opacityKey, brushOpacity);
    setPropertyInt (set, toolKey, selectedTool);
}
