/*
 * Smooths images along their edges: tensors tell each pixel in which directions it may blur, and
 * CImg's anisotropic blur follows them. The image members share one path: copy the pixels into
 * CImg planes, measure tensors, often at a working size, bring that field to image size, blur, and
 * write the bytes back last. The members work inside runCatchingCImgFailures, while the compute
 * functions let exceptions through to their caller.
 */
#include "filters/cimg/SxCImgSmoothing.h"

#include "filters/colour/SxRatioSketch.h"
#include "filters/blurs/SxMedianFilter.h"
#include "filters/cimg/SxCImgBridge.h"

#include <algorithm>
#include <cmath>
#include <new>

using cimg_library::CImg;

namespace
{
// A long side of 1024 gives 1, 4096 gives 4 and 512 gives 0.5.
float scaleOf (int w, int h) noexcept
{
    return (float) std::max (w, h) / 1024.0f;
}

template <typename T>
void resizeNearest (CImg<T>& image, int w, int h)
{
    // CImg reads negative sizes as percentages, so -100 keeps depth and plane count; the 1 selects
    // nearest-neighbour, which copies whole tensors and never mixes neighbouring ones.
    image.resize (w, h, -100, -100, 1, 0, 0);
}

/** Diffusion tensors (sigma a, alpha b) of a float copy of the planes. */
template <typename T>
SxCImgFloat diffusionTensors (const CImg<T>& planes, float a, float b)
{
    SxCImgFloat field (planes);
    field.diffusion_tensors (0.0f, 1.0f, b, a + 1.0f, false);
    return field;
}

/** The shared field rule of the two colour-plane builders. */
SxCImgFloat tensorsOfPlanes (SxCImgBytes planes, int w, int h, float a, float b, bool resizeBack, bool fullSize)
{
    int workW = w, workH = h;

    if (! fullSize)
    {
        anisotropicWorkingSize (w, h, workW, workH);
        resizeNearest (planes, workW, workH);
    }

    SxCImgFloat field = diffusionTensors (planes, a, b);
    // The factor comes from the image size, not the working size: a 4096-pixel image gets its
    // tensors times 4 although they were measured at about 1001 pixels.
    field *= scaleOf (w, h);

    if (! fullSize && resizeBack)
        resizeNearest (field, w, h);

    return field;
}

// The field must have g's width and height, so working-size fields are resized first. The 0 asks
// for nearest-neighbour lookups, true for CImg's fast Gaussian approximation.
void blurAnisotropic (SxCImgBytes& g, const SxCImgFloat& field, float amplitude, float dl, float da, float precision)
{
    g.blur_anisotropic (field, amplitude, dl, da, precision, 0, true);
}

void blurAndSharpen (SxCImgBytes& g, float s)
{
    if (s != 0.0f)
        g.blur (s, 1, false);

    // false selects inverse diffusion; the three values after it belong to the shock-filter
    // variant.
    g.sharpen (4000.0f, false, 1.0f, 0.0f, 0.0f);
}
} // namespace

//==============================================================================
void anisotropicWorkingSize (int w, int h, int& workW, int& workH) noexcept
{
    SxBounds rect { 0.0f, 0.0f, (float) w, (float) h };
    fitRectCentredInside (rect, { 0.0f, 0.0f, 1000.0f, 1000.0f });
    // The + 1 after truncation keeps both sides at least 1: 4000 x 2 fits as 1000 x 0.5 and gives
    // 1001 x 1.
    workW = (int) (rect.right - rect.left) + 1;
    workH = (int) (rect.bottom - rect.top) + 1;
}

int anisotropicBlurRuns (int passes) noexcept
{
    return std::clamp (passes, 1, maxAnisotropicPasses);
}

void anisotropicQualitySettings (int quality, float& angleStep, float& gaussPrecision) noexcept
{
    // A wider angle step walks fewer directions per pixel: 70 walks 6, 95 walks 4 and 130 walks 3.
    angleStep = quality == 2 ? 70.0f : quality == 1 ? 95.0f
                                                    : 130.0f;
    gaussPrecision = quality == 2 || quality == 1 ? 1.1f : 0.65f;
}

SxCImgFloat computeDiffusionTensorsRgba (const SxImageRgbaBytes& image, float sigma, float alpha, bool resizeBack, bool fullSize)
{
    if (image.isEmpty())
        return {};

    return tensorsOfPlanes (rgbaToCImgBytes (image), image.width, image.height, sigma, alpha, resizeBack, fullSize);
}

SxCImgFloat computeDiffusionTensorsAlpha (const SxImageAlphaByte& image, float sigma, float alpha, bool resizeBack, bool fullSize)
{
    if (image.isEmpty())
        return {};

    // The grey plane repeated in all three planes.
    const size_t n = (size_t) image.width * (size_t) image.height;
    // Structure tensors add up over the planes, so three copies give the same field as a colour
    // image with equal R, G and B; a single plane would count each gradient once.
    SxCImgBytes planes ((unsigned) image.width, (unsigned) image.height, 1, 3);

    for (size_t c = 0; c < 3; ++c)
        std::copy (image.pixels, image.pixels + n, planes.data() + c * n);

    return tensorsOfPlanes (planes, image.width, image.height, sigma, alpha, resizeBack, fullSize);
}

SxCImgFloat computeSmoothedStructureTensorsRgba (const SxImageRgbaBytes& image, float a, float b)
{
    if (image.isEmpty())
        return {};

    int workW = 0, workH = 0;
    anisotropicWorkingSize (image.width, image.height, workW, workH);

    SxCImgBytes planes = rgbaToCImgBytes (image);
    resizeNearest (planes, workW, workH);

    // The float copy keeps fractions through the blur and the stretch to 0..255.
    SxCImgFloat values (planes);
    values.blur (b, 1, false);
    values.normalize (0.0f, 255.0f);

    SxCImgFloat field = values.get_structure_tensors (true);
    field.blur (a + 1.0f, 1, false);
    return field;
}

