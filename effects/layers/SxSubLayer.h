#pragma once

#include "effects/layers/SxLayerHost.h"

//==============================================================================
/** What a layer must also be to serve as a sub-layer: the parent calls it before its
    effect paints (BEFORE kind, on the prepared source) or after (AFTER kind, on the
    painted image). No class of the product implements it yet; sub-layer classes add it
    beside Layer. Not deleted through this interface. Render thread for the two render
    operations (they read the sub-layer's settings from ctx.snapshot, its part of the
    parent's snapshot), message thread otherwise.
*/
class SubLayer
{
public:
    /** Applies the sub-layer to the image before the parent layer paints. */
    virtual void renderBeforeEffect (const LayerRenderContext& ctx, SxImageRgbaBytes* image) = 0;

    /** Applies the sub-layer to the image after the parent layer painted. */
    virtual void renderAfterEffect (const LayerRenderContext& ctx, SxImageRgbaBytes* image) = 0;

    /** The parent's forwarding of a two-image notification (full-size mode). */
    virtual void subLayerNotification (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) = 0;

    /** Makes this sub-layer a copy of another of its class. */
    virtual void copySubLayerFrom (const Layer& other) = 0;

protected:
    ~SubLayer() = default;
};
