/*
 * Runs an image through a GPU filter chain in tiles that fit the texture limit and reassembles the
 * result. For each tile the pass cuts the overlapped rect from the source, uploads it through one
 * shared input, lets the chain attach its filters, renders, reads back, checks the size and pastes
 * the part inside the margins. Several tiles collect in a separate image that is copied over at
 * the end, so later tiles still read unfiltered pixels and a failure leaves the image as it was.
 * Callers with ready-wired filters enter through runGpuFilterChainTiled, which wraps them in a
 * chain that ignores the tile.
 */
#include "gpu/operations/GPUTilePass.h"

#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GPUImageFilter.h"
#include "gpu/graph/GPUImageFilterGroup.h"
#include "gpu/graph/GPUImageOutput.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUTiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** Adds the time since it was made (or last read) to one of the timings' fields. */
class StepClock
{
public:
    explicit StepClock (GPUTilePassTimings* t)
        : timings (t), start (now()) {}

    // Each call closes one step and starts the next, so successive calls split the time without
    // gaps: read at 3 ms and again at 10 ms, it books 3 and then 7. Null timings turn it into a
    // no-op.
    void addTo (double GPUTilePassTimings::*field)
    {
        if (timings == nullptr)
            return;

        const double time = now();
        timings->*field += time - start;
        start = time;
    }

private:
    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    GPUTilePassTimings* timings;
    double start;
};

/** An image of the image's size whose pixels are left undefined: every one is pasted. */
std::unique_ptr<SxImageRgbaBytes> makeResultImage (int width, int height)
{
    auto result = std::make_unique<SxImageRgbaBytes>();
    result->replacePixels (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (width, height, sizeof (uint32_t))), width, height);
    return result;
}

/** The size a stage reads back: a filter's framebuffer, a group's terminal filter's. */
SxStrokePoint getReadBackSize (GPUImageOutput* stage)
{
    // Recursive because a group's terminal filter may itself be a group.
    if (auto* group = dynamic_cast<GPUImageFilterGroup*> (stage))
        return getReadBackSize (group->getTerminalFilter());

    if (auto* filter = dynamic_cast<GPUImageFilter*> (stage))
        return filter->getFramebufferSize();

    // A stage of neither kind yields zero, which matches no tile, so the pass refuses its
    // read-back instead of pasting it.
    return gpuZeroSize();
}

/** The chain of runGpuFilterChainTiled: the same wired filters for every tile. */
class FixedChain : public GPUTileChain
{
public:
    // Keeps plain pointers and owns nothing: the caller's filters must outlive the pass.
    FixedChain (GPUImageInput* f, GPUImageOutput* l)
        : first (f), last (l) {}

    GPUImageOutput* prepareTile (const GPUTile&, GPUImageRawDataInput& input) override
    {
        // Called for every tile without piling up targets, because the pass clears the input's
        // targets beforehand.
        input.addTarget (first);
        return last;
    }

private:
    GPUImageInput* first;
    GPUImageOutput* last;
};
} // namespace

// Gives the largest side, up to tileSize, that still fits the limit with the overlap on both
// sides, or 0. With limit 4096 and overlap 100.7 the reach is 100, so a side of 4000 becomes 3896,
// and 3896 + 200 fills the texture exactly.
int getClampedGpuTileSize (int tileSize, float overlap, int maxTextureSize) noexcept
{
    if (std::isnan (overlap) || tileSize < 1 || maxTextureSize < 1)
        return 0;

    const double reach = overlap > 0.0f ? std::floor ((double) overlap) : 0.0;

    // Compared as doubles, before the cast to int below, so a huge or infinite overlap is refused
    // instead of overflowing. At limit 4096 a reach of 2048 fails, since 4097 does not fit.
    if (2.0 * reach + 1.0 > (double) maxTextureSize)
        return 0;

    return std::min (tileSize, maxTextureSize - 2 * (int) reach);
}

