/*
 * Runs a GPU operation tile by tile, with a fresh set of filters for a tile and none kept for the
 * next. runGpuOperation turns the plan into tile pass options and passes a PerTileChain along; its
 * prepareTile asks the builder for the stages, wires the first to the input and hands back the
 * last. The crop helpers cut a mask or helper image down to the piece a tile needs.
 */
#include "gpu/operations/GPUOperationChain.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/graph/GPUImageRawDataInput.h"

#include <cstring>

namespace
{
class PerTileChain : public GPUTileChain
{
public:
    explicit PerTileChain (const GPUOperationBuilder& b)
        : build (b) {}

    ~PerTileChain() override { release(); }

    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        release();

        if (! build (tile, stages) || stages.first == nullptr || stages.last == nullptr)
        {
            GLFailureScope::report ("GPU operation: a stage of the chain cannot run");
            return nullptr;
        }

        input.addTarget (stages.first);
        return stages.last;
    }

    void finishTile (const GPUTile&) override { release(); }

private:
    void release()
    {
        for (auto& stage : stages.owned)
            stage->releaseGlResources();

        // Popping from the back destroys the last made stage first, an order that clear() would
        // not promise.
        while (! stages.owned.empty())
            stages.owned.pop_back();

        // Both point into owned, so they go with it; a builder that leaves either unset then fails
        // the null test in prepareTile.
        stages.first = nullptr;
        stages.last = nullptr;
    }

    // Held by reference, so the builder must outlive the chain.
    const GPUOperationBuilder& build;
    GPUOperationStages stages;
};
} // namespace

bool runGpuOperation (SxImageRgbaBytes& image, const GPUTilePlan& plan, const GPUOperationBuilder& build, const SxImageRgbaBytes* source)
{
    GLFailureScope failures;

    if (plan.isRefused())
    {
        GLFailureScope::report ("GPU operation refused its arguments");
        return false;
    }

    PerTileChain chain (build);
    GPUTilePassOptions options;
    options.tileSize = plan.tileSize;
    options.overlap = plan.overlap;
    options.source = source;
    return runGpuTilePass (image, options, chain);
}

bool isWholeImageRect (const SxBounds& rect, int width, int height) noexcept
{
    // Right and bottom are inclusive: an image 100 pixels wide ends at 99.
    return (int) rect.left == 0 && (int) rect.top == 0 && (int) rect.right == width - 1 && (int) rect.bottom == height - 1;
}

std::unique_ptr<SxImageAlphaByte> cropAlphaTile (const SxImageAlphaByte& mask, const SxBounds& rect)
{
    const int x0 = (int) rect.left, y0 = (int) rect.top;
    const int width = (int) rect.right - x0 + 1, height = (int) rect.bottom - y0 + 1;
    auto tile = std::make_unique<SxImageAlphaByte> (width, height);

    // Rows are copied without clipping, so the rect must lie inside the mask.
    for (int y = 0; y < height; ++y)
        std::memcpy (tile->pixels + (size_t) y * (size_t) width, mask.pixels + (size_t) (y0 + y) * (size_t) mask.width + (size_t) x0, (size_t) width);

    return tile;
}

std::unique_ptr<SxImageRgbaBytes> cropHelperPart (const SxImageRgbaBytes& helper, const GPUHelperWindow& window)
{
    if (isWholeImageRect (window.part, helper.width, helper.height))
        return nullptr;

    auto part = std::make_unique<SxImageRgbaBytes> (window.getWidth(), window.getHeight());
    SxImageRgbaBytes::copyRegionFromUnclipped (*part, helper, window.part, {});
    return part;
}
