/*
 * Records brush gestures as strokes that can be replayed into a mask. While the user draws,
 * lineSegment adds each point to both the current stroke and the pending list, then asks the host
 * to render the dab's area; strokeCompleted empties both and stores one finished stroke instead.
 * The two renderToMask overloads share renderMode and differ in whether a render context supplies
 * the lists. Edits to the whole mask change only the filled flag and the stroke list. A
 * beginFullSizeRender must be matched by endFullSizeRender, or the strokes stay mapped to the
 * full-size image.
 */
#include "masks/addons/BrushPointListAddon.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/BrushAddon.h"
#include "widgets/base/SxKitImages.h"

#include <algorithm>

float BrushPointListAddon::brushSize = 120.0f;
float BrushPointListAddon::brushOpacity = 1.0f;
// Read when createTools runs, so a later change does not reach tools that already exist.
float BrushPointListAddon::toolSoftness = 1.0f;

BrushPointListAddon::BrushPointListAddon (Layer* host, bool startFilled)
    : AddonCallback (host), filled (startFilled)
{
}

BrushPointListAddon::~BrushPointListAddon()
{
    // The layer deletes its add-ons before its tools: the tools must not call back here.
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
        if (tool != nullptr)
            tool->lineCallback = nullptr;
}

//==============================================================================
void BrushPointListAddon::lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase)
{
    // Makes keyPressed ignore the size keys until strokeCompleted clears it.
    strokeInProgress = true;
    currentStroke.mOpacity = brushOpacity;
    currentStroke.mDiameter = brushSize;
    // The tool's identity decides the style, not the erase argument. The null test matters after
    // releaseUI: a null tool would otherwise equal the empty brushOffTool and count as erasing.
    currentStroke.strokeStyle = tool != nullptr && tool == brushOffTool.getComponent() ? 1 : 0;

    // Half the diameter plus a pixel of margin: size 120 gives a radius of 61.
    const auto area = brushDabRenderArea (hostLayer, point, brushSize * 0.5f + 1.0f);
    // Both lists take the point before the host is notified, so a render planned from that call
    // finds it.
    currentStroke.mLine.push_back (point);
    addPendingPoint (point);

    // The layer is marked changed with the dab's area: the composite re-renders it now.
    if (hostLayer != nullptr && area != SxBounds::empty())
        hostLayer->notifyChanged (&area);

    if (strokeListener != nullptr)
        strokeListener->lineSegment (tool, point, previous, brush, erase);
}

void BrushPointListAddon::strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points)
{
    strokeInProgress = false;
    // Only the points go; the settings stay until the next lineSegment overwrites them. The
    // pending points can be dropped because the stored stroke below contains the whole line.
    currentStroke.mLine.clear();
    clearPendingPoints();

    SxStroke stroke (SxPointList (points), 0u, brushOpacity);
    stroke.mDiameter = brushSize;
    stroke.mSoftness = 1.0f;
    stroke.strokeStyle = tool != nullptr && tool == brushOffTool.getComponent() ? 1 : 0;
    strokes.push_back (std::move (stroke));

    // Called after the stroke is stored, so the listener already finds it at the end of strokes.
    if (strokeListener != nullptr)
        strokeListener->strokeCompleted (tool, points);

    // A null area stands for the whole layer. This is off by default, as each dab has already
    // asked for its own area.
    if (notifyLayerOnStroke && hostLayer != nullptr)
        hostLayer->notifyChanged (nullptr);
}

//==============================================================================
std::vector<SxStrokePoint> BrushPointListAddon::takePendingPoints()
{
    return takePending();
}

void BrushPointListAddon::invertStrokes()
{
    // Base and strokes must flip together to give the opposite mask: an empty mask with one
    // painted spot (style 0) becomes a full one with that spot erased (style 1). Inverting again
    // restores styles 0 and 1, the two recorded here.
    filled = ! filled;

    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? 0 : 1;
}

void BrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode)
{
    // The null context selects the live lists, so this overload belongs on the message thread.
    renderMode (mode, nullptr, this, [&mask] (const std::vector<SxStroke>& list)
                { renderStrokes (mask, list); });
}

void BrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode, const LayerRenderContext& ctx)
{
    renderMode (mode, &ctx, this, [&mask] (const std::vector<SxStroke>& list)
                { renderStrokes (mask, list); });
}

