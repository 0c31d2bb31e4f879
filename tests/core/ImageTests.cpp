/*
 * Checks the RGBA byte image class through its public calls, from construction and reference
 * counting to pixel access, sampling and scaled drawing. Simple cases compare against values
 * worked out by hand. The harder ones fill images from fixed seeds and compare each result exactly
 * with a plain scalar calculation, so a rounding difference of one step in a byte fails. Most
 * tests build their own images and stand alone, but the image name counter and the product folder
 * name are process-wide: the naming test needs its images created in the written order, and the
 * page file test must put the folder name back.
 */
#include "ImageTestSupport.h"

#include "core/base/SxTestHooks.h"
#include "core/image/SxImageRgbaFloat.h"
#include "core/image/SxPixelBuffer.h"
#include "core/properties/SxProductFolder.h"
#include "tests/core/PixelReference.h"
#include "tests/core/SimdPathTesting.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <random>

namespace
{
    // An opaque pixel in which only the red byte varies, so an expected sample comes down to one
    // number.
    constexpr uint32_t red (uint32_t r) { return makePixel (255, r, 0, 0); }

    // The size is compared first because getPixel gives 0 outside the image: without that check,
    // an image that is too small could still match an expected transparent border.
    bool sameAs (const SxImageRgbaBytes& image, int width, int height, std::function<uint32_t (int, int)> expected)
    {
        if (image.width != width || image.height != height)
            return false;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixel (x, y) != expected (x, y))
                    return false;

        return true;
    }

    // Reports its own destruction through a flag that it holds by reference, so the flag must
    // outlive the object.
    struct DestructionProbe : SxImageRgbaBytes
    {
        explicit DestructionProbe (bool& flag) : SxImageRgbaBytes (2, 2), destroyed (flag) {}
        ~DestructionProbe() override { destroyed = true; }
        bool& destroyed;
    };
} // namespace

//==============================================================================
TEST (ImageConstruction, NewImageIsTransparentBlackOwnedAndNamedByTheCounter)
{
    // Peeking doesn't use the number up, so the first image below is named next. The empty image
    // and the clone each take a number too, giving next + 1 and next + 2; another image created in
    // between would shift these names.
    const auto next = peekNextImageNumber();
    SxImageRgbaBytes image (3, 2);

    EXPECT_EQ (image.name, juce::String (next));
    EXPECT_TRUE (image.ownsPixels);
    EXPECT_FALSE (image.pagedOut);
    EXPECT_EQ (image.getReferenceCount(), 1);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (image.pixels[i], 0u);

    SxImageRgbaBytes empty;
    EXPECT_EQ (empty.name, juce::String (next + 1));
    EXPECT_EQ (empty.pixels, nullptr);
    EXPECT_FALSE (empty.ownsPixels);

    const auto copy = image.clone();
    EXPECT_EQ (copy->name, juce::String (next + 2));
    EXPECT_TRUE (copy->isEqualTo (image));
    EXPECT_NE (copy->pixels, image.pixels);
}

TEST (ImageConstruction, NegativeOrOverflowingSizesFailWithBadAlloc)
{
    // Covers a negative width, a negative height, the most negative int, and a product of about
    // 4.6e18 pixels, which can't be allocated even at one byte each.
    const std::pair<int, int> sizes[] = { { -1, 1 }, { 1, -1 }, { INT_MIN, 2 }, { INT_MAX, INT_MAX } };

    for (const auto& [w, h] : sizes)
    {
        EXPECT_THROW (SxImageRgbaBytes (w, h), std::bad_alloc) << w << " x " << h;
        EXPECT_THROW (SxImageAlphaByte (w, h), std::bad_alloc) << w << " x " << h;
        EXPECT_THROW (SxImageRgbaFloat (w, h), std::bad_alloc) << w << " x " << h;
    }

    SxImageRgbaBytes image (2, 2);
    EXPECT_THROW (image.resize (-4, 4, sxQualityAutomatic), std::bad_alloc);
    EXPECT_EQ (image.width, 2); // unchanged after the failure
    EXPECT_NE (image.pixels, nullptr);

    // A zero dimension is a valid empty buffer and doesn't throw; otherwise the size is the plain
    // product, 3 x 5 x 4 = 60 bytes.
    EXPECT_EQ (checkedPixelBufferSize (0, 5, 4), 0u);
    EXPECT_EQ (checkedPixelBufferSize (3, 5, 4), 60u);
}

