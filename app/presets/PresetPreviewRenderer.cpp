#include "app/presets/PresetPreviewRenderer.h"

#include "app/GenericAppComponent.h"
#include "app/presets/PresetFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

//==============================================================================
/** What the worker and the message thread share. The lists and the prepared layer are
    read and written under the lock; the stop flag also cancels a render in progress.
    Messages hold it by shared pointer, so one delivered after the renderer was deleted
    still finds it (and only deletes what it carries).
*/
struct PresetPreviewRenderer::Shared
{
    Shared (GenericAppComponent& owner, std::unique_ptr<SxImageRgbaBytes> picture, float scale)
        : app (&owner), copy (std::move (picture)), callback (scale, copy.get())
    {
        manager.callback = &callback;
    }

    ~Shared()
    {
        // Whatever the messages did not take is deleted here (any remaining layer is a
        // plain object once its stack is gone).
        manager.removeAllLayers (true, true);
    }

    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stopRequested { false }, finished { false };

    // One request at a time: the worker waits until the message thread answers.
    bool answered = false;
    std::unique_ptr<Layer> prepared;

    // Finished pictures, and layers the worker is done with, on their way to the message thread.
    std::vector<std::pair<juce::File, std::unique_ptr<SxImageRgbaBytes>>> results;
    std::vector<std::unique_ptr<Layer>> spentLayers;

    juce::Component::SafePointer<GenericAppComponent> app; // message thread only
    std::unique_ptr<SxImageRgbaBytes> copy;
    PresetRenderingLayerCallback callback;
    LayerManager manager; // the worker's private stack
};

namespace
{
using Shared = PresetPreviewRenderer::Shared;

/** Builds, on the message thread, the layer the worker asked for: the base layer over the
    copy (no file) or a fresh instance of the document's effect loaded from the file.
*/
std::unique_ptr<Layer> prepareLayer (Shared& shared, const juce::File& file, bool base)
{
    auto* app = shared.app.getComponent();

    if (app == nullptr)
        return nullptr;

    if (base)
        return app->createPresetPreviewBaseLayer (shared.copy.get());

    auto* manager = app->getLayerManager();
    auto* effect = manager != nullptr ? manager->getEffectLayer() : nullptr;

    if (effect == nullptr)
        return nullptr;

    auto layer = effect->createInstance();

    if (layer == nullptr)
        return nullptr;

    // The private host, not the application's: its requests must not reach the document.
    layer->setLayerCallback (&shared.callback);
    layer->setLayerManager (&shared.manager);

    const auto contents = readPresetFile (file, true);
    const LayerSaveOptions options;

    if (contents.hasSettings())
        layer->loadFromPropertySet (contents.settings, &options);
    else if (contents.form == PresetFileForm::lines)
        layer->invalidate();

    // From here on the layer is the worker's: it plans and renders its private stack on
    // its own thread, and the message thread touches the layer again only to delete it.
    layer->setSelected (true);
    layer->markChanged (true);
    return layer;
}

class PrepareLayerMessage : public juce::CallbackMessage
{
public:
    PrepareLayerMessage (std::shared_ptr<Shared> s, juce::File f, bool isBase)
        : shared (std::move (s)), file (std::move (f)), base (isBase) {}

    void messageCallback() override
    {
        auto layer = shared->stopRequested ? nullptr : prepareLayer (*shared, file, base);

        {
            const std::lock_guard<std::mutex> guard (shared->lock);

            // A renderer that stopped meanwhile no longer waits: the layer goes now.
            if (shared->stopRequested)
                layer.reset();

            shared->prepared = std::move (layer);
            shared->answered = true;
        }

        shared->wake.notify_all();
    }

private:
    std::shared_ptr<Shared> shared;
    juce::File file;
    bool base;
};

class HandOverMessage : public juce::CallbackMessage
{
public:
    explicit HandOverMessage (std::shared_ptr<Shared> s)
        : shared (std::move (s)) {}

