#include "TexLibrary.h"
#include "TexNoise.h"

#include <algorithm>
#include <cmath>

// A crumpled sheet is built from stacked cellular creases. Within one layer every
// cell of a Voronoi pattern rises from its borders towards its middle, so the borders
// become straight valley creases, the middles ridges, and the flanks in between flat
// facets. Layers at five scales, each turned and warped a little, add up to the
// crease network of crushed paper, with the small scales weaker so that big facets
// stay readable. A few long straight creases cross the network, as in a real sheet
// that was folded before it was crushed.

namespace
{
struct CellLayer
{
    float cells; // cells across the sheet's longer side
    float weight; // relief per layer, before the style's weights
};

constexpr CellLayer cellLayers[] = {
    { 3.0f, 1.0f },
    { 7.0f, 1.0f },
    { 16.0f, 1.0f },
    { 36.0f, 1.0f },
    { 80.0f, 1.0f }
};

// Cross profile of a long crease at distance ratio t (0 on the line, 1 at its reach):
// a kink on the line, nearly straight flanks and a smooth landing.
float creaseProfile (float t) noexcept
{
    const float s = 1.0f - t;
    return s * s * (1.0f + t);
}

struct Crease
{
    float cx, cy, ux, uy, halfLength, reach, height;
};

void addCrease (TexPlane& sheet, const Crease& c)
{
    const float extentX = std::abs (c.ux) * c.halfLength + std::abs (c.uy) * c.reach;
    const float extentY = std::abs (c.uy) * c.halfLength + std::abs (c.ux) * c.reach;
    const int x0 = std::max (0, (int) (c.cx - extentX - 2.0f));
    const int x1 = std::min (sheet.width - 1, (int) (c.cx + extentX + 2.0f));
    const int y0 = std::max (0, (int) (c.cy - extentY - 2.0f));
    const int y1 = std::min (sheet.height - 1, (int) (c.cy + extentY + 2.0f));
    const float inverseReach = 1.0f / c.reach;
    const float inverseLength = 1.0f / c.halfLength;

    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const float px = (float) x - c.cx, py = (float) y - c.cy;
            const float along = std::abs (px * c.ux + py * c.uy) * inverseLength;
            const float across = std::abs (px * c.uy - py * c.ux) * inverseReach;

            if (across < 1.0f && along < 1.0f)
                sheet.at (x, y) += c.height * (1.0f - texSmoothstep (0.5f, 1.0f, along)) * creaseProfile (across);
        }
    }
}

void addCellLayer (TexPlane& sheet, const TexPlane& warpX, const TexPlane& warpY, float cells, float weight, float angle, float squeeze, uint32_t seed)
{
    const float side = (float) std::max (sheet.width, sheet.height);
    const float ca = std::cos (angle), sa = std::sin (angle);
    const float offsetX = texHashUnit (1, 2, seed) * 97.0f, offsetY = texHashUnit (3, 4, seed) * 97.0f;

    // The lattice range the turned, squeezed and warped sheet can reach.
    const float reach = cells * 2.2f * squeeze + 2.0f;
    const TexCellGrid grid ((int) std::floor (offsetX - reach) - 2, (int) std::floor (offsetY - reach) - 2, (int) std::ceil (offsetX + reach) + 2, (int) std::ceil (offsetY + reach) + 2, 0, 0, seed);

    for (int y = 0; y < sheet.height; ++y)
    {
        for (int x = 0; x < sheet.width; ++x)
        {
            const float px = ((float) x + warpX.at (x, y)) / side * cells;
            const float py = ((float) y + warpY.at (x, y)) / side * cells;
            // Turned into the layer's frame; a squeeze across the preferred direction
            // stretches the cells along it, so its creases line up.
            const float rx = ca * px + sa * py;
            const float ry = (-sa * px + ca * py) * squeeze;
            const TexCell c = grid.at (rx + offsetX, ry + offsetY);
            sheet.at (x, y) += weight * (c.f2 - c.f1);
        }
    }
}
} // namespace

