/*
 * Builds grey height planes by layering fractal and cellular noise, scattered fibres, dots and
 * fine grain. texMakeSurface puts the size, tiling flag and seed into a Canvas, passes it by
 * reference to the chosen recipe, and stretches the result to 0..1, except for the fibre sheet,
 * which keeps its own levels. The Canvas holds a counter that each noise layer and random stream
 * advances, so the order of calls in a recipe is part of its look. Because of the final stretch,
 * layer strengths in the other recipes matter only relative to one another.
 */
#include "TexDraw.h"
#include "TexLibrary.h"
#include "TexNoise.h"

#include <algorithm>
#include <cmath>

// Grey surface textures: height maps of paper grain, weaves, fibres and grounds.
// Tiled textures use periodic noise and wrapped marks only, so their edges meet.

namespace
{
constexpr float twoPi = 6.2831853f;

float maxAbs (const TexPlane& plane) noexcept
{
    float m = 0.0f;

    for (const float v : plane.pixels)
        m = std::max (m, std::abs (v));

    return m;
}

/** Everything a surface recipe needs: size, tiling and a seed stream. */
struct Canvas
{
    int width, height;
    bool tile;
    uint32_t seed;
    uint32_t next = 0;

    // Each call gives the next seed: with seed 1 the first is 112648 and the second 217377.
    // Adding, removing or moving a layer therefore reseeds the layers that come after it. Unsigned
    // overflow simply wraps.
    uint32_t takeSeed() { return seed * 7919u + (++next) * 104729u; }

    TexPlane fractal (float cells, int octaves, float gain, float amplitude = 1.0f, TexFractalKind kind = TexFractalKind::plain)
    {
        return texFractalPlane (width, height, cells, octaves, gain, kind, takeSeed(), tile, amplitude);
    }

    /** Cellular noise with about cells cells across the width, shaped per pixel;
            an optional warp (in pixels) wobbles the cell borders. */
    template <typename Shape>
    TexPlane cellular (float cells, Shape&& shape, const TexPlane* warpX = nullptr, const TexPlane* warpY = nullptr)
    {
        // Tiling needs a whole number of cells along each side. At 72 cells on a 1024 x 700 plane
        // the height holds 49.2 cells, which becomes 49, so tiled cells may be slightly stretched.
        const float cellsX = tile ? std::max (1.0f, std::round (cells)) : cells;
        const float cellsY = tile ? std::max (1.0f, std::round (cells * (float) height / (float) width))
                                  : cells * (float) height / (float) width;
        const uint32_t cellSeed = takeSeed();
        TexPlane plane (width, height);
        // Warps move points by a few cells at most; the grid reaches that far beyond.
        const int margin = 4 + (warpX != nullptr ? (int) std::ceil (std::max (maxAbs (*warpX), maxAbs (*warpY)) * std::max (cellsX, cellsY) / (float) std::min (width, height)) : 0);
        // For a square plane of 1024 pixels with 60 cells, a warp reaching 6 pixels moves points
        // by 0.35 cells, which rounds up to 1 and gives a margin of 5 cells on each side.
        const TexCellGrid grid (-margin, -margin, (int) std::ceil (cellsX) + margin, (int) std::ceil (cellsY) + margin, tile ? (int) cellsX : 0, tile ? (int) cellsY : 0, cellSeed);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                float px = (float) x, py = (float) y;

                // Only warpX is tested, so the two warps must be given together or not at all.
                // They move the point being looked up, not the finished pixels.
                if (warpX != nullptr)
                {
                    px += warpX->at (x, y);
                    py += warpY->at (x, y);
                }

                plane.at (x, y) = shape (grid.at (px * cellsX / (float) width, py * cellsY / (float) height));
            }
        }

        return plane;
    }

    /** A fractal warp field scaled to the given amplitude in pixels. */
    TexPlane warp (float cells, float amplitude) { return fractal (cells, 3, 0.5f, amplitude); }

    /** Pixel-scale grain: hashed white noise softened a little. */
    TexPlane grain (float softness)
    {
        TexPlane plane (width, height);
        const uint32_t grainSeed = takeSeed();

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                plane.at (x, y) = texHashUnit (x, y, grainSeed) - 0.5f;

        // Each pixel is hashed from its own coordinates, so the noise has no pattern that must
        // line up at the edges; only the blur has to wrap.
        texBlur (plane, softness, tile);
        return plane;
    }

    // The seed is widened to 64 bits before the shift, so its upper bits survive. Each call starts
    // a separate stream, so a recipe keeps the returned object for its later draws.
    TexRandom random() { return TexRandom (((uint64_t) takeSeed() << 20) ^ 0x51ed27u); }

    float area() const { return (float) width * (float) height; }
};

