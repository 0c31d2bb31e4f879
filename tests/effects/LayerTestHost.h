/*
 * Lets layer code run in tests with no application behind it, and leaves counts and flags that a
 * test can check afterwards. One host object answers the layers, the layer manager and the global
 * application services, and it registers itself as those services for as long as it lives. The
 * layers beside it paint simple, predictable pixels and count their renders. A test builds the
 * host first, runs layers or a manager against it, then reads the public fields.
 */
#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerAddon.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxSubLayer.h"
#include "effects/layers/SxTool.h"

#include <gtest/gtest.h>

#include <vector>

//==============================================================================
/** The application's part in the layer tests: host of the layers and the manager, and
    the services the layers reach through the application. Records what it is asked. */
class TestLayerHost : public LayerCallback,
                      public LayerManagerCallback,
                      public LayerAppServices
{
public:
    // The registration is one global slot, and the destructor clears it whichever host filled it,
    // so two hosts must not overlap in lifetime.
    TestLayerHost() { setLayerAppServices (this); }
    ~TestLayerHost() override { setLayerAppServices (nullptr); }

    SxImageRgbaBytes* getSourceImage() override { return sourceImage; }
    SxImageRgbaBytes* getOriginalImage() override { return nullptr; }
    void repaintDocument() override {}
    void saveUndoState() override { ++undoStates; }

    // The old tool is deselected first, and current already names the new one when its setSelected
    // runs, so a call back to getCurrentTool from there sees the new tool. Passing the current
    // tool again deselects and reselects it.
    void setCurrentTool (SxTool* tool) override
    {
        if (current != nullptr)
            current->setSelected (false);

        current = tool;

        if (tool != nullptr)
            tool->setSelected (true);
    }

    // Shares its counter with requestRender, while the two last... flags change here alone. The
    // area is noted just as null or not.
    void renderLayers (bool showProgress, const SxBounds* area) override
    {
        ++renderRequests;
        lastShowProgress = showProgress;
        lastAreaWasNull = area == nullptr;
    }

    void requestRender() override { ++renderRequests; }

    LayerCallback* getAppLayerCallback() override { return this; }
    SxTool* getCurrentTool() override { return current; }
    // Drops the pointer without calling setSelected, unlike setCurrentTool, so a tool can be
    // forgotten while it is being destroyed.
    void forgetTool (SxTool* tool) override
    {
        if (current == tool)
            current = nullptr;
    }
    SxTool* getPanTool() override { return nullptr; }
    juce::String getApplicationName() override { return "Vantroke"; }
    int getMaxLayerCount() override { return maxLayers; }
    void renderRegion (const SxBounds& area, bool) override { regions.push_back (area); }

    SxImageRgbaBytes* sourceImage = nullptr;
    SxTool* current = nullptr;
    int undoStates = 0, renderRequests = 0, maxLayers = 10;
    bool lastShowProgress = false, lastAreaWasNull = false;
    std::vector<SxBounds> regions;
};

//==============================================================================
/** The base layer: hands out its picture unchanged. */
class TestImageLayer : public Layer
{
public:
    explicit TestImageLayer (int width = 4, int height = 3, uint32_t colour = 0xff102030u)
        : image (width, height)
    {
        image.fill (colour);
    }

    // The copy has the default size and colour, not those of this layer.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TestImageLayer>(); }

    // Hands out the layer's own image, not a copy, so a caller that writes to it changes the base
    // picture for later renders.
    SxImageRgbaBytes* getRenderedImage (const LayerRenderContext& ctx) override
    {
        ++renders;
        markRendered (ctx);
        return &image;
    }

    SxImageRgbaBytes image;
    int renders = 0;
};

/** An effect that paints its input with one operation and counts its renders; it can
    cancel the composite it runs in. */
class TestEffectLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TestEffectLayer>(); }
    juce::String getDisplayName() const override { return "Test"; }

    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);
        ++renders;

        // The flag is raised before the pixels are written, yet this render still finishes; a
        // cancel takes effect in whatever reads the flag next.
        if (cancelDuringRender != nullptr)
            *cancelDuringRender = true;

        if (outputImage == nullptr || ctx.compositeImage == nullptr)
            return;

        // The output's size bounds the loop, so the composite needs at least as many pixels. The
        // sum is taken on the whole packed value: 0xff102030 + 0x100 gives 0xff102130, and a byte
        // at 0xff carries into the next one.
        for (int i = 0; i < outputImage->width * outputImage->height; ++i)
            outputImage->pixels[i] = ctx.compositeImage->pixels[i] + addend;
    }

    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override
    {
        Layer::saveToPropertySet (set, options);
        setPropertyInt (set, "addend", (int32_t) addend);
    }

    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override
    {
        Layer::loadFromPropertySet (set, options);
        // A set without the entry gives the default 0x100; the casts here and in saving keep all
        // 32 bits.
        addend = (uint32_t) set.getIntValue ("addend", 0x100);
        ++loads;
    }

    uint32_t addend = 0x100; // one red level
    int renders = 0, loads = 0;
    // Not owned; null means that the render cancels nothing.
    std::atomic<bool>* cancelDuringRender = nullptr;
};

/** A sub-layer of either kind that records its render calls. */
class TestSubLayer : public Layer,
                     public SubLayer
{
public:
    explicit TestSubLayer (int kindToUse = beforeKind)
        : kind (kindToUse) {}

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TestSubLayer> (kind); }
    int getSubLayerKind() const override { return kind; }

    void renderBeforeEffect (const LayerRenderContext&, SxImageRgbaBytes* image) override
    {
        ++beforeRenders;

        if (image != nullptr)
            image->fill (0xff0000ffu);
    }

    void renderAfterEffect (const LayerRenderContext&, SxImageRgbaBytes*) override { ++afterRenders; }
    void subLayerNotification (SxImageRgbaBytes*, SxImageRgbaBytes*) override { ++notifications; }
    // The counters stay as they are, so a test can still tell what was called on this object.
    void copySubLayerFrom (const Layer& other) override
    {
        kind = other.getSubLayerKind();
        layerName = other.layerName;
    }

    void beginFullSizeRender (SxImageRgbaBytes* a, SxImageRgbaBytes* b) override
    {
        ++fullSizeBegins;
        Layer::beginFullSizeRender (a, b);
    }

    int kind;
    int beforeRenders = 0, afterRenders = 0, notifications = 0, fullSizeBegins = 0;
};
