// Filters that make an image of a size their caller gives obey the image-size limit as an
// image file's size does: one pixel above it is refused with each filter's documented
// failure, the limit itself is made.

#include "SegmentationTestSupport.h"
#include "SxFilterTestUtils.h"

#include "core/image/SxImageSizeLimit.h"
#include "filters/colour/SxGreyPlane.h"
#include "filters/segmentation/SxSuperpixelPainting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct ScopedImageSizeLimit
{
    explicit ScopedImageSizeLimit (juce::int64 pixels) { setMaximumImagePixels (pixels); }
    ~ScopedImageSizeLimit() { setMaximumImagePixels (previous); }

    const juce::int64 previous = getMaximumImagePixels();
};
} // namespace

TEST (CallerSizeLimit, OutputSizesAboveTheImageSizeLimitAreRefused)
{
    const ScopedImageSizeLimit limit (1000);
    const auto input = makeBlockImage (60, 40, 3);

    // 40 x 25 is the limit; 40 x 26 one row above it.
    const float atLimit[2] = { 40.9f, 25.5f }, above[2] = { 40.0f, 26.0f };
    std::vector<uint32_t> palette { 42 };
    EXPECT_EQ (paintSuperpixelsWithPalette (input, above, palette, 20, 6), nullptr);
    EXPECT_EQ (palette, std::vector<uint32_t> { 42 });
    const auto painted = paintSuperpixelsWithPalette (input, atLimit, palette, 20, 6);
    ASSERT_NE (painted, nullptr);
    EXPECT_EQ (painted->width * painted->height, 1000);

    auto resized = input.clone();
    resized->resizeLanczos (40.0f, 26.0f);
    EXPECT_TRUE (resized->isEqualTo (input));
    resized->resizeLanczos (40.0f, 25.0f);
    EXPECT_EQ (resized->width * resized->height, 1000);

    // The soft edge mask works on a plane fitted into size x size: 32 x 32 is above the
    // limit and leaves the mask alone, 31 x 31 is made (a flat plane gives zeros).
    const auto flat = filtertest::filledAlpha (20, 20, 128);
    SxImageAlphaByte mask (20, 20);
    std::memset (mask.pixels, 9, 400);
    softEdgeMaskAlpha (*flat, mask, 1.0f, 32.0f);
    EXPECT_EQ (mask.getPixel (10, 10), 9);
    softEdgeMaskAlpha (*flat, mask, 1.0f, 31.0f);
    EXPECT_EQ (mask.getPixel (10, 10), 0);
}
