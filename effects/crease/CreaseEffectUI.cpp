/*
 * Builds the crease effect's settings page and canvas tool strip, and turns what they report back
 * into edits of the effect. The controls hold pointers to the effect's own fields, so a slider
 * edits the model directly and the callbacks here refresh the panels, store an undo state and
 * notify. Reports that only select something refresh the interface without an undo state. The
 * panels and the two canvas tools are raw pointers shared by these methods, so each rebuild lets
 * go of the old ones before making new ones, and code that can run without them tests for null.
 */
#include "effects/crease/CreaseEffect.h"

#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/effectui/SxEffectPanels.h"
#include "effects/tools/SxCreaseTool.h"
#include "effects/tools/SxLightTool.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"

namespace
{
const char* const lightToolTip = "Drag light around to move light and shadow direction. Use sub-menus to edit, delete and clone a selected light. Click anywhere on the desktop area to hide and show lights.";
const char* const creaseToolTip = "Create manual crease lines by dragging from a start area to an end area. Click anywhere on the desktop area to hide and show the existing crease lines.";
const char* const resetTip = "Reset the lighting or crease lines (depending on which tool is currently selected).";

/** The effect's tool strip ("toolComponent"): it owns its captions and reset button, but
    the canvas tools it shows belong to the effect, so it lets go of them when it goes
    first (a tool deleted first leaves the strip by itself).
*/
class CreaseToolStrip : public SxComponent
{
public:
    CreaseToolStrip()
        : SxComponent ("toolComponent")
    {
        // The bounds in createTools are laid out for this height of 27: captions run from y 3 to
        // 26, the tools from 1 to 26, and the reset button from 2 to 27.
        setSize (768, 27);
    }

    ~CreaseToolStrip() override
    {
        for (auto& tool : borrowedTools)
            if (tool != nullptr)
                removeChildComponent (tool.getComponent());
    }

