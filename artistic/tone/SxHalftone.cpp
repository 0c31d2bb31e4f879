/*
 * Turns images into dot patterns by comparing each colour channel with thresholds. halftoneScreen
 * first builds one matrix from the chosen spot function, then lays it over the plane by wrapping
 * coordinates, turned by the screen angle. Each destination pixel gathers the weights of the
 * matrix cells near its place that lie below its channel value, so dot edges come out in
 * intermediate levels. thresholdByImage makes a single comparison per channel and takes its limits
 * from a second image instead. In both, the row bands share only data that is no longer written,
 * and unusable input returns before the destination is touched.
 */
#include "artistic/tone/SxHalftone.h"

#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Runs from 1 at the centre to -1 at the corners, so after ranking the corners get the lowest
// thresholds and turn on first as a channel brightens.
double roundSpot (double x, double y) { return 1.0 - (x * x + y * y); }

double lineSpot (double, double y) { return std::abs (y); }

double diamondSpot (double x, double y)
{
    // s is 0 at the centre and 2 at the corners. Up to s = 1 the result is s * s / 2; beyond that
    // the subtracted term flattens the rise, giving 0.875 at s = 1.5 and 1 at s = 2. The range
    // 0..1 is what lets this spot use the values rule directly.
    const double s = std::abs (x) + std::abs (y);
    return (2.0 * s * s - (s > 1.0 ? 4.0 * (s - 1.0) * (s - 1.0) : 0.0)) * 0.25;
}

double euclideanDotSpot (double x, double y)
{
    // Inside the diamond |x| + |y| <= 1 the value falls with distance from the centre; outside it
    // the distance is taken from the nearest corner, reaching -1 there. Dots therefore grow around
    // both places.
    const double ax = std::abs (x), ay = std::abs (y);
    return ax + ay > 1.0 ? (ax - 1.0) * (ax - 1.0) + (ay - 1.0) * (ay - 1.0) - 1.0 : 1.0 - (x * x + y * y);
}

double psDiamondSpot (double x, double y)
{
    const double ax = std::abs (x), ay = std::abs (y), s = ax + ay;

    // Three zones by s: a round centre, a middle band with straight edges that weighs y by 0.76,
    // and a round zone about the corners.
    if (s <= 0.75)
        return 1.0 - (x * x + y * y);

    if (s <= 1.23)
        return 1.0 - (0.76 * ay + ax);

    return (ax - 1.0) * (ax - 1.0) + (ay - 1.0) * (ay - 1.0) - 1.0;
}

/** trunc (round (max (1, |scale|) x a)), half away from zero, in 2..maxHalftoneCell. */
int cellSizeFor (float scale, int a) noexcept
{
    // The limit is applied while the value is still a float, so a huge scale cannot overflow the
    // conversion to int. Scale 2.5 with 3 samples gives 7.5, rounded to 8.
    const float s = std::isfinite (scale) ? std::max (1.0f, std::abs (scale)) : 1.0f;
    const float g = std::round (s * (float) a);
    return (int) std::clamp (g, 2.0f, (float) maxHalftoneCell);
}

inline int wrap (int64_t v, int g) noexcept
{
    // The C++ remainder takes the sign of v, so negative positions need g added: -1 with g = 8
    // becomes 7.
    const int64_t m = v % g;
    return (int) (m < 0 ? m + g : m);
}

/** A source at least as large as the destination, and pixels in both. */
bool canRead (const SxImageRgbaBytes& source, const SxImageRgbaBytes& destination) noexcept
{
    return ! source.isEmpty() && ! destination.isEmpty() && source.width >= destination.width
           && source.height >= destination.height;
}
} // namespace

const HalftoneSpotFunction halftoneSpotFunctions[numHalftoneSpots] = {
    { "Round", roundSpot, ThresholdMatrixRule::rankOrder },
    { "Line", lineSpot, ThresholdMatrixRule::rankOrder },
    { "Diamond", diamondSpot, ThresholdMatrixRule::values },
    { "PS Square (Euclidean Dot)", euclideanDotSpot, ThresholdMatrixRule::rankOrder },
    { "PS Diamond", psDiamondSpot, ThresholdMatrixRule::rankOrder },
};

//==============================================================================
std::vector<uint8_t> buildThresholdMatrix (int spot, int n)
{
    // n = 1 would divide by n - 1 = 0 below.
    if (spot < 0 || spot >= numHalftoneSpots || n < 2 || n > maxHalftoneCell)
        return {};

    const auto& function = halftoneSpotFunctions[spot];
    const size_t cells = (size_t) n * (size_t) n;
    std::vector<double> values (cells);

    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
        {
            const double x = ((double) k / (double) (n - 1) - 0.5) * 2.0;
            const double y = ((double) j / (double) (n - 1) - 0.5) * 2.0;
            values[(size_t) k + (size_t) j * (size_t) n] = std::clamp (function.value (x, y), -1.0, 1.0);
        }

    std::vector<uint8_t> matrix (cells);

    if (function.rule == ThresholdMatrixRule::values)
    {
        // Negative values become 0 and the largest possible threshold is 254.
        for (size_t i = 0; i < cells; ++i)
            matrix[i] = (uint8_t) std::clamp ((int) (values[i] * 254.0), 0, 255);

        return matrix;
    }

    // Rank order; equal values keep the order of their cells, so the matrix is fixed.
    std::vector<int> order (cells);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return values[(size_t) a] < values[(size_t) b]; });

    // Thresholds stay below 255, since p is less than cells; four cells get 0, 63, 127 and 191. A
    // channel of 255 thus passes every cell and a channel of 0 passes none, which keeps pure white
    // and black free of dots.
    for (size_t p = 0; p < cells; ++p)
        matrix[(size_t) order[p]] = (uint8_t) ((int64_t) p * 255 / (int64_t) cells);

    return matrix;
}

