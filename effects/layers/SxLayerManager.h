#pragma once

#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

//==============================================================================
/**
    The ordered stack of one document's layers, bottom (index 0, the base image layer)
    to top, and everything that treats it as a whole: adding, replacing and deleting
    layers, selection, change propagation, compositing, full-size rendering, and saving and
    restoring the stack or a layer preset in a property set.

    Ownership: the stack owns exactly the layers it holds. Operations that add take a
    std::unique_ptr and leave it with the caller when they refuse (a registered prototype
    is refused: prototypes are only instanced); detachLayer, removeAllLayers (.., false) and
    replaceEffectLayer (.., false) hand layers back.

    Threads (the rule is in SxLayerRenderPlan.h): the stack belongs to the thread that
    edits it (the message thread for the document's stack), which plans each render
    (planRender); the composite of a plan runs on a worker or on that same thread.
      - The worker reads the plan (order, visibility, opacity, blend modes, change counts,
        settings snapshots, render scale, full-size flag), and, under renderLock, the layer
        list and the layers' render caches. It calls nothing of the host.
      - Structure edits (adding, inserting, replacing, deleting, detaching, reordering
        layers, loading a stack, sub-layer and add-on changes) and cache edits (full-size
        mode, a new source image, released caches) take renderLock through lockForEdit:
        it raises a running composite's cancel flag first, so the wait ends at the
        composite's next check (between layers, or between row tiles inside a render).
      - Settings edits (layerChanged, invalidateLayersAbove, the broadcasts, a fast undo
        load) take no lock: they change the live layers and their atomic change counts and
        raise the cancel flag without waiting. The running composite finishes or stops
        with its plan; the host renders again for what it did not include.
      - properties, pendingRenderContext, fullSizeRender and callback belong to the
        editing thread; planRender copies what a render needs of them.
*/
class LayerManager : public SxLayerManagerAccess
{
public:
    LayerManager();

    /** Deletes every layer and the pending context. */
    ~LayerManager() override;

    //==============================================================================
    // The stack
    /** Appends on top; false (layer kept by the caller) for null or a prototype. */
    bool addLayer (std::unique_ptr<Layer>& layer);

    /** Inserts at position index + 1, limited to the stack (past the top appends). */
    bool insertLayerAt (std::unique_ptr<Layer>& layer, int index);

    /** Just above the selected layer's top-level layer, or on top with none selected. */
    virtual bool insertLayerAfterSelected (std::unique_ptr<Layer>& layer);

    /** At existing's position, pushing it up; false when existing is not in the stack. */
    bool insertLayerBefore (std::unique_ptr<Layer>& layer, Layer* existing);

    /** Puts newLayer at old's position, then deletes old; false when old is not in the stack. */
    bool replaceLayer (std::unique_ptr<Layer>& newLayer, Layer* old);

    /** With two or more layers takes out the layer at index 1 (deleted with deleteOld, else
        handed back), then appends the new layer and marks it changed. */
    std::unique_ptr<Layer> replaceEffectLayer (std::unique_ptr<Layer>& layer, bool deleteOld);

    /** Marks what depends on the layer, deletes it and marks the layers above its place. */
    void deleteLayer (Layer* layer);

    /** Takes the layer out without deleting it; null when it is not in the stack. */
    std::unique_ptr<Layer> detachLayer (Layer* layer);

    /** Empties the stack (or all but the base); the layers are deleted, or handed back
        bottom first when deleteLayers is false. */
    std::vector<std::unique_ptr<Layer>> removeAllLayers (bool includingBase, bool deleteLayers);

    virtual std::vector<Layer*> getLayers() const;
    int getNumLayers() const noexcept { return (int) layers.size(); }
    Layer* getLayer (int index) const noexcept { return index >= 0 && index < (int) layers.size() ? layers[(size_t) index].get() : nullptr; }

    /** The index of the layer; the count when absent; 0 for null. */
    virtual int findLayer (const Layer* layer) const;
    Layer* getEffectLayer() const { return getLayer (1); }
    virtual Layer* findBottomPinnedLayer() const;
    virtual void moveBottomPinnedLayerDown();
    virtual bool hasVisibleLayerAbove (Layer* layer);

