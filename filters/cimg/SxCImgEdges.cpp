#include "filters/cimg/SxCImgEdges.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxCImgBridge.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using cimg_library::CImg;

namespace
{
uint8_t saturateByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0;

    return v >= 255.0 ? (uint8_t) 255 : (uint8_t) v;
}

/** Blur with sigmas (sigma, sigma, 0), Neumann edges, Deriche's filter. */
template <typename T>
void blurXY (CImg<T>& image, float sigma)
{
    image.blur (sigma, sigma, 0.0f, 1, false);
}
} // namespace

//==============================================================================
void gradientMagnitudeCImgScheme (SxCImgFloat& field, float sigma, float gamma, bool normalise, int scheme)
{
    if (field.is_empty())
        return;

    if (sigma > 0.0f)
        blurXY (field, sigma);

    SxCImgFloat gx = field.get_gradient ("x", scheme)[0];
    SxCImgFloat gy = field.get_gradient ("y", scheme)[0];

    for (size_t i = 0; i < gx.size(); ++i)
        gx[i] = (float) std::sqrt ((double) gx[i] * gx[i] + (double) gy[i] * gy[i]);

    if (gamma != 1.0f)
        gx.pow (gamma);

    if (normalise)
        gx.normalize (0.0f, 1.0f);

    field.swap (gx);
}

void gradientMagnitudeCImg (SxCImgFloat& field, float sigma, float gamma, bool normalise)
{
    gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 3);
}

CImg<unsigned char> watershedSeeds (const SxCImgFloat& gradient, float threshold)
{
    const int w = gradient.width(), h = gradient.height();
    CImg<unsigned char> seeds (w, h, 1, 1, 0);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float e = gradient (x, y);

            if (! (e < threshold))
                continue;

            const int cx = w >= 3 ? std::clamp (x, 1, w - 2) : x;
            const int cy = h >= 3 ? std::clamp (y, 1, h - 2) : y;
            const int nx[4] = { cx + 1, cx - 1, cx, cx };
            const int ny[4] = { cy, cy, cy + 1, cy - 1 };
            bool lowest = true;

            for (int k = 0; k < 4 && lowest; ++k)
                if (nx[k] >= 0 && nx[k] < w && ny[k] >= 0 && ny[k] < h)
                    lowest = e < gradient (nx[k], ny[k]);

            seeds (x, y) = lowest ? 1 : 0;
        }

    return seeds;
}

CImg<int> growWatershedLabels (const SxCImgFloat& gradient, const CImg<unsigned char>& seeds, std::vector<size_t>& seedPositions)
{
    CImg<int> labels (gradient.width(), gradient.height(), 1, 1, 0);
    seedPositions.clear();

    for (size_t i = 0; i < seeds.size(); ++i)
        if (seeds[i] != 0)
        {
            seedPositions.push_back (i);
            labels[i] = (int) seedPositions.size();
        }

    if (! seedPositions.empty())
        labels.watershed (-gradient, false);

    return labels;
}

//==============================================================================
void SxImageRgbaBytes::gradientMagnitudeMap (float sigma, float gamma, bool normalise)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat field (rgbaToCImgBytes (*this));
                 field /= 255.0f;
                 gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 3);

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                     {
                         const double sum = (double) field (x, y, 0, 0) + field (x, y, 0, 1) + field (x, y, 0, 2);
                         auto* p = reinterpret_cast<uint8_t*> (getLinePointer (y) + x);
                         p[1] = p[2] = p[3] = saturateByte ((double) (float) (sum * 85.0));
                     } });
}

void SxImageAlphaByte::gradientMagnitudeMap (float sigma, float gamma, bool normalise)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat field = alphaToCImgFloat (*this);
                 gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 2);

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                         getLinePointer (y)[x] = saturateByte ((double) (field (x, y) * 255.0f)); });
}

void SxImageAlphaByte::watershedFill (float threshold, float sigma)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat gradient = alphaToCImgFloat (*this);
                 gradientMagnitudeCImgScheme (gradient, sigma, 1.0f, false, 3);
                 const auto seeds = watershedSeeds (gradient, threshold / 255.0f);

                 SxCImgFloat values = alphaToCImgFloat (*this);

                 if (sigma != 0.0f)
                     blurXY (values, sigma);

                 std::vector<size_t> seedPositions;
                 const auto labels = growWatershedLabels (gradient, seeds, seedPositions);

                 for (size_t i = 0; i < labels.size(); ++i)
                     pixels[i] = labels[i] > 0 ? saturateByte (values[seedPositions[(size_t) labels[i] - 1]] * 255.0f) : (uint8_t) 0; });
}

void SxImageRgbaBytes::watershedFill (float threshold, float sigma)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 const SxImageAlphaByte grey (*this);
                 SxCImgFloat gradient = alphaToCImgFloat (grey);
                 gradientMagnitudeCImgScheme (gradient, sigma, 1.0f, false, 3);
                 const auto seeds = watershedSeeds (gradient, threshold);

                 SxCImgBytes colours = rgbaToCImgBytes (*this);

                 if (sigma != 0.0f)
                     blurXY (colours, sigma);

                 std::vector<size_t> seedPositions;
                 const auto labels = growWatershedLabels (gradient, seeds, seedPositions);
                 const size_t plane = (size_t) width * (size_t) height;

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                     {
                         const size_t i = (size_t) y * (size_t) width + (size_t) x;
                         auto* p = reinterpret_cast<uint8_t*> (getLinePointer (y) + x);
                         const int label = labels[i];

                         for (int c = 0; c < 3; ++c)
                             p[c + 1] = label > 0 ? colours[seedPositions[(size_t) label - 1] + (size_t) c * plane] : (uint8_t) 0;
                     } });
}