TEST (ImageConstruction, WrappingImageLeavesTheBufferAlone)
{
    uint32_t buffer[6] = { 1, 2, 3, 4, 5, 6 };

    {
        // Pixels lie row by row, so (2, 1) is element 1 x 3 + 2 = 5, holding 6. The inner scope
        // destroys the wrapper before the buffer is checked, which covers its destructor as well
        // as its writes.
        SxImageRgbaBytes wrapper (3, 2, buffer);
        EXPECT_FALSE (wrapper.ownsPixels);
        EXPECT_EQ (wrapper.getPixel (2, 1), 6u);
        wrapper.setPixel (99, 0, 0);
    }

    EXPECT_EQ (buffer[0], 99u);
    EXPECT_EQ (buffer[5], 6u);

    // Resizing a wrapper gives it its own buffer and leaves the wrapped one intact.
    SxImageRgbaBytes wrapper (3, 2, buffer);
    wrapper.resize (6, 4, sxQualityNearest);
    EXPECT_TRUE (wrapper.ownsPixels);
    EXPECT_NE (wrapper.pixels, buffer);
    EXPECT_EQ (buffer[5], 6u);
}

TEST (ImageConstruction, ReleaseDestroysOnlyWithTheLastReference)
{
    bool destroyed = false;
    // A new image starts with a count of one, so after one retain it takes two releases to destroy
    // it. The pointer must not be used after the second.
    auto* image = new DestructionProbe (destroyed);
    image->retain();
    EXPECT_EQ (image->getReferenceCount(), 2);

    image->release();
    EXPECT_FALSE (destroyed);
    image->release();
    EXPECT_TRUE (destroyed);

    destroyed = false;
    {
        // adopt takes over the reference the new object already has instead of adding one, which
        // is why copying the handle gives exactly 2. After first.reset() the remaining reference
        // goes when second leaves the scope.
        auto first = SxRef<SxImageRgbaBytes>::adopt (new DestructionProbe (destroyed));
        auto second = first;
        EXPECT_EQ (second->getReferenceCount(), 2);
        first.reset();
        EXPECT_FALSE (destroyed);
    }
    EXPECT_TRUE (destroyed);
}

TEST (ImageConstruction, PagedOutImageDeletesItsPageFileOnDestruction)
{
    // Gives the test a folder of its own, and has to come before getPageFile, whose result lies in
    // the product folder. At the end the folder is deleted before the usual name is restored; in
    // the other order deleteRecursively would act on the real product folder.
    setProductFolderName ("VantrokeImageTests");
    auto image = std::make_unique<SxImageRgbaBytes> (1, 1);
    const auto pageFile = image->getPageFile();

    EXPECT_EQ (pageFile.getFileName(), image->name + ".tmp");
    EXPECT_EQ (pageFile.getParentDirectory(), getProductFolder());
    ASSERT_TRUE (pageFile.create());

    // Set by hand, as nothing was really paged out: the file created above merely stands ready for
    // the destructor to delete.
    image->pagedOut = true;
    image.reset();
    EXPECT_FALSE (pageFile.exists());
    getProductFolder().deleteRecursively();
    setProductFolderName ("Vantroke");
}

//==============================================================================
TEST (ImageFromJuce, PremultipliedPixelsAreStraightened)
{
    juce::Image source (juce::Image::ARGB, 3, 1, true);

    {
        // Raw premultiplied values are written here, and the scope ends the bitmap access before
        // the image is converted.
        const juce::Image::BitmapData data (source, juce::Image::BitmapData::writeOnly);
        auto* p = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (0));
        p[0].setARGB (128, 16, 32, 64);   // blue 64, green 32, red 16, alpha 128
        p[1].setARGB (0, 90, 90, 90);     // colour under zero alpha
        p[2].setARGB (255, 1, 2, 3);
    }

    const SxImageRgbaBytes image (source);
    // Straightening is colour x 255 / alpha, truncated: 16 x 255 / 128 = 31.875 gives 31, 32 gives
    // 63 and 64 gives 127. Zero alpha yields a fully zero pixel, whatever colour was stored, and
    // opaque pixels pass unchanged.
    EXPECT_EQ (image.getPixel (0, 0), makePixel (128, 31, 63, 127));
    EXPECT_EQ (image.getPixel (1, 0), 0u);
    EXPECT_EQ (image.getPixel (2, 0), makePixel (255, 1, 2, 3));

    uint8_t bytes[4];
    image.getPixelBytes (bytes, 0, 0);
    EXPECT_EQ (bytes[0], 128);
    EXPECT_EQ (bytes[1], 31);
    EXPECT_EQ (bytes[2], 63);
    EXPECT_EQ (bytes[3], 127);
}

