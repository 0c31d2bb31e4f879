/*
 * Renders a layer into its own cached images and decides when those caches may be reused. Each
 * edit raises a change count; getRenderedImage compares it with the count of the last finished
 * render and draws again only when they differ or the size is wrong. During a planned render,
 * counts and sub-layer settings come from the snapshot in the context, so live edits do not alter
 * the work under way. Before sub-layers draw into a copy of the source, after sub-layers into an
 * image passed to them. Methods that drop caches from outside a render first take the edit lock.
 */
#include "effects/layers/SxLayer.h"

#include "artistic/SxBlendModes.h"
#include "effects/layers/SxLayerAddon.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxSubLayer.h"

#include <algorithm>
#include <cmath>

namespace
{
// A null on either side counts as a mismatch, so callers that test a cache this way treat a
// missing image like one of the wrong size.
bool hasSizeOf (const SxImageRgbaBytes* image, const SxImageRgbaBytes* reference) noexcept
{
    return image != nullptr && reference != nullptr && image->width == reference->width && image->height == reference->height;
}

/** Keeps image when it has the composite image's size, else a fresh transparent one
        (none without a composite image). */
void allocateLike (std::unique_ptr<SxImageRgbaBytes>& image, const LayerRenderContext& ctx)
{
    if (ctx.compositeImage == nullptr)
    {
        image.reset();
        return;
    }

    // A kept image is not cleared: it still holds the pixels of an earlier render until something
    // draws over them.
    if (! hasSizeOf (image.get(), ctx.compositeImage))
        image = std::make_unique<SxImageRgbaBytes> (ctx.compositeImage->width, ctx.compositeImage->height);
}

// Converting a NaN or infinite edge to int is undefined behaviour, so areas are tested with this
// before they become pixel loops.
bool isFiniteBox (const SxBounds& b) noexcept
{
    return std::isfinite (b.left) && std::isfinite (b.top) && std::isfinite (b.right) && std::isfinite (b.bottom);
}
} // namespace

//==============================================================================
void Layer::dropPreparedSource() noexcept
{
    preparedSource.reset();
    preparedSourceOrigin = nullptr;
}

// With true the layer and its parents count one edit more; with false the current count is taken
// as rendered, so existing caches pass as up to date without a render.
void Layer::markChanged (bool changed)
{
    if (changed)
    {
        // The caches stay where they are: they are the render's, and the next render sees
        // from the counts that they are stale.
        for (auto* layer = this; layer != nullptr; layer = layer->parentLayer)
            ++layer->changeCount;

        if (layerManager != nullptr)
            layerManager->noteEdit();
    }
    else
    {
        renderedCount = changeCount.load();
    }

    // Each before sub-layer climbs to its parents again, so this layer's count can rise several
    // times in one call: with two such sub-layers without children it goes from 5 to 8. Only
    // equality with renderedCount matters, not the step.
    for (auto& sub : subLayers)
        if (sub->getSubLayerKind() == beforeKind)
            sub->markChanged (changed);
}

// A planned render uses the count frozen in its snapshot. An edit made meanwhile raises only the
// live count, so the finished picture is not mistaken for one that includes it.
uint64_t Layer::changeCountFor (const LayerRenderContext& ctx) const noexcept
{
    return ctx.snapshot != nullptr ? ctx.snapshot->changeCount : changeCount.load();
}

void Layer::markRendered (const LayerRenderContext& ctx) noexcept
{
    renderedCount = changeCountFor (ctx);
}