    // Lends a tool to the strip; the tool must not be null. The bounds are a left, top, right,
    // bottom expression, in which left and top are the tool's own edges: "210, 1, left + 25, top +
    // 25" puts a 25 by 25 square at (210, 1).
    void showTool (juce::Component* tool, const char* bounds)
    {
        borrowedTools.add (tool);
        addAndMakeVisible (tool);
        tool->setBounds (bounds);
    }

private:
    // A SafePointer turns null when its component is deleted, which is how the destructor tells a
    // tool that went first from one it still has to detach.
    juce::Array<juce::Component::SafePointer<juce::Component>> borrowedTools;
};

void addToolCaption (juce::Component& strip, const char* name, const char* text, const char* bounds)
{
    auto* label = new SxLabel (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    // Clicks on the caption's text pass through to whatever lies beneath it.
    label->setInterceptsMouseClicks (false, false);
    strip.addAndMakeVisible (label);
    label->setBounds (bounds);
}

/** A reset button with its three pictures at full opacity, reporting to listener. */
SxImageButton* makeResetButton (const juce::String& name, const char* normal, const char* down, juce::Button::Listener* listener)
{
    auto* button = new SxImageButton (name);
    const auto normalImage = getKitImage (normal);
    // The hover picture is the normal one, so the button changes its look only while pressed. The
    // name given above matters too, because controlChanged decides by name what a reset does.
    button->setImages (false, true, true, normalImage, 1.0f, {}, normalImage, 1.0f, {}, getKitImage (down), 1.0f, {});
    button->setTooltip (resetTip);
    button->addListener (listener);
    return button;
}

/** The tool's options panel, created when the tool has none yet. */
SxComponent& optionsPanelOf (SxTool& tool)
{
    // The tool owns the panel, so later calls return the same one with the controls already added
    // to it.
    if (tool.toolUIComponent == nullptr)
        tool.toolUIComponent = std::make_unique<SxComponent> ("toolUIComponent");

    return *tool.toolUIComponent;
}
} // namespace

//==============================================================================
void CreaseEffect::dropPanel (juce::Component* panel)
{
    // A null panel is accepted, so the first build can call this before any panel exists. The
    // caller's pointer is left as it was and must be cleared by the caller, as beginAdjustPage
    // does.
    if (panel == nullptr)
        return;

    // Off every page first, so no page (nor a re-built layout) keeps a row deleted here.
    for (auto* p : getSettingsPages())
        p->removeRow (panel);

    delete panel;
}

// Clears out the old tools and panels, lets the base build its pages, and returns the first page
// set up as the Adjust tab. It returns null when the base made no page, and callers must stop
// there. The page comes back without this effect's rows: the caller adds them, then lays the page
// out.
SxMainTabComponent* CreaseEffect::beginAdjustPage()
{
    // The base deletes the tools of the layer's list: tools kept there (the option-panel
    // layout) leave through the effect's own release, so no pointer outlives its tool.
    for (const auto& tool : getTools())
        if (tool.get() == lightTool || tool.get() == creaseTool)
        {
            // This takes tools out of the list being looped over, so the loop must end right after
            // it. One call is enough, since it releases both tools.
            releaseTools();
            break;
        }

    dropPanel (mainUI);
    dropPanel (backgroundUI);
    mainUI = nullptr;
    backgroundUI = nullptr;

    Layer::buildSettingsUI();
    const auto pages = getSettingsPages();

    if (pages.empty())
        return nullptr;

    auto* page = pages.front();
    page->rebuild (5, 3);
    page->setName ("Adjust");
    const auto adjust = getKitImage ("icon_tab_adjust");
    const auto adjustActive = getKitImage ("icon_tab_adjust_active");
    page->setTabImages (adjust, adjustActive, adjustActive);

    if (page->tabButton != nullptr)
        page->tabButton->setImages (false, true, true, adjust, 1.0f, {}, adjust, 1.0f, {}, adjustActive, 1.0f, {});

    return page;
}

// Binds the panel to the effect's fields by address, so the effect must outlive the panel.
void CreaseEffect::appendBackgroundPanel (SxMainTabComponent& page)
{
    backgroundUI = new BackgroundUI();
    backgroundUI->callback = this;
    backgroundUI->tileBackgroundColorPicker2->colorPointer = &backgroundColor;
    backgroundUI->backgroundColorStrengthSlider->setValuePointer (&backgroundStrength);
    backgroundUI->imageStyleSegmentController->setValuePointer (&backgroundStyleMode);
    // The same integer the segment control writes, so the panel's own view of the style cannot
    // differ from the control's.
    backgroundUI->styleMode = &backgroundStyleMode;
    backgroundUI->paperTintColorPicker->colorPointer = &backgroundPaperColor;
    backgroundUI->imageBackgroundColorSlider->setValuePointer (&backgroundPaperTintStrength);
    page.addRow (backgroundUI, false);
    page.setSpaceBefore (backgroundUI, -15);
}

// The order matters: both panels must exist and have their pointers bound before updateUI fills
// them from the model.
void CreaseEffect::buildSettingsUI()
{
    auto* page = beginAdjustPage();

    if (page == nullptr)
        return;

    mainUI = new CreaseMainUI();
    mainUI->callback = this;
    page->addRow (mainUI, false);
    mainUI->perspectiveSlider->setValuePointer (&perspective);
    // The render clamps the seed to 0..1 and turns it into a whole number from 50 to 2050, so 0.5
    // gives 1050 and 0.5003 still gives 1050, the same crinkle map. The other four sliders here do
    // not enter that number.
    mainUI->variationSlider->setValuePointer (&seed);
    mainUI->imageSizeSlider->setValuePointer (&imageSize);
    mainUI->paperTextureSlider->setValuePointer (&paperTextureStrength);
    mainUI->textureScaleSlider->setValuePointer (&textureScale);

    appendBackgroundPanel (*page);
    page->layoutNow();
    updateUI();
}

// Makes the strip and both tools, in one of two layouts. With option panels the layer's tool list
// owns the tools and each tool gets its own reset button; otherwise the strip shows the tools, the
// effect keeps ownership, and one reset button serves both. The captions are added either way.
juce::Component* CreaseEffect::createTools()
{
    Layer::createTools();
    releaseTools(); // a new strip brings new tools

    auto* app = getAppComponentAccess();
    const bool optionPanels = app != nullptr && app->usesToolOptionPanels();
    auto* strip = new CreaseToolStrip();

    addToolCaption (*strip, "showLightLabel", "Light Tool", "154, 3, left + 65, top + 23");
    const auto lightOver = getKitImage (optionPanels ? "icon_tool_light_active" : "tool_light-active");
    lightTool = new SxLightTool ("lightTool", getKitImage (optionPanels ? "icon_tool_light" : "tool_light"), lightOver, lightOver, this, shading.get());
    lightTool->document = app != nullptr ? app->getDocumentAccess() : nullptr;
    lightTool->setTooltip (lightToolTip);

    addToolCaption (*strip, "addCreaseLabel", "Crease Tool", "250, 3, left + 70, top + 23");
    const auto creaseOver = getKitImage ("tool_diagnol-active");
    creaseTool = new SxCreaseTool ("creaseTool", getKitImage ("tool_diagnol"), creaseOver, creaseOver, this);
    creaseTool->document = lightTool->document;
    creaseTool->setTooltip (creaseToolTip);

    addToolCaption (*strip, "resetLabel", "Reset", "365, 3, left + 40, top + 23");

    if (optionPanels)
    {
        // Ownership moves to the layer's list, while lightTool and creaseTool stay as plain
        // pointers to the same objects. releaseTools depends on this when it asks the list for
        // them back.
        addTool (std::unique_ptr<SxTool> (lightTool), true);
        addTool (std::unique_ptr<SxTool> (creaseTool), true);

        // The two names differ so that controlChanged can tell the light tool's reset from the
        // crease tool's.
        for (auto [tool, name] : { std::pair<SxTool*, const char*> { creaseTool, "resetSegmentButton" }, { lightTool, "resetSegmentButtonLight" } })
        {
            auto* reset = makeResetButton (name, "icon_Mtab_reset", "icon_Mtab_reset_active", this);
            optionsPanelOf (*tool).addAndMakeVisible (reset);
            reset->setBounds ("0, 3, left + 24, top + 24");
        }
    }
    else
    {
        strip->showTool (lightTool, "210, 1, left + 25, top + 25");
        strip->showTool (creaseTool, "320, 1, left + 25, top + 25");
        auto* reset = makeResetButton ("resetSegmentButton", "tool_reset", "tool_reset-hover", this);
        strip->addAndMakeVisible (reset);
        reset->setBounds ("394, 2, left + 45, top + 25");
    }

    selectTool (creaseTool);
    return strip;
}

// The panel pointers are only cleared here, not deleted as in dropPanel, whereas the tools are
// really destroyed by releaseTools.
void CreaseEffect::releaseUI()
{
    Layer::releaseUI();
    backgroundUI = nullptr;
    mainUI = nullptr;
    releaseTools();
}

void CreaseEffect::releaseTools()
{
    // Takes the member pointer by reference so that it can be nulled, which makes a second release
    // do nothing.
    const auto release = [this] (auto*& tool)
    {
        if (tool == nullptr)
            return;

        if (auto* services = getLayerAppServices())
        {
            // The host and the services must let go of the tool while it still exists, so both
            // calls come before it is destroyed.
            if (auto* host = services->getAppLayerCallback())
                host->setCurrentTool (nullptr);

            services->forgetTool (tool);
        }

        // The option-panel layout lent the tool to the layer's list: take it back first.
        auto owned = removeTool (tool);

        // Exactly one owner destroys the tool: if the list held it, the returned pointer does so
        // when this lambda ends; if not, the tool belonged to the effect and is deleted here.
        if (owned == nullptr)
            delete tool;

        tool = nullptr;
    };

    release (lightTool);
    release (creaseTool);
}

void CreaseEffect::selectCreaseInTool (int index)
{
    if (creaseTool != nullptr)
        creaseTool->selectSegment (index);
}

void CreaseEffect::showLightInTool (SxLight* light)
{
    if (lightTool != nullptr)
        lightTool->buildLightControls (light);
}

void CreaseEffect::updateUI()
{
    Layer::updateUI();

    if (backgroundUI != nullptr)
    {
        backgroundUI->update();
        // The lists show the model's choices (an owner's choice is not reported back).
        backgroundUI->backgroundPaperImageList->selectItemNamed (backgroundPaper);
    }

    if (mainUI != nullptr)
    {
        mainUI->update();
        mainUI->textureImageList->selectItemNamed (paperTextureFileName);
    }
}

//==============================================================================
void CreaseEffect::controlChanged (juce::Component* component)
{
    // A null component gives an empty name, which matches no button, but the refresh, undo state
    // and notification below still happen.
    const auto name = component != nullptr ? component->getName() : juce::String();
    const bool lightToolSelected = lightTool != nullptr && lightTool->isSelected();

    // The shared button follows the selected tool: creases are reset unless the light tool is
    // selected, in which case a default light is added and its controls shown. The light tool's
    // own button does nothing here while that tool is not selected.
    if (name == "resetSegmentButton" && ! lightToolSelected)
        resetCreases();
    else if ((name == "resetSegmentButton" || name == "resetSegmentButtonLight") && lightToolSelected)
        if (addDefaultLight())
            showLightInTool (shading->lights.getLast());

    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

// The index is a position in the archive folder's entry names, so the list has to show them in
// that same order.
void CreaseEffect::imageListItemSelected (GenericImageList* list, int index)
{
    if (list == nullptr)
        return;

    const auto name = list->getName();
    const bool textureList = name == "textureImageList";

    if (! textureList && name != "backgroundPaperImageList")
        return;

    // The lists name entries of these folders; an index outside them is ignored.
    const auto entries = getResourceArchiveEntryNames (textureList ? resourceFolderPaperTextures : resourceFolderBackgroundPapers, false);

    // With 5 entries, 0 to 4 pass, while -1 and 5 are ignored.
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return;

    const auto& entry = entries[index];

    // A list reports its current index again when it opens and closes: nothing changes.
    if (entry == (textureList ? paperTextureFileName : backgroundPaper))
        return;

    if (textureList)
        setPaperTexture (entry);
    else
        backgroundPaper = entry;

    saveUndoState();
    notifyChanged (nullptr);
}

//==============================================================================
void CreaseEffect::lightsChanged (SxLight*)
{
    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

// A selection is not an edit, so no undo state is stored and no change is notified, unlike in
// lightsChanged.
void CreaseEffect::lightSelected (SxLight* light)
{
    showLightInTool (light);
    updateUI();
}

void CreaseEffect::refresh()
{
    updateUI();
}

void CreaseEffect::segmentChanged (int index)
{
    // The controls are rebuilt for this crease before the undo state and the notification; without
    // a tool the edit is still recorded.
    if (creaseTool != nullptr)
        creaseTool->buildSegmentControls (index);

    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

void CreaseEffect::segmentSelected (int index)
{
    if (creaseTool != nullptr)
        creaseTool->buildSegmentControls (index);

    updateUI();
}