TEST (ImageFromJuce, RgbAndSingleChannelBecomeOpaque)
{
    juce::Image rgb (juce::Image::RGB, 2, 1, true);
    rgb.setPixelAt (1, 0, juce::Colour ((juce::uint8) 10, 20, 30));
    EXPECT_EQ (SxImageRgbaBytes (rgb).getPixel (1, 0), makePixel (255, 10, 20, 30));
    EXPECT_EQ (SxImageRgbaBytes (rgb).getPixel (0, 0), makePixel (255, 0, 0, 0));

    juce::Image grey (juce::Image::SingleChannel, 1, 1, true);
    juce::Image::BitmapData (grey, juce::Image::BitmapData::writeOnly).getLinePointer (0)[0] = 77;
    EXPECT_EQ (SxImageRgbaBytes (grey).getPixel (0, 0), makePixel (255, 77, 77, 77));

    // The braces matter: with round brackets this line would declare a function instead of an
    // image.
    const SxImageRgbaBytes fromNull { juce::Image() };
    EXPECT_TRUE (fromNull.isEmpty());
}

//==============================================================================
TEST (ImagePixelAccess, OutsideReadsGiveTransparentBlackOrNothing)
{
    auto image = makeNoiseImage (4, 3);
    // One step past each of the four edges of the 4 x 3 image, then the int extremes.
    const std::pair<int, int> outside[] = { { -1, 0 }, { 4, 0 }, { 0, -1 }, { 0, 3 }, { INT_MIN, INT_MAX } };

    for (const auto& [x, y] : outside)
    {
        EXPECT_EQ (image.getPixel (x, y), 0u);
        // A marker value that shows an outside read leaves the caller's variable as it was.
        uint32_t untouched = 0xdeadbeef;
        image.getPixelIfInside (untouched, x, y);
        EXPECT_EQ (untouched, 0xdeadbeefu);
    }

    uint32_t inside = 0;
    image.getPixelIfInside (inside, 3, 2);
    EXPECT_EQ (inside, image.getLinePointer (2)[3]);
    // The stride is in bytes: 4 pixels of 4 bytes.
    EXPECT_EQ (image.getLineStride(), 16);
    EXPECT_EQ (image.getBounds(), (SxBounds { 0, 0, 4, 3 }));
}

TEST (ImagePixelAccess, RowsAndColumnsRoundTrip)
{
    auto image = makeNoiseImage (5, 3);
    SxImageRgbaBytes copy (5, 3);
    uint32_t row[5], column[3];

    for (int y = 0; y < 3; ++y)
    {
        image.getRow (row, y);
        copy.setRow (row, y);
    }

    EXPECT_TRUE (copy.isEqualTo (image));

    // Column 4 of the source goes into column 0 of the copy and is read back into the same array.
    // That overwrites the copy's first column, so the two images must differ afterwards.
    image.getColumn (column, 4);
    copy.writeColumn (column, 0);
    copy.readColumn (column, 0);

    for (int y = 0; y < 3; ++y)
        EXPECT_EQ (column[y], image.getPixel (4, y));

    EXPECT_FALSE (copy.isEqualTo (image));
    EXPECT_FALSE (copy.isEqualTo (SxImageRgbaBytes (3, 5)));
}

TEST (ImagePixelAccess, CopyPixelsFromASmallerImageFillsTheTopLeft)
{
    const auto small = makeNoiseImage (2, 2);
    SxImageRgbaBytes large (3, 3);
    // The larger image starts transparent black, and the pixels beyond the 2 x 2 corner must stay
    // so.
    large.copyPixelsFrom (small);

    EXPECT_TRUE (sameAs (large, 3, 3, [&] (int x, int y) { return x < 2 && y < 2 ? small.getPixel (x, y) : 0u; }));
}

