/*
 * Runs a mask-editing session over a picture view: showIn attaches the wizard to the view, builds
 * the panel and tools and renders once. Brush marks go straight into the stroke layers, while
 * finished strokes are stored in maskData and followed by a delayed render. Commands change
 * maskData, the settings and the layers together, and paintDocument draws the layers' images over
 * the picture. The wizard can be deleted while a render is waited for, so code that carries on
 * after runRenderJob or flushPendingRender must stop when they return false. The flags ended and
 * jobRunning hold back input that comes too late or during a job.
 */
#include "masks/selective/SelectiveMaskWizard.h"

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerHost.h"
#include "masks/selective/SelectiveMaskWizardUI.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/controls/SxBrushSizeSliders.h"

#include <algorithm>
#include <cstring>

namespace
{
void setAppCurrentTool (SxTool* tool)
{
    if (auto* services = getLayerAppServices())
        if (auto* host = services->getAppLayerCallback())
            host->setCurrentTool (tool);
}

/** What one render job works on: copies and images of its own. */
struct RenderJob
{
    SelectMaskData data;
    // Borrowed, not copied: the picture has to outlive the job.
    const SxImageRgbaBytes* source = nullptr;
    // When false, runRenderJob neither copies the stroke images in nor swaps them back, so marks
    // already painted stay as they are.
    bool strokes = false;
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;
};

void zero (SxImageAlphaByte* mask)
{
    // The mask holds one byte per pixel in unbroken rows, so 200 by 100 pixels are cleared as
    // 20000 bytes.
    if (mask != nullptr && ! mask->isEmpty())
        std::memset (mask->pixels, 0, (size_t) mask->width * (size_t) mask->height);
}
} // namespace

const juce::StringArray SelectiveMaskWizard::tipsPageNames { "SelectiveMask_WizardPage_01", "SelectiveMask_WizardPage_02", "SelectiveMask_WizardPage_03" };

//==============================================================================
SelectiveMaskWizard::SelectiveMaskWizard (SelectiveMaskWizardCallback* ownerToTell)
    : SxComponent ({}), owner (ownerToTell)
{
    setWantsKeyboardFocus (true);
}

SelectiveMaskWizard::~SelectiveMaskWizard()
{
    ended = true;
    endWizard();

    // A slide-in still open would stay empty and modal: it goes, without calling back.
    if (auto* panelIn = slideIn.getComponent())
    {
        panelIn->slideInCallback = nullptr;
        panelIn->closeSlideIn();
    }

    // The tools die with the panel's column: the application lets go of them first.
    forgetTools();
    deleteAllChildren();
    panel = nullptr;
}

//==============================================================================
void SelectiveMaskWizard::showIn (SxAppDocumentAccess* view, SxImageRgbaBytes* sourceImage, const SelectMaskData& data, const SelectiveMaskSettings& newSettings)
{
    jassert (view != nullptr);

    if (view == nullptr)
        return;

    document = view;
    documentView = &view->getDocumentComponent();
    // An empty picture counts as none, because later code tests source for null alone before using
    // its width and height.
    source = sourceImage != nullptr && ! sourceImage->isEmpty() ? sourceImage : nullptr;

    if (&data != &maskData)
        maskData = data;

    // The first job must draw the strokes that came with data. Later jobs leave the stroke layers
    // alone, because new marks are painted into them directly.
    strokesNeedRendering = true;
    randomisePending = autoSelectPending = changed = false;
    ended = false;
    settings = newSettings;
    document->setPaintCallback (this);

    buildInterface();

    // Without the application's effect panel the slide-in shows nothing; the mask still renders.
    slideIn = showInDocumentSlideIn (*this, this, "maskSlideinComponent", "Selective Mask", "Apply");

    if (slideIn != nullptr)
        grabKeyboardFocus();

    if (! runRenderJob())
        return;

    ensureStrokeImagesAndBrushes();
}

void SelectiveMaskWizard::buildInterface()
{
    if (panel == nullptr)
    {
        panel = new SelectiveMaskWizardUI();
        panel->callback = this;
        addAndMakeVisible (panel);
        panel->setBounds ("0,0, parent.width, parent.height");
        panel->mainTab->setBounds ("0,0, parent.width, parent.height");
    }

    buildTools();
    panel->update();
    due.start (tipsTimerId, 500);
}