bool runGpuTilePass (SxImageRgbaBytes& image, const GPUTilePassOptions& options, GPUTileChain& chain)
{
    GLFailureScope failures;
    const auto& source = options.source != nullptr ? *options.source : image;

    // Bad arguments fail even for an empty image, which otherwise counts as success just below.
    if (std::isnan (options.overlap) || options.tileSize < 1)
    {
        GLFailureScope::report ("tile pass refused: tile side " + juce::String (options.tileSize) + ", overlap " + juce::String (options.overlap));
        return false;
    }

    if (image.width <= 0 || image.height <= 0)
        return true;

    // Tile rects are computed from the image's size but copied from the source without clipping,
    // so a source of another size would be read out of bounds.
    if (image.pixels == nullptr || source.pixels == nullptr || source.width != image.width || source.height != image.height)
    {
        GLFailureScope::report ("tile pass refused: no pixels, or a source of another size");
        return false;
    }

    const int limit = gpuMaxTextureSize();
    const int tileSize = getClampedGpuTileSize (options.tileSize, options.overlap, limit);

    if (tileSize < 1)
    {
        GLFailureScope::report ("tile pass refused: overlap " + juce::String (options.overlap) + " does not fit the GL limit " + juce::String (limit));
        return false;
    }

    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    // Truncation agrees with the floor in getClampedGpuTileSize, so the tile side chosen there
    // still fits with this overlap.
    const int overlap = options.overlap > 0.0f ? (int) options.overlap : 0;
    const auto size = gpuSize ((float) image.width, (float) image.height);
    int columns = 0, rows = 0;
    getTileCounts (size, tileSize, columns, rows);

    const bool tiled = columns > 1 || rows > 1;
    // A single tile needs no second image: its pixels are read back before the paste overwrites
    // anything.
    const auto result = tiled ? makeResultImage (image.width, image.height) : nullptr;
    auto& destination = tiled ? *result : image;
    std::vector<uint32_t> tilePixels;

    // One input for the pass: tiles of one size reuse its texture.
    GPUImageRawDataInput input;
    // Declared after the context and the input, so it is destroyed before them: the texture goes
    // while the context scope is alive, on every return path.
    const juce::ScopeGuard releaseInput { [&input]
                                          { input.releaseGlResources(); } };

    for (int column = 0; column < columns; ++column)
    {
        for (int row = 0; row < rows; ++row)
        {
            StepClock clock (options.timings);
            GPUTile tile { column, row, {}, {} };

            // Without overlap the margins stay empty, and the paste keeps the whole tile.
            if (overlap > 0)
                getOverlappedTileRect (tile.outer, size, tileSize, column, row, overlap, tile.margins);
            else
                getTileRect (tile.outer, size, tileSize, column, row);

            const int width = tile.getWidth(), height = tile.getHeight();
            const uint32_t* pixels = source.pixels;

            if (tiled)
            {
                tilePixels.resize ((size_t) width * (size_t) height);
                // Only a view onto tilePixels: the buffer is read for the upload after this object
                // is gone.
                SxImageRgbaBytes tileImage (width, height, tilePixels.data());
                SxImageRgbaBytes::copyRegionFromUnclipped (tileImage, source, tile.outer, {});
                pixels = tilePixels.data();
            }

            input.removeAllTargets(); // the last tile's chain may be gone
            input.setBytes (pixels, gpuSize ((float) width, (float) height));
            clock.addTo (&GPUTilePassTimings::uploadMs);

            // Must come after the old targets are removed and before processData, which drives the
            // filters attached here.
            auto* last = chain.prepareTile (tile, input);

            if (last == nullptr)
                GLFailureScope::report ("tile pass: the chain has no stage to read back");
            else
                input.processData();

            clock.addTo (&GPUTilePassTimings::drawMs);

            int stride = 4;
            // Nothing is read back once a failure was reported; null bytes then lead through the
            // cleanup to the return below.
            const auto* bytes = last != nullptr && ! failures.hasFailed() ? last->readPixels (stride) : nullptr;
            clock.addTo (&GPUTilePassTimings::readBackMs);

            // Pasting reads the tile's size out of the buffer: a chain that changed the size
            // would make it read past it.
            const auto readSize = bytes != nullptr ? getReadBackSize (last) : gpuZeroSize();
            // The stride is checked too: a tile 1000 wide must come back with 4000 bytes a row, so
            // padded rows are refused.
            const bool tileSized = gpuSizeToPixels (readSize.x) == width && gpuSizeToPixels (readSize.y) == height && stride == width * 4;

            if (bytes != nullptr && ! tileSized)
                GLFailureScope::report ("tile pass: the read-back is " + juce::String (gpuSizeToPixels (readSize.x)) + " x "
                                        + juce::String (gpuSizeToPixels (readSize.y)) + ", the tile " + juce::String (width) + " x " + juce::String (height));

            // Failures are asked again because the read-back itself may have reported one.
            const bool clean = bytes != nullptr && tileSized && ! failures.hasFailed();

            if (clean)
                pasteTileInner (destination, bytes, stride, tile.outer, tile.margins);

            // Only after the paste, which still reads from bytes.
            if (last != nullptr)
                last->freeReadBuffer();

            // Runs for a failed tile as well, before the early return, so the chain can finish
            // whatever prepareTile began.
            chain.finishTile (tile);
            clock.addTo (&GPUTilePassTimings::pasteMs);

            if (options.timings != nullptr)
                ++options.timings->tiles;

            if (! clean)
                return false;
        }
    }

    if (tiled)
    {
        // The clock of the last tile is gone, so the final copy gets its own and is added to the
        // paste time.
        StepClock clock (options.timings);
        image.copyPixelsFrom (*result);
        clock.addTo (&GPUTilePassTimings::pasteMs);
    }

    return true;
}

bool runGpuFilterChainTiled (SxImageRgbaBytes& image, GPUImageInput* firstFilter, GPUImageOutput* lastFilter, float overlap, int tileLimit, GPUTilePassTimings* timings)
{
    if (firstFilter == nullptr || lastFilter == nullptr)
    {
        GLFailureScope::report ("filter chain without a first or last filter");
        return false;
    }

    const int limit = gpuMaxTextureSize();

    // Without a usable limit the tile side below would be meaningless.
    if (limit < 1)
        return false;

    FixedChain chain (firstFilter, lastFilter);
    GPUTilePassOptions options;
    // A limit of 1024 gives (int) 972.8 = 972, one of 4096 gives 2000; a smaller tileLimit, such
    // as 768, wins over both. The pass shrinks the side further if the overlap requires it.
    options.tileSize = std::min ((int) std::min (2000.0, limit * 0.95), tileLimit);
    options.overlap = overlap;
    options.timings = timings;
    return runGpuTilePass (image, options, chain);
}
