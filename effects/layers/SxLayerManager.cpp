#include "effects/layers/SxLayerManager.h"

#include "effects/layers/SxLayerRegistry.h"
#include "effects/layers/SxSubLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
juce::String subKey (const juce::String& index, int k) { return index + "Sub" + juce::String (k); }

/** A count read from outside input, limited to 0..bound before any loop. */
int boundedCount (const juce::PropertySet& set, const juce::String& key)
{
    return juce::jlimit (0, getLayerCountBound(), set.getIntValue (key, 0));
}
} // namespace

struct LayerManager::CompositeResult
{
    SxImageRgbaBytes* image = nullptr;
    std::unique_ptr<SxImageRgbaBytes> owned;
};

LayerManager::LayerManager() = default;

LayerManager::~LayerManager()
{
    auto lock = lockForEdit (true);

    // Top first, so no layer outlives one it may refer to below it.
    while (! layers.empty())
        layers.pop_back();

    pendingRenderContext.reset();
}

void LayerManager::cancelComposite() noexcept
{
    cancelRequested = true;
}

void LayerManager::noteEdit() noexcept
{
    // The count first: a composite starting now compares its plan's count with it after
    // clearing the flag, so it sees one or the other.
    ++editCount;

    if (compositeRunning && compositeStopsOnEdit && compositeThread.load() != std::this_thread::get_id())
        cancelRequested = true;
}

std::unique_lock<std::recursive_mutex> LayerManager::lockForEdit (bool structureChange)
{
    // Stops a composite on another thread so the wait is short. Plans made before stay
    // good unless the structure changes (settings edits count through noteEdit).
    if (compositeRunning && compositeThread.load() != std::this_thread::get_id())
        cancelRequested = true;

    std::unique_lock<std::recursive_mutex> lock (renderLock);

    if (structureChange)
        ++structureCount;

    return lock;
}

bool LayerManager::canTake (const std::unique_ptr<Layer>& layer) const
{
    // A prototype belongs to the registry for the whole run: a stack that took it would
    // delete it on its next reload.
    jassert (layer == nullptr || ! isRegisteredPrototype (layer.get()));
    return layer != nullptr && ! isRegisteredPrototype (layer.get()) && layer->getParentLayer() == nullptr;
}

void LayerManager::insertAt (std::unique_ptr<Layer>& layer, int position)
{
    layer->setLayerManager (this);
    position = juce::jlimit (0, (int) layers.size(), position);
    layers.insert (layers.begin() + position, std::move (layer));
}

//==============================================================================
bool LayerManager::addLayer (std::unique_ptr<Layer>& layer)
{
    if (! canTake (layer))
        return false;

    auto lock = lockForEdit (true);
    insertAt (layer, (int) layers.size());
    return true;
}

bool LayerManager::insertLayerAt (std::unique_ptr<Layer>& layer, int index)
{
    if (! canTake (layer))
        return false;

    auto lock = lockForEdit (true);
    insertAt (layer, index >= (int) layers.size() ? (int) layers.size() : index + 1);
    return true;
}

bool LayerManager::insertLayerAfterSelected (std::unique_ptr<Layer>& layer)
{
    if (! canTake (layer))
        return false;

    auto lock = lockForEdit (true);
    auto* selectedLayer = getSelectedLayer();

    if (selectedLayer == nullptr)
    {
        insertAt (layer, (int) layers.size());
        return true;
    }

    auto* topLevel = selectedLayer->getParentLayer() != nullptr ? selectedLayer->getParentLayer() : selectedLayer;
    const int index = findLayer (topLevel);
    insertAt (layer, index + 1);
    return true;
}

bool LayerManager::insertLayerBefore (std::unique_ptr<Layer>& layer, Layer* existing)
{
    if (! canTake (layer) || existing == nullptr)
        return false;

    auto lock = lockForEdit (true);
    const int index = findLayer (existing);

    if (index >= (int) layers.size())
        return false;

    insertAt (layer, index);
    return true;
}