void Layer::fillRenderSnapshot (LayerRenderSnapshot& snapshot) const
{
    snapshot.changeCount = changeCount.load();
    snapshot.visible = isVisible();
    snapshot.alwaysRendered = isAlwaysRendered();
    snapshot.postPass = hasPostPass();
    snapshot.opacity = layerOpacity;
    snapshot.compositeMode = compositeMode;
    snapshot.subLayers.clear();

    // snapshotForRender calls fillRenderSnapshot on the sub-layer, so nested sub-layers are copied
    // recursively. The layer pointers are not owned, and the sub-layers must outlive the
    // snapshot's use.
    for (auto& sub : subLayers)
        snapshot.subLayers.push_back ({ sub.get(), sub->getSubLayerKind(), sub->snapshotForRender() });

    snapshot.addons.clear();

    // An add-on that returns no copy gets no entry, so the list can be shorter than addons and its
    // positions do not match.
    for (auto* addon : addons)
        if (auto copy = addon->prepareRenderSnapshot())
            snapshot.addons.push_back ({ addon, std::move (copy) });
}

std::unique_ptr<LayerRenderSnapshot> Layer::snapshotForRender() const
{
    auto snapshot = std::make_unique<LayerRenderSnapshot>();
    fillRenderSnapshot (*snapshot);
    return snapshot;
}

// The views borrow their snapshot pointers from ctx.snapshot and must not be kept longer than it.
// Without a snapshot they carry the live settings and a null pointer.
std::vector<Layer::SubLayerView> Layer::subLayersFor (const LayerRenderContext& ctx) const
{
    std::vector<SubLayerView> list;

    if (ctx.snapshot != nullptr)
    {
        for (auto& entry : ctx.snapshot->subLayers)
        {
            // An entry without a snapshot counts as visible and fully opaque.
            const bool visibleNow = entry.snapshot == nullptr || entry.snapshot->visible;
            const float opacity = entry.snapshot != nullptr ? entry.snapshot->opacity : 1.0f;
            list.push_back ({ entry.layer, entry.kind, visibleNow, opacity, entry.snapshot.get() });
        }

        return list;
    }

    for (auto& sub : subLayers)
        list.push_back ({ sub.get(), sub->getSubLayerKind(), sub->isVisible(), sub->layerOpacity, nullptr });

    return list;
}

// A sub-layer passes the change up until a layer without a parent is reached; only that one talks
// to the manager. Without a manager there is nobody to ask for a render, so the layer is just
// marked.
void Layer::notifyChanged (const SxBounds* area)
{
    if (parentLayer != nullptr)
    {
        if (area == nullptr)
            markChanged (true);

        parentLayer->notifyChanged (area);
        return;
    }

    if (layerManager == nullptr)
    {
        markChanged (true);
        return;
    }

    if (area == nullptr)
    {
        layerManager->layerChanged (this, true);
        return;
    }

    // Passing false marks the layers without asking for a full render, because the next call
    // requests only the given area.
    layerManager->layerChanged (this, false);
    layerManager->renderRegion (area);
}

void Layer::render (const LayerRenderContext& ctx)
{
    dropPreparedSource();

    for (auto* addon : addons)
        addon->render (ctx);

    allocateOutputImage (ctx);
}

SxImageRgbaBytes* Layer::getRenderedImage (const LayerRenderContext& ctx)
{
    // Read once before rendering and stored at the end. If the count is 7 here and an edit makes
    // it 8 during the render, renderedCount becomes 7 and the next render for 8 draws again.
    const uint64_t wanted = changeCountFor (ctx);

    if (renderedCount.load() == wanted && hasSizeOf (outputImage.get(), ctx.compositeImage))
        return outputImage.get();

    // Render into the spare buffer so that a cancelled render leaves the last completed
    // output in place.
    auto previous = std::move (outputImage);
    // With A as the last output and B as the spare, the render draws into B. On success B is the
    // output and A the spare; on cancel or exception A returns as output and B as spare.
    outputImage = std::move (spareOutput);

    try
    {
        render (ctx);
    }
    catch (...)
    {
        // A failed render (out of memory) keeps the last completed output too: the
        // picture view may still show it.
        spareOutput = std::move (outputImage);
        outputImage = std::move (previous);
        throw;
    }

    // renderedCount is left alone, so a cancelled render is not recorded as done and the next call
    // tries again.
    if (ctx.isCancelled())
    {
        spareOutput = std::move (outputImage);
        outputImage = std::move (previous);
        return nullptr;
    }

    // Full-size renders keep no second buffer of the large image.
    if (! ctx.fullSizeRender)
        spareOutput = std::move (previous);

    // After a full-size render the former output was not kept as spare and is freed on return, so
    // pointers to it do not survive this call.
    renderedCount = wanted;
    return outputImage.get();
}

