// Ink lines along a grey plane's flow: smoothing along its direction map on the GPU, a
// local-mean threshold on the CPU, then a light smoothing of the lines.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/SxBoxBlur.h"
#include "gpu/GLFailureScope.h"

#include <cmath>
#include <cstring>

namespace
{
/** Smoothing passes are bounded: settings come from outside. */
constexpr double maxInkSmoothingPasses = 64.0;

/** The plane smoothed along the map as grey, then its channel average; false (the
    plane as it was) when the GPU step fails. */
bool smoothAlongMap (SxImageAlphaByte& plane, const SxImageRgbaBytes& tensorMap, float length, float docScale, int passes)
{
    SxImageRgbaBytes grey (plane.width, plane.height);
    grey.copyFromAlphaByte (plane);

    if (! grey.smoothAnisotropicGpu (tensorMap, length, docScale, passes))
        return false;

    plane.setFromRgbaAverage (grey);
    return true;
}
} // namespace

bool SxImageAlphaByte::flowInkLines (float smoothing, float thresholdFactor, float tensorSigma)
{
    GLFailureScope failures;
    const double passes = std::trunc ((double) smoothing * 5.0 + 1.0);

    if (! std::isfinite (smoothing) || ! std::isfinite (thresholdFactor) || ! std::isfinite (tensorSigma) || passes > maxInkSmoothingPasses)
    {
        GLFailureScope::report ("flow ink lines refused smoothing " + juce::String (smoothing) + ", threshold factor "
                                + juce::String (thresholdFactor) + " or tensor sigma " + juce::String (tensorSigma));
        return false;
    }

    if (width <= 0 || height <= 0 || pixels == nullptr)
        return true;

    const float f = (float) std::max (width, height) / 1024.0f;

    // The direction map of a copy fitted into 1000 x 1000, whatever the plane's size.
    SxBounds box { 0.0f, 0.0f, (float) width, (float) height };
    fitRectCentredInside (box, { 0.0f, 0.0f, 999.0f, 999.0f });
    SxImageAlphaByte small ((int) (box.right - box.left) + 1, (int) (box.bottom - box.top) + 1);
    small.drawImage (*this, getBounds(), small.getBounds(), 1);
    SxImageRgbaBytes tensorMap (small.width, small.height);
    tensorMap.copyFromAlphaByte (small);

    if (! tensorMap.computeTensorAngleMapGpu (0.0f, tensorSigma, true))
        return false;

    // Work on a copy: the plane changes only when every GPU step worked.
    SxImageAlphaByte plane (*this);

    if (! smoothAlongMap (plane, tensorMap, 7.5f, f, (int) std::max (passes, 0.0)))
        return false;

    // Dark against the local mean becomes a line: 255 after the inversion, else 0.
    SxImageAlphaByte blurred (plane.width, plane.height);
    fractionalBoxBlurAlpha (plane, blurred, f * thresholdFactor);

    for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
        plane.pixels[i] = (double) blurred.pixels[i] - 10.200000151991844 > (double) plane.pixels[i] ? 255 : 0;

    if (! smoothAlongMap (plane, tensorMap, 3.5f, f * 0.5f, 1))
        return false;

    std::memcpy (pixels, plane.pixels, (size_t) width * (size_t) height);
    return true;
}
