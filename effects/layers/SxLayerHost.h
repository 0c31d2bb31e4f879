#pragma once

#include "core/geometry/SxGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

#include <atomic>

class Layer;
struct LayerRenderSnapshot;
class SxTool;
class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/** Three one-byte flags handed unchanged to every layer and layer-stack save and load.
    nestedSets stores each layer's dictionary as a nested property set (undo states)
    instead of XML text; forCopy is set only while a layer copies another.
*/
struct LayerSaveOptions
{
    bool nestedSets = false;
    bool reserved = false;
    bool forCopy = false;
};

/** What the layer manager fills for each composite render and copies into every layer
    before it renders. None of the pointers is owned.
*/
struct LayerRenderContext
{
    float renderScale = 1.0f; // scale for pixel-sized settings
    SxImageRgbaBytes* compositeImage = nullptr; // the picture under the layer; outputs take its size
    SxImageRgbaBytes* baseImage = nullptr; // the base layer's output
    SxImageAlphaByte* baseMask = nullptr; // set by the base layer when it renders
    bool fullSizeRender = false; // the full-resolution render for saving
    bool passFlag = false;
    SxBounds area = SxBounds::empty(); // the region composited, inclusive edges

    /** The settings of the layer that renders with this context, copied when the render was
        planned (LayerManager::planRender); the composite sets it for each layer in turn.
        The render reads its layer's settings here, never from the live layer, which the
        user may be editing meanwhile; it may change this copy (it is used once). Null when a
        layer is rendered directly on the thread that edits it: it then reads its settings.
    */
    LayerRenderSnapshot* snapshot = nullptr;

    /** Called at most once by a layer that reads compositeImage and baseImage no more in
        this render while they are still the stack's input, so the owner of a full-size
        input may let it go before the rest of the render (a batch run's decoded photo).
        Empty: nobody asks. Render thread. */
    std::function<void()> inputNoLongerRead;

    /** Raised by the manager (an edit during the render) or by the host; a layer's render
        checks it and stops early. Null: never cancelled. */
    const std::atomic<bool>* cancelFlag = nullptr;
    const std::atomic<bool>* hostCancelFlag = nullptr;

    /** True once either cancel flag is raised. Any thread. */
    bool isCancelled() const noexcept
    {
        return (cancelFlag != nullptr && cancelFlag->load (std::memory_order_relaxed))
               || (hostCancelFlag != nullptr && hostCancelFlag->load (std::memory_order_relaxed));
    }
};

//==============================================================================
/** The host of a layer: the application component, or the preset-preview renderer.
    Not deleted through this interface. Message thread unless said otherwise.
*/
class LayerCallback
{
public:
    /** The working image at render size (not owned), or null. */
    virtual SxImageRgbaBytes* getSourceImage() = 0;

    /** The full-size loaded image (not owned), or null. */
    virtual SxImageRgbaBytes* getOriginalImage() = 0;

    /** Repaints the picture view. */
    virtual void repaintDocument() = 0;

    /** Records an undo step of the current settings. */
    virtual void saveUndoState() = 0;

    /** Makes the tool (not owned; null for none) the current tool and selects it. */
    virtual void setCurrentTool (SxTool* tool) = 0;

protected:
    ~LayerCallback() = default;
};

/** The host of a layer manager. Not deleted through this interface. */
class LayerManagerCallback
{
public:
    /** Starts a render of the stack (the whole picture when area is null); the host runs
        it on its render worker. Message thread. */
    virtual void renderLayers (bool showProgress, const SxBounds* area) = 0;

    /** A render when the host allows automatic redraw. Message thread. */
    virtual void requestRender() = 0;

    /** The factor for pixel-sized settings; 1 by default. Any thread. */
    virtual float getRenderScale() { return 1.0f; }

    /** Told after the selection changed. Message thread. */
    virtual void layerSelectionChanged() {}

protected:
    ~LayerManagerCallback() = default;
};

//==============================================================================
/** What the layers use of the application component. The application registers its
    implementation while it exists (effects never link the application); tests register
    a host of their own. Message thread.
*/
class LayerAppServices
{
public:
    virtual ~LayerAppServices() = default;

    /** The application's own layer host (its setCurrentTool), or null. */
    virtual LayerCallback* getAppLayerCallback() = 0;

    /** The application's current tool (not owned), or null. */
    virtual SxTool* getCurrentTool() = 0;

    /** Clears the application's and its picture view's current-tool pointers when they
        hold the tool (called before the tool is deleted). */
    virtual void forgetTool (SxTool* tool) = 0;

    /** The application's pan tool, or null. */
    virtual SxTool* getPanTool() = 0;

    /** The product name (names the product folder). */
    virtual juce::String getApplicationName() = 0;

    /** Whether a layer releases its tools from the current-tool slot when its UI is
        released (false in this product). */
    virtual bool releasesToolsWithUI() { return false; }

    /** Whether an undo reload shows render progress (true in this product). */
    virtual bool showsUndoRenderProgress() { return true; }

    /** The most layers the stack may hold (10); -1 means no limit. */
    virtual int getMaxLayerCount() { return 10; }

    /** Told on the message thread just before the layers panel deletes layers: the
        application stops showing pictures they own (its last composite may be one). */
    virtual void layersWillBeDeleted() {}

    /** Asks for a re-composite of the area; the application runs it on its render
        worker, never on the message thread, and ignores it while a render runs. */
    virtual void renderRegion (const SxBounds& area, bool flag) = 0;

    //==============================================================================
    // What the layers panel of the layer-stack mode asks of the application; the
    // defaults suit an application without that mode.
    /** The next render shows no activity overlay (a one-shot flag the render consumes). */
    virtual void suppressOverlayOnce() {}

    /** Whether default layer settings were saved ("Save Layers as Defaults" is offered). */
    virtual bool hasDefaultLayerSettings() { return false; }

    /** Rebuilds the document's stack from the saved default layers ("Reset Layers"). */
    virtual void rebuildDocumentFromDefaults() {}

    /** Saves the current layers as the start-up default ("Save Layers as Defaults"). */
    virtual void saveStartupLayerSettings() {}

    //==============================================================================
    /** Runs job on a worker while the busy overlay shows message, and returns once the job
        has ended; the message thread keeps dispatching paints and timers meanwhile, user
        input is held off. stopTimeoutMs and priority (0..10) are the worker's. The job
        may only touch what was handed to it. The default (a host without an overlay)
        runs it here. Message thread.
    */
    virtual void runBusyJob (const juce::String& /*message*/, int /*stopTimeoutMs*/, int /*priority*/, const std::function<void()>& job) { job(); }

    /** Opens the paged tips wizard of these pages under name (at most once per name unless
        forced), titled title, with a picture area of size. The default shows nothing.
        Message thread.
    */
    virtual void showTipsWizard (const std::vector<juce::Image>& /*pages*/, const juce::String& /*name*/, bool /*force*/, const juce::String& /*title*/, juce::Point<float> /*size*/) {}
};

/** The registered application services, or null (before start-up, after teardown). */
LayerAppServices* getLayerAppServices() noexcept;

/** Registers (or with null clears) the application services. Message thread. */
void setLayerAppServices (LayerAppServices* services) noexcept;

/** The bound on layer and sub-layer counts read from outside input: the maximum layer
    count, or 64 when the services say there is no limit (10 without services). */
int getLayerCountBound() noexcept;
