#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>

//==============================================================================
// Sizes travel through the filter graph as SxStrokePoint records: x = width and
// y = height in pixels (whole numbers), pressure 1, the rest 0. The zero size (x = y = 0)
// stands for no size (and, as a maximum, for no limit). Two sizes are equal when their
// x and y are; the other fields are carried along.

/** The size record of a width x height frame. */
constexpr SxStrokePoint gpuSize (float width, float height) noexcept { return { width, height, 1.0f, 0.0f, 0.0f, 0.0f }; }

/** The zero size. */
constexpr SxStrokePoint gpuZeroSize() noexcept { return gpuSize (0.0f, 0.0f); }

/** A size field as whole pixels: truncated; 0 for anything below 1, NaN or absurdly large. */
constexpr int gpuSizeToPixels (float value) noexcept { return value >= 1.0f && value < 1.0e9f ? (int) value : 0; }

/** True when both sizes have the same width and height. */
constexpr bool isSameGpuSize (const SxStrokePoint& a, const SxStrokePoint& b) noexcept { return a.x == b.x && a.y == b.y; }

//==============================================================================
/**
    A stage that receives frames in the GPU filter graph: textures, sizes and rotation
    modes arrive on numbered inputs, then frameReady says a frame is complete. Every
    operation has a default body, so a class overrides only what it handles.

    Rotation modes (per input) say which input point a normalised output point (x, y)
    samples: 0 (x, y); 1 (1 - y, x); 2 (y, 1 - x); 3 (x, 1 - y); 4 (1 - x, y); 5 (y, x).
    Modes 1, 2 and 5 swap width and height.

    Threads: a graph belongs to one thread at a time; its GL work runs with the shared
    context taken (GPUContextScope).
*/
class GPUImageInput
{
public:
    virtual ~GPUImageInput() = default;

    /** A new frame is in the input texture(s). */
    virtual void frameReady() {}

    /** The texture of input index. */
    virtual void setInputTexture (GLuint /*texture*/, int /*index*/) {}

    /** The input index the next source added to this stage must use. */
    virtual int getNextTextureIndex() { return 0; }

    /** The size of the frames arriving on input index. */
    virtual void setInputSize (const SxStrokePoint& /*size*/, int /*index*/) {}

    /** The rotation mode (0..5) of input index. */
    virtual void setInputRotation (int /*mode*/, int /*index*/) {}

    /** The largest output this stage wants (the zero size: no limit). */
    virtual SxStrokePoint getMaximumOutputSize() { return gpuZeroSize(); }

    /** The source has finished a run. */
    virtual void endProcessing() {}

    /** Kept for the graph's interface; the framework never asks it and no stage answers true. */
    virtual bool reservedQuery() { return false; }
};
