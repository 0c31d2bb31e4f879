#pragma once

// A synthetic 4000 x 3000 "photo" for the filter benchmarks: smooth shading, hard
// edges of overlapping shapes, fine texture and sensor-like noise, so that medians,
// edge maps and thresholds see the mix of flat and busy areas a real photo has.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace filterbench
{
constexpr int photoW = 4000, photoH = 3000;

inline const SxImageRgbaBytes& photo()
{
    static const std::unique_ptr<SxImageRgbaBytes> image = []
    {
        auto p = std::make_unique<SxImageRgbaBytes> (photoW, photoH);
        uint32_t seed = 12345;

        for (int y = 0; y < photoH; ++y)
        {
            auto* row = p->getLinePointer (y);

            for (int x = 0; x < photoW; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const float noise = (float) ((seed >> 24) & 15) - 7.5f;
                const float fx = (float) x / photoW, fy = (float) y / photoH;
                float r = 120.0f + 80.0f * std::sin (fx * 6.0f + fy * 2.0f);
                float g = 110.0f + 70.0f * std::cos (fy * 5.0f - fx * 3.0f);
                float b = 100.0f + 60.0f * std::sin ((fx + fy) * 4.0f);

                if ((x / 400 + y / 300) % 3 == 0) // shapes with hard edges
                    r = 255.0f - r, b *= 0.5f;
                if (((x - 2000) * (x - 2000) + (y - 1500) * (y - 1500)) < 900 * 900)
                    g = 40.0f + 30.0f * std::sin ((float) x * 0.05f) * std::sin ((float) y * 0.05f);

                auto clampByte = [] (float v)
                { return (uint32_t) std::fmin (255.0f, std::fmax (0.0f, v)); };
                row[x] = 0xFFu | clampByte (r + noise) << 8 | clampByte (g + noise) << 16
                         | clampByte (b + noise) << 24;
            }
        }

        return p;
    }();

    return *image;
}

inline const SxImageAlphaByte& greyPhoto()
{
    static const std::unique_ptr<SxImageAlphaByte> image = std::make_unique<SxImageAlphaByte> (photo());
    return *image;
}

/** Times op (image) on a private copy of source, refilled before every iteration
        without timing the copy (for operations that work in place). */
template <typename Image, typename Op>
void timeInPlace (benchmark::State& state, const Image& source, Op&& op)
{
    auto image = source.clone();
    for (auto _ : state)
    {
        state.PauseTiming();
        image->copyPixelsFrom (source);
        state.ResumeTiming();
        op (*image);
    }
}
} // namespace filterbench
