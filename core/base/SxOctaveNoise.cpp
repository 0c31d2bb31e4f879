// SxImageAlphaByte::fillOctaveNoise: the image filled with four octaves of value noise,
// walked row by row with the lattice values of each row hashed once per cell.

#include "core/base/SxParallel.h"
#include "core/base/SxValueNoise.h"
#include "core/image/SxImageAlphaByte.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** What one octave needs of a column; the same on every row. */
struct NoiseColumn
{
    int cell = 0;           // the lattice cell the column lies in
    float fractionSquared = 0.0f, falloff = 0.0f; // t^2 and 3 - 2t of the position in it
    bool nextColumnAdvances = false; // the next column lies in a later cell
};

struct NoiseOctave
{
    float factor = 0.0f, weight = 0.0f;
    std::vector<NoiseColumn> columns;
};

/** The cell and the smoothstep terms of coordinate v scaled by factor / cellSize. */
int cellOf (int v, float factor, float cellSize, float& fractionSquared, float& falloff) noexcept
{
    using namespace SxNoiseTables;
    const float f = (float) v * factor / cellSize;
    const int cell = truncToInt (f);
    const float t = clampUnit (f - (float) cell); // in range this is f - cell exactly
    fractionSquared = t * t;
    falloff = 3.0f - 2.0f * t;
    return cell;
}
} // namespace

void SxImageAlphaByte::fillOctaveNoise (float size, float scale, int seed)
{
    using namespace SxNoiseTables;

    if (isEmpty())
        return;

    const float cellSize = size / 15.0f * scale;

    if (! (cellSize > 0.0f) || ! std::isfinite (cellSize))
    {
        std::memset (pixels, 0, (size_t) width * (size_t) height);
        return;
    }

    SxValueNoise noise;
    initFourOctaveNoise (noise, seed);

    const float seedValue = noise.seed;
    const int seedBits = truncToInt (seedValue);
    std::vector<NoiseOctave> octaves ((size_t) noise.octaves);

    for (size_t k = 0; k < octaves.size(); ++k)
    {
        auto& o = octaves[k];
        o.factor = noise.octaveFactor[k];
        o.weight = noise.octaveAmplitude[k];
        o.columns.resize ((size_t) width);
        float unused1, unused2;
        int nextCell = cellOf (0, o.factor, cellSize, unused1, unused2);

        for (int x = 0; x < width; ++x)
        {
            auto& c = o.columns[(size_t) x];
            c.cell = nextCell;
            cellOf (x, o.factor, cellSize, c.fractionSquared, c.falloff);
            nextCell = cellOf (x + 1, o.factor, cellSize, unused1, unused2);
            c.nextColumnAdvances = nextCell > c.cell;
        }
    }

    parallelForRows (height, (int64_t) width * (int64_t) octaves.size(), [&] (int rowBegin, int rowEnd)
    {
        std::vector<int> sums ((size_t) width);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            std::fill (sums.begin(), sums.end(), 0);

            for (const auto& o : octaves)
            {
                float rowFractionSquared, rowFalloff;
                const int gy = cellOf (y, o.factor, cellSize, rowFractionSquared, rowFalloff);
                const int r0 = truncToInt ((float) hashNoise2D (gy, seedBits) + seedValue);
                const int r1 = truncToInt ((float) hashNoise2D (addWrap (gy, 1), seedBits) + seedValue);

                // The left values start at cell 0 and advance one cell at a time; the
                // right ones belong to each column's own cell.
                int a0 = hashNoise2D (0, r0), a1 = hashNoise2D (0, r1);
                int b0 = 0, b1 = 0, rightCell = 0;
                bool haveRight = false;

                for (int x = 0; x < width; ++x)
                {
                    const auto& c = o.columns[(size_t) x];

                    if (! haveRight || c.cell != rightCell)
                    {
                        rightCell = c.cell;
                        b0 = hashNoise2D (addWrap (rightCell, 1), r0);
                        b1 = hashNoise2D (addWrap (rightCell, 1), r1);
                        haveRight = true;
                    }

                    const int top = truncToInt (c.fractionSquared * (float) (b0 - a0) * c.falloff + (float) a0);
                    const int bottom = truncToInt (c.fractionSquared * (float) (b1 - a1) * c.falloff + (float) a1);
                    auto& sum = sums[(size_t) x];
                    sum = truncToInt ((float) sum + ((float) (bottom - top) * rowFractionSquared * rowFalloff + (float) top) * o.weight);

                    if (c.nextColumnAdvances)
                    {
                        a0 = b0;
                        a1 = b1;
                    }
                }
            }

            auto* row = getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                const int v = (int) ((double) sums[(size_t) x] / 257.0);
                row[x] = (uint8_t) (v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    });
}
