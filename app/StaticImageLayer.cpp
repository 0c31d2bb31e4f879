/*
 * Lends out an image held by raw pointer: a snapshot fixes that pointer for one render, and
 * rendering returns the image itself while its own copy of the context points at a mask of
 * matching size.
 */
#include "app/StaticImageLayer.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"

StaticImageLayer::StaticImageLayer() = default;

StaticImageLayer::~StaticImageLayer() = default;

std::unique_ptr<Layer> StaticImageLayer::createInstance() const
{
    return std::make_unique<StaticImageLayer>();
}

std::unique_ptr<LayerRenderSnapshot> StaticImageLayer::snapshotForRender() const
{
    auto snapshot = std::make_unique<ImageSnapshot>();
    fillRenderSnapshot (*snapshot);
    snapshot->image = image;
    return snapshot;
}

SxImageRgbaBytes* StaticImageLayer::getRenderedImage (const LayerRenderContext& ctx)
{
    markRendered (ctx);
    auto* planned = dynamic_cast<const ImageSnapshot*> (ctx.snapshot);
    // A planned snapshot wins even when its image is null; the live pointer serves only when the
    // context carries no ImageSnapshot.
    auto* image = planned != nullptr ? planned->image : this->image;

    if (image == nullptr || image->isEmpty())
        return nullptr;

    if (mask == nullptr || mask->width != image->width || mask->height != image->height)
        mask = std::make_unique<SxImageAlphaByte> (image->width, image->height);

    // The layer's own copy of the context carries the clipped area and the mask.
    renderContext = ctx;
    auto& area = renderContext.area;
    // Bounds are inclusive: an image 100 pixels wide clips to 0..99. An area left with right below
    // left is not filled.
    area.clipTo ({ 0.0f, 0.0f, (float) (image->width - 1), (float) (image->height - 1) });

    if (area.right >= area.left && area.bottom >= area.top)
        mask->fillRect (area, 0);

    renderContext.baseMask = mask.get();
    return image;
}

StaticImageLayer* getBaseImageLayer (const LayerManager& layers)
{
    return dynamic_cast<StaticImageLayer*> (layers.getLayer (0));
}
