// Tiles, pastes, the tile pass and the tiled filter-chain runner: geometry, clamping to
// the GL limit, seamless results with enough overlap, failures that leave every byte,
// several threads at once, and copyThroughGpu from a worker.

#include "gpu/operations/GPUTilePass.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/graph/GPUImage3x3ConvolutionFilter.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/shaders/GPUShaderSources.h"
#include "tests/gpu/GPUTestSupport.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace
{
// Tests the tile geometry, the pastes from read-back buffers and the pass that renders an image
// tile by tile. The geometry tests compare the free functions with hand-computed rectangles, whose
// right and bottom name the last pixel, not one past it. The rendering tests run a
// blur-and-sharpen chain or a pass-through recorder over seeded random images and compare the
// bytes with a one-tile run or with the input. Some tests lower the texture limit or switch the GL
// context off through global hooks, which must be set back before the next render.
SxBounds box (float left, float top, float right, float bottom) { return { left, top, right, bottom }; }

/** A box blur followed by a sharpen, both 3 x 3: a chain that reaches two pixels. */
struct BoxThenSharpen
{
    BoxThenSharpen()
    {
        blur.init();
        sharpen.init();
        // Both kernels sum to 1 (9 x 1/9 here, 5 - 4 x 1 below), so flat areas keep their level
        // and a difference comes from the neighbours a pixel could read.
        blur.setConvolutionKernel ({ 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9 });
        sharpen.setConvolutionKernel ({ 0.0f, -1.0f, 0.0f, -1.0f, 5.0f, -1.0f, 0.0f, -1.0f, 0.0f });
        // The sharpen reads the blur one pixel away and the blur reads the source one pixel
        // further, which makes the reach of 1 + 1 = 2 that the overlaps in the tests rely on.
        blur.addTarget (&sharpen);
    }

    ~BoxThenSharpen()
    {
        blur.releaseGlResources();
        sharpen.releaseGlResources();
    }

    // Hands the runner the first and last stage; the link between them was made in the
    // constructor. One chain can be run several times, with other overlaps and tile sizes.
    bool run (SxImageRgbaBytes& image, float overlap, int tileLimit, GPUTilePassTimings* timings = nullptr)
    {
        return runGpuFilterChainTiled (image, &blur, &sharpen, overlap, tileLimit, timings);
    }

    GPUImage3x3ConvolutionFilter blur, sharpen;
};

/** The chain result of the whole image as one tile. */
std::vector<uint8_t> oneTileResult (const SxImageRgbaBytes& image)
{
    // Works on a clone, so the caller's image stays available as the input of the tiled run it is
    // compared with.
    auto copy = image.clone();
    BoxThenSharpen chain;
    // The images passed here are far smaller than 2000 pixels, so one tile holds them and no
    // overlap is needed. This is EXPECT rather than ASSERT because googletest's ASSERT macros need
    // a function that returns void.
    EXPECT_TRUE (chain.run (*copy, 0.0f, 2000));
    return bytesOf (*copy);
}

/** Records the tiles a pass hands out; reads them back through one pass-through filter. */
struct RecordingChain : GPUTileChain
{
    RecordingChain() { filter.initWithFragmentShader (passthroughFragmentShaderSource); }
    ~RecordingChain() override { filter.releaseGlResources(); }

    // The returned stage is the one the pass reads back. The filter is linked to the tile's input
    // first, so what comes back is the tile's own pixels.
    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        tiles.push_back (tile);
        input.addTarget (&filter);
        return &filter;
    }

    void finishTile (const GPUTile&) override { ++finished; }

    GPUImageFilter filter;
    std::vector<GPUTile> tiles;
    int finished = 0;
};

// Lowers the texture limit for one scope. The destructor passes 0, which ends the override even
// when an ASSERT returns early; it does not bring back an earlier override, so these must not be
// nested.
struct LimitOverride
{
    explicit LimitOverride (int limit) { setGpuMaxTextureSizeForTesting (limit); }
    ~LimitOverride() { setGpuMaxTextureSizeForTesting (0); }
};
} // namespace

using TilePass = GpuTest;