bool LayerManager::replaceLayer (std::unique_ptr<Layer>& newLayer, Layer* old)
{
    if (! canTake (newLayer) || old == nullptr)
        return false;

    auto lock = lockForEdit (true);
    const int index = findLayer (old);

    if (index >= (int) layers.size())
        return false;

    insertAt (newLayer, index);
    deleteLayer (old);
    return true;
}

std::unique_ptr<Layer> LayerManager::replaceEffectLayer (std::unique_ptr<Layer>& layer, bool deleteOld)
{
    if (! canTake (layer))
        return nullptr;

    auto lock = lockForEdit (true);
    std::unique_ptr<Layer> old;

    if (layers.size() >= 2)
    {
        if (deleteOld)
            deleteLayer (layers[1].get());
        else
            old = detachLayer (layers[1].get());
    }

    auto* added = layer.get();
    insertAt (layer, (int) layers.size());
    added->markChanged (true);
    return old;
}

void LayerManager::deleteLayer (Layer* layer)
{
    auto lock = lockForEdit (true);
    const int index = findLayer (layer);
    int from = 0;

    if (layer != nullptr && index < (int) layers.size())
    {
        layerChanged (layer, false);
        layers.erase (layers.begin() + index);
        from = index;
    }

    for (int i = (int) layers.size() - 1; i >= from; --i)
        if (layers[(size_t) i]->dependsOnLayersBelow)
            layers[(size_t) i]->markChanged (true);
}

std::unique_ptr<Layer> LayerManager::detachLayer (Layer* layer)
{
    auto lock = lockForEdit (true);
    const auto found = std::find_if (layers.begin(), layers.end(), [layer] (const auto& l)
                                     { return l.get() == layer; });

    if (layer == nullptr || found == layers.end())
        return nullptr;

    auto detached = std::move (*found);
    layers.erase (found);
    detached->setLayerManager (nullptr);
    return detached;
}

std::vector<std::unique_ptr<Layer>> LayerManager::removeAllLayers (bool includingBase, bool deleteLayers)
{
    auto lock = lockForEdit (true);
    std::vector<std::unique_ptr<Layer>> removed;

    if (includingBase)
    {
        while (! layers.empty())
        {
            if (deleteLayers)
                deleteLayer (layers.front().get());
            else
                removed.push_back (detachLayer (layers.front().get()));
        }
    }
    else
    {
        while (layers.size() > 1)
        {
            if (deleteLayers)
                layers.pop_back();
            else
                removed.insert (removed.begin(), detachLayer (layers.back().get()));
        }
    }

    return removed;
}

std::vector<Layer*> LayerManager::getLayers() const
{
    std::vector<Layer*> list;

    for (auto& layer : layers)
        list.push_back (layer.get());

    return list;
}

int LayerManager::findLayer (const Layer* layer) const
{
    if (layer == nullptr)
        return 0;

    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].get() == layer)
            return (int) i;

    return (int) layers.size();
}

Layer* LayerManager::findBottomPinnedLayer() const
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isPinnedToBottom())
            return layers[i].get();

    return nullptr;
}

void LayerManager::moveBottomPinnedLayerDown()
{
    auto lock = lockForEdit (true);

    if (layers.size() < 2 || layers[1]->isPinnedToBottom())
        return;

    for (size_t i = 2; i < layers.size(); ++i)
        if (layers[i]->isPinnedToBottom())
        {
            auto pinned = std::move (layers[i]);
            layers.erase (layers.begin() + (long) i);
            layers.insert (layers.begin() + 1, std::move (pinned));
            return;
        }
}

bool LayerManager::hasVisibleLayerAbove (Layer* layer)
{
    if (layer == nullptr)
        return false;

    // Written only when it differs: a render may read the pointer meanwhile.
    if (layer->getLayerManager() != this)
        layer->setLayerManager (this);

    auto* topLevel = layer->getParentLayer() != nullptr ? layer->getParentLayer() : layer;
    const int index = findLayer (topLevel);

    for (size_t i = (size_t) index + 1; i < layers.size(); ++i)
        if (layers[i]->isVisible())
            return true;

    return false;
}

