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

    Threads: renderComposite runs on the host's render worker; everything else on the
    message thread. An edit of the stack made through the manager while a composite runs on
    another thread first raises the composite's cancel flag, then waits for it to stop
    (it stops at the next check, between layers or inside a layer's render).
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
    virtual void setPendingRenderContext (const LayerRenderContext& ctx);

    /** Composites the stack and returns the top picture, owned by the layer (or post pass)
        that produced it; null when cancelled or nothing rendered. Render thread. */
    virtual SxImageRgbaBytes* renderComposite (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel = nullptr);

    /** The same, with the picture handed to the caller (a copy when it is the base image or
        a post pass). Render thread. */
    std::unique_ptr<SxImageRgbaBytes> renderCompositeDetached (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel = nullptr);

    /** Lets every layer and sub-layer take the snapshot its next render reads
        (Layer::prepareRenderSnapshot). Message thread, before a render starts on a worker.
    */
    void prepareRenderSnapshots();

    /** Raises the cancel flag of a running composite. Any thread. */
    void cancelComposite() noexcept { cancelRequested = true; }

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
    SxPropertySet properties;
    std::unique_ptr<LayerRenderContext> pendingRenderContext;
    bool fullSizeRender = false;
    LayerManagerCallback* callback = nullptr;

protected:
    std::vector<std::unique_ptr<Layer>> layers;

private:
    /** Held by every edit: cancels a composite on another thread, then excludes it. */
    std::unique_lock<std::recursive_mutex> beginEdit();
    bool canTake (const std::unique_ptr<Layer>& layer) const;
    void insertAt (std::unique_ptr<Layer>& layer, int position);
    void saveSubLayers (SxPropertySet& set, const Layer& layer, const juce::String& index);
    void loadSubLayers (const SxPropertySet& set, const juce::String& index, Layer* parent, const LayerSaveOptions* options);
    bool tryFastUndoLoad (const SxPropertySet& set, int count, int selectedLayer, int selectedSubLayer, const LayerSaveOptions* options);
    struct CompositeResult;
    CompositeResult composite (const SxBounds* area, bool passFlag, bool detach, const std::atomic<bool>* cancel);

    std::recursive_mutex renderLock;
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> compositeRunning { false };
    std::atomic<std::thread::id> compositeThread {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerManager)
};
