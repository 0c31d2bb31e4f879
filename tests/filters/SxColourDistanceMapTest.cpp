/*
 * Checks the colour distance map, which shows how far each pixel's blurred Lab colour lies from
 * the image's mean and stretches the largest distance towards 255. A plain reimplementation
 * supplies the expected pixels for noise images, while two-colour images built by a helper pin
 * down the rounding of the stretch. The remaining cases cover a single colour, use of one image as
 * source and target, and mismatched sizes.
 */
#include "filters/colour/SxColourDistanceMap.h"

#include "filters/SxBoxBlur.h"

#include "SxFilterTestUtils.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
/** The distance d of the text between the Lab bytes of two colours, with means taken
        over an image whose halves hold them.
    */
std::vector<uint32_t> referenceMap (const SxImageRgbaBytes& src, float radius)
{
    SxImageRgbaBytes lab (src.width, src.height);
    src.convertToLabBytes (lab);
    const int n = src.width * src.height;
    uint64_t s[3] = {};
    // Bytes 1 to 3 are summed and alpha is skipped. The image must not be empty, since the sums
    // are divided by n.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            s[c] += (lab.pixels[i] >> (8 * (c + 1))) & 255u;
    int mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = (int) std::min<uint64_t> (s[c] / (uint64_t) n, 255);
    // The blur overwrites lab, so the means have to be taken before it: they describe the
    // unblurred image, the distances the blurred one.
    fractionalBoxBlurRgba (lab, lab, radius);
    std::vector<int> d ((size_t) n);
    int largest = 0;
    for (int i = 0; i < n; ++i)
    {
        int sum = 0;
        for (int c = 0; c < 3; ++c)
        {
            const int v = (int) ((lab.pixels[i] >> (8 * (c + 1))) & 255u) - mean[c];
            sum += v * v;
        }
        // 765 is 3 x 255, so the largest possible sum, 3 x 255 x 255, maps to 255.
        d[(size_t) i] = std::min (sum / 765, 255);
        largest = std::max (largest, d[(size_t) i]);
    }
    std::vector<uint32_t> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // A largest distance of 0 would divide by zero, so a uniform image is set to 0 directly.
        const uint32_t v = largest == 0 ? 0u : (uint32_t) std::min ((int) ((float) d[(size_t) i] * (255.0f / (float) largest)), 255);
        // Alpha is read from lab after the blur, not from src.
        out[(size_t) i] = makePixel (pixelAlpha (lab.pixels[i]), v, v, v);
    }
    return out;
}

SxImageRgbaBytes halves (uint32_t left, uint32_t right)
{
    SxImageRgbaBytes image (8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel (x < 4 ? left : right, x, y);
    return image;
}

// Works only for images made by halves: the first and last pixel of a row stand for equal areas,
// so the truncated average of their bytes is the image's mean.
int largestDistance (const SxImageRgbaBytes& image)
{
    SxImageRgbaBytes lab (image.width, image.height);
    image.convertToLabBytes (lab);
    const uint32_t a = lab.pixels[0], b = lab.pixels[image.width - 1];
    int sumA = 0, sumB = 0;
    for (int c = 1; c <= 3; ++c)
    {
        const int m = (int) ((((a >> (8 * c)) & 255u) + ((b >> (8 * c)) & 255u)) / 2);
        const int va = (int) ((a >> (8 * c)) & 255u) - m, vb = (int) ((b >> (8 * c)) & 255u) - m;
        sumA += va * va;
        sumB += vb * vb;
    }
    return std::min (std::max (sumA, sumB) / 765, 255);
}
} // namespace

TEST (ColourDistanceMap, OneColourGivesZero)
{
    SxImageRgbaBytes image (9, 7), out (9, 7);
    image.fill (makePixel (200, 30, 140, 250));
    colorDistanceMapRgba (image, out, 2.0f);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ (out.pixels[i], makePixel (200, 0, 0, 0));
}

TEST (ColourDistanceMap, HalvesStretchTo254Or255)
{
    // Find grey pairs whose largest distance is 7 and 13: trunc (7 x (255 / 7)) = 254 in
    // single precision, 13 stretches to 255.
    for (int wanted : { 7, 13 })
    {
        bool found = false;
        // The loop searches for a grey whose distance from black has the wanted value and checks
        // only the first one.
        for (uint32_t g = 1; g < 256 && ! found; ++g)
        {
            auto image = halves (makePixel (255, 0, 0, 0), makePixel (255, g, g, g));
            if (largestDistance (image) != wanted)
                continue;
            found = true;
            SxImageRgbaBytes out (8, 4);
            colorDistanceMapRgba (image, out, 0.0f);
            const uint32_t level = wanted == 7 ? 254u : 255u;
            // The truncated mean can lie nearer to one half: bytes 0 and 5 have mean 2, so squares
            // of 4 and 9. Either half may therefore hold the maximum.
            EXPECT_EQ (std::max (pixelRed (out.pixels[0]), pixelRed (out.pixels[7])), level) << wanted;
            EXPECT_EQ (pixelGreen (out.pixels[7]), pixelRed (out.pixels[7]));
            EXPECT_EQ (pixelBlue (out.pixels[7]), pixelRed (out.pixels[7]));
            EXPECT_EQ (pixelAlpha (out.pixels[7]), 255u);
        }
        // Without this, a search that found no grey would pass with nothing checked.
        EXPECT_TRUE (found) << wanted;
    }
}

TEST (ColourDistanceMap, MatchesTheTextOnNoiseAndInPlace)
{
    for (float radius : { 0.0f, 1.0f, 2.5f, 4.0f })
    {
        auto src = makeNoiseRgba (20, 14, (uint32_t) (radius * 10));
        SxImageRgbaBytes out (20, 14);
        colorDistanceMapRgba (*src, out, radius);
        const auto expected = referenceMap (*src, radius);
        ASSERT_TRUE (std::equal (expected.begin(), expected.end(), out.pixels)) << radius;
        // Overwrites src, so the expected map has to be computed first.
        colorDistanceMapRgba (*src, *src, radius);
        EXPECT_TRUE (src->isEqualTo (out));
    }

    SxImageRgbaBytes a (4, 4), b (5, 4);
    colorDistanceMapRgba (a, b, 1.0f);
    // Sizes that differ are refused; the 5 x 4 = 20 target pixels keep the 0 they started with.
    EXPECT_TRUE (std::all_of (b.pixels, b.pixels + 20, [] (uint32_t p)
                              { return p == 0; }));
}
