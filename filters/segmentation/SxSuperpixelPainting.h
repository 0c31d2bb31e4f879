#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/*
    SEEDS superpixel drivers and tools for tables of integer labels.

    Label tables are rows x columns int32 in row order (stride = columns); a label
    below 0 marks an unlabelled pixel, which the tools skip (counted nowhere, kept by
    the renumbering, painted 0, 0, 0). Tables whose largest label exceeds the pixel
    count are handled through a sorted list of the labels, so no table is sized by a
    huge label.

    The drivers leave an image smaller than one top-level SEEDS block, or one whose
    segmentation would not fit its memory budget, unchanged. The random forms draw
    from the C library's rand(), so they belong on one thread at a time; everything
    runs on the caller's thread.
*/

/** Palette brightness order: true when a is strictly brighter than b, brightness =
    sqrt (0.241 R'^2 + 0.691 G'^2 + 0.068 B'^2) of the colour / 255. */
bool isBrighterColour (uint32_t a, uint32_t b) noexcept;

/** A new image: the input's SEEDS superpixels (5 bins, radius 1, margin 0.1, spatial
    weight 0.25, 2 passes) painted in their mean colours, resized to
    (int) size[0] x (int) size[1] with nearest-pixel sampling.

    With colours > 1 (at most 255 are used) the palette is computePalette of the
    input plus opaque white, brightest first, written to palette; every pixel then
    takes its nearest palette entry, and its alpha byte becomes the entry's position
    + 1. Otherwise the input's alpha is kept and palette is left alone.

    Returns null (palette untouched) for an empty input or a size that is not finite
    or below 1, or one above the image-size limit (getMaximumImagePixels). The input is
    not changed. */
std::unique_ptr<SxImageRgbaBytes> paintSuperpixelsWithPalette (const SxImageRgbaBytes& input, const float size[2], std::vector<uint32_t>& palette, int superpixels, int colours);

/** Segments the image (SEEDSRevisedMeanPixels for the desired count) and paints each
    superpixel in a random colour in place; alpha is kept. */
void paintSuperpixelsRandomColours (SxImageRgbaBytes& image, int superpixels, int passes, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin, float spatialWeight);

/** As paintSuperpixelsRandomColours with each superpixel's mean colour. */
void paintSuperpixelsMeanColours (SxImageRgbaBytes& image, int superpixels, int passes, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin, float spatialWeight);

//==============================================================================
/** The number of distinct labels of 0 or more. */
int countLabels (const int32_t* labels, int rows, int columns);

/** Renumbers the labels 0, 1, 2 ... in order of first appearance (row order);
    negative labels stay. */
void relabelConsecutive (int32_t* labels, int rows, int columns);

/** A copy of the image with every boundary pixel (its label differs from the one
    above, below, left or right; outside the image counts as the pixel itself) set to
    A = 0, R = colour[2], G = colour[1], B = colour[0]. The labels cover the image. */
std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int32_t* labels, const SxImageRgbaBytes& image, const int colour[3]);

/** Paints every label in a colour drawn with rand() (B, G, R, one draw each, one colour
    per label from -1 up); alpha is kept. */
void paintLabelRandomColours (const int32_t* labels, SxImageRgbaBytes& image);

/** Paints every label in the mean R, G, B of its pixels (integer division); alpha is kept. */
void paintLabelMeanColours (const int32_t* labels, SxImageRgbaBytes& image);