void halftoneScreen (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float scale, int samples,
                     int type, int spot, int angle)
{
    if (! canRead (source, destination) || spot < 0 || spot >= numHalftoneSpots)
        return;

    const int a = std::clamp (samples, 1, maxHalftoneSamples);
    const int g = cellSizeFor (scale, a);
    const auto matrix = buildThresholdMatrix (spot, g);
    const int h = a / 2;
    const int64_t divisor = (int64_t) (h + 1) * (h + 1) * (h + 1) * (h + 1);

    // With one angle for all channels they meet the same cells, so a single pass can test all
    // three.
    const bool shared = type == 0 || type == 3;
    const int degrees[3] = { type == 0 ? angle : (type == 3 ? 45 : 15),
                             type == 0 ? angle : (type == 3 ? 45 : 75),
                             type == 0 ? angle : (type == 3 ? 45 : 0) };
    double cosines[3], sines[3];

    for (int c = 0; c < 3; ++c)
    {
        const float radians = (float) degrees[c] * 3.14159265358979f / 180.0f;
        cosines[c] = (double) std::cos (radians);
        sines[c] = (double) std::sin (radians);
    }

    std::vector<int> tent ((size_t) (2 * h + 1));

    // The weights of one axis add up to (h + 1)^2, which makes divisor the total over both axes.
    // For a = 4, h is 2, the tent is 1 2 3 2 1 with sum 9, and divisor is 81.
    for (int d = -h; d <= h; ++d)
        tent[(size_t) (d + h)] = h + 1 - std::abs (d);

    parallelForRows (destination.height, (int64_t) destination.width * (2 * h + 1) * (2 * h + 1) * (shared ? 1 : 3),
                     [&] (int rowBegin, int rowEnd)
                     {
        // Allocated per band because it is rewritten for each pixel and must not be shared between
        // threads.
        std::vector<int> columns ((size_t) (2 * h + 1));

        for (int r = rowBegin; r < rowEnd; ++r)
        {
            const uint32_t* in = source.getLinePointer (r);
            uint32_t* out = destination.getLinePointer (r);

            for (int c = 0; c < destination.width; ++c)
            {
                const uint32_t pixel = in[c];
                const int v[3] = { (int) pixelRed (pixel), (int) pixelGreen (pixel), (int) pixelBlue (pixel) };
                const double x0 = (double) c * a, y0 = (double) r * a;
                int64_t sums[3] = { 0, 0, 0 };

                for (int channel = 0; channel < (shared ? 1 : 3); ++channel)
                {
                    const double cs = cosines[channel], sn = sines[channel];
                    // Adding 0.5 before floor rounds to the nearest sample, also for negative
                    // positions. At 45 degrees with a = 4 and g = 4, column 1 of row 0 gives X = 3
                    // and Y = -3, which wraps to 1.
                    const int X = wrap ((int64_t) std::floor (x0 * cs + y0 * sn + 0.5), g);
                    const int Y = wrap ((int64_t) std::floor (y0 * cs - x0 * sn + 0.5), g);

                    for (int dx = -h; dx <= h; ++dx)
                        columns[(size_t) (dx + h)] = wrap (X + dx, g);

                    for (int dy = -h; dy <= h; ++dy)
                    {
                        const uint8_t* cells = matrix.data() + (size_t) wrap (Y + dy, g) * (size_t) g;
                        int64_t rowSums[3] = { 0, 0, 0 };

                        for (int i = 0; i <= 2 * h; ++i)
                        {
                            const int m = cells[columns[(size_t) i]];
                            const int weight = tent[(size_t) i];

                            if (shared)
                            {
                                rowSums[0] += m < v[0] ? weight : 0;
                                rowSums[1] += m < v[1] ? weight : 0;
                                rowSums[2] += m < v[2] ? weight : 0;
                            }
                            else if (m < v[channel])
                            {
                                rowSums[channel] += weight;
                            }
                        }

                        // In a separate pass the other two row sums are 0, so adding all three
                        // changes only the current channel.
                        for (int k = 0; k < 3; ++k)
                            sums[k] += rowSums[k] * tent[(size_t) (dy + h)];
                    }
                }

                out[c] = makePixel (pixelAlpha (pixel), (uint32_t) (255 * sums[0] / divisor),
                                    (uint32_t) (255 * sums[1] / divisor), (uint32_t) (255 * sums[2] / divisor));
            }
        } });
}

void thresholdByImage (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& threshold)
{
    if (! canRead (source, destination) || threshold.isEmpty())
        return;

    parallelForRows (destination.height, destination.width, [&] (int rowBegin, int rowEnd)
                     {
        for (int r = rowBegin; r < rowEnd; ++r)
        {
            const uint32_t* in = source.getLinePointer (r);
            uint32_t* out = destination.getLinePointer (r);
            // Rows past the threshold image repeat its last row, as columns do with its last
            // column.
            const uint8_t* limits = threshold.getLinePointer (std::min (r, threshold.height - 1));

            for (int c = 0; c < destination.width; ++c)
            {
                const int t = limits[std::min (c, threshold.width - 1)];
                const uint32_t p = in[c];
                // The comparison is strict: a limit of 255 always gives 0, and a limit of 0 lights
                // any channel above 0.
                auto on = [t] (uint32_t channel) { return (int) channel > t ? 255u : 0u; };
                out[c] = makePixel (pixelAlpha (p), on (pixelRed (p)), on (pixelGreen (p)), on (pixelBlue (p)));
            }
        } });
}
