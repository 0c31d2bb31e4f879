#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Separable Gaussian blur with unsharp mixing, and box-blur unsharp masks.

    The image operations take the destination first. Source and destination must have
    the same size (otherwise nothing is written); they may be the same image. All four
    bytes of a pixel (alpha included) are treated alike. Rows are split over threads
    with identical results. Any thread, one writer per image.
*/

/** The largest |sigma| the kernel path honours (sigma < 10, so only negative values
    reach it): a stronger negative sigma acts as this one. It bounds the kernel
    (about 80,000 taps).
*/
constexpr double maxGaussianKernelSigma = 20000.0;

/**
    The sampled Gaussian for sigma: a = |sigma| + 1, reach R = 2a, length
    L = 2 ceil (R - 0.5) + 1 (odd, at least 1). Each outer tap averages 50 samples of
    exp (-u^2 / (2 a^2)) across its pixel (samples beyond R left out), the centre 51
    samples without a cut-off; the taps are then divided by their sum. Symmetric.
    NaN acts as 0; |sigma| is limited to maxGaussianKernelSigma. Any thread.
*/
std::vector<double> makeGaussianKernel (double sigma);

/**
    Convolves one line of n pixels of bytesPerPixel bytes each (every byte position on
    its own; bytesPerPixel may group several neighbouring pixels). Source pixel j
    weighs kernel[j - x + L / 2] for output x. Where the kernel reaches past the line
    only the taps over existing pixels count and the sum is divided by their weight;
    in the middle the full kernel applies without division. Outputs are
    trunc (sum + 0.5) in double precision. src and dst must not overlap.
*/
void convolveLine (const double* kernel, int kernelLength, const uint8_t* src, uint8_t* dst, int n, int bytesPerPixel);

/** The base width d of the three box passes gaussianBlurRgba uses for sigma >= 10
    (trunc (sigma x 3 sqrt (2 pi) / 4 + 0.5)), limited to 2 max (width, height) + 3
    (a box that wide already covers every line, so the result is unchanged);
    0 when sigma < 10 selects the kernel.
*/
int gaussianBoxWidth (double sigma, int width, int height);

/**
    dst = src + (src - blur (src)) x amount per byte, clamped to 0..255: amount -1
    gives the blur, 0 a copy, positive amounts sharpen. The blur is the kernel of
    makeGaussianKernel below sigma 10 and three box passes of gaussianBoxWidth from
    10 on (windows renormalised at the edges in both cases); rows first, then columns,
    each pass ending in bytes. A non-finite sigma or amount copies src.
*/
void gaussianBlurRgba (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double sigma, double amount);

/** Unsharp mask with a box blur (boxBlurRgba) of radius (float) radius x 1.75:
    dst = src + (src - blur) x amount, truncated and clamped. A non-finite amount copies.
*/
void unsharpMaskRgba (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double radius, double amount);

/** The same operation as unsharpMaskRgba. */
void unsharpMaskRgbaInto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double radius, double amount);

/** unsharpMaskRgba on a grey plane, with boxBlurAlpha. */
void unsharpMaskAlpha (SxImageAlphaByte& dst, const SxImageAlphaByte& src, double radius, double amount);