//==============================================================================
TEST_F (TilePass, TileCountsAndRectsCoverTheImage)
{
    // Counts round up: 4001 / 2000 needs a third column for one pixel. A width or a tile size of 0
    // gives 0 columns instead of a division by zero.
    const struct
    {
        float width;
        int tile, columns;
    } counts[] = { { 4000, 2000, 2 }, { 4001, 2000, 3 }, { 2000, 2000, 1 }, { 0, 2000, 0 }, { 10, 0, 0 } };

    for (const auto& c : counts)
    {
        // Starting at -1 makes a function that leaves its outputs unwritten fail in the rows that
        // expect 0 as well.
        int columns = -1, rows = -1;
        getTileCounts (gpuSize (c.width, 1.0f), c.tile, columns, rows);
        EXPECT_EQ (columns, c.columns) << c.width << " / " << c.tile;
    }

    // T + 1 wide: the second column is one pixel wide; the top and left are not clipped.
    SxBounds rect;
    // Column 1 starts at 1 x 8 = 8, the last column of a 9-pixel width, so left and right are both
    // 8. The 5-pixel height cuts the bottom to 4.
    getTileRect (rect, gpuSize (9.0f, 5.0f), 8, 1, 0);
    EXPECT_EQ (rect, box (8, 0, 8, 4));
    getTileRect (rect, gpuSize (9.0f, 5.0f), 8, 0, 0);
    EXPECT_EQ (rect, box (0, 0, 7, 4));
}

TEST_F (TilePass, OverlappedTilesAreClippedWithTheirMargins)
{
    SxBounds outer, margins;
    // The first tile proper is 0..1999. It grows by 10 to 2009 on the right and bottom, while the
    // image edge leaves no margin on the left and top.
    getOverlappedTileRect (outer, gpuSize (5000.0f, 5000.0f), 2000, 0, 0, 10, margins);
    EXPECT_EQ (outer, box (0, 0, 2009, 2009));
    EXPECT_EQ (margins, box (0, 0, 10, 10));

    // Column 1, row 2 is 2000..3999 by 4000..4999. Growing by 10 gives 1990..4009 across, but the
    // image ends at row 4999, so the bottom margin is 0.
    getOverlappedTileRect (outer, gpuSize (5000.0f, 5000.0f), 2000, 1, 2, 10, margins);
    EXPECT_EQ (outer, box (1990, 3990, 4009, 4999));
    EXPECT_EQ (margins, box (10, 10, 10, 0));

    // An overlap larger than the tile: outer is the image, the margins shrink to fit.
    getOverlappedTileRect (outer, gpuSize (10.0f, 7.0f), 4, 1, 1, 20, margins);
    EXPECT_EQ (outer, box (0, 0, 9, 6));
    // The tile proper is 4..7 by 4..6: 4 columns lie to its left, 4 rows above it, 9 - 7 = 2
    // columns to its right and nothing below.
    EXPECT_EQ (margins, box (4, 4, 2, 0));

    // pasteTileInner still pastes exactly the tile proper (4..7, 4..6).
    std::vector<uint32_t> readBack (10 * 7);

    // Values start at 1 so that no read-back pixel looks like the 0 of an untouched destination
    // pixel.
    for (size_t i = 0; i < readBack.size(); ++i)
        readBack[i] = (uint32_t) i + 1;

    SxImageRgbaBytes destination (10, 7);
    // The stride is 10 pixels x 4 bytes = 40, since the outer rectangle spans the full width.
    pasteTileInner (destination, reinterpret_cast<const uint8_t*> (readBack.data()), 40, outer, margins);

    // Inside the tile proper a pixel keeps its read-back value, for example 4 x 10 + 4 + 1 = 45 at
    // (4, 4). Elsewhere it must still be 0, which shows the margins were dropped.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (destination.getPixel (x, y), x >= 4 && x <= 7 && y >= 4 ? (uint32_t) (y * 10 + x + 1) : 0u) << x << ", " << y;
}

TEST_F (TilePass, PastesAndReadBufferCopiesTakeRowsByStride)
{
    // A read-back of 2 x 2 pixels with 3 pixels per row in the buffer.
    const uint32_t buffer[] = { 1, 2, 99, 3, 4, 99 };
    const auto* bytes = reinterpret_cast<const uint8_t*> (buffer);

    SxImageRgbaBytes destination (4, 3);
    // The stride of 12 bytes steps over the 99 that pads each row. With a tight stride of 8 the
    // second row would start at that 99 and (2, 2) would receive 3 instead of 4.
    pasteTile (destination, bytes, 12, box (1, 1, 2, 2));
    EXPECT_EQ (destination.getPixel (1, 1), 1u);
    EXPECT_EQ (destination.getPixel (2, 2), 4u);
    EXPECT_EQ (destination.getPixel (0, 0), 0u);

    // Rows outside the destination are skipped.
    pasteTile (destination, bytes, 12, box (3, 2, 4, 3));
    EXPECT_EQ (destination.getPixel (3, 2), 1u);

    SxImageRgbaBytes whole (2, 2);
    whole.copyFromReadBuffer (bytes, 12);
    EXPECT_EQ (whole.getPixel (0, 1), 3u);
    EXPECT_EQ (whole.getPixel (1, 1), 4u);

    SxImageRgbaBytes secondRow (2, 2);
    // The buffer pointer stays at row 0 and the function finds row 1 itself: (1, 1) receives 4
    // from the buffer's second row, not 2 from its first.
    copyRowsFromReadBuffer (secondRow, bytes, 12, 1, 1);
    EXPECT_EQ (secondRow.getPixel (0, 0), 0u);
    EXPECT_EQ (secondRow.getPixel (1, 1), 4u);
}

