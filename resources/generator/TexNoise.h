#pragma once

// Seeded lattice noise for the texture generator: gradient noise, its fractal
// sums and cellular (Worley) noise, each optionally periodic so that tiles wrap.

#include "TexPlane.h"

#include <cstdint>
#include <vector>

/** A well-mixed 32-bit hash of a lattice point and a seed. */
uint32_t texHash (int32_t x, int32_t y, uint32_t seed) noexcept;

/** texHash mapped to [0, 1). */
float texHashUnit (int32_t x, int32_t y, uint32_t seed) noexcept;

/** Gradient noise at (x, y) in lattice units, about -1..1. With periods above 0 the
    lattice repeats every periodX by periodY cells, so the noise is periodic too.
*/
float texGradientNoise (float x, float y, int periodX, int periodY, uint32_t seed) noexcept;

/** How the octaves of a fractal sum are shaped. */
enum class TexFractalKind
{
    plain, ///< signed noise: soft clouds
    turbulence, ///< |noise|: creases in the valleys
    ridged ///< 1 - |noise|: sharp ridges
};

/** Settings of a fractal noise sum. */
struct TexFractal
{
    float cells = 4.0f; ///< lattice cells across the plane's width in the lowest octave
    int octaves = 5;
    float gain = 0.5f; ///< amplitude factor from one octave to the next
    float lacunarity = 2.0f;
    TexFractalKind kind = TexFractalKind::plain;
    uint32_t seed = 1;
};

/** Fractal noise at a point given in plane pixels. With tile set the plane is
    periodic over width x height (the cell counts are rounded and lacunarity
    must be a whole number).
*/
float texFractalAt (float x, float y, int width, int height, const TexFractal& f, bool tile) noexcept;

/** A plane filled with fractal noise, not normalised. */
TexPlane texFractalPlane (int width, int height, const TexFractal& f, bool tile);

/** The same from the settings given one by one, every value scaled by amplitude. */
TexPlane texFractalPlane (int width, int height, float cells, int octaves, float gain, TexFractalKind kind, uint32_t seed, bool tile, float amplitude = 1.0f);

/** Cellular noise result: distances to the nearest and second nearest feature point
    (in lattice units) and a hash that identifies the nearest point's cell.
*/
struct TexCell
{
    float f1 = 0.0f, f2 = 0.0f;
    uint32_t id = 0;
    float dx = 0.0f, dy = 0.0f; ///< offset from the nearest feature point
};

/** Worley noise with one feature point per lattice cell; periodic when periods > 0. */
TexCell texCellNoise (float x, float y, int periodX, int periodY, uint32_t seed, float jitter = 1.0f) noexcept;

/** The feature points of every lattice cell in a range, computed once, so that many
    look-ups cost distance tests only. Gives exactly what texCellNoise gives for
    points whose 3 x 3 cell neighbourhood lies inside the range.
*/
class TexCellGrid
{
public:
    /** Covers the lattice cells x0..x1 by y0..y1 (inclusive). */
    TexCellGrid (int x0, int y0, int x1, int y1, int periodX, int periodY, uint32_t seed, float jitter = 1.0f);

    TexCell at (float x, float y) const noexcept;

private:
    int left, top, columns, rows;
    std::vector<float> pointX, pointY;
    std::vector<uint32_t> hashes;
};