//==============================================================================
// Settings edits: the live layers only (a running composite keeps to its plan).
void LayerManager::resetAllLayers()
{
    noteEdit();
    for (auto& l : layers)
        l->resetToDefaults();
}
void LayerManager::randomizeAllLayers()
{
    noteEdit();
    for (auto& l : layers)
        l->randomize();
}
void LayerManager::randomizeAllLayersFully()
{
    noteEdit();
    for (auto& l : layers)
        l->randomizeFully();
}
void LayerManager::markAllLayersChanged()
{
    for (auto& l : layers)
        l->markChanged (true);
}

void LayerManager::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    auto lock = lockForEdit (false);

    for (auto& l : layers)
    {
        l->beginFullSizeRender (workingImage, fullSizeImage);
        l->enterFullSizeMode (workingImage, fullSizeImage);
    }
}

void LayerManager::endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    auto lock = lockForEdit (false);

    for (auto& l : layers)
    {
        l->endFullSizeRender (workingImage, fullSizeImage);
        l->leaveFullSizeMode (workingImage, fullSizeImage);
    }
}

//==============================================================================
void LayerManager::selectLayer (Layer* layer, bool exclusive)
{
    for (auto& top : layers)
    {
        for (auto* l : { top.get() })
            if (l == layer)
                l->setSelected (true);
            else if (exclusive)
                l->setSelected (false);

        for (auto& sub : top->getSubLayers())
            if (sub.get() == layer)
                sub->setSelected (true);
            else if (exclusive)
                sub->setSelected (false);
    }

    if (callback != nullptr)
        callback->layerSelectionChanged();
}

void LayerManager::deselectLayers (Layer* layer, bool allOthers)
{
    if (! allOthers)
    {
        if (layer != nullptr)
            layer->setSelected (false);

        return;
    }

    for (auto& top : layers)
        if (top.get() != layer)
            top->setSelected (false);
}

Layer* LayerManager::getSelectedLayer() const
{
    for (auto& top : layers)
    {
        if (top->isSelected())
            return top.get();

        for (auto& sub : top->getSubLayers())
            if (sub->isSelected())
                return sub.get();
    }

    return nullptr;
}

int LayerManager::getSelectedLayerIndex() const
{
    auto* selectedLayer = getSelectedLayer();

    if (selectedLayer == nullptr)
        return 0;

    while (selectedLayer->getParentLayer() != nullptr)
        selectedLayer = selectedLayer->getParentLayer();

    return findLayer (selectedLayer);
}

std::vector<Layer*> LayerManager::getSelectedLayers() const
{
    std::vector<Layer*> list;

    for (auto& top : layers)
        if (top->isSelected())
            list.push_back (top.get());

    return list;
}

std::vector<SxLayerAccess*> LayerManager::getSelectedLayerList()
{
    std::vector<SxLayerAccess*> list;

    for (auto* layer : getSelectedLayers())
        list.push_back (layer);

    return list;
}

bool LayerManager::randomizeSelectedLayer()
{
    Layer* only = nullptr;
    int count = 0;

    for (auto& top : layers)
    {
        if (top->isSelected())
            only = top.get(), ++count;

        for (auto& sub : top->getSubLayers())
            if (sub->isSelected())
                only = sub.get(), ++count;
    }

    if (count != 1)
        return false;

    only->randomize();
    layerChanged (only, true);
    return true;
}

//==============================================================================
void LayerManager::layerChanged (Layer* layer, bool render)
{
    if (layer == nullptr)
        return;

    {
        // The change counts only: a running composite stops without being waited for.
        auto* root = layer;

        while (root->getParentLayer() != nullptr)
            root = root->getParentLayer();

        const int index = findLayer (root);

        if (index < (int) layers.size())
            for (int i = (int) layers.size() - 1; i >= index; --i)
                if (layers[(size_t) i]->dependsOnLayersBelow || layers[(size_t) i].get() == root)
                    layers[(size_t) i]->markChanged (true);

        root->markChanged (true);
        noteEdit();
    }

    if (render)
        renderRegion (nullptr);
}

