// The roughen noise of SxImageAlphaByte (declared with the image): four octaves of value
// noise scanned row by row with integer accumulators, in two bands.

#include "core/base/SxParallel.h"
#include "core/base/SxValueNoise.h"
#include "core/image/SxImageAlphaByte.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** The record of every roughen band: scale 5, frequency 20, four octaves, persistence 0.75. */
SxValueNoise makeRoughenNoise (int seed)
{
    SxValueNoise noise;
    initFourOctaveNoise (noise, seed);
    return noise;
}

/** f x factor / divisor in single precision, widened. */
double cellCoordinate (double position, float factor, float divisor) noexcept
{
    return (double) ((float) position * factor / divisor);
}

/** The smoothstep weight of a cell fraction, in single precision. */
float smoothWeight (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}

/** One row of the band: the octaves summed into the accumulator, then bytes. */
void roughenRow (uint8_t* row, int width, double offsetX, double y, const SxValueNoise& noise, float divisor, std::vector<int>& accumulator)
{
    std::fill (accumulator.begin(), accumulator.end(), 0);
    const int seedInt = (int) noise.seed;

    for (int i = 0; i < noise.octaves; ++i)
    {
        const float factor = noise.octaveFactor[i];
        const float amplitude = noise.octaveAmplitude[i];
        const double fy = cellCoordinate (y, factor, divisor);
        const int cy = (int) fy;
        const float ty = (float) (fy - cy);
        const float sy = smoothWeight (ty);
        const int k0 = (int) ((float) hashNoise2D (cy, seedInt) + noise.seed);
        const int k1 = (int) ((float) hashNoise2D (cy + 1, seedInt) + noise.seed);
        const int firstCell = (int) cellCoordinate (offsetX, factor, divisor);
        int left0 = hashNoise2D (firstCell, k0), left1 = hashNoise2D (firstCell, k1);

        for (int x = 0; x < width; ++x)
        {
            const double fx = cellCoordinate (x + offsetX, factor, divisor);
            const int cx = (int) fx;
            const float sx = smoothWeight ((float) (fx - cx));
            const int right0 = hashNoise2D (cx + 1, k0), right1 = hashNoise2D (cx + 1, k1);
            const int top = (int) (sx * (float) (right0 - left0) + (float) left0);
            const int bottom = (int) (sx * (float) (right1 - left1) + (float) left1);
            accumulator[(size_t) x] = (int) (((float) (bottom - top) * sy + (float) top) * amplitude + (float) accumulator[(size_t) x]);

            // The next column starts a new cell: its left corners are these right ones.
            if ((int) cellCoordinate (x + 1 + offsetX, factor, divisor) > cx)
            {
                left0 = right0;
                left1 = right1;
            }
        }
    }

    for (int x = 0; x < width; ++x)
        row[x] = (uint8_t) std::clamp ((int) (accumulator[(size_t) x] / 257.0), 0, 255);
}

/** Rows first..last - 1 of the image as noise rows offset.y .. from column offset.x; false
    when cancelled. */
bool roughenRows (SxImageAlphaByte& image, int first, int last, double offsetX, double offsetY, float divisor, int seed)
{
    const auto noise = makeRoughenNoise (seed);
    std::vector<int> accumulator ((size_t) image.width);

    for (int y = first; y < last; ++y)
    {
        if (SxParallelCancelScope::isCancelled())
            return false;

        roughenRow (image.getLinePointer (y), image.width, offsetX, y - first + offsetY, noise, divisor, accumulator);
    }

    return true;
}

/** The divisor size / 15 x scale, or 0 when it is not finite and positive or the largest
    cell coordinate of the rows and columns would pass the int range. */
float roughenDivisor (float size, float scale, double largestPosition)
{
    const float divisor = size / 15.0f * scale;

    if (! (divisor > 0.0f) || ! std::isfinite (divisor))
        return 0.0f;

    // The largest octave factor is 1.25; half the range leaves room for single-precision
    // rounding and the cell hashed past the last.
    return largestPosition * 1.25 / divisor < (double) (INT_MAX / 2) ? divisor : 0.0f;
}
} // namespace

bool SxImageAlphaByte::generateRoughenBand (float size, float scale, int seed, const SxStrokePoint& offset)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return true;

    const float divisor = roughenDivisor (size, scale, std::max (width + std::abs ((double) offset.x), height + std::abs ((double) offset.y)));

    if (divisor == 0.0f || ! std::isfinite (offset.x) || ! std::isfinite (offset.y))
    {
        std::memset (pixels, 0, (size_t) width * (size_t) height);
        return true;
    }

    return roughenRows (*this, 0, height, offset.x, offset.y, divisor, seed);
}

bool SxImageAlphaByte::generateRoughenImage (float size, float scale, int seed)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return true;

    const float divisor = roughenDivisor (size, scale, std::max (width, height));

    if (divisor == 0.0f)
    {
        std::memset (pixels, 0, (size_t) width * (size_t) height);
        return true;
    }

    // Two bands, the top one on a pool worker while the caller takes the bottom one (or
    // both, when no worker is free); every participant sees the caller's cancel flags and
    // the call returns once both have ended.
    const int half = height / 2;
    std::atomic<int> nextBand { 0 };
    std::atomic<bool> complete { true };

    runParticipants (2, [&]
                     {
                         for (int band = nextBand++; band < 2; band = nextBand++)
                         {
                             const bool done = band == 0 ? roughenRows (*this, 0, half, 0.0, 0.0, divisor, seed)
                                                         : roughenRows (*this, half, height, 0.0, half, divisor, seed);
                             if (! done)
                                 complete = false;
                         }
                     });

    return complete;
}
