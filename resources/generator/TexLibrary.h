#pragma once

// The textures of the resource archive, each drawn from seeded procedural noise.

#include "TexPlane.h"

#include <cstdint>

//==============================================================================
/** How a crumpled sheet is creased: the weight of each scale of crease and a bias
    of their directions.
*/
struct TexCrumpleStyle
{
    float largeFolds = 1.0f; ///< folds that cross most of the sheet
    float creases = 1.0f; ///< creases of a fifth of the sheet
    float smallCreases = 1.0f; ///< short creases between them
    float wrinkles = 1.0f; ///< tiny wrinkles on the facets
    float anisotropy = 0.0f; ///< 0: every direction alike; 1: all near preferredAngle
    float preferredAngle = 0.0f;
    float bend = 1.0f; ///< how far crease lines wander from straight
};

/** A crumpled-paper height map (0..1): creases at many scales meeting in facets. */
TexPlane texMakeCrumpledSheet (int width, int height, const TexCrumpleStyle& style, uint32_t seed);

/** Crinkle map number 1..21; every map has the same size and its own character. */
TexPlane texMakeCrinkleMap (int number, int size);

//==============================================================================
/** The grey surface textures (height maps, 0..1). */
enum class TexSurface
{
    limestone,
    coldPress,
    roughWatercolour,
    hotPress,
    laid,
    linen,
    felt,
    mulberry,
    recycled,
    sandstone,
    canvasBoard,
    pebble,
    ribbed,
    parchment,
    crumpled,
    tissue,
    cotton,
    newsprint,
    watercolourGrain,
    canvas,
    fibres
};

/** A grey surface texture. With tile set the texture wraps seamlessly (width and
    height should be powers of two so that every lattice fits).
*/
TexPlane texMakeSurface (TexSurface surface, int width, int height, bool tile, uint32_t seed);

//==============================================================================
/** The colour background papers. */
enum class TexPaper
{
    warmWhite,
    kraft,
    parchment,
    recycledBlue,
    sageFibre,
    roseWash,
    notebook,
    graph,
    polkaDots,
    stripes,
    gingham,
    marbled,
    charcoal,
    mustardCardstock,
    burgundySuede,
    harlequin,
    sketchWhite,
    sketchToned
};

/** A colour background paper. */
TexColourPlane texMakePaper (TexPaper paper, int width, int height, uint32_t seed);

//==============================================================================
/** A relief of paint strokes (0..1): flat gouache strokes, or thick oil impasto. */
TexPlane texMakePaintRelief (bool impasto, int number, int size);
