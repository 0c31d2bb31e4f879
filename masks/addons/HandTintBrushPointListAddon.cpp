/*
 * Records brush and eraser strokes for a layer, replays them as a coverage mask, and builds the
 * tools and option pages used to paint them. The brush tools report points to lineSegment, which
 * gathers the running stroke; strokeCompleted stamps it with the present settings and appends it
 * to strokes, and renderToMask draws a list of strokes. Control changes arrive in controlChanged,
 * which tells the controls apart by component name. ensureTools has to run before tools are placed
 * or selected; createTools passes them to the layer, and releaseUI ends their life.
 */
#include "masks/addons/HandTintBrushPointListAddon.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "filters/brush/SxBrush.h"
#include "masks/addons/BrushAddon.h"
#include "masks/addons/BrushPanelParts.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/ColorHistoryAddon.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/layout/SxTabController.h"

#include <algorithm>
#include <cmath>
#include <limits>

// These five are static, so the add-ons of all layers share them: loading one layer's settings
// changes what the next stroke on another layer uses. Finished strokes are unaffected, because
// strokeCompleted copies the values into them.
float HandTintBrushPointListAddon::brushSize = 120.0f;
float HandTintBrushPointListAddon::brushOpacity = 1.0f;
float HandTintBrushPointListAddon::toolSoftness = 1.0f;
float HandTintBrushPointListAddon::hueVariance = 0.5f;
// 0 is the paint brush, 1 the eraser, 2 the eye dropper and -1 no tool. The same number picks the
// page in the tab controller, which holds this variable's address.
int HandTintBrushPointListAddon::selectedTool = 0;

namespace
{
// These names go to the application's user settings and seed the colour of a new add-on;
// savedColourKeys below go into the layer's own property set and have no alpha entry.
const char* const userColourKeys[] = { "BrushAddonColor.red", "BrushAddonColor.green", "BrushAddonColor.blue", "BrushAddonColor.alpha" };
const int userColourDefaults[] = { 255, 128, 128, 255 };
const char* const savedColourKeys[] = { "brushColor.red", "brushColor.green", "brushColor.blue" };
const char* const sizeKey = "HandTintBrushBrushSize";
const char* const opacityKey = "HandTintBrushBrushOpacity";
const char* const toolKey = "HandTintBrushSelectedTool";
const char* const paletteKey = "SxLabelColorPickerWithColorHistoryPaletteName";
const char* const defaultPaletteName = "Color Palette : ";

// Byte places of the packed colour: alpha lowest, then red, green, blue.
constexpr int redShift = 8, greenShift = 16, blueShift = 24;

uint32_t byteAt (uint32_t colour, int shift) { return (colour >> shift) & 0xffu; }

// Replaces one byte and keeps the other three: withByte (0x806040ff, redShift, 0x12) gives
// 0x806012ff. The value is masked as well, so a number above 255 cannot spill into the
// neighbouring channel.
uint32_t withByte (uint32_t colour, int shift, uint32_t value)
{
    return (colour & ~(0xffu << shift)) | ((value & 0xffu) << shift);
}

/** The low byte of a stored channel number: one that is not a number reads as the
    fallback; one beyond int's range is held at its edge before the truncation. */
uint32_t lowByteOfStored (double value, double fallback)
{
    // This test comes before the limit because a NaN compares false with both edges and would pass
    // through jlimit unchanged.
    if (! std::isfinite (value))
        value = fallback;

    // Converting a double outside int's range to int is undefined in C++, hence the limit before
    // the cast. The low byte is then kept without clamping to 255: 127.9 gives 127, 300 gives 44
    // and -1 gives 255.
    const auto limited = juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value);
    return (uint32_t) (int) limited & 0xffu;
}

LayerCallback* appLayerHost()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getAppLayerCallback() : nullptr;
}

/** Makes the tool current through the application unless it is missing or already is. */
void selectThroughApp (SxTool* tool)
{
    if (tool == nullptr || tool->isSelected())
        return;

    if (auto* app = appLayerHost())
        app->setCurrentTool (tool);
}

ColorHistoryAddon* appColourHistory()
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? app->getColorHistory() : nullptr;
}

