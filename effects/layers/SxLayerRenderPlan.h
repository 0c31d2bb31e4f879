#pragma once

#include "effects/layers/SxLayerHost.h"

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/*
    What a render reads: the one rule for every worker that composites a layer stack.

    A render reads only
      1. what was handed to it when it was planned: the LayerRenderPlan, made on the
         thread that edits the stack (the message thread for the document's stack) before
         the worker starts. It holds the stack's order, each layer's visibility, opacity,
         blend mode, change count and sub-layers, each layer's own settings (effects extend
         LayerRenderSnapshot), the render scale and the full-size flag; and the images the
         plan names (the base layer's picture), which their owner keeps alive and unchanged
         until the render has ended; or
      2. what the layer manager's render lock guards: the structure of the stack (the layer
         list, each layer's sub-layers and add-ons) and the layers' render caches (output,
         spare, work, post-pass, prepared-source and after-effects images, the render
         context, the full-size mode). The composite holds that lock from start to end;
         every writer of that state takes it first (LayerManager::lockForEdit), which raises
         the composite's cancel flag so the wait is short.

    Everything else of a layer (its settings, visibility, opacity, blend mode, name, tools
    and UI) belongs to the thread that edits it and is never read by a worker. An edit of
    settings during a render changes the live layer and its change count only (atomic; it
    also cancels a running composite without waiting): the running render finishes or stops
    with its plan, and the edit goes into the next render, which the host starts when it
    sees a layer still marked changed.

    Within a composite, each layer renders at most once, with ctx.snapshot pointing at its
    own snapshot of the plan.
*/

class AddonCallback;

//==============================================================================
/** What one add-on's render-side work reads (its masks, strokes, pending points), copied
    on the editing thread when a render is planned (AddonCallback::prepareRenderSnapshot).
    Add-ons derive their own.
*/
struct AddonRenderSnapshot
{
    virtual ~AddonRenderSnapshot() = default;
};

//==============================================================================
/** The settings of one layer that its render reads, copied when the render is planned.
    Layers with settings of their own derive from it (Layer::snapshotForRender).
    The render of the plan may change its own snapshot: a plan is used once.
*/
struct LayerRenderSnapshot
{
    LayerRenderSnapshot() = default;
    virtual ~LayerRenderSnapshot() = default;
    LayerRenderSnapshot (LayerRenderSnapshot&&) = default;
    LayerRenderSnapshot& operator= (LayerRenderSnapshot&&) = default;

    /** The layer's change count when the snapshot was taken: once the render from this
        snapshot has finished, the layer's output is current up to this count. */
    uint64_t changeCount = 0;

    bool visible = true;
    bool alwaysRendered = false;
    bool postPass = false;
    float opacity = 1.0f;
    int compositeMode = 0;

    /** One sub-layer as its parent's render sees it, in the parent's list order. */
    struct SubLayerEntry
    {
        Layer* layer = nullptr; // kept alive by the render lock (sub-layer edits take it)
        int kind = 0;
        std::unique_ptr<LayerRenderSnapshot> snapshot;
    };

    std::vector<SubLayerEntry> subLayers;

    /** The copies the layer's add-ons made for this render, in the layer's add-on order. */
    struct AddonEntry
    {
        const AddonCallback* addon = nullptr;
        std::unique_ptr<AddonRenderSnapshot> snapshot;
    };

    std::vector<AddonEntry> addons;

    /** The copy the add-on made for this render, or null (it made none). */
    AddonRenderSnapshot* findAddonSnapshot (const AddonCallback* addon) const noexcept
    {
        for (auto& entry : addons)
            if (entry.addon == addon)
                return entry.snapshot.get();

        return nullptr;
    }
};

//==============================================================================
/** One planned composite of a layer stack: what the worker renders and with which
    settings. Made by LayerManager::planRender on the thread that edits the stack, then
    handed to the one composite that uses it (on a worker or on the same thread). A plan
    made before the stack's structure changed is refused by the composite (it renders
    nothing), so its layer pointers are never followed after a layer went.
*/
struct LayerRenderPlan
{
    /** Render scale, full-size flag and pass flag of the render (no images yet). */
    LayerRenderContext context;

    struct Entry
    {
        Layer* layer = nullptr;
        std::unique_ptr<LayerRenderSnapshot> snapshot;
    };

    /** The stack, bottom (the base layer) first. */
    std::vector<Entry> layers;

    /** Whether a settings edit made after the plan stops the composite (a preview, which
        the host renders again anyway). A full-size render for a save clears it: it
        renders the state the user saved, whatever is edited meanwhile. */
    bool stopsOnEdit = true;

    /** Which manager planned it and its structure and edit counts at that moment. */
    const void* manager = nullptr;
    uint64_t structureCount = 0;
    uint64_t editCount = 0;

    /** Set by the composite when it went through every layer (not cancelled, not refused
        as stale). Read by the owner once the composite has returned. */
    bool completed = false;
};