bool LayerManager::invalidateLayersAbove (Layer* layer, bool render)
{
    if (layer == nullptr)
        return false;

    if (layer->getParentLayer() != nullptr)
    {
        auto* root = layer;

        while (root->getParentLayer() != nullptr)
            root = root->getParentLayer();

        layerChanged (root, render);
        return true;
    }

    bool result = false;

    {
        noteEdit();
        const int index = findLayer (layer);

        if (index < (int) layers.size())
            for (int i = (int) layers.size() - 1; i > index; --i)
            {
                auto& above = layers[(size_t) i];

                if (above->dependsOnLayersBelow)
                {
                    above->markChanged (true);
                    result = true;
                }
                else if (above->needsRendering())
                {
                    result = true;
                }
            }
    }

    if (render)
        renderRegion (nullptr);

    return result;
}

void LayerManager::renderRegion (const SxBounds* area)
{
    if (callback != nullptr)
        callback->renderLayers (true, area);
}

void LayerManager::setPendingRenderContext (const LayerRenderContext& ctx)
{
    pendingRenderContext = std::make_unique<LayerRenderContext> (ctx);
}

std::unique_ptr<LayerRenderPlan> LayerManager::planRender (bool passFlag)
{
    auto plan = std::make_unique<LayerRenderPlan>();
    auto& ctx = plan->context;

    if (pendingRenderContext != nullptr)
    {
        ctx = *pendingRenderContext;
        pendingRenderContext.reset();
    }
    else
    {
        ctx.renderScale = callback != nullptr ? callback->getRenderScale() : 1.0f;
        ctx.fullSizeRender = fullSizeRender;
        ctx.passFlag = passFlag;
    }

    if (! std::isfinite (ctx.renderScale) || ctx.renderScale <= 0.0f)
        ctx.renderScale = 1.0f;

    // Whatever a render left in the context template is not this render's.
    ctx.compositeImage = ctx.baseImage = nullptr;
    ctx.baseMask = nullptr;
    ctx.cancelFlag = ctx.hostCancelFlag = nullptr;
    ctx.snapshot = nullptr;

    // No lock: the stack's structure and the layers' settings are written on this thread
    // only (a composite never writes them), so planning never waits for a render.
    plan->manager = this;
    plan->structureCount = structureCount;
    plan->editCount = editCount.load();

    for (auto& layer : layers)
        plan->layers.push_back ({ layer.get(), layer->snapshotForRender() });

    return plan;
}

bool LayerManager::isSpareBuffer (const SxImageRgbaBytes* image) const
{
    return image != nullptr && std::any_of (layers.begin(), layers.end(), [image] (const auto& l)
                                            { return l->isSpareBuffer (image); });
}

SxImageRgbaBytes* LayerManager::renderComposite (LayerRenderPlan& plan, const SxBounds* area, const std::atomic<bool>* cancel)
{
    return composite (plan, area, false, cancel).image;
}

std::unique_ptr<SxImageRgbaBytes> LayerManager::renderCompositeDetached (LayerRenderPlan& plan, const SxBounds* area, const std::atomic<bool>* cancel)
{
    return std::move (composite (plan, area, true, cancel).owned);
}

SxImageRgbaBytes* LayerManager::renderComposite (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel)
{
    auto plan = planRender (passFlag);
    return composite (*plan, area, false, cancel).image;
}

std::unique_ptr<SxImageRgbaBytes> LayerManager::renderCompositeDetached (const SxBounds* area, bool passFlag, const std::atomic<bool>* cancel)
{
    auto plan = planRender (passFlag);
    return std::move (composite (*plan, area, true, cancel).owned);
}

