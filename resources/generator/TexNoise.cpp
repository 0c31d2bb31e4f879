/*
 * Turns lattice coordinates and a seed into repeatable pseudo-random values and builds gradient,
 * fractal and cellular noise from them. Lattice indices are wrapped by a period before they are
 * hashed, which is what makes the noise repeat. The fractal sum can be taken point by point or as
 * a whole plane; both derive cell counts and octave seeds in the same way and must stay in step.
 * The cellular look-ups share the helpers that place, compare and finish feature points, whether
 * the points are hashed on demand or tabulated first.
 */
#include "TexNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Each step can be undone modulo 2^32 (the multipliers are odd), so different inputs never
// collide; 0 maps to 0.
static uint32_t mix32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t texHash (int32_t x, int32_t y, uint32_t seed) noexcept
{
    // The seed is mixed first, then y, then x, so x and y are not interchangeable. The added
    // constant keeps seed 0 from entering the mixer as 0. Negative coordinates wrap modulo 2^32 in
    // the cast.
    return mix32 ((uint32_t) x * 0x8da6b343U ^ mix32 ((uint32_t) y * 0xd8163841U ^ mix32 (seed + 0x9e3779b9U)));
}

float texHashUnit (int32_t x, int32_t y, uint32_t seed) noexcept
{
    // 24 bits fit a float exactly, so the largest result is 16777215/16777216; converting all 32
    // bits could round up to 1.
    return (float) (texHash (x, y, seed) >> 8) / 16777216.0f;
}

