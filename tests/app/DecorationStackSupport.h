#pragma once

// The layer-stack application with decorations on its layers: layers that hold fun-stuff
// items and draw them into the picture (from a copy made before each render), the real
// layers panel, and the layer fun-stuff tool as the application's current tool.

#include "app/GenericAppComponentLayers.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "extras/decorations/SxLayerFunStuffPlacementTool.h"
#include "panels/layers/LayerController.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/RenderWorkerSupport.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/extras/DecorationTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <memory>
#include <set>
#include <vector>

namespace decorationtest
{
/** What every decoration layer of a stack reported, in order (layers may be deleted). */
struct StackLog
{
    struct Change
    {
        juce::String layer;
        SxPlacement now, previous;
        SxBounds area;
        bool finished;
    };

    std::vector<Change> changes;
    std::vector<juce::String> selections, resets;

    int finished() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c)
                                    { return c.finished; });
    }
};

/** A layer holding decorations: it owns them, reports what the tool tells it to the log,
    and draws them over the picture below it. */
class DecorationLayer : public Layer,
                        public SxFunStuffPlacementToolCallback
{
public:
    explicit DecorationLayer (StackLog* logToUse = nullptr, const juce::String& nameToUse = "Stickers")
        : log (logToUse), name (nameToUse)
    {
        layerName = nameToUse;
    }

    ~DecorationLayer() override
    {
        for (auto* item : items)
            delete item;
    }

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<DecorationLayer> (log, name); }
    juce::String getDisplayName() const override { return name; }

    /** Adds an item (owned from now on) and returns it. */
    template <typename Item>
    Item& add (std::unique_ptr<Item> item)
    {
        auto* raw = item.release();
        raw->updateCorners();
        items.push_back (raw);
        changed();
        return *raw;
    }

    //==============================================================================
    void placementChanged (SxFunStuffPlacementTool*, SxPlacement* item, const SxPlacement& previous, const SxBounds& area, bool finished) override
    {
        if (log != nullptr)
            log->changes.push_back ({ name, SxPlacement (*item), previous, area, finished });

        changed();
    }

    std::vector<SxPlacement*>& getItems (SxFunStuffPlacementTool*) override { return items; }

    void removeItem (SxPlacement* item) override
    {
        items.erase (std::remove (items.begin(), items.end(), item), items.end());
        delete item;
        changed();
    }

    void itemSelected (SxFunStuffPlacementTool*, SxPlacement*) override
    {
        if (log != nullptr)
            log->selections.push_back (name);
    }

    void resetItem (SxPlacement*) override
    {
        if (log != nullptr)
            log->resets.push_back (name);
    }

    bool rendersWhileDragging() override { return true; }
    void paintOverlay (SxFunStuffPlacementTool*, juce::Graphics&, SxAppDocumentAccess*) override {}

    //==============================================================================
    /** The render reads a copy of the items' places and pictures, made when it is planned. */
    std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const override
    {
        auto snapshot = std::make_unique<DrawnSnapshot>();
        fillRenderSnapshot (*snapshot);

        for (auto* item : items)
            if (auto* fun = dynamic_cast<SxFunItem*> (item))
                if (auto* picture = fun->getDisplayImage(); picture != nullptr && ! picture->isEmpty())
                    snapshot->drawn.push_back ({ SxPlacement (*fun), picture->clone() });

        return snapshot;
    }

    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);

        if (outputImage == nullptr || ctx.compositeImage == nullptr)
            return;

        // A render called directly, without a plan, reads the items on the thread that edits them.
        std::unique_ptr<LayerRenderSnapshot> live;
        const auto* snapshot = dynamic_cast<const DrawnSnapshot*> (ctx.snapshot);

        if (snapshot == nullptr)
        {
            live = snapshotForRender();
            snapshot = static_cast<const DrawnSnapshot*> (live.get());
        }

        outputImage->copyPixelsFrom (*ctx.compositeImage);

        for (const auto& d : snapshot->drawn)
        {
            auto placement = d.placement; // painting updates the placement's corners first
            placement.paintImage (*outputImage, *d.picture, nullptr, true, true, 1.0f);
        }
    }

    std::vector<SxPlacement*> items;

private:
    /** Marks the layer for the next composite (through the stack, which keeps a running
        composite out of the way). */
    void changed()
    {
        if (auto* stack = getLayerManager())
            stack->layerChanged (this, false);
        else
            markChanged (true);
    }

    struct Drawn
    {
        SxPlacement placement;
        std::unique_ptr<SxImageRgbaBytes> picture;
    };

    struct DrawnSnapshot : LayerRenderSnapshot
    {
        std::vector<Drawn> drawn;
    };

    StackLog* log;
    juce::String name;
};

//==============================================================================
/** The layer-stack application; counts the undo steps it records. */
struct DecorationStackApp : GenericAppComponentLayers
{
    ~DecorationStackApp() override { stopRenderWorker (*this); }

    juce::String getProductName() override { return "DecorationStackTest"; }
    void registerEffects() override { addEffect (std::make_unique<TestEffectLayer>()); }
    bool isLayerStackMode() override { return true; }

    void saveUndoState() override
    {
        ++undoSteps;
        GenericAppComponentLayers::saveUndoState();
    }