void SelectiveMaskWizard::buildTools()
{
    // The old tools stop being current, are then forgotten by the application and only then
    // deleted, so that it holds no pointer to a freed tool.
    setAppCurrentTool (nullptr);
    forgetTools();
    delete keepTool.getComponent();
    delete dropTool.getComponent();

    const auto make = [this] (const char* name, bool erasing, const SxUiImageName& normal, const SxUiImageName& active, juce::Rectangle<int> bounds)
    {
        const auto up = getKitImage (normal);
        auto* tool = new SxBrushLineTool (name, up, up, getKitImage (active), erasing);
        tool->scaleWithZoom = false;
        tool->setBrushSoftness (0.2f);
        tool->setBrushSize (brushSize);
        tool->setBounds (bounds);
        tool->lineCallback = this;
        tool->hideMaskOverlay = true;
        tool->setTooltip ({});
        tool->document = document;
        panel->scrollerInside->addAndMakeVisible (tool);
        return tool;
    };

    using Places = SelectiveMaskWizardUI::Places;
    keepTool = make ("brushOnTool", false, uiImageIconMtabBrushOn, uiImageIconMtabBrushOnActive, Places::keepBrush);
    dropTool = make ("brushOffTool", true, uiImageIconMtabEraser, uiImageIconMtabEraserActive, Places::dropBrush);

    // The slider is given the address of brushSize, which is why setBrushSizeFromSlider reads the
    // member and does not ask the slider.
    panel->brushSizeSlider->setValuePointer (&brushSize);
    panel->update();
    setAppCurrentTool (keepTool.getComponent());
}

// Pages are looked up by name, so the order shown comes from tipsPageNames and not from the table
// behind tipsImages. A page that cannot be found or decoded is left out and the others still show.
void SelectiveMaskWizard::showTips (bool force)
{
    if (jobRunning)
        return;

    std::vector<juce::Image> pages;

    for (const auto& name : tipsPageNames)
        if (auto* page = tipsImages.getColourImage (name))
        {
            juce::Image picture;
            page->toJuceImage (picture);
            pages.push_back (picture.createCopy()); // the tips wizard may outlive the cache
        }

    if (auto* services = getLayerAppServices())
        services->showTipsWizard (pages, "SelectiveMaskTips", force, "Selective Mask Tips", { 680.0f, 477.0f });
}

void SelectiveMaskWizard::rerenderStrokes()
{
    if (source == nullptr || jobRunning)
        return;

    rerenderSelectiveMaskStrokes (maskData, source->width, source->height, layers, brushes);
    strokesNeedRendering = false;
}

// The job works on copies of the mask data and on layers of its own, and the shared pointer in the
// lambda keeps it alive even if the wizard is deleted during the wait. True also comes back when
// nothing was rendered, because a job was already running or there is no picture: it tells that
// the wizard still exists, not that the layers are new.
bool SelectiveMaskWizard::runRenderJob()
{
    if (jobRunning || source == nullptr)
        return true;

    auto job = std::make_shared<RenderJob>();
    job->data = maskData;
    job->source = source;
    job->strokes = strokesNeedRendering;

    if (job->strokes)
        job->layers = layers.copyStrokeImages();

    const juce::Component::SafePointer<SelectiveMaskWizard> alive (this);
    const std::function<void()> work = [job]
    { renderSelectiveMask (job->data, *job->source, job->strokes, job->layers, job->brushes); };

    jobRunning = true;

    if (auto* services = getLayerAppServices())
        services->runBusyJob ("Rendering...", 10000, 5, work);
    else
        work();

    // No member may be touched before this test, not even jobRunning, since the wizard may be gone
    // when the wait ends.
    if (alive == nullptr)
        return false;

    jobRunning = false;
    layers.curveOverlayImage = {};
    layers.curveMask = std::move (job->layers.curveMask);
    layers.curveOverlay = std::move (job->layers.curveOverlay);
    layers.curveOverlayImage = std::move (job->layers.curveOverlayImage);

    if (job->strokes)
    {
        layers.strokeOverlayImage = {};
        layers.strokeMask = std::move (job->layers.strokeMask);
        layers.strokeOverlay = std::move (job->layers.strokeOverlay);
        layers.strokeOverlayImage = std::move (job->layers.strokeOverlayImage);
        strokesNeedRendering = false;
    }

    repaintDocument();

    // Timers that expired during the job act now.
    for (auto id : std::exchange (deferredTimers, {}))
        startTimer (id, 1);

    return true;
}