TEST_F (TilePass, TileSidesAreClampedSoAnOverlappedTileFitsATexture)
{
    const float nan = std::nanf ("");
    // The expected side is the smaller of the tile and limit - 2 x truncated overlap, or 0 when
    // less than one pixel is left. The overlap of 1.0e20 has to be refused before it is converted,
    // because a float outside int's range has no defined conversion.
    const struct
    {
        int tile;
        float overlap;
        int limit, expected;
    } cases[] = {
        { 2000, 0.0f, 16384, 2000 },
        { 15, 5.0f, 16, 6 }, // 6 + 2 x 5 = 16
        { 15, 5.9f, 16, 6 }, // the overlap is truncated
        { 15, 7.0f, 16, 2 }, // 2 x 7 + 1 = 15 still fits
        { 15, 8.0f, 16, 0 }, // 2 x 8 + 1 = 17 does not
        { 15, -3.0f, 16, 15 }, // a negative overlap is none
        { 15, nan, 16, 0 },
        { 0, 0.0f, 16, 0 },
        { 15, 0.0f, 0, 0 },
        { 15, 1.0e20f, 16, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getClampedGpuTileSize (c.tile, c.overlap, c.limit), c.expected) << c.tile << ", " << c.overlap << ", " << c.limit;
}

//==============================================================================
TEST_F (TilePass, EnoughOverlapGivesTheOneTileBytesAndTooLittleShowsSeams)
{
    const auto image = makeRandomImage (37, 23, 2024);
    const auto expected = oneTileResult (image);

    auto tiled = image.clone();
    BoxThenSharpen chain;
    GPUTilePassTimings timings;
    // An overlap of 2 equals the chain's reach, so each pixel of a tile proper sees the neighbours
    // it would see in the whole image. The count is ceil (37 / 8) x ceil (23 / 8) = 5 x 3.
    ASSERT_TRUE (chain.run (*tiled, 2.0f, 8, &timings));
    EXPECT_EQ (timings.tiles, 5 * 3);
    EXPECT_EQ (bytesOf (*tiled), expected);

    auto seamed = image.clone();
    // With one pixel of overlap the sharpen at a tile's border reads blurred pixels whose own box
    // was cut off, so bytes along the seams must differ. This keeps the equality above from
    // passing on a chain that ignores its neighbours.
    ASSERT_TRUE (chain.run (*seamed, 1.0f, 8));
    EXPECT_NE (bytesOf (*seamed), expected);
}

TEST_F (TilePass, ALoweredLimitShrinksTheTilesOrRefusesTheOverlap)
{
    const auto image = makeRandomImage (37, 23, 7);
    // Computed before the limit is lowered; under a limit of 16 the reference itself would be cut
    // into tiles without overlap.
    const auto expected = oneTileResult (image);
    const LimitOverride limit (16);

    auto tiled = image.clone();
    BoxThenSharpen chain;
    GPUTilePassTimings timings;
    ASSERT_TRUE (chain.run (*tiled, 5.0f, 2000, &timings));
    EXPECT_EQ (timings.tiles, 7 * 4); // tiles of 6: ceil (37 / 6) x ceil (23 / 6)
    EXPECT_EQ (bytesOf (*tiled), expected);

    auto refused = image.clone();
    GLFailureScope failures;
    // An overlap of 8 on both sides uses up the whole limit of 16, so no tile size is left and the
    // run must refuse.
    EXPECT_FALSE (chain.run (*refused, 8.0f, 2000));
    EXPECT_TRUE (failures.hasFailed());
    EXPECT_EQ (bytesOf (*refused), bytesOf (image));
}

TEST_F (TilePass, OneTileIsTheWholeImageWithoutMargins)
{
    const auto image = makeRandomImage (12, 9, 3);

    // One tile has no neighbours, so the overlap must not enlarge it or add margins.
    for (const float overlap : { 0.0f, 5.0f })
    {
        auto copy = image.clone();
        RecordingChain chain;
        GPUTilePassOptions options;
        options.overlap = overlap;
        ASSERT_TRUE (runGpuTilePass (*copy, options, chain));
        ASSERT_EQ (chain.tiles.size(), 1u);
        EXPECT_EQ (chain.tiles[0].outer, box (0, 0, 11, 8)) << overlap;
        EXPECT_EQ (chain.tiles[0].margins, box (0, 0, 0, 0)) << overlap;
        EXPECT_EQ (chain.finished, 1);
        EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    }

    // A zero-size image has no tile and succeeds; the pass reads tiles from a source of
    // the image's size when given one.
    SxImageRgbaBytes empty;
    RecordingChain none;
    EXPECT_TRUE (runGpuTilePass (empty, {}, none));
    EXPECT_TRUE (none.tiles.empty());

    // The destination starts without the image's pixels, so equal bytes at the end can come only
    // from the source. Tiles of 5 give ceil (12 / 5) x ceil (9 / 5) = 3 x 2.
    auto destination = SxImageRgbaBytes (12, 9);
    RecordingChain fromSource;
    GPUTilePassOptions options;
    options.source = &image;
    options.tileSize = 5;
    ASSERT_TRUE (runGpuTilePass (destination, options, fromSource));
    EXPECT_EQ (fromSource.tiles.size(), 3u * 2u);
    EXPECT_EQ (bytesOf (destination), bytesOf (image));
}

//==============================================================================
TEST_F (TilePass, FailuresLeaveEveryByte)
{
    const auto image = makeRandomImage (20, 11, 99);

    // A fragment text that does not compile: the runner refuses to paste, the log is readable.
    for (const int tileLimit : { 2000, 8 })
    {
        GLFailureScope failures;
        GPUImageFilter broken;
        EXPECT_FALSE (broken.initWithFragmentShader ("void main() { not a shader }"));
        auto copy = image.clone();
        EXPECT_FALSE (runGpuFilterChainTiled (*copy, &broken, &broken, 0.0f, tileLimit));
        EXPECT_EQ (bytesOf (*copy), bytesOf (image)) << tileLimit;
        EXPECT_TRUE (failures.getFailureText().contains ("fragment shader did not compile"));
        EXPECT_TRUE (failures.getFailureText().contains ("error")); // GL's own log
        broken.releaseGlResources();
    }

    // No GL context.
    {
        BoxThenSharpen chain;
        setGpuContextUnavailableForTesting (true);
        auto copy = image.clone();
        // The results are kept in variables and checked after the hook is switched back, so no
        // check can leave the test with the context still off.
        const bool ran = chain.run (*copy, 2.0f, 8);
        const bool copied = copy->copyThroughGpu();
        setGpuContextUnavailableForTesting (false);
        EXPECT_FALSE (ran);
        EXPECT_FALSE (copied);
        EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    }

    // A chain without a stage to read, a source of another size, a missing filter.
    struct NoStage : GPUTileChain
    {
        GPUImageOutput* prepareTile (const GPUTile&, GPUImageRawDataInput&) override { return nullptr; }
    } noStage;

    // A chain whose read-back is not the tile's size: its filter keeps a size of its own.
    struct OtherSize : GPUTileChain
    {
        struct FixedSizeFilter : GPUImageFilter
        {
            // Ignores the size the pass announces, which keeps the filter at the size set in the
            // constructor below.
            void setInputSize (const SxStrokePoint&, int) override {}
        } filter;

        OtherSize()
        {
            filter.initWithFragmentShader (passthroughFragmentShaderSource);
            // The qualified call bypasses the empty override; a plain call would set no size. 20 x
            // 4 shares the tile's width, so the height alone has to be noticed.
            filter.GPUImageFilter::setInputSize (gpuSize (20.0f, 4.0f), 0);
        }

        ~OtherSize() override { filter.releaseGlResources(); }

        GPUImageOutput* prepareTile (const GPUTile&, GPUImageRawDataInput& input) override
        {
            input.addTarget (&filter);
            return &filter;
        }
    } resizingChain;

    // One copy goes through the refusals below in turn, so the last comparison also covers those
    // that have none of their own.
    auto copy = image.clone();
    {
        GLFailureScope failures;
        EXPECT_FALSE (runGpuTilePass (*copy, {}, resizingChain));
        EXPECT_TRUE (failures.getFailureText().contains ("the read-back is 20 x 4, the tile 20 x 11"));
    }
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    EXPECT_FALSE (runGpuTilePass (*copy, {}, noStage));
    SxImageRgbaBytes otherSize (3, 3);
    GPUTilePassOptions options;
    options.source = &otherSize;
    RecordingChain recording;
    EXPECT_FALSE (runGpuTilePass (*copy, options, recording));
    EXPECT_FALSE (runGpuFilterChainTiled (*copy, nullptr, nullptr, 0.0f, 2000));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
}

//==============================================================================
TEST_F (TilePass, CopyThroughGpuGivesTheSameBytesInOneTileOrMany)
{
    const auto image = makeRandomImage (64, 64, 64);
    auto copy = image.clone();
    EXPECT_TRUE (copy->copyThroughGpu());
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));

    // A side of 64 no longer fits a texture of 20, so the second copy has to go through several
    // tiles.
    const LimitOverride limit (20);
    EXPECT_TRUE (copy->copyThroughGpu());
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
}