float hashHeight (uint32_t id, float low, float high) noexcept
{
    // Keeps the upper 24 bits of the id, which a float holds exactly, and leaves the low 8 unused.
    // An id of 0x80000000 lands halfway, so 0.4..1.0 gives 0.7.
    return low + (high - low) * (float) (id >> 8) / 16777216.0f;
}

//==============================================================================
TexPlane limestone (Canvas& c)
{
    TexPlane h = c.fractal (96.0f, 4, 0.55f);
    texAdd (h, c.fractal (10.0f, 4, 0.5f), 0.45f);
    // Cells whose two low id bits are zero, about one in four if ids are evenly spread, become
    // pits. The reversed smoothstep edges make a pit deepest at f1 = 0 and gone from 0.45 on;
    // other cells add nothing.
    texAdd (h, c.cellular (150.0f, [] (const TexCell& cell)
                           { return (cell.id & 3u) == 0u ? -texSmoothstep (0.45f, 0.0f, cell.f1) : 0.0f; }),
            0.55f);
    texAdd (h, c.grain (0.6f), 0.5f);
    return h;
}

// Watercolour papers: soft irregular hills ("tooth") of two sizes, from warped
// cellular domes mixed with gradient noise so that no cell pattern shows.
TexPlane toothPaper (Canvas& c, float cells, float warpPixels, float depth)
{
    // The two warps take different seeds, so points shift independently in x and y. Their cell
    // count is a quarter of the paper's, which bends borders over several cells instead of
    // roughening each one.
    const TexPlane wx = c.warp (cells * 0.25f, warpPixels);
    const TexPlane wy = c.warp (cells * 0.25f, warpPixels);
    const auto dome = [] (const TexCell& cell)
    {
        // Squaring narrows the dome: at f1 = 0.5, t is 0.5 and the height 0.25 before the per-cell
        // factor of 0.4 to 1.
        const float t = 1.0f - texSmoothstep (0.0f, 1.0f, cell.f1);
        return t * t * hashHeight (cell.id, 0.4f, 1.0f);
    };
    TexPlane h = c.cellular (cells, dome, &wx, &wy);

    // depth scales the large domes and the matching fractal layer below, but not the small domes,
    // broad swells or grain. After the final stretch it changes the balance between layers, not
    // the overall contrast.
    for (float& v : h.pixels)
        v *= depth;

    texAdd (h, c.cellular (cells * 2.3f, dome, &wx, &wy), 0.35f);
    texAdd (h, c.fractal (cells * 0.8f, 3, 0.5f), 0.45f * depth);
    texAdd (h, c.fractal (5.0f, 3, 0.5f), 0.2f);
    texAdd (h, c.grain (0.6f), 0.08f);
    texBlur (h, 0.9f, c.tile);
    return h;
}

TexPlane hotPress (Canvas& c)
{
    TexPlane h = c.fractal (10.0f, 5, 0.45f, 0.35f);

    // Fibres go on a plane of their own so that the blur softens them and leaves the base noise
    // sharp. Their number follows the area: 1024 x 1024 pixels get 419.
    TexPlane fibres (c.width, c.height);
    TexRandom random = c.random();
    texScatterFibres (fibres, random, (int) (c.area() / 2500.0f), { 70.0f, 0.9f, 0.06f, 0.12f }, TexStamp::add, c.tile);
    texBlur (fibres, 1.0f, c.tile);
    texAdd (h, fibres, 1.0f);
    texAdd (h, c.grain (0.7f), 0.12f);
    return h;
}