LayerManager::CompositeResult LayerManager::composite (LayerRenderPlan& plan, const SxBounds* area, bool detach, const std::atomic<bool>* cancel)
{
    std::lock_guard<std::recursive_mutex> lock (renderLock);

    // A plan of another stack, or from before a layer went, names layers it cannot follow.
    jassert (plan.manager == this);

    if (plan.manager != this || plan.structureCount != structureCount)
        return {};

    compositeThread = std::this_thread::get_id();
    compositeStopsOnEdit = plan.stopsOnEdit;
    cancelRequested = false;
    compositeRunning = true;

    // An edit made after the plan (and before the flag was cleared) still stops it.
    if (plan.stopsOnEdit && editCount.load() != plan.editCount)
        cancelRequested = true;

    struct RunningState
    {
        LayerRenderPlan& plan;
        std::atomic<bool>& flag;

        ~RunningState()
        {
            // The render contexts the layers keep must not point into the plan once it goes.
            for (auto& entry : plan.layers)
                entry.layer->forgetRenderSnapshot();

            flag = false;
        }
    } running { plan, compositeRunning };

    LayerRenderContext ctx = plan.context;
    ctx.cancelFlag = &cancelRequested;
    ctx.hostCancelFlag = cancel;

    const int count = (int) plan.layers.size();

    const auto contextFor = [&ctx, &plan] (int j)
    {
        auto layerContext = ctx;
        layerContext.snapshot = plan.layers[(size_t) j].snapshot.get();
        return layerContext;
    };

    const auto drawn = [&plan] (int j)
    {
        const auto& snapshot = *plan.layers[(size_t) j].snapshot;
        return snapshot.visible || snapshot.alwaysRendered;
    };

    if (area != nullptr)
    {
        ctx.area = *area;
    }
    else if (count > 0)
    {
        if (auto* base = plan.layers[0].layer->getRenderedImage (contextFor (0)))
            ctx.area = { 0.0f, 0.0f, (float) (base->width - 1), (float) (base->height - 1) };
    }

    bool anyPostPass = false;

    for (int j = 1; j < count; ++j)
        anyPostPass = anyPostPass || plan.layers[(size_t) j].snapshot->postPass;

    int lastRendered = -1;

    for (int j = 0; j < count; ++j)
    {
        if (ctx.isCancelled())
            return {};

        auto* layer = plan.layers[(size_t) j].layer;
        const auto layerContext = contextFor (j);
        *layer->getRenderContext() = layerContext;

        if (j == 0 || drawn (j))
        {
            auto* image = layer->getRenderedImage (layerContext);

            if (ctx.isCancelled())
                return {};

            // A layer that rendered nothing (no input) leaves the picture below.
            if (image != nullptr)
            {
                ctx.compositeImage = image;
                lastRendered = j;

                if (j == 0)
                    ctx.baseImage = image;
            }
        }

        if (ctx.fullSizeRender && count > 2 && j > 1)
        {
            auto* below = plan.layers[(size_t) j - 1].layer;

            if (below->getOutputImage() != nullptr && drawn (j)
                && layer->getOutputImage() != nullptr && ! plan.layers[(size_t) j - 1].snapshot->postPass)
                below->releaseOutputImage();
        }
    }

    CompositeResult result;

    if (anyPostPass)
    {
        for (int k = 1; k < count; ++k)
        {
            auto* layer = plan.layers[(size_t) k].layer;

            if (! (drawn (k) && plan.layers[(size_t) k].snapshot->postPass))
                continue;

            if (ctx.isCancelled())
                return {};

            auto postContext = contextFor (k);

            if (auto* image = layer->renderPostPass (postContext))
                ctx.compositeImage = image;

            if (ctx.fullSizeRender && k > 1 && count > 2)
                plan.layers[(size_t) k - 1].layer->releasePostPassImage();
        }

        result.image = ctx.compositeImage;

        if (detach && ctx.compositeImage != nullptr)
            result.owned = ctx.compositeImage->clone();

        plan.completed = true;
        return result;
    }

    result.image = ctx.compositeImage;
    plan.completed = true;

    if (detach && ctx.compositeImage != nullptr)
    {
        if (lastRendered > 0 && plan.layers[(size_t) lastRendered].layer->getOutputImage() == ctx.compositeImage)
            result.owned = plan.layers[(size_t) lastRendered].layer->detachOutputImage();
        else
            result.owned = ctx.compositeImage->clone(); // the base layer keeps its own image
    }

    return result;
}

