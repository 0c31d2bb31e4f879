#pragma once

#include "effects/layers/SxLayer.h"

#include <exception>
#include <memory>
#include <thread>

class DualCoreEffectLayer;

//==============================================================================
/**
    One half of a dual-core render, on a thread of its own named after the half. It runs
    the layer's processTopHalf or processBottomHalf with the half's copy and view, keeps
    an exception the half throws for the caller, and signals its event when it ends. The
    caller waits for that event (no polling); destroying the object waits for a thread
    still running.
*/
class DualCoreHalfThread
{
public:
    enum class Half
    {
        top,
        bottom
    };

    DualCoreHalfThread (const juce::String& threadName, Half half, DualCoreEffectLayer& owner, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView, const LayerRenderContext& renderContext);

    /** Waits for a running half and joins its thread. */
    virtual ~DualCoreHalfThread();

    DualCoreHalfThread (const DualCoreHalfThread&) = delete;
    DualCoreHalfThread& operator= (const DualCoreHalfThread&) = delete;

    /** Starts the thread (once). Throws std::system_error when no thread can be made. */
    void start();

    /** Returns once the half has ended (at once when it never started). */
    void waitUntilFinished();

    /** The exception the half threw, or null. Read after waitUntilFinished. */
    std::exception_ptr getFailure() const noexcept { return failure; }

    /** The half's work on the calling thread: the layer's half operation. */
    void run();

    const juce::String& getThreadName() const noexcept { return name; }

protected:
    DualCoreEffectLayer& layer;
    SxImageRgbaBytes& copy;
    SxImageRgbaBytes& view;
    const LayerRenderContext& context;

private:
    const juce::String name;
    const Half half;
    juce::WaitableEvent finished;
    std::thread thread;
    std::exception_ptr failure;
};

/** The top half of a dual-core render (thread "DualCoreEffectTopThread"). */
class TopHalfThread : public DualCoreHalfThread
{
public:
    TopHalfThread (DualCoreEffectLayer& owner, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView, const LayerRenderContext& renderContext)
        : DualCoreHalfThread ("DualCoreEffectTopThread", Half::top, owner, halfCopy, halfView, renderContext) {}
};

/** The bottom half of a dual-core render (thread "DualCoreEffectBottomThread"). */
class BottomHalfThread : public DualCoreHalfThread
{
public:
    BottomHalfThread (DualCoreEffectLayer& owner, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView, const LayerRenderContext& renderContext)
        : DualCoreHalfThread ("DualCoreEffectBottomThread", Half::bottom, owner, halfCopy, halfView, renderContext) {}
};

//==============================================================================
/**
    A layer that renders its work image in two halves on two threads at once. After the
    base render and prepareHalves, the work image of height h is split at half = h / 2
    with an overlap of getHalfOverlap x the render scale rows (truncated, kept within
    0..half; NaN counts as 0): the top half gets a copy of rows 0 .. half + overlap - 1,
    the bottom half a copy of rows half - overlap .. h - 1, each with a view of the same
    rows of the work image (not to be written). Each half writes its result into its copy;
    once both have ended, the work image takes rows 0 .. half - 1 from the top copy and
    rows half .. h - 1 from the bottom copy (the overlap rows only give each half context).

    A half without rows (a work image of one row has no top half) is not run. When a half
    throws, its exception is rethrown on the rendering thread after both halves have
    ended, and the work image is left as it was.

    The concrete effect supplies the half operations, the overlap, prepareHalves and the
    work image (by default the layer's own work image).

    Threads: render runs on the render worker; the halves read their view and write their
    copy only, and the layer's other state is read, not written, while they run.
*/
class DualCoreEffectLayer : public Layer
{
public:
    DualCoreEffectLayer() = default;
    ~DualCoreEffectLayer() override = default;

    /** The base render, prepareHalves, then the two-thread render of the work image
        (see the class comment). Render thread. */
    void render (const LayerRenderContext& ctx) override;

    /** The top half's work: its result goes into halfCopy; halfView shows the same rows of
        the work image. Runs on the half's thread. */
    virtual void processTopHalf (const LayerRenderContext& ctx, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView) = 0;

    /** The bottom half's work, as processTopHalf. */
    virtual void processBottomHalf (const LayerRenderContext& ctx, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView) = 0;

    /** The rows each half reaches across the split, at render scale 1. */
    virtual float getHalfOverlap() { return 0.0f; }

    /** The image being rendered (the same one throughout a render): the layer's work image. */
    virtual SxImageRgbaBytes* getWorkImage() { return workImage.get(); }

    /** Runs before the split, on the render thread. Nothing here. */
    virtual void prepareHalves (const LayerRenderContext&) {}

    /** The overlap a render uses for a work image of height h at the render scale. */
    int getClampedHalfOverlap (const LayerRenderContext& ctx, int height);
};