// Decides where the tool controls live: in the application's bar, built by buildSubToolBarRow, or
// in the options panel, built by buildToolStrip and buildPages. Without application access the
// answer is false and the panel gets them.
bool appShowsSubToolBar()
{
    auto* app = getAppComponentAccess();
    return app != nullptr && app->showsSubToolBar();
}

/** A sub-tool-bar caption: 190 x 23, then placed by the bounds expression. */
void addBarCaption (juce::Component& row, const juce::String& name, const juce::String& text, const char* bounds)
{
    auto* caption = makeBrushPanelCaption (name, text);
    row.addAndMakeVisible (caption);
    // The expression lists left, top, right and bottom and replaces this size: "210, 3, left + 90,
    // top + 23" ends as 90 x 23.
    caption->setSize (190, 23);
    caption->setBounds (bounds);
}

/** One sub-tool-bar slider: range and step, value shown without notifying anyone. */
SxSlider* makeBarSlider (const juce::String& name, juce::Rectangle<int> bounds, double lowest, double highest, double step, float value, Layer* listener, const juce::String& tooltip)
{
    auto* slider = new SxSlider (name, nullptr);
    slider->setBounds (bounds);
    // The range goes in before the value, because a slider limits a new value to the range it has
    // at that moment; a size of 120 set first could be cut to the default range.
    slider->slider->setRange (lowest, highest, step);
    slider->slider->setValue (value, juce::dontSendNotification);
    slider->slider->setTooltip (tooltip);

    if (listener != nullptr)
        slider->addSliderListener (listener);

    return slider;
}
} // namespace

//==============================================================================
HandTintBrushPointListAddon::HandTintBrushPointListAddon (Layer* host, bool startFilled)
    : AddonCallback (host), filled (startFilled)
{
    auto* app = getAppComponentAccess();
    auto* settings = app != nullptr ? app->getUserSettings() : nullptr;

    // All four bytes are written, so nothing of the previous colour remains. Alpha is last in the
    // key list but lowest in the packed colour, hence its shift of 0; the others get 8, 16 and 24.
    // The defaults 255, 128, 128, 255 pack to 0x8080ffff.
    for (int i = 0; i < 4; ++i)
    {
        const int value = settings != nullptr ? settings->getIntValue (userColourKeys[i], userColourDefaults[i]) : userColourDefaults[i];
        const int shift = i == 3 ? 0 : redShift + 8 * i;
        brushColour = withByte (brushColour, shift, (uint32_t) value);
    }
}

HandTintBrushPointListAddon::~HandTintBrushPointListAddon()
{
    detachColourHistory();

    // The layer deletes its add-ons before its tools: the tools must not call back here.
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
    {
        if (tool != nullptr)
        {
            tool->lineCallback = nullptr;
            tool->ownerCallback = nullptr;
        }
    }

    if (eyeDropperTool != nullptr)
    {
        eyeDropperTool->callback = nullptr;
        eyeDropperTool->ownerCallback = nullptr;
    }

    // Only a listener that is still this add-on is removed. A slider that was given another
    // listener since keeps it.
    for (auto& slider : listeningSliders)
        if (slider != nullptr && slider->ownerListener == this)
            slider->addSliderListener (nullptr);

    if (colorPicker != nullptr && colorPicker->owner == this)
        colorPicker->owner = nullptr;

    // Tools no layer took yet die with the add-on; the application forgets them first.
    for (auto* tool : { static_cast<SxTool*> (unownedOnTool.get()), static_cast<SxTool*> (unownedOffTool.get()), static_cast<SxTool*> (unownedEyeDropper.get()) })
        if (tool != nullptr)
            if (auto* services = getLayerAppServices())
                services->forgetTool (tool);
}

// Used by both the destructor and releaseUI, and it must run while colorPicker still points to the
// picker, since that pointer is what the history's listener is compared with.
void HandTintBrushPointListAddon::detachColourHistory()
{
    // Only when the history's listener is this add-on's own picker: another row may
    // have taken it since.
    auto* history = appColourHistory();

    if (history != nullptr && colorPicker != nullptr && history->listener == static_cast<ColorHistoryChangedCallback*> (colorPicker.getComponent()))
        history->setChangedCallback (nullptr);
}