    //==============================================================================
    // Broadcasts, bottom first
    virtual void resetAllLayers();
    virtual void randomizeAllLayers();
    virtual void randomizeAllLayersFully();
    virtual void markAllLayersChanged();
    virtual void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);
    virtual void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage);

    //==============================================================================
    // Selection
    virtual void selectLayer (Layer* layer, bool exclusive);
    virtual void deselectLayers (Layer* layer, bool allOthers);
    virtual Layer* getSelectedLayer() const;
    virtual int getSelectedLayerIndex() const;
    virtual std::vector<Layer*> getSelectedLayers() const;

    /** The selected top-level layers, for the kit. */
    std::vector<SxLayerAccess*> getSelectedLayerList() override;
    bool randomizeSelectedLayer();

    //==============================================================================
    // Change propagation and rendering
    /** Marks the layer's top-level layer and every dependent layer above it changed (and
        cancels a running composite); with render asks the host for a render. */
    virtual void layerChanged (Layer* layer, bool render);
    virtual bool invalidateLayersAbove (Layer* layer, bool render);

    /** Asks the host to render the area (null: everything). */
    virtual void renderRegion (const SxBounds* area);

    /** The context the next planned render starts from, in place of a fresh one (once). */
    virtual void setPendingRenderContext (const LayerRenderContext& ctx);

    /** What a render of the stack as it is now reads: the layers in order with a snapshot
        of each one's settings, the render scale (the host's getRenderScale, or the pending
        context, which it consumes) and the full-size flag. The editing thread; hand the
        plan to the one composite that uses it.
    */
    std::unique_ptr<LayerRenderPlan> planRender (bool passFlag = false);

    /** Composites the planned stack and returns the top picture, owned by the layer (or
        post pass) that produced it; null when cancelled, when nothing rendered, or when
        the stack's structure changed since the plan was made. Holds renderLock throughout
        and calls nothing of the host. Any thread (a worker, or the editing thread). */
    SxImageRgbaBytes* renderComposite (LayerRenderPlan& plan, const SxBounds* area, const std::atomic<bool>* cancel = nullptr);

    /** The same, with the picture handed to the caller (a copy when it is the base image or
        a post pass). */
    std::unique_ptr<SxImageRgbaBytes> renderCompositeDetached (LayerRenderPlan& plan, const SxBounds* area, const std::atomic<bool>* cancel = nullptr);

    /** Plans and composites at once: for the thread that edits the stack (the message
        thread's quick composite from the caches, a private stack on its own worker). */
    virtual SxImageRgbaBytes* renderComposite (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel = nullptr);
    std::unique_ptr<SxImageRgbaBytes> renderCompositeDetached (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel = nullptr);

    /** True when image is the spare buffer of a layer of the stack (Layer::isSpareBuffer):
        a picture shown from it must be copied before the next render starts. The editing
        thread. */
    bool isSpareBuffer (const SxImageRgbaBytes* image) const;

    /** Raises the cancel flag of a running composite. Any thread. */
    void cancelComposite() noexcept;

    /** Told by a layer of the stack that its settings changed: a composite running on
        another thread stops at its next check (not waited for), unless its plan renders on
        whatever is edited (LayerRenderPlan::stopsOnEdit). Any thread. */
    void noteEdit() noexcept;

    /** Takes renderLock for an edit of what a composite walks or writes: first raises the
        cancel flag of a composite running on another thread (so the wait is short), then
        waits for it. structureChange marks every plan made before as stale (layers or
        sub-layers added, removed or reordered); a cache edit leaves them good. Reentrant;
        the composite's own thread may take it too. Any thread.
    */
    std::unique_lock<std::recursive_mutex> lockForEdit (bool structureChange);

    /** Takes renderLock to read what it guards, without stopping a running composite (the
        wait lasts until it ends). For moments when none runs. Any thread; reentrant. */
    std::unique_lock<std::recursive_mutex> lockForReading() { return std::unique_lock<std::recursive_mutex> (renderLock); }

    //==============================================================================
    // Persistence
    virtual void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options);

    /** Restores a saved stack (fast path: an undo state that changes one layer reloads only
        that layer). Counts are limited to the layer-count bound; unknown classes skip. */
    virtual void loadFromPropertySet (const SxPropertySet& set, LayerCallback* host, const LayerSaveOptions* options, bool notify);
    virtual void savePreset (SxPropertySet& set);

    /** Appends a preset's layers; false without change when they would pass the limit. */
    virtual bool addLayersFromPreset (const SxPropertySet& set, LayerCallback* host, bool notify);

    /** Loads one saved sub-layer into parent; null when missing, unknown or no sub-layer. */
    virtual Layer* loadSubLayer (const SxPropertySet& set, const juce::String& suffix, Layer* parent, const LayerSaveOptions* options);

    //==============================================================================
    // The editing thread's (a render reads what its plan copied of them).
    SxPropertySet properties;
    std::unique_ptr<LayerRenderContext> pendingRenderContext;
    bool fullSizeRender = false;
    LayerManagerCallback* callback = nullptr;

protected:
    std::vector<std::unique_ptr<Layer>> layers; // changed under renderLock, on the editing thread

private:
    bool canTake (const std::unique_ptr<Layer>& layer) const;
    void insertAt (std::unique_ptr<Layer>& layer, int position);
    void saveSubLayers (SxPropertySet& set, const Layer& layer, const juce::String& index);
    void loadSubLayers (const SxPropertySet& set, const juce::String& index, Layer* parent, const LayerSaveOptions* options);
    bool tryFastUndoLoad (const SxPropertySet& set, int count, int selectedLayer, int selectedSubLayer, const LayerSaveOptions* options);
    struct CompositeResult;
    CompositeResult composite (LayerRenderPlan& plan, const SxBounds* area, bool detach, const std::atomic<bool>* cancel);

    std::recursive_mutex renderLock;
    uint64_t structureCount = 0; // written under renderLock, on the editing thread only
    std::atomic<uint64_t> editCount { 0 };
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> compositeRunning { false };
    std::atomic<bool> compositeStopsOnEdit { true };
    std::atomic<std::thread::id> compositeThread {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerManager)
};