static int wrapLattice (int i, int period) noexcept
{
    if (period <= 0)
        return i;

    // The remainder takes the sign of i: for i = -1 and period 4 it is -1, which becomes 3.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Sixteen evenly spaced unit gradients keep the noise free of axis bias.
static const float gradientTable[16][2] = {
    { 1.0f, 0.0f },
    { 0.9238795f, 0.3826834f },
    { 0.7071068f, 0.7071068f },
    { 0.3826834f, 0.9238795f },
    { 0.0f, 1.0f },
    { -0.3826834f, 0.9238795f },
    { -0.7071068f, 0.7071068f },
    { -0.9238795f, 0.3826834f },
    { -1.0f, 0.0f },
    { -0.9238795f, -0.3826834f },
    { -0.7071068f, -0.7071068f },
    { -0.3826834f, -0.9238795f },
    { 0.0f, -1.0f },
    { 0.3826834f, -0.9238795f },
    { 0.7071068f, -0.7071068f },
    { 0.9238795f, -0.3826834f }
};

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
static float fade (float t) noexcept
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

static float cornerDot (int ix, int iy, uint32_t seed, float dx, float dy) noexcept
{
    const float* g = gradientTable[texHash (ix, iy, seed) & 15u];
    return g[0] * dx + g[1] * dy;
}

float texGradientNoise (float x, float y, int periodX, int periodY, uint32_t seed) noexcept
{
    // Floor, unlike a plain cast, keeps tx and ty within 0..1 for negative coordinates too.
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    const float tx = x - fx, ty = y - fy;

    // Only the indices wrap, not the offsets: with period 4, cell 3 takes column 0 as its
    // right-hand corners, the same ones cell 0 has on its left.
    const int x0 = wrapLattice (ix, periodX), x1 = wrapLattice (ix + 1, periodX);
    const int y0 = wrapLattice (iy, periodY), y1 = wrapLattice (iy + 1, periodY);

    const float n00 = cornerDot (x0, y0, seed, tx, ty);
    const float n10 = cornerDot (x1, y0, seed, tx - 1.0f, ty);
    const float n01 = cornerDot (x0, y1, seed, tx, ty - 1.0f);
    const float n11 = cornerDot (x1, y1, seed, tx - 1.0f, ty - 1.0f);

    const float u = fade (tx), v = fade (ty);
    // Unit gradients reach at most about 0.707, at a cell's centre, so the factor stretches the
    // result to about -1..1.
    return 1.4142f * texLerp (texLerp (n00, n10, u), texLerp (n01, n11, u), v);
}

float texFractalAt (float x, float y, int width, int height, const TexFractal& f, bool tile) noexcept
{
    float cellsX = f.cells;
    // Scaling by the aspect ratio keeps cells square: 4 cells across a 1024 x 512 plane make 2
    // down.
    float cellsY = f.cells * (float) height / (float) width;

    if (tile)
    {
        // Tiling needs whole cells, and at least one, because a period of 0 turns wrapping off.
        cellsX = std::max (1.0f, std::round (cellsX));
        cellsY = std::max (1.0f, std::round (cellsY));
    }

    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;

    for (int octave = 0; octave < f.octaves; ++octave)
    {
        const float px = x * cellsX / (float) width;
        const float py = y * cellsY / (float) height;
        const uint32_t seed = f.seed * 1013u + (uint32_t) octave * 7919u;
        float n = texGradientNoise (px, py, tile ? (int) cellsX : 0, tile ? (int) cellsY : 0, seed);

        if (f.kind == TexFractalKind::turbulence)
            n = std::abs (n);
        else if (f.kind == TexFractalKind::ridged)
            n = 1.0f - std::abs (n);

        sum += n * amplitude;
        total += amplitude;
        amplitude *= f.gain;
        cellsX *= f.lacunarity;
        cellsY *= f.lacunarity;
    }

    // Dividing by the summed amplitudes keeps the range independent of octave count and gain; no
    // octaves gives 0.
    return total > 0.0f ? sum / total : 0.0f;
}

// One octave into the plane. Octaves whose cells span many pixels are sampled on a
// coarser grid and interpolated, which changes nothing visible and saves most of the
// work; the grid step divides the plane's size when it tiles, so the result still wraps.
static void addOctave (TexPlane& plane, float cellsX, float cellsY, uint32_t seed, TexFractalKind kind, float amplitude, bool tile)
{
    const int width = plane.width, height = plane.height;
    const float pixelsPerCell = (float) width / cellsX;
    int step = 1;

    // The coarser grid must still sample each cell eight times: at 256 pixels per cell the step
    // stops at 32, since 64 would need 512.
    while (step * 2 <= 64 && (float) (step * 2) * 8.0f <= pixelsPerCell
           && (! tile || (width % (step * 2) == 0 && height % (step * 2) == 0)))
        step *= 2;

    // Two extra samples: one because interpolation reads the right and lower neighbours, one for a
    // size that is not a multiple of step.
    const int gridWidth = width / step + 2, gridHeight = height / step + 2;
    std::vector<float> grid ((size_t) gridWidth * (size_t) gridHeight);

    for (int gy = 0; gy < gridHeight; ++gy)
    {
        for (int gx = 0; gx < gridWidth; ++gx)
        {
            const float px = (float) (gx * step) * cellsX / (float) width;
            const float py = (float) (gy * step) * cellsY / (float) height;
            float n = texGradientNoise (px, py, tile ? (int) cellsX : 0, tile ? (int) cellsY : 0, seed);

            // Shaping comes before interpolation, so a crease is only as sharp as the grid step
            // allows.
            if (kind == TexFractalKind::turbulence)
                n = std::abs (n);
            else if (kind == TexFractalKind::ridged)
                n = 1.0f - std::abs (n);

            grid[(size_t) gy * (size_t) gridWidth + (size_t) gx] = n * amplitude;
        }
    }

    const float inverseStep = 1.0f / (float) step;

    for (int y = 0; y < height; ++y)
    {
        const int gy = y / step;
        const float ty = (float) (y - gy * step) * inverseStep;
        const float* row0 = &grid[(size_t) gy * (size_t) gridWidth];
        const float* row1 = row0 + gridWidth;
        float* out = &plane.pixels[(size_t) y * (size_t) width];

        for (int x = 0; x < width; ++x)
        {
            const int gx = x / step;
            const float tx = (float) (x - gx * step) * inverseStep;
            const float top = texLerp (row0[gx], row0[gx + 1], tx);
            const float bottom = texLerp (row1[gx], row1[gx + 1], tx);
            out[x] += texLerp (top, bottom, ty);
        }
    }
}

TexPlane texFractalPlane (int width, int height, const TexFractal& f, bool tile)
{
    TexPlane plane (width, height);
    float cellsX = f.cells;
    float cellsY = f.cells * (float) height / (float) width;

    if (tile)
    {
        cellsX = std::max (1.0f, std::round (cellsX));
        cellsY = std::max (1.0f, std::round (cellsY));
    }

    float amplitude = 1.0f, total = 0.0f;

    // The total is needed up front because each octave is added already weighted: gain 0.5 with
    // three octaves totals 1.75, giving weights of about 0.57, 0.29 and 0.14.
    for (int octave = 0; octave < f.octaves; ++octave)
        total += std::pow (f.gain, (float) octave);

    for (int octave = 0; octave < f.octaves; ++octave)
    {
        const uint32_t seed = f.seed * 1013u + (uint32_t) octave * 7919u;
        addOctave (plane, cellsX, cellsY, seed, f.kind, amplitude / total, tile);
        amplitude *= f.gain;
        cellsX *= f.lacunarity;
        cellsY *= f.lacunarity;
    }

    return plane;
}

static void featurePoint (int cx, int cy, int periodX, int periodY, uint32_t seed, float jitter, float& x, float& y, uint32_t& h) noexcept
{
    // The hash uses the wrapped cell but the position the unwrapped one, so distances stay right
    // across a seam: with period 8, cell -1 gets the jitter of cell 7 yet lies between -1 and 0.
    // Jitter 0 puts the point at the cell's centre.
    h = texHash (wrapLattice (cx, periodX), wrapLattice (cy, periodY), seed);
    x = (float) cx + 0.5f + jitter * ((float) (h & 0xffffu) / 65535.0f - 0.5f);
    y = (float) cy + 0.5f + jitter * ((float) (h >> 16) / 65535.0f - 0.5f);
}

// Keeps the two smallest distances; a new nearest point pushes the old one down to second. Callers
// must start f1 and f2 very large, as the default of 0 would reject every point.
static void considerPoint (TexCell& result, float x, float y, float fx, float fy, uint32_t h) noexcept
{
    const float dx = x - fx, dy = y - fy;
    const float d = dx * dx + dy * dy; // squared until the end

    if (d < result.f1)
    {
        result.f2 = result.f1;
        result.f1 = d;
        result.id = h;
        result.dx = dx;
        result.dy = dy;
    }
    else if (d < result.f2)
    {
        result.f2 = d;
    }
}

static TexCell finishCell (TexCell result) noexcept
{
    result.f1 = std::sqrt (result.f1);
    result.f2 = std::sqrt (result.f2);
    // The raw hash already placed the point; mixing it again unties the id from that position.
    result.id = mix32 (result.id);
    return result;
}

TexPlane texFractalPlane (int width, int height, float cells, int octaves, float gain, TexFractalKind kind, uint32_t seed, bool tile, float amplitude)
{
    // Lacunarity keeps its default of 2, a whole number as tiling requires.
    TexFractal f;
    f.cells = cells;
    f.octaves = octaves;
    f.gain = gain;
    f.kind = kind;
    f.seed = seed;
    TexPlane plane = texFractalPlane (width, height, f, tile);

    if (amplitude != 1.0f)
        for (float& v : plane.pixels)
            v *= amplitude;

    return plane;
}

TexCell texCellNoise (float x, float y, int periodX, int periodY, uint32_t seed, float jitter) noexcept
{
    const int ix = (int) std::floor (x), iy = (int) std::floor (y);
    TexCell result;
    result.f1 = result.f2 = 1.0e9f;

    for (int oy = -1; oy <= 1; ++oy)
    {
        for (int ox = -1; ox <= 1; ++ox)
        {
            float fx, fy;
            uint32_t h;
            featurePoint (ix + ox, iy + oy, periodX, periodY, seed, jitter, fx, fy, h);
            considerPoint (result, x, y, fx, fy, h);
        }
    }

    return finishCell (result);
}

TexCellGrid::TexCellGrid (int x0, int y0, int x1, int y1, int periodX, int periodY, uint32_t seed, float jitter)
    : left (x0), top (y0), columns (std::max (1, x1 - x0 + 1)), rows (std::max (1, y1 - y0 + 1))
{
    // At least one column and row exist even for an inverted range, so the clamps in at() always
    // have valid bounds.
    const size_t count = (size_t) columns * (size_t) rows;
    pointX.resize (count);
    pointY.resize (count);
    hashes.resize (count);

    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            const size_t i = (size_t) r * (size_t) columns + (size_t) c;
            featurePoint (left + c, top + r, periodX, periodY, seed, jitter, pointX[i], pointY[i], hashes[i]);
        }
    }
}

TexCell TexCellGrid::at (float x, float y) const noexcept
{
    // Points are stored unwrapped, so x and y must lie in the range itself; the period does not
    // bring them back into it.
    const int ix = (int) std::floor (x) - left, iy = (int) std::floor (y) - top;
    TexCell result;
    result.f1 = result.f2 = 1.0e9f;

    for (int oy = -1; oy <= 1; ++oy)
    {
        // Outside the range the border cells stand in for missing neighbours and may be tested
        // twice, which can make f2 equal f1.
        const int r = std::clamp (iy + oy, 0, rows - 1);

        for (int ox = -1; ox <= 1; ++ox)
        {
            const size_t i = (size_t) r * (size_t) columns + (size_t) std::clamp (ix + ox, 0, columns - 1);
            considerPoint (result, x, y, pointX[i], pointY[i], hashes[i]);
        }
    }

    return finishCell (result);
}