//==============================================================================
int HandTintBrushPointListAddon::styleFor (const SxBrushLineTool* tool, int current) const
{
    // Style 1 erases and any other style paints. The null tests matter: without them a null tool
    // would equal an eraser pointer that is null too, and the stroke would count as erasing. A
    // tool that is neither brush leaves the current style as it is.
    if (tool != nullptr && tool == brushOffTool.getComponent())
        return 1;

    if (tool != nullptr && tool == brushOnTool.getComponent())
        return paintStyle();

    return current;
}

// Takes one new point of the running stroke. The point is stored and also queued as pending before
// the listener and the host hear of it, so whatever they trigger already finds it.
void HandTintBrushPointListAddon::lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase)
{
    strokeInProgress = true;
    currentStroke.mDiameter = brushSize;
    currentStroke.strokeStyle = styleFor (tool, currentStroke.strokeStyle);

    // The reach of the dab is half the diameter plus one pixel, cut to a whole number: size 120
    // gives 61, size 25 gives 13.
    const auto area = brushDabRenderArea (hostLayer, point, (float) (int) (brushSize * 0.5f + 1.0f));
    // mLine and brushDiameterList grow together, one diameter for each point, and strokeCompleted
    // clears both; keep them the same length.
    currentStroke.mLine.push_back (point);
    currentStroke.brushDiameterList.push_back (brushSize);
    addPendingPoint (point);

    if (strokeListener != nullptr)
        strokeListener->lineSegment (tool, point, previous, brush, erase);

    // The layer is marked changed with the dab's area: the composite re-renders it now.
    if (hostLayer != nullptr && area != SxBounds::empty())
        hostLayer->notifyChanged (&area);
}

// Closes the running stroke. Colour, opacity and colour variance are read here and not at each
// point, so a value changed during the stroke applies to the whole of it.
void HandTintBrushPointListAddon::strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points)
{
    strokeInProgress = false;
    // The pending points are part of the stroke that is about to join strokes, so the queue is
    // emptied here to keep them from being taken again as new ones.
    clearPendingPoints();

    currentStroke.mColor = brushColour;
    currentStroke.mOpacity = brushOpacity;
    currentStroke.mDiameter = brushSize;
    currentStroke.mSoftness = 1.0f;
    currentStroke.hueVariance = hueVariance;
    currentStroke.strokeStyle = styleFor (tool, currentStroke.strokeStyle);
    strokes.push_back (currentStroke);

    // Only the two lists are emptied. The style stays in currentStroke and is what styleFor
    // returns for a tool it does not recognise.
    currentStroke.mLine.clear();
    currentStroke.brushDiameterList.clear();

    if (strokeListener != nullptr)
        strokeListener->strokeCompleted (tool, points);
}

//==============================================================================
std::vector<SxStrokePoint> HandTintBrushPointListAddon::takePendingPoints()
{
    return takePending();
}

// Swaps the base between filled and empty and turns each painting stroke into an erasing one and
// the reverse. An empty base with a painted stroke thus becomes a full base with that stroke cut
// out. Both halves must change together, or the strokes would act on the wrong base.
void HandTintBrushPointListAddon::invertStrokes()
{
    filled = ! filled;

    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? paintStyle() : 1;
}

// selectedTool is shared between add-ons, so it cannot tell alone whether this one is in use; its
// own tool must exist too. With the eye dropper (2) or no tool (-1) both questions answer false.
bool HandTintBrushPointListAddon::isPaintToolActive() const { return brushOnTool != nullptr && selectedTool == 0; }
bool HandTintBrushPointListAddon::isEraseToolActive() const { return brushOffTool != nullptr && selectedTool == 1; }

