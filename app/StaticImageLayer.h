#pragma once

#include "effects/layers/SxLayer.h"

#include <memory>

class LayerManager;
class SxImageAlphaByte;

//==============================================================================
/** The base layer of every stack: it shows an image it does not own (the preview, or
    the full-size input while saving) and hands the render context a mask of that
    image's size. A render reads the image its plan names (ImageSnapshot), not the live
    pointer; the owner of the image keeps it alive and unchanged until every render planned
    with it has ended.
*/
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer();

    /** Deletes the mask, never the image. */
    ~StaticImageLayer() override;

    /** A new base layer without an image. */
    std::unique_ptr<Layer> createInstance() const override;

    /** What a render of the layer reads: the shared fields and the image. */
    struct ImageSnapshot : LayerRenderSnapshot
    {
        SxImageRgbaBytes* image = nullptr;
    };

    /** An ImageSnapshot of the layer as it is now. The editing thread. */
    std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const override;

    /** Counts the output as current, (re)makes the zero mask at the image's size, clears
        the context's area of it and returns the image itself (no copy); null without an
        image. The image is the snapshot's (the live one without a snapshot). Render thread.
    */
    SxImageRgbaBytes* getRenderedImage (const LayerRenderContext& ctx) override;

    /** The image the layer shows (not owned), or null. The editing thread's. */
    SxImageRgbaBytes* image = nullptr;

    /** The mask handed to the render context; null until the first render. Render lock. */
    std::unique_ptr<SxImageAlphaByte> mask;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StaticImageLayer)
};

/** Layer 0 of the stack as a StaticImageLayer; null when the stack is empty or layer 0
    is of another class.
*/
StaticImageLayer* getBaseImageLayer (const LayerManager& layers);