//==============================================================================
void SelectiveMaskWizard::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
}

bool SelectiveMaskWizard::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    if (auto* panelIn = slideIn.getComponent())
    {
        // Without its callback the slide-in cannot report to slideInClosed, which would treat the
        // closing as "Apply" and could accept the mask.
        panelIn->slideInCallback = nullptr;
        panelIn->closeSlideIn();
    }

    slideIn = nullptr;
    dismiss();
    return true;
}

// Controls are told apart by component name, so renaming one in the panel cuts its link to the
// command here. Input that arrives during a job or after the end is dropped, not queued.
void SelectiveMaskWizard::controlChanged (juce::Component* control)
{
    if (control == nullptr || jobRunning || ended)
        return;

    const auto name = control->getName();

    if (name == "randomizeButton" || name == "autoSelectButton")
        resetForGenerator (name == "randomizeButton");
    else if (name == "invertButton")
        invertMask();
    else if (name == "resetButton")
        resetAll();
    else if (name == "brushSizeSlider")
        setBrushSizeFromSlider();
    else if (name == "maskStyleSegment")
    {
        startTimer (renderTimerId, 500);
        buildTools();
    }
    else if (name == "gridImageButton")
    {
        if (panel != nullptr)
            panel->update();
    }
    else if (name == "infoButton")
        showTips (true);
}

void SelectiveMaskWizard::timerCallback (int timerId)
{
    // The timers of juce::MultiTimer repeat, so each is stopped here to act once. The stop has to
    // come before restartIfEarly, or it would cancel the timer started again there.
    stopTimer (timerId);

    if (due.restartIfEarly (timerId))
        return;

    if (jobRunning)
    {
        if (std::find (deferredTimers.begin(), deferredTimers.end(), timerId) == deferredTimers.end())
            deferredTimers.push_back (timerId);

        return;
    }

    if (timerId == renderTimerId)
        runRenderJob();
    else if (timerId == tipsTimerId)
        showTips (false);
}

//==============================================================================
void SelectiveMaskWizard::resetForGenerator (bool randomise)
{
    // No mask generator exists yet: the mask is emptied and a render scheduled.
    settings.setDefaults();
    // The two pending flags exclude each other: with randomise true, randomisePending ends up true
    // and autoSelectPending false. lineSegment reads them to get this render done before the first
    // mark.
    changed = true;
    (randomise ? autoSelectPending : randomisePending) = false;
    (randomise ? randomisePending : autoSelectPending) = true;
    maskData.clear();
    zero (layers.strokeMask.get());
    zero (layers.curveMask.get());

    for (auto* overlay : { layers.strokeOverlay.get(), layers.curveOverlay.get() })
        if (overlay != nullptr)
            overlay->clear();

    // paintDocument draws these images and not the overlays' pixels, so the emptied overlays show
    // only after a refresh.
    layers.refreshStrokeOverlayImage();
    layers.refreshCurveOverlayImage();
    startTimer (renderTimerId, 100);
    repaintDocument();
}

void SelectiveMaskWizard::invertMask()
{
    if (source == nullptr)
        return;

    if (! flushPendingRender())
        return;

    maskData.invert ((float) source->width, (float) source->height);
    maskData.strokes.clear();
    changed = true;

    // In mode 1, or in mode 2 with bandCount 1 and intersect 0, the settings are kept and one flag
    // flips, so a second invert restores them. Mode 2 with bandCount 2, for example, falls back to
    // the defaults.
    if (settings.mode == 1 || (settings.mode == 2 && settings.bandCount == 1 && settings.intersect == 0))
        settings.invert = ! settings.invert;
    else
        settings.setDefaults();

    randomisePending = autoSelectPending = strokesNeedRendering = false;
    // With strokesNeedRendering false the job below leaves the stroke layers alone, so they must
    // be emptied here to match the cleared strokes.
    zero (layers.strokeMask.get());

    if (layers.strokeOverlay != nullptr)
        layers.strokeOverlay->clear();

    layers.refreshStrokeOverlayImage();
    runRenderJob();
}