//==============================================================================
void LayerManager::saveSubLayers (SxPropertySet& set, const Layer& layer, const juce::String& index)
{
    const auto& subs = layer.getSubLayers();
    setPropertyInt (set, "SubLayerCount" + index, (int32_t) subs.size());
    const LayerSaveOptions textOptions;

    for (size_t k = 0; k < subs.size(); ++k)
    {
        SxPropertySet dictionary;
        subs[k]->saveToPropertySet (dictionary, &textOptions);
        setPropertyString (set, "SubLayerClassName" + subKey (index, (int) k), getLayerClassName (*subs[k]));
        writeNestedXmlSet (dictionary, set, "SubLayerEffectDictionary" + subKey (index, (int) k));
    }
}

void LayerManager::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    // Settings and structure are the editing thread's: no composite changes them.
    setPropertyInt (set, "LayerCount", (int32_t) std::max<size_t> (layers.size(), 1) - 1);
    setPropertyInt (set, "SelectedLayer", getSelectedLayerIndex());

    int selectedSub = -1;

    if (auto* selectedLayer = getSelectedLayer())
        if (auto* parent = selectedLayer->getParentLayer())
            for (size_t k = 0; k < parent->getSubLayers().size(); ++k)
                if (parent->getSubLayers()[k].get() == selectedLayer)
                    selectedSub = (int) k;

    setPropertyInt (set, "SelectedSubLayer", selectedSub);

    for (size_t i = 1; i < layers.size(); ++i)
    {
        const juce::String index (i);
        SxPropertySet dictionary;
        layers[i]->saveToPropertySet (dictionary, options);
        setPropertyString (set, "ClassName" + index, getLayerClassName (*layers[i]));

        if (options != nullptr && options->nestedSets)
            set.addChildSet (dictionary, "EffectDictionary" + index);
        else
            writeNestedXmlSet (dictionary, set, "EffectDictionary" + index);

        saveSubLayers (set, *layers[i], index);
    }
}

Layer* LayerManager::loadSubLayer (const SxPropertySet& set, const juce::String& suffix, Layer* parent, const LayerSaveOptions* options)
{
    const auto dictionaryKey = "SubLayerEffectDictionary" + suffix;

    if (parent == nullptr || ! set.containsKey (dictionaryKey))
        return nullptr;

    auto sub = createLayerByClassName (set.getValue ("SubLayerClassName" + suffix, {}));

    if (dynamic_cast<SubLayer*> (sub.get()) == nullptr)
        return nullptr;

    auto* loaded = sub.get();

    if (! parent->addSubLayer (sub))
        return nullptr;

    loaded->loadFromPropertySet (*readNestedXmlSet (set, dictionaryKey), options);
    return loaded;
}

void LayerManager::loadSubLayers (const SxPropertySet& set, const juce::String& index, Layer* parent, const LayerSaveOptions* options)
{
    const int subCount = boundedCount (set, "SubLayerCount" + index);

    for (int k = 0; k < subCount; ++k)
        loadSubLayer (set, subKey (index, k), parent, options);
}

bool LayerManager::tryFastUndoLoad (const SxPropertySet& set, int count, int selectedLayer, int selectedSubLayer, const LayerSaveOptions* options)
{
    if (options == nullptr || ! options->nestedSets || selectedSubLayer >= 0)
        return false;

    if (std::any_of (layers.begin(), layers.end(), [] (const auto& l)
                     { return ! l->getSubLayers().empty(); }))
        return false;

    for (int i = 1; i <= count; ++i)
        if (set.getIntValue ("SubLayerCount" + juce::String (i), 0) > 0)
            return false;

    const int active = set.getIntValue ("ActiveUndoLayer", -1);

    if ((int) layers.size() != count + 1 || selectedLayer != getSelectedLayerIndex() || active <= 0 || active >= (int) layers.size())
        return false;

    for (int i = 1; i <= count; ++i)
        if (set.getValue ("ClassName" + juce::String (i), {}) != getLayerClassName (*layers[(size_t) i]))
            return false;

    layers[(size_t) active]->loadFromPropertySet (set.getChildSet ("EffectDictionary" + juce::String (active)), options);

    if (callback != nullptr)
    {
        auto* services = getLayerAppServices();
        callback->renderLayers (services == nullptr || services->showsUndoRenderProgress(), nullptr);
    }

    return true;
}

