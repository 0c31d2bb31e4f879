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
float BrushPointListAddon::toolSoftness = 1.0f;

namespace
{
/** What a render of the add-on reads. */
struct PointListSnapshot : AddonRenderSnapshot
{
    std::vector<SxStroke> strokes;
    SxStroke currentStroke;
    bool strokeInProgress = false;
    std::vector<SxStrokePoint> pendingPoints;
    uint64_t lastSerial = 0; // the serial of the last pending point copied
};
} // namespace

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
SxBounds BrushPointListAddon::dabRenderArea (const SxStrokePoint& point) const
{
    const SxImageRgbaBytes* image = hostLayer != nullptr ? hostLayer->getOutputImage() : nullptr;

    // Before the first render there is no output yet: the source image has its size.
    if ((image == nullptr || image->isEmpty()) && hostLayer != nullptr && hostLayer->getLayerCallback() != nullptr)
        image = hostLayer->getLayerCallback()->getSourceImage();

    if (image == nullptr || image->isEmpty())
        return SxBounds::empty();

    const float r = brushSize * 0.5f + 1.0f;
    SxBounds area { point.x - r, point.y - r, point.x + r, point.y + r };
    area.clipTo ({ 0.0f, 0.0f, (float) image->width - 1.0f, (float) image->height - 1.0f });
    return area;
}

void BrushPointListAddon::lineSegment (SxBrushLineTool* tool, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase)
{
    strokeInProgress = true;
    currentStroke.mOpacity = brushOpacity;
    currentStroke.mDiameter = brushSize;
    currentStroke.strokeStyle = tool != nullptr && tool == brushOffTool.getComponent() ? 1 : 0;

    const auto area = dabRenderArea (point);
    currentStroke.mLine.push_back (point);
    pendingPoints.push_back (point);
    pendingSerials.push_back (nextSerial++);

    // The layer is marked changed with the dab's area: the composite re-renders it now.
    if (hostLayer != nullptr && area != SxBounds::empty())
        hostLayer->notifyChanged (&area);

    if (strokeListener != nullptr)
        strokeListener->lineSegment (tool, point, previous, brush, erase);
}

void BrushPointListAddon::strokeCompleted (SxBrushLineTool* tool, std::vector<SxStrokePoint>& points)
{
    strokeInProgress = false;
    currentStroke.mLine.clear();
    pendingPoints.clear();
    pendingSerials.clear();

    SxStroke stroke (SxPointList (points), 0u, brushOpacity);
    stroke.mDiameter = brushSize;
    stroke.mSoftness = 1.0f;
    stroke.strokeStyle = tool != nullptr && tool == brushOffTool.getComponent() ? 1 : 0;
    strokes.push_back (std::move (stroke));

    if (strokeListener != nullptr)
        strokeListener->strokeCompleted (tool, points);

    if (notifyLayerOnStroke && hostLayer != nullptr)
        hostLayer->notifyChanged (nullptr);
}

//==============================================================================
void BrushPointListAddon::dropRenderedPoints()
{
    const auto drawn = renderedSerial.load();
    const auto kept = std::find_if (pendingSerials.begin(), pendingSerials.end(), [drawn] (uint64_t s)
                                    { return s > drawn; });
    const auto count = std::distance (pendingSerials.begin(), kept);
    pendingSerials.erase (pendingSerials.begin(), kept);
    pendingPoints.erase (pendingPoints.begin(), pendingPoints.begin() + count);
}

std::vector<SxStrokePoint> BrushPointListAddon::takePendingPoints()
{
    dropRenderedPoints();
    auto taken = std::move (pendingPoints);
    pendingPoints.clear();
    pendingSerials.clear();
    return taken;
}

void BrushPointListAddon::invertStrokes()
{
    filled = ! filled;

    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? 0 : 1;
}

std::vector<SxStroke> BrushPointListAddon::strokesForMode (int mode, const std::vector<SxStroke>& finished, const SxStroke& current, bool drawing, const std::vector<SxStrokePoint>& pending)
{
    std::vector<SxStroke> list;

    if (mode == 0 || mode == 3)
        list = finished;

    if (drawing && (mode == 2 || mode == 3))
        list.push_back (current);

    if (drawing && mode == 1)
    {
        SxStroke recent (SxPointList (pending), current.mColor, current.mOpacity);
        recent.mDiameter = current.mDiameter;
        recent.mSoftness = current.mSoftness;
        recent.strokeStyle = current.strokeStyle;
        list.push_back (std::move (recent));
    }

    return list;
}

void BrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode)
{
    dropRenderedPoints();
    renderStrokes (mask, strokesForMode (mode, strokes, currentStroke, strokeInProgress, pendingPoints));

    if (mode == 1 || mode == 2)
    {
        pendingPoints.clear();
        pendingSerials.clear();
    }
}