namespace
{
/** Every stroke's coverage: its line resampled a fifth of its diameter apart, each point
    a dab of a brush of the whole diameter (softness 0.2, opacity 0.75); style 1 erases. */
void renderCoverage (SxImageAlphaByte& mask, std::vector<SxHandTintStroke> list)
{
    // The order of the list counts: an eraser stroke removes only the coverage of strokes before
    // it, and a later painting stroke can cover the same place again.
    for (auto& stroke : list)
    {
        // Strokes come from the pointer or a full-size mapping; a diameter that is not a
        // usable number paints nothing, one beyond the largest tip is held there.
        const float d = stroke.mDiameter;

        if (! std::isfinite (d) || d < 1.0f)
            continue;

        // The tip gets a whole diameter, so 25.9 becomes 25. The skip above leaves at least 1
        // here.
        const float diameter = (float) (int) std::min (d, SxBrush::maxTipDiameter);
        SxPointList points;
        // The spacing uses the stroke's unrounded and unlimited diameter: 120 puts the points 24
        // apart. As diameters below 1 were skipped, the step is never under 0.2, which also rules
        // out a zero step.
        resamplePolyline (stroke.mLine, points, stroke.mDiameter / 5.0f);

        // One tip serves all dabs of the stroke. Softness and opacity are fixed here; the stroke's
        // own mSoftness and mOpacity play no part in the coverage.
        SxBrush brush (diameter, 0.2f, 0.75f);
        brush.buildTip();

        for (const auto& p : points)
        {
            if (stroke.strokeStyle == 1)
                eraseBrushDab (mask, nullptr, p, brush, 1.0f);
            else
                paintBrushDab (mask, nullptr, p, 255, brush, 1.0f);
        }
    }
}
} // namespace

void HandTintBrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode)
{
    // Draws without a render context, with this add-on as the source of the strokes. The lambda
    // borrows mask by reference, so it must not be kept beyond this call; the list arrives by
    // value and is moved on without another copy.
    renderMode (mode, nullptr, this, [&mask] (std::vector<SxHandTintStroke> list)
                { renderCoverage (mask, std::move (list)); });
}

void HandTintBrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode, const LayerRenderContext& ctx)
{
    // The same drawing with the render's context passed along, so renderMode can take it into
    // account when it supplies the strokes.
    renderMode (mode, &ctx, this, [&mask] (std::vector<SxHandTintStroke> list)
                { renderCoverage (mask, std::move (list)); });
}

std::unique_ptr<AddonRenderSnapshot> HandTintBrushPointListAddon::prepareRenderSnapshot()
{
    return copyForRender();
}

//==============================================================================
bool HandTintBrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Accepts both cases of a capital letter: 'B' is 66, and 66 - 65 + 97 gives 98, the code of
    // 'b'.
    const auto letter = [code] (char c)
    { return code == c || code == c - 'A' + 'a'; };

    if (letter ('B') || letter ('O'))
        selectThroughApp (brushOnTool);
    else if (letter ('E'))
        selectThroughApp (brushOffTool);
    else if (letter ('I'))
        selectThroughApp (eyeDropperTool);

    // The tool letters come through here as well and return false after selecting; only a bracket
    // key can return true.
    if (code != '[' && code != ']')
        return false;

    // The step follows the size before the change: 6 below 50, else 12.
    if (code == '[' ? brushSize == 0.0f : brushSize == 250.0f)
        return false;

    // Going up and then down need not return to the start: 49 grows by 6 to 55, and 55 shrinks by
    // 12 to 43. The ends are held, so 245 grows to 250 and 8 shrinks to 5.
    const float step = brushSize < 50.0f ? 6.0f : 12.0f;
    brushSize = code == '[' ? std::max (brushSize - step, 5.0f) : std::min (brushSize + step, 250.0f);

    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, {});
    updateUI();
    return true;
}

void HandTintBrushPointListAddon::selectCurrentTool()
{
    // The order must match the meaning of selectedTool, which is the index. The range test below
    // runs before the array is read, and -1 becomes a null tool, which leaves none selected.
    SxTool* tools[] = { brushOnTool, brushOffTool, eyeDropperTool };

    if (hostLayer == nullptr || selectedTool < -1 || selectedTool > 2)
        return;

    hostLayer->selectTool (selectedTool == -1 ? nullptr : tools[selectedTool]);
}

void HandTintBrushPointListAddon::viewChanged()
{
    refreshSelectedBrushCursor (brushOnTool, brushOffTool);
}