void Layer::allocateOutputImage (const LayerRenderContext& ctx) { allocateLike (outputImage, ctx); }

// The exchange reads and clears the flag in one step, so a request arriving just afterwards stays
// set for the next render.
void Layer::allocateWorkImage (const LayerRenderContext& ctx)
{
    // A settings load since the last render asked for a fresh scratch image.
    if (workImageStale.exchange (false))
        workImage.reset();

    allocateLike (workImage, ctx);
}

void Layer::allocatePostPassImage (const LayerRenderContext& ctx) { allocateLike (postPassImage, ctx); }

void Layer::releaseOutputImage()
{
    const auto lock = lockForEdit (false);
    outputImage.reset();
    spareOutput.reset();
}

void Layer::releasePostPassImage()
{
    const auto lock = lockForEdit (false);
    postPassImage.reset();
}

// A layer without a manager has no lock to take, and the default-constructed lock then holds
// nothing. A null image is never a match, even when there is no spare.
bool Layer::isSpareBuffer (const SxImageRgbaBytes* image) const
{
    std::unique_lock<std::recursive_mutex> lock;

    if (layerManager != nullptr)
        lock = layerManager->lockForReading();

    return image != nullptr && image == spareOutput.get();
}

void Layer::compositeOnto (const LayerRenderContext& ctx, SxImageRgbaBytes* layerImage, SxImageRgbaBytes* dst)
{
    if (dst == nullptr || layerImage == nullptr || ctx.compositeImage == nullptr || layerImage->isEmpty() || dst->isEmpty())
        return;

    SxBounds area = isFiniteBox (ctx.area) ? ctx.area : SxBounds::empty();
    // Edges are inclusive pixel positions: a layer image 100 pixels wide limits the right edge to
    // 99.
    area.clipTo ({ 0.0f, 0.0f, (float) (layerImage->width - 1), (float) (layerImage->height - 1) });

    // The copy and the blend keep to the pixels the images hold.
    const auto* below = ctx.compositeImage;
    const int x0 = (int) area.left, y0 = (int) area.top;
    // The smallest image decides: with area.right 99, a backdrop 80 wide and a destination 120
    // wide, x1 is 79, and the copy below ends at the one-past position 80.
    const int x1 = std::min ({ (int) area.right, below->width - 1, dst->width - 1 });
    const int y1 = std::min ({ (int) area.bottom, below->height - 1, dst->height - 1 });

    if (below != dst)
        for (int y = y0; y <= y1; ++y)
            std::copy (below->getLinePointer (y) + x0, below->getLinePointer (y) + x1 + 1, dst->getLinePointer (y) + x0);

    // The blend mixes the layer with what dst already holds, so the backdrop must have been copied
    // there first.
    blendImagesWithMode ((SxBlendMode) compositeMode, *dst, *layerImage, &area);
}

//==============================================================================
void Layer::sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize)
{
    const auto lock = lockForEdit (false);
    afterEffectsImage.reset();
    dropPreparedSource();

    for (auto& sub : subLayers)
        sub->sourceImageChanged (image, keepImageSize);

    workImage.reset();

    for (auto* addon : addons)
        addon->sourceImageChanged (image, keepImageSize);

    // Takes the edit lock a second time while it is held here, so that lock has to be reentrant.
    // The missing output forces the next getRenderedImage to draw even though no change count was
    // raised.
    releaseOutputImage();
}

// Frees what a later render can make again, for this layer and its sub-layers. Unlike
// sourceImageChanged it does not notify the add-ons.
void Layer::releaseCaches()
{
    const auto lock = lockForEdit (false);
    afterEffectsImage.reset();
    dropPreparedSource();

    for (auto& sub : subLayers)
        sub->releaseCaches();

    workImage.reset();
    releaseOutputImage();
}