TexPlane laid (Canvas& c)
{
    // Laid lines every few pixels, and the stronger chain lines of the mould far apart.
    const int laidLines = std::max (1, c.height / 8);
    // A whole number of lines across the plane lets the pattern meet at the edges. A width of 1000
    // gives 7 chain lines about 143 pixels apart.
    const int chainLines = std::max (1, c.width / 128);
    const TexPlane wobble = c.warp (24.0f, 0.9f);
    const TexPlane chainWobble = c.warp (6.0f, 3.0f);
    TexPlane h (c.width, c.height);

    for (int y = 0; y < c.height; ++y)
    {
        for (int x = 0; x < c.width; ++x)
        {
            const float ly = ((float) y + wobble.at (x, y)) * (float) laidLines / (float) c.height;
            const float laidProfile = 0.5f + 0.5f * std::cos (twoPi * ly);
            const float cx = ((float) x + chainWobble.at (x, y)) * (float) chainLines / (float) c.width;
            // Distance in pixels to the nearest chain line. The exponential below is 1 on the line
            // and about 0.22 at 3 pixels, so the line keeps its thickness whatever the spacing.
            const float chainDistance = std::abs (cx - std::round (cx)) * (float) c.width / (float) chainLines;
            const float chain = std::exp (-chainDistance * chainDistance / 6.0f);
            // The wobble that bends the laid lines also varies their strength, so they fade
            // unevenly along their length.
            h.at (x, y) = 0.4f * laidProfile * (0.7f + 0.3f * wobble.at (x, y)) + 0.35f * chain;
        }
    }

    texAdd (h, c.fractal (24.0f, 5, 0.55f), 0.8f);
    texAdd (h, c.grain (0.6f), 0.2f);
    texBlur (h, 0.5f, c.tile);
    return h;
}

// Cross section of a thread over one pitch: round, with a narrow gap to its neighbour.
float threadProfile (float t) noexcept
{
    // The profile is 1 at t = 0.5 and 0 within about 0.04 of either end, which leaves the gap.
    // Clamping must come before the root, since the sine term is negative there.
    return std::sqrt (texClamp01 ((std::sin (3.1415927f * t) - 0.12f) / 0.88f));
}

// A plain weave: warp and weft threads undulate over and under each other; at each
// point the upper of the two threads shows. Thread thickness, spacing and slubs vary.
TexPlane weave (Canvas& c, int threads, float irregularity, float slubs)
{
    // Scales the count by the aspect ratio to keep threads about equally spaced both ways: 102
    // threads on 1024 x 700 give 69 down the height. At least one is kept because the count is
    // used as a divisor.
    const int threadsY = std::max (1, threads * c.height / c.width);
    const float pitch = (float) c.width / (float) threads;
    // The wobble is a share of the pitch, so the same irregularity bends coarse and fine cloth
    // alike.
    const TexPlane wobbleX = c.warp (10.0f, irregularity * pitch * 0.3f);
    const TexPlane wobbleY = c.warp (10.0f, irregularity * pitch * 0.3f);
    const TexPlane slubWarp = c.fractal ((float) threads * 0.25f, 3, 0.5f);
    const TexPlane slubWeft = c.fractal ((float) threads * 0.25f, 3, 0.5f);
    const uint32_t threadSeed = c.takeSeed();
    constexpr float pi = 3.1415927f;
    TexPlane h (c.width, c.height);

    for (int y = 0; y < c.height; ++y)
    {
        for (int x = 0; x < c.width; ++x)
        {
            const float u = ((float) x + wobbleX.at (x, y)) / pitch;
            const float v = ((float) y + wobbleY.at (x, y)) * (float) threadsY / (float) c.height;
            const int i = (int) std::floor (u), j = (int) std::floor (v);
            // Wobble can carry u below zero. Thread -1 then becomes the last thread, so a thread
            // crossing the edge keeps the same hashed thickness on both sides.
            const int wi = ((i % threads) + threads) % threads, wj = ((j % threadsY) + threadsY) % threadsY;
            // The hash gives each thread one thickness along its whole length; the slub noise then
            // varies it from place to place.
            const float warpThickness = hashHeight (texHash (wi, 0, threadSeed), 0.55f, 1.0f) + slubs * slubWarp.at (x, y);
            const float weftThickness = hashHeight (texHash (0, wj, threadSeed), 0.55f, 1.0f) + slubs * slubWeft.at (x, y);
            // Flat-topped lifts make each visible stretch of thread a long capsule, so the
            // checkerboard of over and under reads as cloth rather than as dots.
            const float warpWave = std::cos (pi * (v - 0.5f + (float) i));
            // At the middle of a crossing the two waves are opposite and depend on whether i + j
            // is even. For i = 2, j = 3 the warp drops by 0.3 and the weft rises by 0.3; the next
            // crossing swaps them.
            const float weftWave = -std::cos (pi * (u - 0.5f + (float) j));
            // The root flattens the top and steepens the change between over and under: a wave of
            // 0.25 lifts by 0.15. copysign restores the sign that abs removed.
            const float warpLift = 0.3f * std::copysign (std::sqrt (std::abs (warpWave)), warpWave);
            const float weftLift = 0.3f * std::copysign (std::sqrt (std::abs (weftWave)), weftWave);
            const float warpHeight = warpLift + warpThickness * threadProfile (u - (float) i);
            const float weftHeight = weftLift + weftThickness * threadProfile (v - (float) j);
            h.at (x, y) = std::max (warpHeight, weftHeight);
        }
    }

    // Only the threads are softened here, because the swells and grain are added after the blur.
    texBlur (h, 0.6f, c.tile);
    texAdd (h, c.fractal (8.0f, 3, 0.5f), 0.25f);
    texAdd (h, c.grain (0.5f), 0.06f);
    return h;
}

