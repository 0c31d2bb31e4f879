#pragma once

#include "gpu/graph/GPUImageFilterGroup.h"

//==============================================================================
/**
    A Gaussian blur of a requested sigma approximated by box passes, rebuilt for every
    sigma (radius r = sigma / 2):
    - r <= 1.5: one GPUImageFractionalBoxBlurFilter with blurSize r;
    - r <= 12: one GPUImageBoxBlur generated for size r (cached under programKeyPrefix +
      "GPUImageBoxBlur" when the group has a prefix);
    - 2 r <= 175: a sparse GPUImageBox8BlurFilter (spread r / 10) then a dense one;
    - beyond: a GPUImageBox8BlurFilter (4 renders, spread 0.07 r) then a
      GPUImageBox12BlurFilter (3 renders), whatever passes says.
    Every inner filter gets the group's alpha choice; passes is each one's render count.
    A sigma that is not finite counts as 0.

    Targets added to the group go to the terminal filter of the moment: add them after
    every setBlur.
*/
class GPUImageGaussianBlur : public GPUImageFilterGroup
{
public:
    /** Creates the group's own output texture when it has none, stores the alpha
        choice, then rebuildFilters. */
    virtual void setBlur (float sigma, int passes, bool alphaWeighted);

    /** Replaces the inner chain for the sigma (see the class comment). */
    virtual void rebuildFilters (float sigma, int passes);

    float getRadius() const noexcept { return radius; }
    bool isAlphaWeighted() const noexcept { return alphaWeighted; }

protected:
    float radius = 0.0f;
    bool alphaWeighted = false;
};
