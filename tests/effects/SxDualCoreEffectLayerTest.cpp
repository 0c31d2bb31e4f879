// The dual-core effect layer: the work image split in two halves with an overlap, each
// rendered on a thread of its own into its copy, then joined; a throwing half leaves the
// image as it was.

#include "LayerTestHost.h"

#include "effects/layers/SxDualCoreEffectLayer.h"

#include <pthread.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{
constexpr uint32_t topTag = 0x01000000u, bottomTag = 0x02000000u;

/** Each half checks that its copy holds its rows of the work image, then writes its tag
    and the work-image row number into every pixel of the copy. */
class HalfRecordingLayer : public DualCoreEffectLayer
{
public:
    HalfRecordingLayer (int height, float overlapRows)
        : overlap (overlapRows)
    {
        workImage = std::make_unique<SxImageRgbaBytes> (3, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3; ++x)
                workImage->setPixel ((uint32_t) (1000 + y * 3 + x), x, y);
    }

    void processTopHalf (const LayerRenderContext&, SxImageRgbaBytes& copy, SxImageRgbaBytes& view) override
    {
        record (copy, view, topTag, 0, throwInTop);
    }

    void processBottomHalf (const LayerRenderContext&, SxImageRgbaBytes& copy, SxImageRgbaBytes& view) override
    {
        record (copy, view, bottomTag, workImage->height - copy.height, throwInBottom);
    }

    float getHalfOverlap() override { return overlap; }
    void prepareHalves (const LayerRenderContext&) override { ++prepared; }

    struct Half
    {
        int rows = -1;
        bool viewIsTheWorkImage = false;
        bool copyMatchesView = false;
        juce::String threadName;
        std::thread::id thread;
    };

    Half top, bottom;
    int prepared = 0;
    bool throwInTop = false, throwInBottom = false;

private:
    void record (SxImageRgbaBytes& copy, SxImageRgbaBytes& view, uint32_t tag, int firstRow, bool shouldThrow)
    {
        Half half;
        half.rows = copy.height;
        half.viewIsTheWorkImage = view.pixels == workImage->getLinePointer (firstRow) && view.height == copy.height && ! view.ownsPixels;
        half.copyMatchesView = copy.isEqualTo (view);
        char name[32] = {};
        pthread_getname_np (pthread_self(), name, sizeof (name));
        half.threadName = name;
        half.thread = std::this_thread::get_id();

        for (int y = 0; y < copy.height; ++y)
            for (int x = 0; x < copy.width; ++x)
                copy.setPixel (tag | (uint32_t) (firstRow + y), x, y);

        const std::lock_guard<std::mutex> guard (lock);
        (tag == topTag ? top : bottom) = half;

        if (shouldThrow)
            throw std::runtime_error ("half failed");
    }

    float overlap;
    std::mutex lock;
};
} // namespace

TEST (DualCoreEffectLayer, SplitsTheWorkImageIntoOverlappingHalvesAndJoinsThem)
{
    const struct
    {
        int height;
        float overlap, scale;
        int topRows, bottomRows;
    } cases[] = {
        { 7, 0.0f, 1.0f, 3, 4 }, // an odd height: the bottom half has one row more
        { 8, 10.0f, 1.0f, 8, 8 }, // the overlap is clamped to half the height
        { 8, 1.5f, 2.0f, 7, 7 }, // the overlap follows the render scale: 3 rows
        { 8, std::nanf (""), 1.0f, 4, 4 },
        { 8, -2.0f, 1.0f, 4, 4 },
    };

    for (const auto& c : cases)
    {
        HalfRecordingLayer layer (c.height, c.overlap);
        SxImageRgbaBytes below (3, c.height);
        LayerRenderContext ctx;
        ctx.compositeImage = ctx.baseImage = &below;
        ctx.renderScale = c.scale;
        layer.render (ctx);

        EXPECT_EQ (layer.prepared, 1);
        EXPECT_EQ (layer.top.rows, c.topRows) << c.height << " / " << c.overlap;
        EXPECT_EQ (layer.bottom.rows, c.bottomRows) << c.height << " / " << c.overlap;

        for (const auto* half : { &layer.top, &layer.bottom })
        {
            EXPECT_TRUE (half->viewIsTheWorkImage);
            EXPECT_TRUE (half->copyMatchesView);
            EXPECT_NE (half->thread, std::this_thread::get_id());
        }

        EXPECT_EQ (layer.top.threadName, "DualCoreEffectT"); // the system keeps 15 characters
        EXPECT_EQ (layer.bottom.threadName, "DualCoreEffectB");

        // Rows above the middle come from the top half, the rest from the bottom half.
        auto* image = layer.getWorkImage();

        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ (image->getPixel (1, y), (y < c.height / 2 ? topTag : bottomTag) | (uint32_t) y) << c.height << " row " << y;
    }
}

TEST (DualCoreEffectLayer, AHalfWithoutRowsIsNotRun)
{
    HalfRecordingLayer layer (1, 0.0f);
    SxImageRgbaBytes below (3, 1);
    LayerRenderContext ctx;
    ctx.compositeImage = ctx.baseImage = &below;
    layer.render (ctx);

    EXPECT_EQ (layer.top.rows, -1);
    EXPECT_EQ (layer.bottom.rows, 1);
    EXPECT_EQ (layer.getWorkImage()->getPixel (0, 0), bottomTag);
}

TEST (DualCoreEffectLayer, AThrowingHalfIsRethrownAndLeavesTheImage)
{
    for (const bool inTop : { true, false })
    {
        HalfRecordingLayer layer (6, 1.0f);
        layer.throwInTop = inTop;
        layer.throwInBottom = ! inTop;
        const auto before = layer.getWorkImage()->clone();
        SxImageRgbaBytes below (3, 6);
        LayerRenderContext ctx;
        ctx.compositeImage = ctx.baseImage = &below;

        EXPECT_THROW (layer.render (ctx), std::runtime_error);
        EXPECT_TRUE (layer.getWorkImage()->isEqualTo (*before));
        EXPECT_EQ (layer.top.rows, 4); // both halves ran to their end
        EXPECT_EQ (layer.bottom.rows, 4);
    }
}