void LayerManager::loadFromPropertySet (const SxPropertySet& set, LayerCallback* host, const LayerSaveOptions* options, bool notify)
{
    const int selectedLayer = set.getIntValue ("SelectedLayer", -1);
    const int count = boundedCount (set, "LayerCount");
    const int selectedSubLayer = set.getIntValue ("SelectedSubLayer", -1);

    // An undo step of one layer's settings changes no structure: no waiting for a render.
    if (tryFastUndoLoad (set, count, selectedLayer, selectedSubLayer, options))
        return;

    auto lock = lockForEdit (true);

    while (layers.size() > 1)
        deleteLayer (layers.back().get());

    const bool nested = options != nullptr && options->nestedSets;
    Layer* toSelect = nullptr;

    for (int i = 1; i <= count; ++i)
    {
        const juce::String index (i);
        auto layer = createLayerByClassName (set.getValue ("ClassName" + index, {}));

        if (layer == nullptr)
            continue;

        const auto dictionaryKey = "EffectDictionary" + index;

        if (! nested && ! set.containsKey (dictionaryKey))
            continue;

        layer->setLayerManager (this);
        layer->setLayerCallback (host);
        layer->loadFromPropertySet (nested ? set.getChildSet (dictionaryKey) : *readNestedXmlSet (set, dictionaryKey), options);
        layer->setLayerManager (this);
        loadSubLayers (set, index, layer.get(), options);

        if (i == selectedLayer)
        {
            toSelect = layer.get();
            const auto& subs = layer->getSubLayers();

            if (selectedSubLayer >= 0 && selectedSubLayer < (int) subs.size())
                toSelect = subs[(size_t) selectedSubLayer].get();
        }

        addLayer (layer);
    }

    if (toSelect == nullptr && layers.size() > 1)
        toSelect = layers.back().get();

    if (toSelect != nullptr)
        selectLayer (toSelect, true);

    if (notify)
        renderRegion (nullptr);
}

void LayerManager::savePreset (SxPropertySet& set)
{
    std::vector<Layer*> chosen;

    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isSelected() && layers[i]->includeInPreset)
            chosen.push_back (layers[i].get());

    setPropertyInt (set, "LayerCount", (int32_t) chosen.size());
    const LayerSaveOptions textOptions;

    for (size_t j = 0; j < chosen.size(); ++j)
    {
        const juce::String index ((int) j);
        SxPropertySet dictionary;
        chosen[j]->saveToPropertySet (dictionary, &textOptions);
        setPropertyString (set, "ClassName" + index, getLayerClassName (*chosen[j]));
        writeNestedXmlSet (dictionary, set, "EffectDictionary" + index);
        saveSubLayers (set, *chosen[j], index);
    }
}

bool LayerManager::addLayersFromPreset (const SxPropertySet& set, LayerCallback* host, bool notify)
{
    auto lock = lockForEdit (true);
    const int64_t count = std::max (0, set.getIntValue ("LayerCount", 0));
    auto* services = getLayerAppServices();
    const int most = services != nullptr ? services->getMaxLayerCount() : 10;
    const int64_t limit = most < 0 ? 64 : most;

    if ((int64_t) layers.size() - 1 + count > limit)
        return false;

    const LayerSaveOptions textOptions;

    for (int i = 0; i < (int) count; ++i)
    {
        const juce::String index (i);
        auto layer = createLayerByClassName (set.getValue ("ClassName" + index, {}));

        if (layer == nullptr)
            continue;

        layer->setLayerManager (this);
        layer->setLayerCallback (host);
        const auto dictionaryKey = "EffectDictionary" + index;

        if (set.containsKey (dictionaryKey))
        {
            layer->loadFromPropertySet (*readNestedXmlSet (set, dictionaryKey), &textOptions);
            layer->setLayerManager (this);
            loadSubLayers (set, index, layer.get(), &textOptions);
        }

        addLayer (layer);
    }

    if (layers.size() > 1)
        selectLayer (layers.back().get(), true);

    if (notify)
        renderRegion (nullptr);

    return true;
}