    /** The keyboard as the tests hold it. */
    bool isKeyHeld (int keyCode) const override { return heldKeys.count (keyCode) > 0; }

    int undoSteps = 0;
    std::set<int> heldKeys;
};

/** A window with the stack application, a 400 x 300 photo opened through the real road and
    shown at zoom 1 with its origin at view (300, 40), the layers panel at the left, and the
    layer fun-stuff tool current. */
class DecorationStackWindow
{
public:
    DecorationStackWindow()
    {
        window = std::make_unique<KitTestWindow> (1100, 700, app = new DecorationStackApp());
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (drawLandscape (400, 300), png);
        photoFile.replaceWithData (png.getData(), png.getDataSize());
        app->openImage (photoFile, false);
        waitForRender();
        app->document->setZoomAndOffset (1.0f, 300.0f, 40.0f);

        panel = std::make_unique<LayerController>();
        panel->layerManager = app->getLayerManager();
        app->addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 256, 460);
        panel->update();
        app->layersPanel = panel.get();

        const juce::Image icon (juce::Image::ARGB, 48, 48, true);
        tool = std::make_unique<SxLayerFunStuffPlacementTool> ("layerFunStuffTool", icon, icon, icon);
        tool->setLayersPanel (panel.get());
        app->setCurrentTool (tool.get());
    }

    ~DecorationStackWindow()
    {
        waitForRender();
        app->setCurrentTool ((SxTool*) nullptr);
        tool.reset();
        app->layersPanel = nullptr;
        panel.reset();
        window.reset();
        photoFile.deleteFile();
    }

    void waitForRender()
    {
        pumpUntil ([this]
                   { return ! app->isRenderRunning(); });
    }

    /** A decoration layer on top of the stack, with a row in the panel. */
    DecorationLayer& addLayer (const juce::String& name)
    {
        auto layer = std::make_unique<DecorationLayer> (&log, name);
        auto* raw = layer.get();
        layer->setLayerCallback (app);
        std::unique_ptr<Layer> owned (std::move (layer));
        app->getLayerManager()->addLayer (owned);
        panel->update();
        return *raw;
    }

    bool contains (Layer* layer) const
    {
        auto* stack = app->getLayerManager();
        return stack->findLayer (layer) < stack->getNumLayers();
    }

    /** Selects exactly these layers through the panel. */
    void selectOnly (std::initializer_list<Layer*> layers)
    {
        panel->selectLayer (nullptr, false);

        for (auto* layer : layers)
            panel->selectLayer (layer, true);
    }

    //==============================================================================
    /** Window position of a view point and of a picture point. */
    juce::Point<float> view (float x, float y) { return window->documentPoint (0, 0) + juce::Point<float> (x, y); }
    juce::Point<float> image (float x, float y) { return view (300.0f + x, 40.0f + y); }

    /** A mouse event with its keyboard modifiers held while it is handled. */
    void mouse (juce::Point<float> pos, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        window->sendMouse (pos, mods);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Press at from, drag through the steps, release at the last (all with mods held). */
    void gesture (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, juce::ModifierKeys mods = {})
    {
        window->waitPastDoubleClick();
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouse (from, held);
        auto last = from;

        for (const auto& p : steps)
            mouse (last = p, held);

        mouse (last, mods);
        waitForRender();
    }

    void clickAt (juce::Point<float> p, juce::ModifierKeys mods = {}) { gesture (p, {}, mods); }

    /** A key going down (or a repeat of a held key) and the release of the held keys, as
        the window hears them from the keyboard, once no render runs (the application holds
        keys that meet a running render, and drops them while the picture is being
        replaced). The key stays down, however long the renders between its repeats take,
        until it is released. */
    void holdKey (const juce::KeyPress& key)
    {
        waitForRender();
        ASSERT_TRUE (takeKeyboardFocus (*window, *app));

        if (app->heldKeys.insert (key.getKeyCode()).second)
            window->peer().handleKeyUpOrDown (true);

        window->pressKey (key);
    }

    void releaseKeys()
    {
        waitForRender();
        ASSERT_TRUE (takeKeyboardFocus (*window, *app));
        app->heldKeys.clear();
        window->peer().handleKeyUpOrDown (false);
    }

    /** The held keys go up, but the key change never reaches the tool (as when the
        application keeps it for the selected layer while a render runs). */
    void releaseKeysUnheard() { app->heldKeys.clear(); }

    /** The tool's overlay painted over a transparent picture of the view's size. */
    juce::Image paintOverlay()
    {
        auto& view = *app->document;
        juce::Image canvas (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (canvas);
        tool->setDocumentComponent (&view);
        tool->paintOverlay (g, view.getLocalBounds());
        return canvas;
    }

    ScopedProductFolder product;
    juce::File photoFile { product.folder.getFile().getSiblingFile (product.folder.getFile().getFileName() + "-photo.png") };
    DecorationStackApp* app = nullptr;
    std::unique_ptr<KitTestWindow> window;
    std::unique_ptr<LayerController> panel;
    std::unique_ptr<SxLayerFunStuffPlacementTool> tool;
    StackLog log;
};
} // namespace decorationtest