//==============================================================================
TEST (ImageSampling, BilinearTruncatesAndClampsOutsideCoordinates)
{
    SxImageRgbaBytes image (2, 2);
    image.setPixel (red (0), 0, 0);
    image.setPixel (red (255), 1, 0);
    image.setPixel (red (40), 0, 1);
    image.setPixel (red (80), 1, 1);

    uint32_t out = 0;
    // Halfway between 0 and 255 is 127.5, which truncates to 127.
    image.sampleAt (out, 0.5f, 0.0f, sxQualityBilinear);
    EXPECT_EQ (out, red (127));

    image.sampleAt (out, -5.0f, -5.0f, sxQualityBilinear);
    EXPECT_EQ (out, red (0));

    // A NaN coordinate counts as 0 and a huge one clamps to the last row, so this reads pixel (0,
    // 1).
    image.sampleAt (out, std::numeric_limits<float>::quiet_NaN(), 1e30f, sxQualityBilinear);
    EXPECT_EQ (out, red (40));
}

TEST (ImageSampling, EveryQualityReturnsTheCornerPixelsExactly)
{
    const auto image = makeNoiseImage (5, 4);

    for (int quality : { 0, 1, 2, 3, 4, 50, -1 })
    {
        uint32_t out = 0;
        // (4, 3) is the last pixel of the 5 x 4 image, with no neighbour to its right or below.
        image.sampleAt (out, 4.0f, 3.0f, quality);
        EXPECT_EQ (out, image.getPixel (4, 3)) << "quality " << quality;
        image.sampleAt (out, 0.0f, 0.0f, quality);
        EXPECT_EQ (out, image.getPixel (0, 0)) << "quality " << quality;
    }
}

TEST (ImageSampling, CubicModesKeepAFlatImageFlat)
{
    SxImageRgbaBytes image (6, 6);

    for (int i = 0; i < 36; ++i)
        image.pixels[i] = makePixel (200, 13, 128, 255);

    // The points run along a diagonal; 0.25 and 4.9 fall in the outermost cells, where a cubic
    // neighbourhood reaches past the edge. The result stays flat there only if the weights still
    // total one.
    for (int quality : { 2, 3, -1 })
        for (float t : { 0.25f, 1.5f, 2.75f, 4.9f })
        {
            uint32_t out = 0;
            image.sampleAt (out, t, 5.0f - t, quality);
            EXPECT_EQ (out, makePixel (200, 13, 128, 255)) << quality << " at " << t;
        }
}

TEST (ImageSampling, BicubicIsTheUnnormalisedKernelSum)
{
    const auto image = makeNoiseImage (6, 5, 21);
    std::mt19937 generator (4);
    // The range goes past the 6 x 5 image on every side, so clamping of the position is tested
    // too.
    std::uniform_real_distribution<float> position (-1.0f, 6.5f);

    for (int n = 0; n < 300; ++n)
    {
        const float x = position (generator), y = position (generator);
        const float cx = std::clamp (x, 0.0f, 5.0f), cy = std::clamp (y, 0.0f, 4.0f);
        const int ix = (int) cx, iy = (int) cy;
        const float fx = cx - (float) ix, fy = cy - (float) iy;
        // Weights for the columns ix - 1 to ix + 2 by their distance from the point: for fx = 0.25
        // these are 1.25, 0.25, 0.75 and 1.75.
        const float wx[] = { cubicKernel (fx + 1), cubicKernel (fx), cubicKernel (1 - fx), cubicKernel (2 - fx) };
        const float wy[] = { cubicKernel (fy + 1), cubicKernel (fy), cubicKernel (1 - fy), cubicKernel (2 - fy) };
        uint32_t expected = 0;

        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;

            // Neighbours outside the image repeat the edge pixel, and the sum isn't divided by the
            // total weight. The comparison is exact, so reordering these float operations could
            // change a truncated byte.
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    sum += (float) ((image.getPixel (std::clamp (ix - 1 + i, 0, 5), std::clamp (iy - 1 + j, 0, 4)) >> (8 * c)) & 0xff) * wx[i] * wy[j];

            expected |= (uint32_t) truncToByte (sum + 0.5f) << (8 * c);
        }

        uint32_t out = 0;
        image.sampleAt (out, x, y, sxQualityBicubic);
        ASSERT_EQ (out, expected) << x << ", " << y;
    }
}