    void messageCallback() override
    {
        decltype (shared->results) results;
        decltype (shared->spentLayers) spent;

        {
            const std::lock_guard<std::mutex> guard (shared->lock);
            std::swap (results, shared->results);
            std::swap (spent, shared->spentLayers);
        }

        spent.clear();
        auto* app = shared->app.getComponent();
        auto* browser = app != nullptr ? app->getPresetBrowser() : nullptr;

        if (browser == nullptr)
            return;

        for (auto& [file, image] : results)
            if (image != nullptr)
                browser->addRenderedPreview (file, image.get());

        browser->repaint();
    }

private:
    std::shared_ptr<Shared> shared;
};

/** Asks the message thread for a layer and waits for it (or for a stop). */
std::unique_ptr<Layer> requestLayer (const std::shared_ptr<Shared>& shared, const juce::File& file, bool base)
{
    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        shared->answered = false;
        shared->prepared.reset();
    }

    if (! (new PrepareLayerMessage (shared, file, base))->post())
        return nullptr;

    std::unique_lock<std::mutex> waiting (shared->lock);
    shared->wake.wait (waiting, [&shared]
                       { return shared->answered || shared->stopRequested.load(); });
    return std::move (shared->prepared);
}

void handOver (const std::shared_ptr<Shared>& shared)
{
    (new HandOverMessage (shared))->post();
}
} // namespace

//==============================================================================
PresetPreviewRenderer::PresetPreviewRenderer (GenericAppComponent& app, const juce::Array<juce::File>& presetFiles, const juce::Array<juce::File>& alreadyRendered, const SxImageRgbaBytes& picture)
{
    for (const auto& file : presetFiles)
        if (! isLayerPresetFile (file) && ! alreadyRendered.contains (file))
            filesToRender.add (file);

    // The photo covers a 300 x 300 square, centred; pixel-sized settings scale with it.
    auto small = picture.clone();
    small->resizeToFill ({ 0.0f, 0.0f, 299.0f, 299.0f }, sxQualityBilinear);
    renderScale = (float) std::max (small->width, small->height) / 1024.0f;
    shared = std::make_shared<Shared> (app, std::move (small), renderScale);
}

PresetPreviewRenderer::~PresetPreviewRenderer()
{
    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        shared->stopRequested = true;
    }

    shared->wake.notify_all();

    if (worker.joinable())
        worker.join();
}

void PresetPreviewRenderer::start()
{
    if (! worker.joinable())
        worker = std::thread ([this]
                              { run(); });
}

bool PresetPreviewRenderer::isFinished() const noexcept
{
    return shared->finished;
}

void PresetPreviewRenderer::run()
{
    auto& manager = shared->manager;
    auto base = requestLayer (shared, {}, true);

    if (base != nullptr && manager.addLayer (base))
    {
        for (const auto& file : filesToRender)
        {
            if (shared->stopRequested)
                break;

            auto layer = requestLayer (shared, file, false);

            if (layer == nullptr)
                continue;

            auto* effect = layer.get();
            auto previous = manager.replaceEffectLayer (layer, false);
            manager.selectLayer (effect, true);

            LayerRenderContext context;
            context.renderScale = renderScale;
            context.area = SxBounds::empty();
            manager.setPendingRenderContext (context);

            auto picture = manager.renderCompositeDetached (nullptr, false, &shared->stopRequested);
            auto removed = manager.removeAllLayers (false, false);

            {
                const std::lock_guard<std::mutex> guard (shared->lock);

                for (auto* spent : { &previous, &layer })
                    if (*spent != nullptr)
                        shared->spentLayers.push_back (std::move (*spent));

                for (auto& spent : removed)
                    shared->spentLayers.push_back (std::move (spent));

                if (picture != nullptr && ! shared->stopRequested)
                    shared->results.emplace_back (file, std::move (picture));
            }

            if (shared->stopRequested)
                break;

            handOver (shared);
        }
    }

    // Every layer goes back to the message thread, the base layer too.
    {
        auto removed = manager.removeAllLayers (true, false);
        const std::lock_guard<std::mutex> guard (shared->lock);

        if (base != nullptr)
            shared->spentLayers.push_back (std::move (base));

        for (auto& spent : removed)
            shared->spentLayers.push_back (std::move (spent));
    }

    shared->finished = true;
    handOver (shared);
}
