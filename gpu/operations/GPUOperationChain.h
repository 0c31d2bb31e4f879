#pragma once

#include "gpu/graph/GPUImageOutput.h"
#include "gpu/operations/GPUOperationPlans.h"
#include "gpu/operations/GPUTilePass.h"

#include <functional>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
/** The filters an operation builds for one tile: owned in the order they were made,
    first wired to the tile's input, last read back. */
struct GPUOperationStages
{
    std::vector<std::unique_ptr<GPUImageOutput>> owned;
    GPUImageInput* first = nullptr;
    GPUImageOutput* last = nullptr;

    /** Takes a stage and answers it typed. */
    template <typename Stage>
    Stage& add (std::unique_ptr<Stage> stage)
    {
        auto& result = *stage;
        owned.push_back (std::move (stage));
        return result;
    }

    /** Takes a stage as the whole chain (first and last). */
    template <typename Stage>
    Stage& addOnly (std::unique_ptr<Stage> stage)
    {
        auto& result = add (std::move (stage));
        first = &result;
        last = &result;
        return result;
    }
};

/** Builds the stages of one tile; returns false when a stage cannot run (not ready). */
using GPUOperationBuilder = std::function<bool (const GPUTile&, GPUOperationStages&)>;

/**
    Runs an operation whose chain is built per tile (every tile releases and destroys its
    stages, last made first) with the tile pass: the plan's tile side and overlap, tiles
    read from the unprocessed image (or from source, of the image's size, when given).
    Returns false, the image untouched, for a refused plan or any failure of the pass (see
    runGpuTilePass). Not on the message thread.
*/
bool runGpuOperation (SxImageRgbaBytes& image, const GPUTilePlan& plan, const GPUOperationBuilder& build, const SxImageRgbaBytes* source = nullptr);

/** Whether rect is the whole of a width x height image. */
bool isWholeImageRect (const SxBounds& rect, int width, int height) noexcept;

/** A copy of the rect of the mask (inside it). */
std::unique_ptr<SxImageAlphaByte> cropAlphaTile (const SxImageAlphaByte& mask, const SxBounds& rect);

/** The helper texels a window uploads (getHelperWindow); null when that is the whole
    helper: use the helper itself. */
std::unique_ptr<SxImageRgbaBytes> cropHelperPart (const SxImageRgbaBytes& helper, const GPUHelperWindow& window);
