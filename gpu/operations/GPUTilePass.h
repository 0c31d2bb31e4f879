#pragma once

#include "core/geometry/SxGeometry.h"

class GPUImageInput;
class GPUImageOutput;
class GPUImageRawDataInput;
class SxImageRgbaBytes;

//==============================================================================
/** One tile of a tile pass. */
struct GPUTile
{
    int column = 0;
    int row = 0;

    /** The pixels uploaded: the tile grown by the overlap, clipped to the image (inclusive
        edges, image coordinates). */
    SxBounds outer;

    /** How far outer reaches beyond the tile proper on each side {left, top, right, bottom};
        all 0 without overlap. */
    SxBounds margins;

    int getWidth() const noexcept { return (int) (outer.right - outer.left) + 1; }
    int getHeight() const noexcept { return (int) (outer.bottom - outer.top) + 1; }
};

//==============================================================================
/**
    The filters an operation runs over each tile of a tile pass. prepareTile wires the
    tile's raw-data input to the chain (input.addTarget (first stage)), building per-tile
    filters or binding per-tile extra textures where the operation needs them, and answers
    the stage whose result is read back (null: the chain cannot run, and the pass fails).
    The read-back must have the tile's size. finishTile runs after every prepared tile,
    also after a failure, to release what prepareTile made.
*/
class GPUTileChain
{
public:
    virtual ~GPUTileChain() = default;

    virtual GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) = 0;
    virtual void finishTile (const GPUTile& /*tile*/) {}
};

/** Where a tile pass spent its time, in milliseconds summed over its tiles (for
    benchmarks): tile copies and uploads, the chain's draws (finished), read-backs, and
    pastes with the final commit. */
struct GPUTilePassTimings
{
    double uploadMs = 0.0;
    double drawMs = 0.0;
    double readBackMs = 0.0;
    double pasteMs = 0.0;
    int tiles = 0;
};

/** The settings of one tile pass. */
struct GPUTilePassOptions
{
    /** The tile side the operation's rule asks for; the pass clamps it (getClampedGpuTileSize). */
    int tileSize = 2000;

    /** Pixels each tile reaches into its neighbours on every side (truncated; 0 or below:
        none). Enough overlap for the chain's reach makes the tiled result equal the
        one-tile result. */
    float overlap = 0.0f;

    /** Where the tiles' pixels come from (the image's size); null: the image itself. */
    const SxImageRgbaBytes* source = nullptr;

    /** When given, receives the time per step. */
    GPUTilePassTimings* timings = nullptr;
};

//==============================================================================
/** The tile side a pass uses for a requested side T, an overlap v (truncated) and a GL
    texture limit m: min (T, m - 2 v), so that an overlapped tile fits a texture. 0 (the
    pass refuses) for a NaN overlap, T or m below 1, or 2 v + 1 above m. */
int getClampedGpuTileSize (int tileSize, float overlap, int maxTextureSize) noexcept;

/**
    Runs the operation's chain over the image, tile by tile, and pastes the results. Every
    tile reads unprocessed pixels (the source, or the image as it was), so neighbours never
    see each other's output. With one tile the image (or source) is uploaded as it is and
    the read-back pasted straight in; with several, tiles paste into a result image that is
    copied into the image once every tile has succeeded.

    Returns true when every tile was drawn and read back without a GL failure; false (the
    image untouched, the failure in the thread's GLFailureScope) when the settings are
    refused, no GL context can be made current, or any GL step fails. A zero-size image
    gives no tiles and true.

    Holds the shared context for the whole pass. Any thread but the message thread.
*/
bool runGpuTilePass (SxImageRgbaBytes& image, const GPUTilePassOptions& options, GPUTileChain& chain);

/**
    Runs a wired chain firstFilter .. lastFilter over the image in place with the tile
    pass: tile side min ((int) min (2000, 0.95 x GL limit), tileLimit), clamped so an
    overlapped tile fits a texture. The caller creates, inits and wires the filters before
    and releases them after; the runner adds each tile's input as firstFilter's source and
    reads lastFilter back. Returns false, leaving the image untouched, on any failure
    (see runGpuTilePass). Any thread but the message thread.
*/
bool runGpuFilterChainTiled (SxImageRgbaBytes& image, GPUImageInput* firstFilter, GPUImageOutput* lastFilter, float overlap, int tileLimit, GPUTilePassTimings* timings = nullptr);