TexPlane texMakeCrumpledSheet (int width, int height, const TexCrumpleStyle& style, uint32_t seed)
{
    TexRandom random (seed * 0x9e3779b97f4a7c15ULL + 17);
    const float side = (float) std::max (width, height);

    // A smooth warp that bends the crease lines a little: paper never folds perfectly straight.
    const float warpAmount = 0.03f * side * style.bend;
    const TexPlane warpX = texFractalPlane (width, height, 3.0f, 3, 0.5f, TexFractalKind::plain, seed * 31 + 1, false, warpAmount);
    const TexPlane warpY = texFractalPlane (width, height, 3.0f, 3, 0.5f, TexFractalKind::plain, seed * 31 + 2, false, warpAmount);

    TexPlane sheet (width, height);
    const float styleWeights[] = { style.largeFolds, style.largeFolds, style.creases, style.smallCreases, style.wrinkles };
    const float preferred = style.preferredAngle;

    for (size_t level = 0; level < std::size (cellLayers); ++level)
    {
        const float cells = cellLayers[level].cells;
        const float weight = cellLayers[level].weight * styleWeights[level] * std::pow (cells, -1.2f);
        const bool aligned = random.nextFloat() < style.anisotropy;
        const float angle = aligned ? preferred : random.range (0.0f, 3.1415927f);
        const float squeeze = aligned ? 1.0f + 1.3f * style.anisotropy : 1.0f;

        if (weight > 0.0f)
            addCellLayer (sheet, warpX, warpY, cells, weight, angle, squeeze, seed * 101u + (uint32_t) level);
    }

    // Long straight creases on top of the network.
    const int longCreases = (int) std::lround (10.0f * style.creases);
    const float reliefPerPixel = std::pow (7.0f, -1.2f) * 7.0f / side;

    for (int i = 0; i < longCreases; ++i)
    {
        const bool aligned = random.nextFloat() < style.anisotropy;
        const float angle = aligned ? preferred + random.nextGaussian() * 0.2f : random.range (0.0f, 3.1415927f);
        Crease c;
        c.ux = std::cos (angle);
        c.uy = std::sin (angle);
        c.halfLength = 0.5f * side * random.range (0.3f, 0.9f);
        c.reach = side * random.range (0.012f, 0.035f);
        c.cx = random.range (0.0f, (float) width);
        c.cy = random.range (0.0f, (float) height);
        c.height = (random.nextFloat() < 0.5f ? -1.0f : 1.0f) * c.reach * reliefPerPixel * random.range (0.3f, 0.7f);
        addCrease (sheet, c);
    }

    // A trace of pulp keeps the flat facets from looking like plastic.
    const TexPlane grain = texFractalPlane (width, height, 64.0f, 4, 0.5f, TexFractalKind::plain, seed * 31 + 3, false);
    texAdd (sheet, grain, 0.0025f * reliefPerPixel * side);

    // A flattened sheet keeps its creases but loses most of its broad bulges: take away
    // much of the smoothest relief so the creases carry the map at every scale.
    TexPlane broad = sheet;
    texBlur (broad, 0.03f * side, false);
    texAdd (sheet, broad, -0.75f);

    texNormalise (sheet, 0.0005f, 0.9995f);
    return sheet;
}

TexPlane texMakeCrinkleMap (int number, int size)
{
    TexRandom random ((uint64_t) number * 7919u + 101u);
    TexCrumpleStyle style;

    // Three families that alternate, so neighbouring numbers look different:
    // tightly crushed, broadly folded, and evenly crumpled; each further varied.
    switch (number % 3)
    {
        case 0:
            style.largeFolds = random.range (0.4f, 0.8f);
            style.creases = random.range (0.9f, 1.3f);
            style.smallCreases = random.range (1.0f, 1.5f);
            style.wrinkles = random.range (0.7f, 1.1f);
            break;
        case 1:
            style.largeFolds = random.range (1.3f, 2.0f);
            style.creases = random.range (1.0f, 1.6f);
            style.smallCreases = random.range (0.4f, 0.8f);
            style.wrinkles = random.range (0.5f, 1.0f);
            break;
        default:
            style.largeFolds = random.range (0.8f, 1.2f);
            style.creases = random.range (0.8f, 1.2f);
            style.smallCreases = random.range (0.8f, 1.3f);
            style.wrinkles = random.range (0.8f, 1.3f);
            break;
    }

    // Every fourth map is crushed mostly in one direction, like a sheet squeezed in a fist.
    if (number % 4 == 2)
    {
        style.anisotropy = random.range (0.35f, 0.6f);
        style.preferredAngle = random.range (0.0f, 3.1415927f);
    }

    style.bend = random.range (0.6f, 1.4f);
    return texMakeCrumpledSheet (size, size, style, (uint32_t) number * 977u + 5u);
}