TEST_F (TilePass, RunnersOnThreeThreadsGiveTheOneThreadBytes)
{
    const auto first = makeRandomImage (37, 23, 1);
    const auto second = makeRandomImage (29, 31, 2);
    const auto third = makeRandomImage (64, 48, 3);
    const auto firstExpected = oneTileResult (first);
    const auto secondExpected = oneTileResult (second);

    const auto runner = [] (const SxImageRgbaBytes& image, const std::vector<uint8_t>& expected)
    {
        // The chain is built, run and destroyed on the worker, so each thread has filters of its
        // own.
        BoxThenSharpen chain;
        bool same = true;

        for (int i = 0; i < 6; ++i)
        {
            auto copy = image.clone();
            // The run comes first and the old flag last, so the remaining rounds still execute
            // after a failure and keep the threads competing.
            same = chain.run (*copy, 2.0f, 8) && bytesOf (*copy) == expected && same;
        }

        // A worker must not keep a context current after its last run. This is checked while the
        // chain still exists, before its destructor runs.
        return same && eglGetCurrentContext() == EGL_NO_CONTEXT;
    };

    // launch::async forces a separate thread. cref avoids copying the images and vectors, which
    // outlive the get calls below.
    auto a = std::async (std::launch::async, runner, std::cref (first), std::cref (firstExpected));
    auto b = std::async (std::launch::async, runner, std::cref (second), std::cref (secondExpected));
    auto c = std::async (std::launch::async, [&third]
                         {
                             bool same = true;

                             for (int i = 0; i < 10; ++i)
                             {
                                 auto copy = third.clone();
                                 same = copy->copyThroughGpu() && bytesOf (*copy) == bytesOf (third) && same;
                             }

                             return same && eglGetCurrentContext() == EGL_NO_CONTEXT; });

    EXPECT_TRUE (a.get());
    EXPECT_TRUE (b.get());
    EXPECT_TRUE (c.get());
    // Read after the three get calls, when no worker is running, so a count above 0 would mean an
    // entry that was not matched by an exit.
    EXPECT_EQ (GPUImageOpenGLESContext::getInstance().getNestingCount(), 0);
    EXPECT_FALSE (GPUImageOpenGLESContext::getInstance().isHeldByCurrentThread());
}

TEST_F (TilePass, CopyThroughGpuOnAWorkerReturnsWhileTheMessageThreadJoinsIt)
{
    // This thread becomes the message thread and blocks joining the worker: a copy that
    // waited for the message thread (a message-manager lock) would never return.
    auto* messageManager = juce::MessageManager::getInstance();
    ASSERT_TRUE (messageManager->isThisTheMessageThread());

    const auto image = makeRandomImage (16, 16, 5);
    auto copy = image.clone();
    std::promise<bool> done;
    auto answer = done.get_future();
    std::thread worker ([&]
                        { done.set_value (copy->copyThroughGpu()); });

    // The timed wait turns a deadlock into a failed expectation instead of a hung test program.
    const bool finished = answer.wait_for (std::chrono::seconds (120)) == std::future_status::ready;
    EXPECT_TRUE (finished);

    if (finished)
    {
        worker.join();
        EXPECT_TRUE (answer.get());
        EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    }
    else
    {
        // Joining here would block for good, and destroying a thread that is still joinable calls
        // std::terminate.
        worker.detach();
    }

    juce::MessageManager::deleteInstance();
}