void SelectiveMaskWizard::resetAll()
{
    // No render follows a reset: the pending one is stopped and the layers are brought to their
    // empty state by hand, so a layer missed here would go on showing the old mask.
    stopTimer (renderTimerId);
    randomisePending = autoSelectPending = false;
    changed = true;
    settings.setDefaults();
    maskData.clear();
    zero (layers.strokeMask.get());

    if (layers.strokeOverlay != nullptr)
        layers.strokeOverlay->clear();

    layers.refreshStrokeOverlayImage();
    zero (layers.curveMask.get());

    if (layers.curveOverlay != nullptr && source != nullptr)
    {
        layers.curveOverlay->clear();
        layers.curveOverlay->copyPixelsFrom (*source);

        if (layers.curveMask != nullptr)
            fillColourThroughMask (*layers.curveOverlay, SelectiveMaskColours::resetTint, *layers.curveMask);

        layers.refreshCurveOverlayImage();
    }

    repaintDocument();
}

void SelectiveMaskWizard::setBrushSizeFromSlider()
{
    brushes.match (brushSize);

    for (auto* tool : { getKeepTool(), getDropTool() })
        if (tool != nullptr)
        {
            tool->setBrushSize (brushSize);
            tool->viewChanged();
        }
}

void SelectiveMaskWizard::ensureStrokeImagesAndBrushes()
{
    if (source != nullptr)
        layers.ensureStrokeImages (source->width, source->height);

    brushes.match (brushSize);
}

// With no render timer running this returns true and renders nothing. With one running, that
// render happens now and its result is passed on, so false means the wizard is gone.
bool SelectiveMaskWizard::flushPendingRender()
{
    const bool pending = isTimerRunning (renderTimerId);
    stopTimer (renderTimerId);
    return ! pending || runRenderJob();
}

//==============================================================================
void SelectiveMaskWizard::lineSegment (SxBrushLineTool*, const SxStrokePoint& point, const SxStrokePoint&, SxBrush&, bool erase)
{
    if (source == nullptr || jobRunning || ended)
        return;

    // A pending generator render is brought forward, so that the mark lands on layers that already
    // match the emptied maskData.
    if (randomisePending || autoSelectPending)
    {
        stopTimer (renderTimerId);

        if (! runRenderJob())
            return;

        randomisePending = autoSelectPending = false;
    }

    changed = true;
    settings.setDefaults();
    // Remembered for strokeCompleted, which is not told whether the tool erases; there a drop
    // stroke gets style 1 and a keep stroke style 0.
    strokeDrops = erase;
    ensureStrokeImagesAndBrushes();
    paintSelectiveMaskMark (layers, brushes, point, erase);

    auto box = selectiveMaskMarkBox (point, brushSize, layers.strokeMask->width, layers.strokeMask->height);

    // With an image in place only the mark's box is copied into it, so the cost of a segment
    // follows the brush and not the picture.
    if (layers.strokeOverlayImage.isNull())
        layers.refreshStrokeOverlayImage();
    else
        layers.strokeOverlay->copyToJuceImage (layers.strokeOverlayImage, box, true);

    repaintViewBox (box);
}

void SelectiveMaskWizard::strokeCompleted (SxBrushLineTool*, std::vector<SxStrokePoint>& points)
{
    if (ended)
        return;

    SxStroke stroke (SxPointList (points), 0xFFFFFFFFu, 1.0f);
    stroke.mDiameter = brushSize;
    stroke.strokeStyle = strokeDrops ? 1 : 0;
    maskData.strokes.push_back (std::move (stroke));
    changed = true;
    settings.setDefaults();
    startTimer (renderTimerId, 100);
}