//==============================================================================
void HandTintBrushPointListAddon::updateUI()
{
    for (auto* tool : { static_cast<SxTool*> (brushOnTool), static_cast<SxTool*> (brushOffTool), static_cast<SxTool*> (eyeDropperTool) })
        if (tool != nullptr)
            tool->refreshOptions();

    if (tabController != nullptr)
        tabController->update();
}

// Keeps the colour as the starting colour of add-ons made later, whose constructor reads the same
// four keys. Without application settings nothing is stored.
void HandTintBrushPointListAddon::saveColourToUserSettings() const
{
    auto* app = getAppComponentAccess();
    auto* settings = app != nullptr ? app->getUserSettings() : nullptr;

    if (settings == nullptr)
        return;

    settings->setValue (userColourKeys[0], (int) byteAt (brushColour, redShift));
    settings->setValue (userColourKeys[1], (int) byteAt (brushColour, greenShift));
    settings->setValue (userColourKeys[2], (int) byteAt (brushColour, blueShift));
    settings->setValue (userColourKeys[3], (int) byteAt (brushColour, 0));
    app->saveUserSettings();
}

// Copies the shared size and opacity into both brushes, not just the selected one, so that
// switching between them keeps the same settings.
void HandTintBrushPointListAddon::applyBrushSettings()
{
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
    {
        if (tool == nullptr)
            continue;

        tool->setBrushSize (brushSize);
        tool->setBrushOpacity (brushOpacity);
        tool->viewChanged();
    }
}

// The one entry for changes of controls and tools. The names compared here must equal those given
// where the components are built; a renamed control would quietly fall through to updateUI. The
// colour and brush settings are stored first whatever the sender, and a null component counts as
// an unnamed one.
void HandTintBrushPointListAddon::controlChanged (juce::Component* component)
{
    saveColourToUserSettings();
    applyBrushSettings();

    const auto name = component != nullptr ? component->getName() : juce::String();

    if (name == "manualBrushSizeSlider01" || name == "manualBrushSizeSlider02" || name == "manualBrushOpacitySlider01" || name == "manualBrushOpacitySlider02")
    {
        if (auto* app = appLayerHost())
            app->saveUndoState();
    }
    else if (name == "brushOnTool" || name == "brushOffTool")
    {
        if (tabController != nullptr)
            tabController->update();

        if (optionsPanel != nullptr)
            optionsPanel->relayout();
    }
    else if (name == "fillButton1" || name == "fillButton2" || name == "clearButton1" || name == "clearButton2")
    {
        // "fillButton1" and "fillButton2" give true, the two clear buttons false. The strokes go
        // as well, so the new base is all that remains.
        filled = name.startsWith ("fill");
        strokes.clear();
    }
    else if (name == "invertButton1" || name == "invertButton2")
    {
        invertStrokes();
    }
    else if (name == "resetToolButton")
    {
        if (brushOnTool != nullptr)
            brushOnTool->points.clear();
    }
    else if (name == "HandTintBrushColorPicker")
    {
        // The name is cut to the same length as in loadFromPropertySet, so it comes back from a
        // saved layer unchanged.
        if (colorPicker != nullptr && colorPicker->paletteLabel != nullptr)
            paletteName = colorPicker->paletteLabel->getText().substring (0, maxPaletteNameLength);

        if (auto* app = appLayerHost())
            app->saveUndoState();

        return; // the picker's change needs no refresh of the controls
    }

    updateUI();
}

void HandTintBrushPointListAddon::colorPicked (juce::Component* picker, uint32_t colour)
{
    // The colour has to be stored before the host is told, because controlChanged writes
    // brushColour to the user settings.
    brushColour = colour;

    if (hostLayer != nullptr)
        hostLayer->controlChanged (picker);
}

void HandTintBrushPointListAddon::toolSelectionChanged (SxToolAccess* tool, bool isSelected)
{
    auto* component = dynamic_cast<juce::Component*> (tool);

    // Deselection is ignored, so selectedTool keeps the last choice when a tool is merely let go.
    // Selections made while the options panel is being built are ignored too: uiBuilt is false
    // until its last line.
    if (! isSelected || ! uiBuilt || component == nullptr)
        return;

    const auto name = component->getName();

    if (name == "brushOnTool")
        selectedTool = 0;
    else if (name == "brushOffTool")
        selectedTool = 1;
    else if (name == "eyeDropperTool")
        selectedTool = 2;

    if (hostLayer != nullptr)
        hostLayer->controlChanged (component);
}

