/*
 * Builds the benchmark inputs on first use and keeps them until the process ends, so entries of
 * one size read the same pixels. The state's first argument picks both the dimensions and the slot
 * of the kept image, which limits it to 0 or 1. Entries that paint in place go through timeOnCopy;
 * the others run their own loop and call perPixel after it, and both ways count items as pixels.
 * The wrappers lend the pixel memory to the peers without copying.
 */
#pragma once

// Shared by the artistic benchmarks: the two picture sizes (argument 0: 1101 x 825, 1:
// 6000 x 4000), a photo-like picture and blobs of each size, and the OpenCV wrappers.

#include "FilterBenchPhoto.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace artisticbench
{
struct Size
{
    int w, h;
};

inline Size sizeOf (const benchmark::State& state)
{
    return state.range (0) == 0 ? Size { 1101, 825 } : Size { 6000, 4000 };
}

/** A photo-like picture: smooth shading, hard-edged shapes and sensor noise. */
inline const SxImageRgbaBytes& picture (const benchmark::State& state)
{
    static std::unique_ptr<SxImageRgbaBytes> made[2];
    auto& image = made[state.range (0)];

    if (image == nullptr)
    {
        const auto s = sizeOf (state);
        image = std::make_unique<SxImageRgbaBytes> (s.w, s.h);
        uint32_t seed = 99;

        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // Four high bits give 0 to 15, so the noise runs from -7.5 to 7.5 around zero; the
                // fixed seed repeats it in each run.
                const float n = (float) ((seed >> 24) & 15) - 7.5f;
                const float fx = (float) x / (float) s.w, fy = (float) y / (float) s.h;
                float r = 120.0f + 90.0f * std::sin (fx * 7.0f + fy * 3.0f);
                float g = 110.0f + 80.0f * std::cos (fy * 6.0f - fx * 2.0f);
                float b = 100.0f + 70.0f * std::sin ((fx + fy) * 5.0f);
                if (((int) (fx * 6) + (int) (fy * 4)) % 3 == 0)
                    r = 255.0f - r, b *= 0.6f;
                auto byte = [] (float v)
                { return (uint32_t) std::fmin (255.0f, std::fmax (0.0f, v)); };
                image->setPixel (makePixel (255, byte (r + n), byte (g + n), byte (b + n)), x, y);
            }
    }

    return *image;
}

/** Blobs for the labelling and flood fills: discs on black. */
inline const SxImageAlphaByte& blobMask (const benchmark::State& state)
{
    static std::unique_ptr<SxImageAlphaByte> made[2];
    auto& mask = made[state.range (0)];

    if (mask == nullptr)
    {
        const auto s = sizeOf (state);
        mask = std::make_unique<SxImageAlphaByte> (s.w, s.h);
        const int cell = s.w / 20;

        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
            {
                // A pixel is tested only against the centre of its own cell. At 1101 wide the cell
                // is 55 and the radii are 18, 23 and 29; the last passes the half cell of 27 and
                // is cut flat at the border, where its smaller neighbours stop short, so the blobs
                // stay apart.
                const int cx = (x / cell) * cell + cell / 2, cy = (y / cell) * cell + cell / 2;
                const int r = cell / 3 + ((x / cell + y / cell) % 3) * cell / 10;
                mask->setPixel ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r ? 255 : 0, x, y);
            }
    }

    return *mask;
}


template <typename Op>
inline void timeOnCopy (benchmark::State& state, Op&& op)
{
    const auto& source = picture (state);
    filterbench::timeInPlace (state, source, op);
    state.SetItemsProcessed (state.iterations() * (int64_t) source.width * source.height);
}

inline void perPixel (benchmark::State& state)
{
    const auto s = sizeOf (state);
    state.SetItemsProcessed (state.iterations() * (int64_t) s.w * s.h);
}

#if VANTROKE_HAVE_OPENCV
// The header borrows the image's memory, so the image must outlive it, and the cast drops const:
// peers must only read through it.
inline cv::Mat wrap (const SxImageRgbaBytes& image)
{
    return cv::Mat (image.height, image.width, CV_8UC4, (void*) image.pixels);
}

inline cv::Mat wrap (const SxImageAlphaByte& image)
{
    return cv::Mat (image.height, image.width, CV_8UC1, (void*) image.pixels);
}
#endif
} // namespace artisticbench

// Without process CPU time the CPU column would miss the pool's threads.
#define ARTISTIC_BENCH(name) BENCHMARK (name)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