//==============================================================================
void SxImageRgbaBytes::smoothAnisotropicCImg (float sigma, float alpha, int passes)
{
    if (isEmpty() || ! std::isfinite (sigma) || ! std::isfinite (alpha))
        return;

    runCatchingCImgFailures ([&]
                             {
                 // Measured once on the unsmoothed image and reused, so later runs still follow
                 // the original edges.
                 const SxCImgFloat field = computeDiffusionTensorsRgba (*this, sigma, alpha, true, false);
                 SxCImgBytes planes = rgbaToCImgBytes (*this);

                 for (int run = 0; run < anisotropicBlurRuns (passes); ++run)
                     blurAnisotropic (planes, field, 60.0f, 0.8f, 30.0f, 1.1f);

                 cimgBytesToRgba (planes, *this); });
}

void SxImageAlphaByte::smoothAnisotropicTwoStage (float sigma, float alpha, int passes)
{
    if (isEmpty() || ! std::isfinite (sigma) || ! std::isfinite (alpha))
        return;

    runCatchingCImgFailures ([&]
                             {
                 const SxCImgFloat field = computeDiffusionTensorsAlpha (*this, sigma, alpha, true, false);
                 SxCImgBytes g = alphaToCImgBytes (*this);
                 // The first run walks 5 directions (75 degrees apart); the later ones walk 3 (135
                 // apart) with longer steps, on the same field.
                 blurAnisotropic (g, field, 30.0f, 1.1f, 75.0f, 1.1f);

                 for (int run = 1; run < anisotropicBlurRuns (passes); ++run)
                     blurAnisotropic (g, field, 30.0f, 2.0f, 135.0f, 0.65f);

                 cimgBytesToAlpha (g, *this); });
}

void SxImageAlphaByte::smoothAnisotropicCImg (float sigma, float sketchStrength, bool prefilter, int quality, int passes)
{
    if (isEmpty() || ! std::isfinite (sigma) || ! std::isfinite (sketchStrength))
        return;

    runCatchingCImgFailures ([&]
                             {
                 const int w = width, h = height;
                 const float m = scaleOf (w, h);

                 // Work on a copy so that a failure leaves the image as it was.
                 auto work = clone();

                 if (prefilter)
                 {
                     // The cast truncates: a 3000-pixel side gives 2, a side below 1024 gives 0.
                     medianFilterAlpha (*work, *work, (int) m);
                     ratioSketchAlpha (*work, *work, m * sketchStrength, 1.0f, 0.2f);
                 }

                 SxCImgBytes g = alphaToCImgBytes (*work);
                 int workW = 0, workH = 0;
                 anisotropicWorkingSize (w, h, workW, workH);
                 SxCImgFloat field;

                 // For 4000 x 3000 the tensors come from 1001 x 751 and are scaled by m. An 800 x
                 // 600 image would grow instead, so it is measured at its own size and its tensors
                 // stay unscaled.
                 if (workW < w)
                 {
                     resizeNearest (g, workW, workH);
                     field = diffusionTensors (g, sigma, 0.0f);
                     field *= m;
                     resizeNearest (field, w, h);
                     // g was shrunk for the measurement, so it is loaded again at full size before
                     // the blur.
                     g = alphaToCImgBytes (*work);
                 }
                 else
                 {
                     field = diffusionTensors (g, sigma, 0.0f);
                 }

                 float angleStep = 0.0f, precision = 0.0f;
                 anisotropicQualitySettings (quality, angleStep, precision);
                 blurAnisotropic (g, field, 30.0f, 2.0f, angleStep, precision);

                 for (int run = 1; run < anisotropicBlurRuns (passes); ++run)
                 {
                     // Each further run measures new tensors on the planes as blurred so far, at
                     // full size and without m.
                     field = diffusionTensors (g, sigma, 0.0f);
                     blurAnisotropic (g, field, 30.0f, 2.0f, angleStep, precision);
                 }

                 cimgBytesToAlpha (g, *this); });
}

void SxImageAlphaByte::smoothAnisotropicSharpened (float sigma, bool equalize)
{
    if (isEmpty() || ! std::isfinite (sigma))
        return;

    runCatchingCImgFailures ([&]
                             {
                 const int w = width, h = height;
                 const float m = scaleOf (w, h);
                 auto work = clone();
                 medianFilterAlpha (*work, *work, (int) ((m + 1.0f) * 0.5f));

                 const float s = 0.3f * m;
                 SxCImgBytes g = alphaToCImgBytes (*work);
                 // Sharpened before measuring, so the tensors see crisper edges. The pair runs
                 // again below on a fresh full-size copy, because this g is about to be shrunk.
                 blurAndSharpen (g, s);

                 int workW = 0, workH = 0;
                 anisotropicWorkingSize (w, h, workW, workH);
                 resizeNearest (g, workW, workH);
                 SxCImgFloat field = diffusionTensors (g, sigma, 0.0f);
                 field *= m;
                 resizeNearest (field, w, h);

                 g = alphaToCImgBytes (*work);
                 blurAndSharpen (g, s);
                 blurAnisotropic (g, field, 30.0f, 0.8f, 30.0f, 1.1f);

                 if (equalize)
                 {
                     // Contrast is changed only after the blur, so the tensors are not affected by
                     // it.
                     g.equalize (256);
                     g.normalize (0, 255);
                 }

                 cimgBytesToAlpha (g, *this); });
}
