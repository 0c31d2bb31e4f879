#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxCImg.h"

//==============================================================================
/*
    Edge-preserving smoothing with CImg's anisotropic blur, steered by tensor fields
    from CImg's diffusion_tensors or structure tensors (the members
    SxImageRgbaBytes::smoothAnisotropicCImg and SxImageAlphaByte::
    smoothAnisotropicTwoStage, ::smoothAnisotropicCImg and ::smoothAnisotropicSharpened
    are defined with these).

    Fields are computed on a working copy whose long side is 1001 pixels (see
    anisotropicWorkingSize) and scaled by m = max (w, h) / 1024 so that their strength
    matches the full image; the blur itself runs at full size. Resizes are CImg's
    nearest-neighbour resize. Blurs are Deriche's filter with Neumann edges.

    Non-finite sigmas leave the image unchanged; CImg failures (memory) too. Passes
    above maxAnisotropicPasses act as that many. Caller's thread, no state.
*/

/** The most anisotropic blur passes one call runs. */
constexpr int maxAnisotropicPasses = 100;

/** The working size for a w x h image: (0, 0, w, h) fitted into (0, 0, 1000, 1000),
    plus 1 each way (4000 x 3000 gives 1001 x 751; small images grow to it). */
void anisotropicWorkingSize (int w, int h, int& workW, int& workH) noexcept;

/** How many times the anisotropic blur runs for a pass count: once for 0 and 1,
    then one more per pass, up to maxAnisotropicPasses. */
int anisotropicBlurRuns (int passes) noexcept;

/** The angle step and Gaussian precision of SxImageAlphaByte::smoothAnisotropicCImg's
    quality: 2 gives (70, 1.1), 1 gives (95, 1.1), anything else (130, 0.65). */
void anisotropicQualitySettings (int quality, float& angleStep, float& gaussPrecision) noexcept;

/** The field of R, G, B: diffusion tensors (sharpness 0, anisotropy 1, alpha b, sigma
    a + 1) of the planes (0..255), on the working size unless fullSize, every value
    times m; resized back to the image when resizeBack and not fullSize. Empty for an
    empty image. Throws CImg's exceptions and std::bad_alloc. */
SxCImgFloat computeDiffusionTensorsRgba (const SxImageRgbaBytes& image, float sigma, float alpha, bool resizeBack, bool fullSize);

/** The same with the grey bytes in all three planes. */
SxCImgFloat computeDiffusionTensorsAlpha (const SxImageAlphaByte& image, float sigma, float alpha, bool resizeBack, bool fullSize);

/** Structure tensors at the working size: planes blurred by b (a negative b is that
    percentage of the larger side), normalised to 0..255, CImg's forward-backward
    structure tensors, blurred by a + 1 (same rule). Not scaled, not resized back. */
SxCImgFloat computeSmoothedStructureTensorsRgba (const SxImageRgbaBytes& image, float a, float b);
