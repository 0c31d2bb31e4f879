#pragma once

#include "core/image/SxImageAlphaByte.h"

#include <vector>

//==============================================================================
/*
    The CPU form of the GPU's Gaussian blur group: a sigma picks a cascade of box
    passes (radius r = sigma / 2):
    - r <= 1.5: centre 0.2 and samples r texels each side 0.4 each;
    - r <= 12: with h = r / 2 and n = ceil (h) pairs at 1.5, 3.5, .. texels, the
      outermost weighing 1 - (n - h), the centre 0.5, the others 1;
    - 2 r <= 175: pairs at 1.5 .. 7.5 texels times r / 10 (centre 0.5), then the same
      at spread 1;
    - beyond: the sparse pairs at spread 0.07 r rendered 4 times, then pairs at 1.5 ..
      11.5 texels rendered 3 times.
    Each render is a vertical pass then a horizontal one; a pass samples between texels
    linearly (coordinates clamped to the edge) and rounds its result to bytes, as an
    8-bit framebuffer stores it. Any thread, one writer per mask.
*/

/** One sample of a pass: offset from the centre in texels, and weight. */
struct SxBoxTap
{
    double offset, weight;
};

/** One stage of a cascade: the taps (centre first) and how often it renders. */
struct SxBoxStage
{
    std::vector<SxBoxTap> taps;
    int renders = 1;
};

/** The stages the group chooses for sigma (not finite: 0) with passes renders each
    (0 and 1 render once, at most 64). */
std::vector<SxBoxStage> getBoxCascade (float sigma, int passes);

/** Blurs the mask through the cascade of sigma; the result of the GPU's group within a
    step or two of rounding. */
void boxCascadeBlurAlpha (SxImageAlphaByte& mask, float sigma, int passes);
