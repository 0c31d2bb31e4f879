#pragma once

#include "effects/layers/SxLayerHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

class GenericAppComponent;
class Layer;
class SxImageRgbaBytes;

//==============================================================================
/** The layer host of the thumbnail renderer's private stack: the picture is the small
    copy the renderer works on, the render scale is fixed, and every request of a layer
    (repaint, undo, tool, render) is ignored. Any thread: it only reads fixed values.
*/
class PresetRenderingLayerCallback : public LayerCallback,
                                     public LayerManagerCallback
{
public:
    PresetRenderingLayerCallback (float scale, SxImageRgbaBytes* picture) noexcept
        : renderScale (scale), source (picture) {}

    SxImageRgbaBytes* getSourceImage() override { return source; }
    SxImageRgbaBytes* getOriginalImage() override { return source; }
    void repaintDocument() override {}
    void saveUndoState() override {}
    void setCurrentTool (SxTool*) override {}
    void renderLayers (bool, const SxBounds*) override {}
    void requestRender() override {}
    float getRenderScale() override { return renderScale; }

    const float renderScale;
    SxImageRgbaBytes* const source; // not owned
};

//==============================================================================
/** Renders every effect preset of the preset strip on a 300 x 300 copy of the photo and
    hands the pictures to the strip as they are done.

    The worker renders on a private layer stack of its own. Effect layers are built and
    loaded on the message thread (where layers live): for each preset the worker posts a
    request and waits for the prepared layer, which is then the worker's alone (handed
    over under the lock): the worker plans and renders its private stack itself. Finished
    pictures are appended to a list under a lock and a message takes them to the strip on
    the message thread; layers the worker is done with go back to the message thread to be
    deleted. Created, started and deleted on the message thread; deleting it asks the
    worker to stop and joins it (the worker stops at its next check: between presets, or
    inside a render through the cancel flag).
*/
class PresetPreviewRenderer
{
public:
    /** A renderer of the preset files (skipping layer presets and the files in
        alreadyRendered) on a copy of picture. Nothing runs before start.
    */
    PresetPreviewRenderer (GenericAppComponent& app, const juce::Array<juce::File>& presetFiles, const juce::Array<juce::File>& alreadyRendered, const SxImageRgbaBytes& picture);

    /** Asks the worker to stop and waits for it. */
    ~PresetPreviewRenderer();

    /** Starts the worker (once). */
    void start();

    /** Whether the worker has finished its list (or stopped). Any thread. */
    bool isFinished() const noexcept;

    /** The files the worker will render, in order. */
    const juce::Array<juce::File>& getFilesToRender() const noexcept { return filesToRender; }

    struct Shared;

private:
    void run();

    std::shared_ptr<Shared> shared;
    juce::Array<juce::File> filesToRender;
    std::unique_ptr<SxImageRgbaBytes> copy;
    float renderScale = 1.0f;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (PresetPreviewRenderer)
};
