// A layer stack as it arrives in undo states, projects and presets: the byte form of a
// property set (after one selector byte) loaded with loadFromPropertySet or
// addLayersFromPreset. Counts, class names, opacities and nested dictionaries are all
// outside input: loading must stay bounded, never crash, and whatever loads must composite,
// save and load again.

#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxLayerRegistry.h"
#include "effects/layers/SxSubLayer.h"

#include <cstddef>
#include <cstdint>

/** The base layer: a small picture handed out unchanged. */
class FuzzBaseLayer : public Layer
{
public:
    FuzzBaseLayer()
        : image (8, 6) { image.fill (0x80402010u); }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<FuzzBaseLayer>(); }
    SxImageRgbaBytes* getRenderedImage (const LayerRenderContext&) override { return &image; }
    SxImageRgbaBytes image;
};

/** An effect that composites its input onto itself with its own blend mode. */
class FuzzEffectLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<FuzzEffectLayer>(); }

    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);

        if (outputImage != nullptr && ctx.compositeImage != nullptr)
        {
            auto* source = getPreparedSource (ctx);
            compositeOnto (ctx, source != nullptr ? source : ctx.compositeImage, outputImage.get());
        }
    }

    bool acceptsBeforeSubLayers() const override { return true; }
    bool acceptsAfterSubLayers() const override { return true; }
};

/** A sub-layer of the kind its settings name. */
class FuzzSubLayer : public Layer,
                     public SubLayer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<FuzzSubLayer>(); }
    int getSubLayerKind() const override { return compositeMode & 1; }
    void renderBeforeEffect (const LayerRenderContext&, SxImageRgbaBytes* image) override
    {
        if (image != nullptr)
            image->invertColours();
    }
    void renderAfterEffect (const LayerRenderContext&, SxImageRgbaBytes*) override {}
    void subLayerNotification (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void copySubLayerFrom (const Layer& other) override { compositeMode = other.compositeMode; }
};

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzEffectLayer effectPrototype;
    static FuzzSubLayer subPrototype;
    static const bool registered = []
    {
        registerLayerPrototype (&effectPrototype);
        registerSubLayerPrototype (&subPrototype);
        return true;
    }();
    (void) registered;

    if (size < 1 || size > 65536)
        return 0;

    const uint8_t selector = data[0];
    juce::MemoryInputStream in (data + 1, size - 1, false);
    SxPropertySet set;
    set.readFromStream (in);

    LayerManager manager;
    std::unique_ptr<Layer> base = std::make_unique<FuzzBaseLayer>();
    manager.addLayer (base);
    const LayerSaveOptions options { (selector & 2) != 0, false, false };

    if ((selector & 1) != 0)
        manager.addLayersFromPreset (set, nullptr, true);
    else
        manager.loadFromPropertySet (set, nullptr, &options, true);

    if (manager.getNumLayers() > 11)
        __builtin_trap(); // the stack never passes its bound

    manager.renderComposite (nullptr, false);

    SxPropertySet saved;
    manager.saveToPropertySet (saved, &options);
    manager.loadFromPropertySet (saved, nullptr, &options, false);
    manager.renderComposite (nullptr, false);
    return 0;
}
