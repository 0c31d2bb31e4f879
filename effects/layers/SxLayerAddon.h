#pragma once

#include "core/geometry/SxGeometry.h"
#include "effects/layers/SxLayerHost.h"
#include "effects/layers/SxLayerRenderPlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SxPropertySet;
class SxImageAlphaByte;

//==============================================================================
/** The base of a layer add-on: an object that attaches itself to a layer and extends it
    with controls, tools, settings and per-render work. Constructing one registers it with
    its host layer (Layer::addAddon); deleting it unregisters it. The layer owns its add-ons
    and deletes them when it is destroyed; the layer calls them in registration order.
    Message thread, except render (render thread).
*/
class AddonCallback
{
public:
    /** Stores the host (not owned) and registers with it. A null host registers nowhere. */
    explicit AddonCallback (Layer* host);

    /** Unregisters from the host layer. */
    virtual ~AddonCallback();

    virtual void updateUI() {}

    /** Makes the add-on's tools when they do not exist yet; empty by default. */
    virtual void ensureTools() {}
    virtual void controlChanged (juce::Component* component) = 0;
    virtual void toolHook() {}
    virtual void createTools (Layer* layer) = 0;
    virtual void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) = 0;
    virtual void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) = 0;
    virtual void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) = 0;
    virtual void releaseUI() = 0;
    virtual void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) = 0;
    virtual void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) = 0;

    /** Per-render work, before the layer allocates its output. Render thread, under the
        render lock: it reads its own render data and what the layer's snapshot holds
        (ctx.snapshot), never its live settings (SxLayerRenderPlan.h). */
    virtual void render (const LayerRenderContext&) {}

    /** A copy of what this add-on's render-side operations read, taken on the editing
        thread when a render of the host is planned (Layer::fillRenderSnapshot, which every
        layer's snapshot goes through): the render then reads the copy in ctx.snapshot
        while the user goes on editing. Null (the default): nothing to copy.
    */
    virtual std::unique_ptr<AddonRenderSnapshot> prepareRenderSnapshot() { return nullptr; }

    /** A key the host layer was given (Layer::keyPressed); true when handled. False by
        default. Message thread.
    */
    virtual bool keyPressed (const juce::KeyPress&) { return false; }

    Layer* getHostLayer() const noexcept { return hostLayer; }

protected:
    Layer* hostLayer = nullptr;
    bool addonFlag = false; // for the add-on classes' own use

private:
    JUCE_DECLARE_NON_COPYABLE (AddonCallback)
};

//==============================================================================
/** How brush tools ask their owner (painting add-ons and the paper effects). Not deleted
    through this interface. Message thread.
*/
class SxBrushToolCallback
{
public:
    virtual void brushToolChanged() {}

    /** The mask the brush paints into, or null (the default). */
    virtual SxImageAlphaByte* getMask() { return nullptr; }

    /** Maps a stroke point; the default copies it unchanged into out and returns out. */
    virtual SxStrokePoint& mapPoint (SxStrokePoint& out, const SxStrokePoint& point)
    {
        out = point;
        return out;
    }

    /** The distance between dabs for a brush width: width x 0.125 by default. */
    virtual float getDabSpacing (float brushWidth) { return brushWidth * 0.125f; }

    virtual void strokeFinished() {}

protected:
    ~SxBrushToolCallback() = default;
};
