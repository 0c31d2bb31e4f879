/*
 * Builds the map in passes over dst: Lab bytes, channel means, blur, squared distance from the
 * means, then the stretch. The means are taken before the blur, so blurred pixels are measured
 * against the mean of the unblurred image. After the conversion src is not read again, which is
 * why it may be the same image as dst.
 */
#include "filters/colour/SxColourDistanceMap.h"

#include "core/image/SxPixelOps.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>

void colorDistanceMapRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return;

    src.convertToLabBytes (dst);

    const size_t count = (size_t) dst.width * (size_t) dst.height;
    uint64_t sums[3] = {};

    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t p = dst.pixels[i];
        sums[0] += pixelRed (p);
        sums[1] += pixelGreen (p);
        sums[2] += pixelBlue (p);
    }

    const auto mean = [count] (uint64_t sum)
    { return (int) std::min<uint64_t> (sum / count, 255); };
    const int meanL = mean (sums[0]), meanA = mean (sums[1]), meanB = mean (sums[2]);

    fractionalBoxBlurRgba (dst, dst, radius);

    int largest = 0;

    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t p = dst.pixels[i];
        const int dl = (int) pixelRed (p) - meanL, da = (int) pixelGreen (p) - meanA, db = (int) pixelBlue (p) - meanB;
        // The distance stays squared. As 765 is 3 x 255, the largest sum, 3 x 255 x 255 = 195075,
        // gives exactly 255, and sums below 765 give 0.
        const int d = std::min ((dl * dl + da * da + db * db) / 765, 255);
        largest = std::max (largest, d);
        dst.pixels[i] = makePixel (pixelAlpha (p), (uint32_t) d, (uint32_t) d, (uint32_t) d);
    }

    // Every distance 0 (one colour): the map stays 0; 0 x (255 / 0) would not be a number.
    if (largest == 0)
        return;

    const float stretch = 255.0f / (float) largest;

    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t p = dst.pixels[i];
        const auto v = (uint32_t) truncToByte ((float) pixelRed (p) * stretch);
        dst.pixels[i] = makePixel (pixelAlpha (p), v, v, v);
    }
}