TexPlane felt (Canvas& c)
{
    TexPlane h (c.width, c.height);
    TexRandom random = c.random();
    // With no base noise, the dense fibres are the main structure: 1024 x 1024 pixels ask for
    // about 23300 of them.
    texScatterFibres (h, random, (int) (c.area() / 45.0f), { 16.0f, 0.65f, 0.25f, 0.22f }, TexStamp::add, c.tile);
    texBlur (h, 0.5f, c.tile);
    texAdd (h, c.fractal (14.0f, 4, 0.5f), 0.5f);
    return h;
}

TexPlane mulberry (Canvas& c)
{
    TexPlane h = c.fractal (12.0f, 5, 0.5f, 0.45f);

    TexRandom random = c.random();
    texScatterFibres (h, random, (int) (c.area() / 800.0f), { 130.0f, 0.9f, 0.05f, 0.55f }, TexStamp::add, c.tile);
    texScatterFibres (h, random, (int) (c.area() / 9000.0f), { 220.0f, 1.7f, 0.04f, 0.6f }, TexStamp::add, c.tile);
    // Here the blur covers the base noise as well as both sets of fibres, as they share one plane;
    // the grain follows it to stay crisp.
    texBlur (h, 0.6f, c.tile);
    texAdd (h, c.grain (0.6f), 0.1f);
    return h;
}

TexPlane recycled (Canvas& c)
{
    TexPlane h = c.fractal (20.0f, 5, 0.5f, 0.5f);

    TexRandom random = c.random();
    texScatterFibres (h, random, (int) (c.area() / 260.0f), { 22.0f, 0.7f, 0.2f, 0.3f }, TexStamp::add, c.tile);

    for (int i = 0, n = (int) (c.area() / 1400.0f); i < n; ++i)
    {
        // Separate statements fix the order of the draws, and the dot call below holds only one
        // more, so the evaluation order of its arguments can't change the picture.
        const float x = random.range (0.0f, (float) c.width), y = random.range (0.0f, (float) c.height);
        // About 60 percent of the specks lower the surface and the rest raise it.
        const float value = random.nextFloat() < 0.6f ? -0.7f : 0.6f;
        texDrawDot (h, x, y, random.range (0.8f, 2.6f), value, TexStamp::add, c.tile);
    }

    texBlur (h, 0.5f, c.tile);
    texAdd (h, c.grain (0.6f), 0.15f);
    return h;
}

TexPlane sandstone (Canvas& c)
{
    const auto dome = [] (const TexCell& cell)
    {
        // Each grain falls to 0 at f1 of about 0.79, which leaves flat gaps between grains. The
        // wide height range of 0.3 to 1 makes some stand out far more than others.
        return std::max (0.0f, 1.0f - cell.f1 * cell.f1 * 1.6f) * hashHeight (cell.id, 0.3f, 1.0f);
    };
    TexPlane h = c.cellular (170.0f, dome);
    texAdd (h, c.cellular (80.0f, dome), 0.5f);
    texAdd (h, c.fractal (8.0f, 4, 0.5f), 0.35f);
    return h;
}