void Layer::renderRegion (const SxBounds& area, bool flag)
{
    if (auto* services = getLayerAppServices())
        services->renderRegion (area, flag);
}

void Layer::renderAll (bool flag)
{
    SxBounds whole;

    {
        // The output belongs to the render: its size is read under the render lock.
        const auto lock = lockForEdit (false);
        const SxImageRgbaBytes* image = outputImage.get();

        // Before the first render there is no output, so the host's source image supplies the
        // size. For 800 by 600 pixels the area runs from 0, 0 to 799, 599.
        if (image == nullptr && layerCallback != nullptr)
            image = layerCallback->getSourceImage();

        if (image == nullptr || image->isEmpty())
            return;

        whole = { 0.0f, 0.0f, (float) (image->width - 1), (float) (image->height - 1) };
    }

    // Called after the block above has released its lock, so the request itself does not extend
    // the time it is held.
    renderRegion (whole, flag);
}

SxImageRgbaBytes* Layer::getPreparedSource (const LayerRenderContext& ctx)
{
    auto* source = getBaseImage (ctx);
    const auto subs = subLayersFor (ctx);
    const bool anyBefore = std::any_of (subs.begin(), subs.end(), [] (const auto& s)
                                        { return s.visible && s.kind == beforeKind; });

    // With no visible before sub-layer the source itself is returned, so callers may receive an
    // image that is not theirs to draw into.
    if (source == nullptr || ! anyBefore)
    {
        dropPreparedSource();
        return source;
    }

    // Made again after any change of the layer or of a sub-layer (which counts as one).
    const uint64_t change = changeCountFor (ctx);

    // The copy is reused only for the same source pointer, the same change count and the same
    // size.
    if (preparedSource != nullptr && preparedSourceOrigin == source && preparedSourceChange == change && hasSizeOf (preparedSource.get(), source))
        return preparedSource.get();

    preparedSourceOrigin = source;
    preparedSourceChange = change;
    // The before sub-layers draw in place, so they get a clone and the source keeps its pixels.
    preparedSource = source->clone();
    renderBeforeSubLayers (ctx, preparedSource.get());
    return preparedSource.get();
}

void Layer::renderSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image, int kind)
{
    // Sub-layers run in list order on the same image, so each one works on what the earlier ones
    // left.
    for (const auto& sub : subLayersFor (ctx))
        if (sub.visible && sub.kind == kind)
        {
            // Each sub-layer renders with its own part of the snapshot.
            auto subContext = ctx;
            subContext.snapshot = sub.snapshot;
            // Stored before the call because methods without a context parameter, such as
            // copyForAfterSubLayers, read renderContext instead. It keeps a raw snapshot pointer,
            // which forgetRenderSnapshot clears.
            sub.layer->renderContext = subContext;

            if (auto* asSubLayer = dynamic_cast<SubLayer*> (sub.layer))
            {
                if (kind == beforeKind)
                    asSubLayer->renderBeforeEffect (subContext, image);
                else
                    asSubLayer->renderAfterEffect (subContext, image);
            }
        }
}

void Layer::renderBeforeSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image) { renderSubLayers (ctx, image, beforeKind); }
void Layer::renderAfterSubLayers (const LayerRenderContext& ctx, SxImageRgbaBytes* image) { renderSubLayers (ctx, image, afterKind); }

// Answers from the live settings, whereas copyForAfterSubLayers goes by the snapshot in
// renderContext when there is one.
bool Layer::hasVisibleAfterSubLayer() const
{
    return std::any_of (subLayers.begin(), subLayers.end(), [] (const auto& s)
                        { return s->isVisible() && s->layerOpacity > 0.0f && s->getSubLayerKind() == afterKind; });
}

