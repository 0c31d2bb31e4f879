#pragma once

#include "filters/cimg/SxCImg.h"

#include <vector>

//==============================================================================
/*
    Gradient-magnitude maps and the watershed fill (the image members
    SxImageAlphaByte / SxImageRgbaBytes::gradientMagnitudeMap and ::watershedFill are
    defined with these). Blurs are CImg's recursive Deriche filter with Neumann edges.
    CImg failures (memory) leave the image unchanged. Caller's thread.
*/

/** In place, every plane of field becomes its gradient magnitude
    sqrt (Gx^2 + Gy^2) with CImg's rotation-invariant masks: a blur first when
    sigma > 0, then pow (gamma) when gamma is not 1 and normalize (0, 1) when asked.
    Throws CImg's exceptions and std::bad_alloc. */
void gradientMagnitudeCImg (SxCImgFloat& field, float sigma, float gamma, bool normalise);

/** As gradientMagnitudeCImg with CImg's gradient scheme given (2 Sobel masks, 3
    rotation-invariant masks). */
void gradientMagnitudeCImgScheme (SxCImgFloat& field, float sigma, float gamma, bool normalise, int scheme);

/**
    The seeds of the watershed fill: 1 where the gradient value is below threshold and
    strictly below its four comparison neighbours, else 0. The comparison centre is
    the nearest inner pixel (a border pixel is compared with the neighbours of the
    pixel inside it); along a side under 3 pixels long the pixel itself is the centre
    and only neighbours that exist are compared.
*/
cimg_library::CImg<unsigned char> watershedSeeds (const SxCImgFloat& gradient, float threshold);

/**
    Numbers the seeds 1, 2, ... in row order, grows them over the image as CImg's
    watershed does with priority -gradient (low gradients first, 4-connected, the same
    queue order and nearest-seed rule, so the same map) and returns the number map (0
    only when there is no seed), with seedPositions receiving each seed's pixel index.
    Throws std::bad_alloc when memory runs out or the image has 2^32 pixels or more.
*/
cimg_library::CImg<int> growWatershedLabels (const SxCImgFloat& gradient, const cimg_library::CImg<unsigned char>& seeds, std::vector<size_t>& seedPositions);