TexPlane pebble (Canvas& c)
{
    const TexPlane wx = c.warp (20.0f, 3.0f), wy = c.warp (20.0f, 3.0f);
    // The root gives steep sides and a rounded top, with max keeping its argument from going
    // negative. Height reaches 0 near f1 = 0.91, and the narrow 0.7 to 1 range keeps the pebbles
    // close in size.
    TexPlane h = c.cellular (
        72.0f, [] (const TexCell& cell)
        { return std::sqrt (std::max (0.0f, 1.0f - cell.f1 * cell.f1 * 1.2f))
                 * hashHeight (cell.id, 0.7f, 1.0f); },
        &wx,
        &wy);
    texAdd (h, c.fractal (160.0f, 2, 0.5f), 0.15f);
    texAdd (h, c.grain (0.6f), 0.06f);
    texBlur (h, 1.2f, c.tile);
    return h;
}

TexPlane ribbed (Canvas& c)
{
    // Dividing the width by a whole number of ribs ends the last cosine wave at the edge. A width
    // of 1000 gives 62 ribs, each about 16.1 pixels wide.
    const int ribs = std::max (1, c.width / 16);
    const TexPlane wobble = c.warp (8.0f, 1.5f);
    TexPlane h (c.width, c.height);

    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            h.at (x, y) = 0.14f * std::cos (twoPi * ((float) x + wobble.at (x, y)) * (float) ribs / (float) c.width);

    texAdd (h, c.fractal (20.0f, 5, 0.5f), 0.6f);
    texAdd (h, c.grain (0.6f), 0.12f);
    return h;
}

TexPlane parchment (Canvas& c)
{
    TexPlane h = c.fractal (3.0f, 7, 0.55f);
    // The negative scale turns peaks of the turbulence layer into hollows.
    texAdd (h, c.fractal (7.0f, 5, 0.5f, 1.0f, TexFractalKind::turbulence), -0.6f);
    texAdd (h, c.fractal (200.0f, 2, 0.5f), 0.05f);
    TexPlane fibres (c.width, c.height);
    TexRandom random = c.random();
    texScatterFibres (fibres, random, (int) (c.area() / 3000.0f), { 90.0f, 1.0f, 0.05f, 0.05f }, TexStamp::add, c.tile);
    texBlur (fibres, 1.0f, c.tile);
    texAdd (h, fibres, 1.0f);
    return h;
}

TexPlane cotton (Canvas& c)
{
    TexPlane h = c.fractal (9.0f, 6, 0.55f, 0.6f);

    TexRandom random = c.random();
    texScatterFibres (h, random, (int) (c.area() / 120.0f), { 28.0f, 0.9f, 0.15f, 0.12f }, TexStamp::add, c.tile);
    // Base and fibres are softened together, since the fibres were drawn straight onto the base.
    texBlur (h, 1.0f, c.tile);
    texAdd (h, c.grain (0.7f), 0.06f);
    return h;
}

TexPlane newsprint (Canvas& c)
{
    TexPlane h = c.fractal (300.0f, 2, 0.5f, 0.45f);

    texAdd (h, c.fractal (24.0f, 4, 0.5f), 0.3f);
    TexRandom random = c.random();
    texScatterFibres (h, random, (int) (c.area() / 300.0f), { 18.0f, 0.6f, 0.2f, -0.35f }, TexStamp::add, c.tile);

    for (int i = 0, n = (int) (c.area() / 2500.0f); i < n; ++i)
        texDrawDot (h, random.range (0.0f, (float) c.width), random.range (0.0f, (float) c.height), random.range (0.6f, 1.6f), -0.6f, TexStamp::add, c.tile);

    // No blur follows in this recipe, so specks, fibres and grain keep the sharpness they were
    // drawn with.
    texAdd (h, c.grain (0.5f), 0.2f);
    return h;
}

TexPlane fibreSheet (Canvas& c)
{
    TexPlane h = c.fractal (6.0f, 5, 0.5f);

    // This sheet isn't normalised afterwards, so its levels are absolute: noise of 0 becomes 0.7,
    // and a change of 1 in the noise moves it by 0.08.
    for (float& v : h.pixels)
        v = 0.7f + 0.08f * v;

    TexRandom random = c.random();
    // Values multiplied by scale are set for a width of 1024; at 512 the blur radius is 0.25. The
    // fibre counts depend on area alone, so a larger sheet also gets more fibres.
    const float scale = (float) c.width / 1024.0f;
    texScatterFibres (h, random, (int) (c.area() / 900.0f), { 90.0f * scale, 1.0f * scale, 0.05f, 1.0f }, TexStamp::lighten, c.tile);
    texScatterFibres (h, random, (int) (c.area() / 1800.0f), { 70.0f * scale, 0.8f * scale, 0.06f, 0.5f }, TexStamp::cover, c.tile);
    texBlur (h, 0.5f * scale, c.tile);
    return h;
}

