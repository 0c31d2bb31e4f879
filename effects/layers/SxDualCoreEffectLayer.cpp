/*
 * Splits a layer's work image into two overlapping halves, renders them on two threads and joins
 * the results. Each half writes to its own copy and reads the original rows through a view, so
 * render writes nothing back until both have ended. An exception in a half is stored by its thread
 * object and rethrown by render on the calling thread.
 */
#include "effects/layers/SxDualCoreEffectLayer.h"

#include <cmath>

DualCoreHalfThread::DualCoreHalfThread (const juce::String& threadName, Half whichHalf, DualCoreEffectLayer& owner, SxImageRgbaBytes& halfCopy, SxImageRgbaBytes& halfView, const LayerRenderContext& renderContext)
    : layer (owner), copy (halfCopy), view (halfView), context (renderContext), name (threadName), half (whichHalf)
{
}

DualCoreHalfThread::~DualCoreHalfThread()
{
    waitUntilFinished();
}

void DualCoreHalfThread::start()
{
    jassert (! thread.joinable());

    thread = std::thread ([this]
                          {
                              // Linux keeps 15 characters of a thread name and refuses longer ones.
                              juce::Thread::setCurrentThreadName (name.substring (0, 15));
                              // run catches everything, so the signal below is reached even when
                              // the half throws; an exception leaving this lambda would end the
                              // program.
                              run();
                              finished.signal(); });
}

void DualCoreHalfThread::waitUntilFinished()
{
    // A joined thread is no longer joinable, so a second call, such as the destructor's after
    // render has waited, returns here and does not wait for a signal already consumed.
    if (! thread.joinable())
        return;

    finished.wait (-1);
    thread.join(); // the thread's last step was the signal: this returns at once
}

void DualCoreHalfThread::run()
{
    try
    {
        if (half == Half::top)
            layer.processTopHalf (context, copy, view);
        else
            layer.processBottomHalf (context, copy, view);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
}

//==============================================================================
int DualCoreEffectLayer::getClampedHalfOverlap (const LayerRenderContext& ctx, int height)
{
    const int half = std::max (height, 0) / 2;
    const float overlap = getHalfOverlap() * ctx.renderScale;

    // Beyond half the halves' rows would leave the image.
    if (std::isnan (overlap) || overlap <= 0.0f)
        return 0;

    // Comparing before the cast keeps a huge or infinite overlap out of the int conversion: with
    // half 50, 12.8 gives 12 and 80 gives 50.
    return overlap >= (float) half ? half : (int) overlap;
}

void DualCoreEffectLayer::render (const LayerRenderContext& ctx)
{
    Layer::render (ctx);
    prepareHalves (ctx);

    auto* image = getWorkImage();

    if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0)
        return;

    const int width = image->width, height = image->height;
    const int half = height / 2;
    const int overlap = getClampedHalfOverlap (ctx, height);
    // With 101 rows and an overlap of 10, half is 50: the top copy holds rows 0 to 59, the bottom
    // copy 61 rows from row 40.
    const int topRows = half + overlap;
    const int bottomStart = half - overlap;
    const int bottomRows = height - bottomStart;

    // Declared before the thread objects and so destroyed after them: when an exception leaves
    // render, the threads are joined while their images still exist.
    std::unique_ptr<SxImageRgbaBytes> topCopy, topView, bottomCopy, bottomView;
    std::unique_ptr<TopHalfThread> top;
    std::unique_ptr<BottomHalfThread> bottom;

    if (topRows > 0)
    {
        topCopy = std::make_unique<SxImageRgbaBytes> (width, topRows);
        topCopy->copyRegionFrom (*image, { 0.0f, 0.0f, (float) (width - 1), (float) (topRows - 1) }, {});
        topView = std::make_unique<SxImageRgbaBytes> (width, topRows, image->getLinePointer (0));
        top = std::make_unique<TopHalfThread> (*this, *topCopy, *topView, ctx);
    }

    bottomCopy = std::make_unique<SxImageRgbaBytes> (width, bottomRows);
    bottomCopy->copyRegionFrom (*image, { 0.0f, (float) bottomStart, (float) (width - 1), (float) (height - 1) }, {});
    bottomView = std::make_unique<SxImageRgbaBytes> (width, bottomRows, image->getLinePointer (bottomStart));
    bottom = std::make_unique<BottomHalfThread> (*this, *bottomCopy, *bottomView, ctx);

    // A thread that cannot start throws; the thread objects then wait for what runs.
    if (top != nullptr)
        top->start();

    bottom->start();

    if (top != nullptr)
        top->waitUntilFinished();

    bottom->waitUntilFinished();

    for (auto* halfThread : { static_cast<DualCoreHalfThread*> (top.get()), static_cast<DualCoreHalfThread*> (bottom.get()) })
        if (halfThread != nullptr && halfThread->getFailure() != nullptr)
            std::rethrow_exception (halfThread->getFailure());

    // This also writes the top copy's overlap rows below the split, so the bottom copy must follow
    // to replace them.
    if (topCopy != nullptr)
        image->copyRegionFrom (*topCopy, { 0.0f, 0.0f, (float) (width - 1), (float) (topRows - 1) }, {});

    // The bottom copy starts at half - overlap, so its row overlap is image row half: in the
    // example, copy rows 10 to 60 land on 50 to 100.
    image->copyRegionFrom (*bottomCopy, { 0.0f, (float) overlap, (float) (width - 1), (float) (bottomRows - 1) }, { 0.0f, (float) half });
}