void BrushPointListAddon::renderToMask (SxImageAlphaByte& mask, int mode, const LayerRenderContext& ctx)
{
    auto* copy = ctx.snapshot != nullptr ? dynamic_cast<PointListSnapshot*> (ctx.snapshot->findAddonSnapshot (this)) : nullptr;

    if (copy == nullptr)
    {
        // No copy: a render on the editing thread, which may read the live lists.
        if (ctx.snapshot == nullptr)
            renderToMask (mask, mode);

        return;
    }

    renderStrokes (mask, strokesForMode (mode, copy->strokes, copy->currentStroke, copy->strokeInProgress, copy->pendingPoints));

    // The points are drawn: the next copy leaves them out. A render cancelled before this
    // point leaves them pending for the next one.
    if (mode == 1 || mode == 2)
        renderedSerial.store (std::max (renderedSerial.load(), copy->lastSerial));
}

std::unique_ptr<AddonRenderSnapshot> BrushPointListAddon::prepareRenderSnapshot()
{
    dropRenderedPoints();
    auto copy = std::make_unique<PointListSnapshot>();
    copy->strokes = strokes;
    copy->currentStroke = currentStroke;
    copy->strokeInProgress = strokeInProgress;
    copy->pendingPoints = pendingPoints;
    copy->lastSerial = pendingSerials.empty() ? renderedSerial.load() : pendingSerials.back();
    return copy;
}

//==============================================================================
bool BrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    if (strokeInProgress || brushOnSizeSlider == nullptr || ! stepBrushSize (key, brushSize, brushOnSizeSlider->slider->getRange()))
        return false;

    applyBrushSize();
    return true;
}

void BrushPointListAddon::applyBrushSize()
{
    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, { brushOnSizeSlider, brushOffSizeSlider });
}

void BrushPointListAddon::removeAllStrokes()
{
    strokes.clear();

    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
        if (tool != nullptr)
            tool->points.clear();
}

void BrushPointListAddon::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (takeSliderBrushSize (component, brushSize, { brushOnSizeSlider, brushOffSizeSlider }))
        return applyBrushSize();

    const auto name = component->getName();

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
        return;
    }

    // The strokes changed as a whole: the layer renders them again.
    if (hostLayer != nullptr)
        hostLayer->notifyChanged (nullptr);
}

SxBrushLineTool* BrushPointListAddon::addLineTool (Layer& layer, bool erasing, const char* normalName, const char* downName, float softness)
{
    const auto normal = getKitImage (normalName);
    auto owned = std::make_unique<SxBrushLineTool> (erasing ? "brushOffTool" : "brushOnTool", normal, normal, getKitImage (downName), erasing);
    auto* tool = owned.get();
    layer.addTool (std::move (owned), true);
    setUpBrushTool (*tool, erasing, softness);
    tool->lineCallback = this;
    return tool;
}

void BrushPointListAddon::createTools (Layer* layer)
{
    if (toolsDisabled || layer == nullptr)
        return;

    brushOnTool = addLineTool (*layer, false, "icon_Mtab_brush-on", "icon_Mtab_brush-on_active", toolSoftness);
    brushOffTool = addLineTool (*layer, true, "icon_Mtab_eraser", "icon_Mtab_eraser_active", toolSoftness);
    brushOnSizeSlider = buildBrushOptionsRow (*brushOnTool->toolUIComponent, "1", brushSize, "Increase the size of the brush strokes", *layer);
    brushOffSizeSlider = buildBrushOptionsRow (*brushOffTool->toolUIComponent, "2", brushSize, "Changes the diameter of the brush.", *layer);
    applyBrushSize();
}

void BrushPointListAddon::sourceImageChanged (SxImageRgbaBytes*, bool)
{
    cachedMask.reset();
    refreshSelectedBrushCursor (brushOnTool, brushOffTool);
}

void BrushPointListAddon::releaseUI()
{
    releaseBrushTools (hostLayer, { brushOnTool.getComponent(), brushOffTool.getComponent() });
    brushOnTool = brushOffTool = nullptr;
    brushOnSizeSlider = brushOffSizeSlider = nullptr;
}

void BrushPointListAddon::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    cachedMask.reset();
    strokesBackup = strokes;
    fullSizeStrokesTaken = true;

    if (workingImage == nullptr || fullSizeImage == nullptr)
        return;

    const SxStrokePoint fullSize { (float) fullSizeImage->width, (float) fullSizeImage->height, 1.0f, 0.0f, 0.0f, 0.0f };
    const SxStrokePoint workingSize { (float) workingImage->width, (float) workingImage->height, 1.0f, 0.0f, 0.0f, 0.0f };

    for (auto& stroke : strokes)
        stroke.rescale (fullSize, workingSize);
}

void BrushPointListAddon::endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    cachedMask.reset();

    // Only after a begin: an end on its own would throw the strokes away.
    if (fullSizeStrokesTaken)
        strokes = std::move (strokesBackup);

    strokesBackup.clear();
    fullSizeStrokesTaken = false;
}
