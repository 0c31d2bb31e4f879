#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "filters/cimg/SxCImg.h"

#include <vector>

//==============================================================================
/*
    Orientation-following smoothing on the CPU: a line-integral convolution along a
    tensor field (planes a, b, c of the symmetric tensor [[a, b], [b, c]] per pixel),
    and an explicit tensor-driven diffusion on a 16-bit copy of a grey plane (the
    members SxImageRgbaBytes::smoothAnisotropic, SxImageAlphaByte::diffuseAlongTensors
    and SxImageRgbaBytes::diffuseAlongTensors are defined with these).

    Refused arguments leave the image unchanged: non-finite values, an angle step
    below 1, a step dl <= 0, a mask smaller than the image, a field without three
    planes (and, for the diffusion, a field of another size than the image). CImg
    failures (memory) also leave it unchanged. Caller's thread, no state.
*/

/** The most steps one integral line takes (a bound for huge lengths and for fields
    that keep a walk inside the image): twice the image's width plus height. */
int maxIntegralLineSteps (int width, int height) noexcept;

/** The most passes one diffusion makes (a bound for huge amounts). */
constexpr int maxDiffusionPasses = 4096;

/** The angles (degrees) an integral-line smoothing walks for an angle step:
    (360 mod trunc (step)) / 2, then every step below 360 (30 gives 0, 30, .. 330; 70
    gives 5, 75, .. 355). Empty for a step below 1 or not finite. */
std::vector<double> integralLineAngles (float angleStep);

/** The tensor field of a grey plane: CImg diffusion_tensors (sharpness 0,
    anisotropy 1, alpha s, sigma 1.1 s, no square root) of the bytes (0..255) with
    s = max (w, h) / 1024. Empty for an empty image. Throws CImg's exceptions and
    std::bad_alloc. */
SxCImgFloat computeStructureTensors (const SxImageAlphaByte& grey);

/**
    Averages every plane along integral lines of the field for a fan of directions
    theta = (360 mod trunc (angleStep)) / 2, + angleStep, ... below 360: each line
    starts at the pixel, follows the field's quantised direction in steps of about
    1.1 pixels and is sqrt (2 amplitude) x lengthFactor long (times mask / 255 when a
    mask is given), walked in steps of dl; each angle adds its line mean divided by
    the number of angles, truncated, to the output. The field may have any size (its
    lookups scale). Returns false, planes unchanged, for refused arguments.
*/
bool smoothAlongIntegralLines (SxCImgBytes& planes, const SxCImgFloat& field, float amplitude, float dl, float angleStep, float lengthFactor, const SxImageAlphaByte* mask);
