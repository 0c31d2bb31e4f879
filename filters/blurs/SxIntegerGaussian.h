#pragma once

#include <cstdint>
#include <vector>

//==============================================================================
/*
    The integer Gaussian behind SxImageAlphaByte::gaussianBlurInPlace (declared with
    the image, defined in filters/blurs/SxIntegerGaussian.cpp).

    Its kernel is an integer table of offsets -L .. L whose centre weighs 255 and
    whose outer weights fall to about 1/255 of that; the last offset +L never takes
    part, so a line is filtered with the 2L taps -L .. L - 1, the first and last byte
    of the line repeated beyond its ends, and the integer sum divided (truncating) by
    the sum of those taps.
*/

/** The largest radius the integer Gaussian honours; a larger one (or infinity) acts
    as this one. It bounds the tables (about 13,500 taps each side) and keeps every
    weighted sum inside 32 bits.
*/
constexpr double maxIntegerGaussianRadius = 10000.0;

/** The kernel of one radius: weights[i] is the weight of offset i - halfLength,
    for the offsets -halfLength .. halfLength (2 halfLength + 1 entries); total is the
    sum of the offsets -halfLength .. halfLength - 1.
*/
struct SxIntegerGaussianKernel
{
    int halfLength = 0;
    std::vector<int32_t> weights;
    int64_t total = 0;
};

/** The kernel for a radius (its absolute value is used; NaN gives radius 0).
    Any thread.
*/
SxIntegerGaussianKernel makeIntegerGaussianKernel (double radius);