TEST (ImageSampling, BicubicOvershootIsClamped)
{
    SxImageRgbaBytes image (4, 1);
    // A step between columns 1 and 2. At 2.25 the columns read are 1, 2, 3 and 3 again, and the
    // negative outer weight falls on the 0, pushing the sum above 255. At 0.75 that weight's
    // opposite number falls on the only 255, pushing it below 0.
    const uint32_t values[] = { 0, 0, 255, 255 };

    for (int x = 0; x < 4; ++x)
        image.setPixel (red (values[x]), x, 0);

    uint32_t out = 0;
    image.sampleAt (out, 1.5f, 0.0f, sxQualityBicubic);
    EXPECT_EQ (pixelRed (out), 128u);   // 127.5 + 0.5, truncated
    image.sampleAt (out, 2.25f, 0.0f, sxQualityBicubic);
    EXPECT_EQ (pixelRed (out), 255u);   // overshoot above 255 is clamped
    image.sampleAt (out, 0.75f, 0.0f, sxQualityBicubic);
    EXPECT_EQ (pixelRed (out), 0u);     // and below 0
}

TEST (ImageSampling, LerpPixelTruncatesEachByte)
{
    uint32_t p = makePixel (0, 10, 255, 100);
    lerpPixel (p, makePixel (255, 20, 0, 100), 0.5f);
    EXPECT_EQ (p, makePixel (127, 15, 127, 100));

    p = makePixel (1, 2, 3, 4);
    lerpPixel (p, makePixel (9, 9, 9, 9), 0.0f);
    EXPECT_EQ (p, makePixel (1, 2, 3, 4));
    // Starts from the pixel the zero weight left unchanged, so both ends of the range must be
    // exact.
    lerpPixel (p, makePixel (9, 9, 9, 9), 1.0f);
    EXPECT_EQ (p, makePixel (9, 9, 9, 9));
}


TEST (ImageSampling, LerpPixelFormsFollowTheRule)
{
    // The vector form and the portable form against the rule, byte by byte, for weights
    // inside and outside 0..1 and not a number.
    std::mt19937 generator (17);
    const float weights[] = { 0.0f, 1.0f, 0.5f, 0.25f, 0.999f, -0.5f, 1.75f, 1.0e9f, -1.0e9f,
                              std::numeric_limits<float>::quiet_NaN() };

    for (int i = 0; i < 20000; ++i)
    {
        const uint32_t a = (uint32_t) generator(), b = (uint32_t) generator();
        // The first 10000 rounds use random weights from 0 to 1 inclusive in steps of 0.00001; the
        // rest cycle through the ten fixed weights. For NaN the reference gives 0 in each byte.
        const float t = i < 10000 ? (float) (generator() % 100001) / 100000.0f : weights[i % std::size (weights)];
        const uint32_t expected = PixelReference::lerp (a, b, t);
        // Both forms change their first argument in place, so each needs its own copy of a.
        uint32_t vector = a, portable = a;
        lerpPixel (vector, b, t);
        lerpPixelScalar (portable, b, t);
        ASSERT_EQ (vector, expected) << std::hex << a << " " << b << " " << t;
        ASSERT_EQ (portable, expected) << std::hex << a << " " << b << " " << t;
    }
}

// Adds nothing to the base fixture; its own name lets the suite be instantiated over the SIMD
// paths at the end.
class BilinearRowPaths : public SimdPathTest
{
};

TEST_P (BilinearRowPaths, ScaledDrawingFollowsTheSamplingRule)
{
    // Bilinear drawing up and down: every destination pixel is the source sampled at
    // (x rx, y ry) with rx = source columns / destination columns (and likewise ry).
    const auto source = makeNoiseImage (37, 23, 4);

    // Enlarges both ways, shrinks both ways, and keeps the width while stretching the height,
    // where rx is exactly 1.
    for (const auto& size : { std::pair { 61, 41 }, std::pair { 19, 11 }, std::pair { 37, 50 } })
    {
        const int w = size.first, h = size.second;
        SxImageRgbaBytes drawn (w, h);
        // The bounds name the first and last pixels, so 36 and w - 1 stand for 37 and w columns.
        drawn.drawImage (source, SxBounds { 0.0f, 0.0f, 36.0f, 22.0f }, SxBounds { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) }, 1);
        // At w = 61 the last column samples at 60 x 37 / 61, about 36.39, which clamps to source
        // column 36.
        const float rx = 37.0f / (float) w, ry = 23.0f / (float) h;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (drawn.getPixel (x, y), PixelReference::sampleBilinear (source, (float) x * rx, (float) y * ry))
                    << simdPathName (GetParam()) << " " << w << " x " << h << " at " << x << ", " << y;
    }
}

// Without this instantiation the parameterised test above would have no cases to run.
INSTANTIATE_TEST_SUITE_P (EveryPath, BilinearRowPaths, VANTROKE_EVERY_SIMD_PATH);