// The weights fall from large folds to fine wrinkles, so broad shapes dominate. Fields not set
// here keep the defaults of TexCrumpleStyle.
TexCrumpleStyle crumpledSheetStyle()
{
    TexCrumpleStyle style;
    style.largeFolds = 1.5f;
    style.creases = 1.1f;
    style.smallCreases = 0.8f;
    style.wrinkles = 0.5f;
    return style;
}

// Reverses the balance of the crumpled sheet: large folds are faint and the small creases and
// wrinkles strongest. The direction and bend fields are set only for this style.
TexCrumpleStyle tissueStyle()
{
    TexCrumpleStyle style;
    style.largeFolds = 0.25f;
    style.creases = 0.6f;
    style.smallCreases = 1.3f;
    style.wrinkles = 1.2f;
    style.anisotropy = 0.75f;
    style.preferredAngle = 0.35f;
    style.bend = 1.6f;
    return style;
}
} // namespace

TexPlane texMakeSurface (TexSurface surface, int width, int height, bool tile, uint32_t seed)
{
    // The counter starts at 0 for each call, so one surface's layers never shift the seeds of
    // another.
    Canvas c { width, height, tile, seed };
    TexPlane h;

    switch (surface)
    {
        case TexSurface::limestone:
            h = limestone (c);
            break;
        case TexSurface::coldPress:
            // The three toothPaper cases keep the warp near a third of a cell. At a width of 1024,
            // 60 cells are 17 pixels wide with a warp of 6, 24 cells are 43 with 14, and 110 cells
            // are 9 with 3.
            h = toothPaper (c, 60.0f, 6.0f, 1.0f);
            break;
        case TexSurface::roughWatercolour:
            h = toothPaper (c, 24.0f, 14.0f, 1.3f);
            break;
        case TexSurface::hotPress:
            h = hotPress (c);
            break;
        case TexSurface::laid:
            h = laid (c);
            break;
        case TexSurface::linen:
            // Deriving the count from the width keeps threads about 10 pixels wide at any size.
            // Widths below 10 would give 0 threads, which weave divides by, hence the minimum of
            // 1.
            h = weave (c, std::max (1, width / 10), 0.6f, 0.15f);
            break;
        case TexSurface::felt:
            h = felt (c);
            break;
        case TexSurface::mulberry:
            h = mulberry (c);
            break;
        case TexSurface::recycled:
            h = recycled (c);
            break;
        case TexSurface::sandstone:
            h = sandstone (c);
            break;
        case TexSurface::canvasBoard:
            h = weave (c, std::max (1, width / 12), 0.5f, 0.1f);
            // This second blur comes after the one inside weave, so it also softens the swells and
            // grain that weave adds last.
            texBlur (h, 1.2f, tile);
            break;
        case TexSurface::pebble:
            h = pebble (c);
            break;
        case TexSurface::ribbed:
            h = ribbed (c);
            break;
        case TexSurface::parchment:
            h = parchment (c);
            break;
        case TexSurface::crumpled:
            // Both crumpled surfaces take the seed directly and receive no tiling flag, so tile
            // makes no difference to them.
            h = texMakeCrumpledSheet (width, height, crumpledSheetStyle(), seed);
            break;
        case TexSurface::tissue:
            h = texMakeCrumpledSheet (width, height, tissueStyle(), seed);
            break;
        case TexSurface::cotton:
            h = cotton (c);
            break;
        case TexSurface::newsprint:
            h = newsprint (c);
            break;
        case TexSurface::watercolourGrain:
            h = toothPaper (c, 110.0f, 3.0f, 1.0f);
            break;
        case TexSurface::canvas:
            h = weave (c, std::max (1, width / 16), 0.9f, 0.25f);
            break;
        case TexSurface::fibres:
            h = fibreSheet (c);
            // Returning here skips the stretch below, which would move the base level away from
            // 0.7.
            return h;
    }

    // Clipping 0.3 percent at each end keeps a few extreme specks from squeezing the contrast of
    // the rest. A surface value that matches no case leaves h empty, which texNormalise returns
    // unchanged.
    texNormalise (h, 0.003f, 0.997f);
    return h;
}