void HandTintBrushPointListAddon::colourPicked (SxEyeDropperTool* tool, const SxStrokePoint& point, bool shiftDown)
{
    if (strokeListener != nullptr)
        strokeListener->colourPicked (tool, point, shiftDown);
}

//==============================================================================
void HandTintBrushPointListAddon::ensureTools()
{
    // The three tools are made together, so testing one is enough. createTools and
    // buildOptionsPanel both call this, and whichever comes first makes the tools for the other.
    if (brushOnTool != nullptr)
        return;

    unownedOnTool = makeBrushLineTool (false, paintToolImage(), paintToolDownImage(), toolSoftness, this, this);
    unownedOnTool->setTooltip (paintToolTip());
    unownedOffTool = makeBrushLineTool (true, "icon_Mtab_brush_restore", "icon_Mtab_brush_restore_active", toolSoftness, this, this);
    unownedOffTool->setTooltip ("Erase the paint : keyboard ( E )");

    const auto dropper = getKitImage ("icon_Mtab_eye-dropper");
    unownedEyeDropper = std::make_unique<SxEyeDropperTool> ("eyeDropperTool", dropper, dropper, getKitImage ("icon_Mtab_eye-dropper_active"), this);
    unownedEyeDropper->setBounds ("0, 0, left + 50, top + 27");
    unownedEyeDropper->setTooltip ("Color Selection Tool is a quick way to isolate areas for fast and accurate painting. Example: If you choose a green color a mask is "
                                   "created for all the green areas found in the image, to add more colors to the mask hold the SHIFT key and click on the new color. "
                                   "You can also select this tool with keyboard ( I ).");
    unownedEyeDropper->ownerCallback = this;

    // These pointers only observe. They stay usable after the owning pointers have passed the
    // tools to the layer.
    brushOnTool = unownedOnTool.get();
    brushOffTool = unownedOffTool.get();
    eyeDropperTool = unownedEyeDropper.get();
}

void HandTintBrushPointListAddon::createTools (Layer* layer)
{
    if (toolsDisabled || layer == nullptr)
        return;

    ensureTools();
    // From here the layer owns the tools. Any that ensureTools made and no layer took stay in the
    // unowned pointers, which the destructor and releaseUI look after.
    giveToolsToLayer (*layer, unownedOnTool, unownedOffTool, unownedEyeDropper);

    if (appShowsSubToolBar())
        for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
            if (tool != nullptr)
                buildSubToolBarRow (*tool);

    sizeBrushes (brushSize, { brushOnTool, brushOffTool });
}

void HandTintBrushPointListAddon::buildSubToolBarRow (SxBrushLineTool& tool)
{
    // The tool must already have its toolUIComponent, which is used without a test. Each brush
    // gets a row of its own, with the same control names in both and the size and opacity as they
    // are now.
    auto& row = *tool.toolUIComponent;
    auto* reset = makeResetToolButton (hostLayer, "Resets all paint strokes");
    row.addAndMakeVisible (reset);
    reset->setBounds (0, 3, 20, 20);

    addBarCaption (row, "brushSize", "Brush Size:", "30, 3, left + 190, top + 23");
    row.addAndMakeVisible (makeBarSlider ("manualBrushSizeSlider", { 95, 5, 120, 21 }, 5.0, 250.0, 1.0, brushSize, hostLayer, "Increase the size of the brush strokes : keyboard ( ] )"));
    addBarCaption (row, "brushOpacity", "Opacity:", "210, 3, left + 90, top + 23");
    row.addAndMakeVisible (makeBarSlider ("manualBrushOpacitySlider", { 262, 5, 120, 21 }, 0.0, 1.0, 0.01, brushOpacity, hostLayer, "Adjust the strength of the brush strokes"));
}

