/*
 * Blurs an 8-bit mask on the CPU by repeating short weighted sampling passes. getBoxCascade turns
 * sigma into one or two stages of taps, and boxCascadeBlurAlpha runs their renders in order over
 * one buffer of doubles, vertical pass before horizontal. Each pass rounds to 255ths before the
 * next one reads the buffer, so merging or reordering passes can change the resulting bytes.
 */
#include "filters/blurs/SxBoxCascade.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxRenders = 64;

/** The centre at weight centre and pairs at 1.5, 3.5, .. texels times spread of weight 1,
    the last weighing lastWeight; weights normalised to a sum of 1. */
std::vector<SxBoxTap> pairTaps (int pairs, double spread, double centre, double lastWeight)
{
    std::vector<SxBoxTap> taps { { 0.0, centre } };

    // At spread 1 the offset 1.5 lies midway between texels 1 and 2, so linear filtering gives
    // each of them half the tap's weight. A centre of 0.5 therefore matches its neighbours and the
    // box is flat.
    for (int i = 0; i < pairs; ++i)
    {
        const double w = i == pairs - 1 ? lastWeight : 1.0;
        taps.push_back ({ (2 * i + 1.5) * spread, w });
        taps.push_back ({ -(2 * i + 1.5) * spread, w });
    }

    double total = 0.0;

    for (const auto& tap : taps)
        total += tap.weight;

    for (auto& tap : taps)
        tap.weight /= total;

    return taps;
}

/** One pass along x (horizontal) or y of the values (0..1), rounded to bytes. */
void boxPass (std::vector<double>& values, int width, int height, const std::vector<SxBoxTap>& taps, bool horizontal)
{
    // Results go to a second buffer because later pixels still need the unblurred neighbours.
    std::vector<double> out (values.size());
    const int length = horizontal ? width : height;

    auto at = [&] (int x, int y, int i) { return horizontal ? values[(size_t) y * (size_t) width + (size_t) std::clamp (i, 0, length - 1)]
                                                            : values[(size_t) std::clamp (i, 0, length - 1) * (size_t) width + (size_t) x]; };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int position = horizontal ? x : y;
            double sum = 0.0;

            for (const auto& tap : taps)
            {
                // Linear filtering between the two texels around the sample point.
                // (Clamped first: a huge spread must not overflow the texel index.)
                const double u = std::clamp (position + tap.offset, -1.0, (double) length);
                // Floor rather than a plain cast keeps f in 0..1 left of the edge: u = -0.5 gives
                // i = -1 and f = 0.5.
                const double floorU = std::floor (u);
                const double f = u - floorU;
                const int i = (int) floorU;
                sum += tap.weight * (at (x, y, i) * (1.0 - f) + at (x, y, i + 1) * f);
            }

            out[(size_t) y * (size_t) width + (size_t) x] = std::round (std::clamp (sum, 0.0, 1.0) * 255.0) / 255.0;
        }

    values.swap (out);
}
} // namespace

std::vector<SxBoxStage> getBoxCascade (float sigma, int passes)
{
    const double radius = std::isfinite (sigma) ? sigma * 0.5f : 0.0;
    const int renders = std::clamp (passes, 1, maxRenders);

    if (radius <= 1.5)
        return { { { { 0.0, 0.2 }, { radius, 0.4 }, { -radius, 0.4 } }, renders } };

    if (radius <= 12.0)
    {
        const double h = radius * 0.5;
        // The fractional last pair lets the width grow smoothly with sigma: radius 5 gives h =
        // 2.5, so 3 pairs, the outermost weighing 0.5.
        const int pairs = (int) std::ceil (h);
        return { { pairTaps (pairs, 1.0, 0.5, 1.0 - (pairs - h)), renders } };
    }

    const double spread = radius / 10.0;

    if (2.0 * radius <= 175.0)
        return { { pairTaps (4, spread, 0.5, 1.0), renders }, { pairTaps (4, 1.0, 0.5, 1.0), renders } };

    // The render counts are fixed here, so passes has no effect on this branch.
    return { { pairTaps (4, spread * 0.7, 0.5, 1.0), 4 }, { pairTaps (6, 1.0, 0.5, 1.0), 3 } };
}

void boxCascadeBlurAlpha (SxImageAlphaByte& mask, float sigma, int passes)
{
    if (mask.pixels == nullptr || mask.width <= 0 || mask.height <= 0)
        return;

    const size_t count = (size_t) mask.width * (size_t) mask.height;
    std::vector<double> values (count);

    for (size_t i = 0; i < count; ++i)
        values[i] = mask.pixels[i] / 255.0;

    for (const auto& stage : getBoxCascade (sigma, passes))
        for (int render = 0; render < stage.renders; ++render)
        {
            boxPass (values, mask.width, mask.height, stage.taps, false);
            boxPass (values, mask.width, mask.height, stage.taps, true);
        }

    // The values are already whole 255ths, so this recovers the bytes without a further loss.
    for (size_t i = 0; i < count; ++i)
        mask.pixels[i] = (uint8_t) std::lround (values[i] * 255.0);
}