std::unique_ptr<AddonRenderSnapshot> BrushPointListAddon::prepareRenderSnapshot()
{
    return copyForRender();
}

//==============================================================================
bool BrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    // The step comes last because it changes brushSize; the slider must be known to exist before
    // its range is read. With the range 5..250 a step is 25, so "]" takes 120 to 145, and 245 to
    // 250. At 250 the result is false and the key is left unused.
    if (strokeInProgress || brushOnSizeSlider == nullptr || ! stepBrushSize (key, brushSize, brushOnSizeSlider->slider->getRange()))
        return false;

    applyBrushSize();
    return true;
}

void BrushPointListAddon::applyBrushSize()
{
    // The sliders are updated silently, so this does not lead back into controlChanged.
    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, { brushOnSizeSlider, brushOffSizeSlider });
}

void BrushPointListAddon::removeAllStrokes()
{
    // Leaves filled as it is and requests no render; the caller has to do that.
    strokes.clear();

    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
        if (tool != nullptr)
            tool->points.clear();
}

void BrushPointListAddon::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    // Returns without a render: the size affects strokes still to be drawn, while finished ones
    // keep their own diameter.
    if (takeSliderBrushSize (component, brushSize, { brushOnSizeSlider, brushOffSizeSlider }))
        return applyBrushSize();

    const auto name = component->getName();

    // Either tool's row acts on the same strokes. Filling drops them all, erasing ones included,
    // so that the full base shows everywhere.
    if (name == "fillButton1" || name == "fillButton2")
    {
        filled = true;
        strokes.clear();
    }
    else if (name == "invertButton1" || name == "invertButton2")
    {
        invertStrokes();
    }
    else if (name == "clearButton1" || name == "clearButton2")
    {
        filled = false;
        strokes.clear();
    }
    else
    {
        // An unknown control changed nothing, so the render below is skipped.
        return;
    }

    // The strokes changed as a whole: the layer renders them again.
    if (hostLayer != nullptr)
        hostLayer->notifyChanged (nullptr);
}

SxBrushLineTool* BrushPointListAddon::addLineTool (Layer& layer, bool erasing, const char* normalName, const char* downName, float softness)
{
    auto owned = makeBrushLineTool (erasing, normalName, downName, softness, this, nullptr);
    // Taken before the move, which leaves owned empty; the layer owns the tool from then on.
    auto* tool = owned.get();
    layer.addTool (std::move (owned), true);
    return tool;
}

void BrushPointListAddon::createTools (Layer* layer)
{
    if (toolsDisabled || layer == nullptr)
        return;

    brushOnTool = addLineTool (*layer, false, "icon_Mtab_brush-on", "icon_Mtab_brush-on_active", toolSoftness);
    brushOffTool = addLineTool (*layer, true, "icon_Mtab_eraser", "icon_Mtab_eraser_active", toolSoftness);
    // The rows are built inside the tools' own panels, so the tools must exist first. Their
    // controls report to the layer, not directly to this add-on.
    brushOnSizeSlider = buildBrushOptionsRow (*brushOnTool->toolUIComponent, "1", brushSize, "Increase the size of the brush strokes", *layer);
    brushOffSizeSlider = buildBrushOptionsRow (*brushOffTool->toolUIComponent, "2", brushSize, "Changes the diameter of the brush.", *layer);
    applyBrushSize();
}

void BrushPointListAddon::sourceImageChanged (SxImageRgbaBytes*, bool)
{
    // The strokes themselves are kept, with their coordinates unchanged.
    cachedMask.reset();
    refreshSelectedBrushCursor (brushOnTool, brushOffTool);
}

void BrushPointListAddon::releaseUI()
{
    releaseBrushTools (hostLayer, { brushOnTool.getComponent(), brushOffTool.getComponent() });
    // The sliders sit in the tools' panels and go with them. The strokes survive, so createTools
    // can build a new set of tools over the same data.
    brushOnTool = brushOffTool = nullptr;
    brushOnSizeSlider = brushOffSizeSlider = nullptr;
}

void BrushPointListAddon::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    // A mask cached at working size must not serve the full-size render; endFullSizeRender drops
    // it again for the opposite reason.
    cachedMask.reset();
    mapStrokesToFullSize (workingImage, fullSizeImage);
}

void BrushPointListAddon::endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    cachedMask.reset();
    restoreWorkingSizeStrokes();
}