//==============================================================================
void HandTintBrushPointListAddon::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions*)
{
    // 0 stays possible ("[" then does nothing); anything else is kept to what the slider shows.
    brushSize = storedSetting (set, sizeKey, 120.0, 0.0, 250.0);
    // Like the size and the tool, this lands in a static member and so becomes the setting of the
    // other add-ons too.
    brushOpacity = storedSetting (set, opacityKey, 1.0, 0.0, 1.0);

    const int tool = set.getIntValue (toolKey, 0);
    // A tool number outside -1 to 2 becomes 0, the paint brush, so a damaged value never reaches
    // the tool and page lookups.
    selectedTool = tool >= -1 && tool <= 2 ? tool : 0;

    // Red, green and blue go to shifts 8, 16 and 24; a missing one reads as 120. Alpha is not
    // stored with the layer, so it keeps the value brushColour already has.
    for (int i = 0; i < 3; ++i)
    {
        const double value = set.containsKey (savedColourKeys[i]) ? set.getDoubleValue (savedColourKeys[i], 120.0) : 120.0;
        brushColour = withByte (brushColour, redShift + 8 * i, lowByteOfStored (value, 120.0));
    }

    const auto name = set.getValue (paletteKey, defaultPaletteName).substring (0, maxPaletteNameLength);
    paletteName = name.isEmpty() ? juce::String (defaultPaletteName) : name;
}

// Writes the settings but not the strokes. The channels go out as floats from 0 to 255, which
// loadFromPropertySet reads back as doubles.
void HandTintBrushPointListAddon::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions*)
{
    setPropertyFloat (set, sizeKey, brushSize);
    setPropertyFloat (set, opacityKey, brushOpacity);
    setPropertyInt (set, toolKey, selectedTool);
    setPropertyFloat (set, savedColourKeys[0], (float) byteAt (brushColour, redShift));
    setPropertyFloat (set, savedColourKeys[1], (float) byteAt (brushColour, greenShift));
    setPropertyFloat (set, savedColourKeys[2], (float) byteAt (brushColour, blueShift));
    setPropertyString (set, paletteKey, paletteName);
}

void HandTintBrushPointListAddon::sourceImageChanged (SxImageRgbaBytes*, bool)
{
    // The cached mask belongs to the previous picture and may not fit the new one.
    cachedMask.reset();
    viewChanged();
}

void HandTintBrushPointListAddon::releaseUI()
{
    // The selected tool is noted before the tools go, so that selectCurrentTool can restore it
    // when the panel is built again. If none is selected, the earlier choice stays.
    if (brushOnTool != nullptr && brushOnTool->isSelected())
        selectedTool = 0;
    else if (brushOffTool != nullptr && brushOffTool->isSelected())
        selectedTool = 1;
    else if (eyeDropperTool != nullptr && eyeDropperTool->isSelected())
        selectedTool = 2;

    detachColourHistory();

    // Tools the layer holds go back through it; tools it never took die here.
    const bool hadTools = brushOnTool != nullptr || brushOffTool != nullptr || eyeDropperTool != nullptr;
    releaseBrushTools (hostLayer, { brushOnTool.getComponent(), brushOffTool.getComponent(), eyeDropperTool.getComponent() });

    // The application must not keep a released tool as its current one. hadTools was read before
    // the release, since the pointers may be null by now.
    if (auto* app = appLayerHost(); app != nullptr && hadTools)
        app->setCurrentTool (nullptr);

    unownedOnTool.reset();
    unownedOffTool.reset();
    unownedEyeDropper.reset();
    // Clearing brushOnTool is what lets ensureTools make a new set the next time; while it is set,
    // that method returns at once.
    brushOnTool = brushOffTool = nullptr;
    eyeDropperTool = nullptr;
    clearSelectionButton = nullptr;
    tabController = nullptr;
}

void HandTintBrushPointListAddon::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    // The cached mask has the working size, so it is dropped before the strokes are mapped to the
    // full-size picture. endFullSizeRender has to follow, or the strokes would stay in full-size
    // coordinates.
    cachedMask.reset();
    mapStrokesToFullSize (workingImage, fullSizeImage);
}

void HandTintBrushPointListAddon::endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    cachedMask.reset();
    restoreWorkingSizeStrokes();
}