SxImageRgbaBytes* Layer::copyForAfterSubLayers (const SxImageRgbaBytes* input, const SxBounds& area, bool unpremultiply)
{
    const auto subs = subLayersFor (renderContext);
    const bool anyAfter = std::any_of (subs.begin(), subs.end(), [] (const auto& s)
                                       { return s.visible && s.opacity > 0.0f && s.kind == afterKind; });

    // Null tells the caller that no after sub-layer will use a copy, which spares the work.
    if (input == nullptr || ! anyAfter || input->isEmpty())
        return nullptr;

    // Only the area is written below, so a reused image keeps older pixels outside it.
    if (! hasSizeOf (afterEffectsImage.get(), input))
        afterEffectsImage = std::make_unique<SxImageRgbaBytes> (input->width, input->height);

    if (! isFiniteBox (area))
        return afterEffectsImage.get();

    SxBounds box = area;
    box.clipTo ({ 0.0f, 0.0f, (float) (input->width - 1), (float) (input->height - 1) });

    for (int y = (int) box.top; y <= (int) box.bottom; ++y)
    {
        const uint32_t* in = input->getLinePointer (y);
        uint32_t* out = afterEffectsImage->getLinePointer (y);

        for (int x = (int) box.left; x <= (int) box.right; ++x)
        {
            uint32_t p = in[x];
            // Alpha is the lowest byte, and the colour channels sit at shifts 8, 16 and 24.
            const uint32_t a = p & 0xffu;

            // Alpha 0 would divide by zero, and alpha 255 would leave the channels as they are.
            if (unpremultiply && a != 0 && a != 255)
            {
                // With alpha 128 a channel of 64 becomes 64 * 255 / 128 = 127. A channel of 200
                // would give 398, so the limit of 255 keeps it from spilling into the next
                // channel.
                auto channel = [&] (int shift)
                { return std::min (255u, ((p >> shift) & 0xffu) * 255u / a) << shift; };
                p = a | channel (8) | channel (16) | channel (24);
            }

            out[x] = p;
        }
    }

    return afterEffectsImage.get();
}

//==============================================================================
void Layer::enterFullSizeMode (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    const auto lock = lockForEdit (false);
    afterEffectsImage.reset();
    dropPreparedSource();

    // The caches above are dropped on each call, but the sub-layers are told only when the mode
    // really changes.
    if (fullSizeMode)
        return;

    fullSizeMode = true;

    for (auto& sub : subLayers)
    {
        // The base beginFullSizeRender already enters the mode, in which case the direct call on
        // the next line finds the flag set and stops early.
        sub->beginFullSizeRender (workingImage, fullSizeImage);
        sub->enterFullSizeMode (workingImage, fullSizeImage);
    }
}

void Layer::leaveFullSizeMode (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    const auto lock = lockForEdit (false);
    afterEffectsImage.reset();
    dropPreparedSource();

    if (! fullSizeMode)
        return;

    fullSizeMode = false;

    for (auto& sub : subLayers)
    {
        sub->endFullSizeRender (workingImage, fullSizeImage);
        sub->leaveFullSizeMode (workingImage, fullSizeImage);
    }
}

void Layer::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    enterFullSizeMode (workingImage, fullSizeImage);

    // The add-ons are told on each call, even when the layer was already in full-size mode, and
    // after enterFullSizeMode has let go of its lock.
    for (auto* addon : addons)
        addon->beginFullSizeRender (workingImage, fullSizeImage);
}

void Layer::endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    leaveFullSizeMode (workingImage, fullSizeImage);

    for (auto* addon : addons)
        addon->endFullSizeRender (workingImage, fullSizeImage);
}

// Reaches direct sub-layers only; entries that are not of class SubLayer are passed over.
void Layer::forwardToSubLayers (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    for (auto& sub : subLayers)
        if (auto* asSubLayer = dynamic_cast<SubLayer*> (sub.get()))
            asSubLayer->subLayerNotification (workingImage, fullSizeImage);
}

// The snapshot belongs to the render's plan, so this pointer must not be used once the plan is
// gone. With null, subLayersFor falls back to the live settings.
void Layer::forgetRenderSnapshot() noexcept
{
    renderContext.snapshot = nullptr;

    for (auto& sub : subLayers)
        sub->forgetRenderSnapshot();
}