//==============================================================================
void SelectiveMaskWizard::slideInClosed (SxSlideInComponent*)
{
    slideIn = nullptr;

    if (ended)
        return;

    // Set before the calls below, so that a dismissal arriving later finds the end already marked
    // and does not send maskCancelled as well.
    ended = true;
    setAppCurrentTool (nullptr);

    if (document != nullptr && documentView != nullptr && document->getPaintCallback() == this)
        document->setPaintCallback (nullptr);

    const juce::Component::SafePointer<SelectiveMaskWizard> alive (this);

    // This must come before endWizard, which stops the render timer and would lose a render still
    // waiting on it.
    if (! flushPendingRender())
        return;

    endWizard();

    if (owner == nullptr)
        return;

    if (! changed)
    {
        owner->maskCancelled();
        return;
    }

    // Settings are handed on unchanged only if they still describe the mask. Mode 1 with
    // sourceStamp 5 and no strokes goes out as it is; with one stroke added, or with sourceStamp
    // 0, the owner gets the defaults.
    if (! maskData.strokes.empty() || (settings.mode != 0 && settings.sourceStamp == 0))
        settings.setDefaults();

    SelectMaskData copy (maskData);
    owner->maskAccepted (&copy);

    // The owner may delete the wizard inside maskAccepted, and settings is a member, so both are
    // checked again.
    if (alive != nullptr && owner != nullptr)
        owner->settingsAccepted (&settings);
}

void SelectiveMaskWizard::slideInDismissed (SxSlideInComponent*)
{
    slideIn = nullptr;
    dismiss();
}

void SelectiveMaskWizard::dismiss()
{
    // Read before ended is set, because the old value tells whether the end was already handled.
    const bool told = ended;
    ended = true;
    endWizard();

    if (! told && owner != nullptr)
        owner->maskCancelled();
}

// This can run twice, for instance after "Apply" and again on deletion, so each step must bear
// repeating. A current tool or paint callback that belongs to someone else by then is left alone.
void SelectiveMaskWizard::endWizard()
{
    stopTimer (renderTimerId);
    stopTimer (tipsTimerId);
    deferredTimers.clear();

    if (auto* services = getLayerAppServices())
    {
        const auto* current = services->getCurrentTool();

        if (current != nullptr && (current == getKeepTool() || current == getDropTool()))
            setAppCurrentTool (nullptr);
    }

    if (document == nullptr || documentView == nullptr)
        return;

    // The repaint posted below carries the view's component and not the wizard, which may be
    // deleted before the message arrives.
    if (document->getPaintCallback() == this)
        document->setPaintCallback (nullptr);

    (new RepaintDocumentCallback (documentView.getComponent()))->post();
}

void SelectiveMaskWizard::forgetTools()
{
    if (auto* services = getLayerAppServices())
        for (auto* tool : { getKeepTool(), getDropTool() })
            if (tool != nullptr)
                services->forgetTool (tool);
}

void SelectiveMaskWizard::repaintDocument()
{
    if (documentView != nullptr)
        documentView->repaint();
}

void SelectiveMaskWizard::repaintViewBox (const SxBounds& box)
{
    if (document == nullptr || documentView == nullptr)
        return;

    const auto topLeft = document->imageToViewPoint ({ box.left, box.top });
    const auto bottomRight = document->imageToViewPoint ({ box.right, box.bottom });
    documentView->repaint (selectiveMaskRepaintArea ({ topLeft.x, topLeft.y, bottomRight.x, bottomRight.y }));
}

void SelectiveMaskWizard::paintDocument (SxAppDocumentAccess& view, juce::Graphics& g)
{
    const auto drawOverlay = [&] (const SxImageRgbaBytes* overlay, const juce::Image& image)
    {
        if (overlay == nullptr || image.isNull())
            return;

        const auto a = view.imageToViewPoint ({ 0.0f, 0.0f });
        const auto b = view.imageToViewPoint ({ (float) overlay->width, (float) overlay->height });
        // Both corners are cut to whole pixels and the size is their difference. With a.x at 10.7
        // and b.x at 110.9 the image starts at 10 and is 100 wide, ending exactly on the cut right
        // edge.
        const int left = (int) a.x, top = (int) a.y;
        g.drawImage (image, left, top, (int) b.x - left, (int) b.y - top, 0, 0, image.getWidth(), image.getHeight(), false);
    };

    drawOverlay (layers.curveOverlay.get(), layers.curveOverlayImage);
    drawOverlay (layers.strokeOverlay.get(), layers.strokeOverlayImage);

    for (auto* tool : { getKeepTool(), getDropTool() })
        if (tool != nullptr && tool->isSelected())
            tool->paintCursor (g, { 0, 0, 2, 2 });
}