//==============================================================================
void HandTintBrushPointListAddon::buildToolStrip (SxLayoutComponent& panel)
{
    addBrushToolStrip (panel, "tool_divider_2or4", { { brushOnTool, "33, 3, left + 24, top + 24" }, { brushOffTool, "86, 3, left + 24, top + 24" }, { eyeDropperTool, "140, 3, left + 24, top + 24" } }, makeResetToolButton (hostLayer, "Resets all paint strokes"), "194, 3, left + 24, top + 24");
}

void HandTintBrushPointListAddon::buildPages (SxTabController& tabs, bool compact)
{
    const auto addSliders = [this] (SxLayoutComponent& page, const char* suffix, const juce::String& sizeTip)
    {
        // The sliders work directly on the shared size and opacity through these addresses. They
        // are noted in listeningSliders so that the destructor can take this add-on off them.
        const auto [size, opacity] = addBrushSliders (page, suffix, &brushSize, &brushOpacity, this, sizeTip);
        listeningSliders.add (size);
        listeningSliders.add (opacity);
    };

    // The pages follow selectedTool: 0 for the paint brush, 1 for the eraser, 2 for the eye
    // dropper. With the compact layout the sliders are left out, as buildSubToolBarRow provides
    // them.
    auto& paint = *tabs.pages[0];

    if (! compact)
        addSliders (paint, "01", {});

    // Only paint style 0 gets a colour picker; with another style colorPicker is not set here,
    // which is why its users test it for null.
    if (paintStyle() == 0)
    {
        auto* picker = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", appColourHistory(), &brushColour, false, false);
        picker->owner = this;
        paint.addRow (picker, false);

        if (picker->paletteLabel != nullptr)
            picker->paletteLabel->setText (paletteName, juce::dontSendNotification);

        if (picker->picker != nullptr)
            picker->picker->setTooltip ("Click to choose a color to paint on your image");

        colorPicker = picker;
    }

    paint.layoutNow();

    if (! compact)
        addSliders (*tabs.pages[1], "02", "Increase the size of the brush strokes : keyboard ( ] )");

    tabs.pages[1]->layoutNow();

    if (! compact)
    {
        auto& selection = *tabs.pages[2];
        auto* variance = new SxLabelSliderPro ("hueVarianceSlider", nullptr, "Color Variance");
        variance->setValuePointer (&hueVariance);
        variance->addSliderListener (this);
        variance->addSliderListener (hostLayer); // the row keeps one listener: the host's
        variance->slider->setTooltip ("Move the slider right to add similar colors to the mask or move left to reduce the amount");
        // This slider is not added to listeningSliders: its listener is now the host and not this
        // add-on, so the destructor has nothing to detach.
        selection.addRow (variance, false);

        auto* clear = new SxThreeImageButton ("clearSelectionButton", "Clear Selection", false);
        clear->setBounds ("15, 0, left + 214, top + 23");

        if (hostLayer != nullptr)
            clear->addListener (hostLayer);

        clear->setEnabled (false);
        clear->setTooltip ("Remove the Color Selection mask (You can also press X in the top left corner of your image)");
        selection.addRow (clear, true);
        clearSelectionButton = clear;
    }

    tabs.pages[2]->layoutNow();
}

void HandTintBrushPointListAddon::buildOptionsPanel (SxLayoutComponent* panel)
{
    if (panel == nullptr)
        return;

    // The tools must exist before buildToolStrip places them and sizeBrushes sets their size.
    ensureTools();
    optionsPanel = panel;
    uiBuilt = false;
    const bool compact = appShowsSubToolBar();

    // With the sub tool bar the application's strip shows the tools: a component has one parent.
    if (! compact)
        buildToolStrip (*panel);

    auto* tabs = new SxTabController (&selectedTool, "toolEffectTabController");
    tabs->setBounds ("0, 0, left + 230, top + 200");
    tabController = tabs;
    panel->addRow (tabs, false);
    // buildPages indexes pages 0 to 2 directly, so all three have to be created first.
    tabs->createPages (3, 0, 0);
    buildPages (*tabs, compact);
    tabs->update();

    sizeBrushes (brushSize, { brushOnTool, brushOffTool });
    // Runs while uiBuilt is still false, so restoring the last tool is not taken for a user's
    // choice and does not reach controlChanged through toolSelectionChanged.
    selectCurrentTool();
    uiBuilt = true;
}
