// Hand tint, the whole-image Lab conversions, tone masks, the texture-size check, the mask
// pastes and the superpixel segmentation's GPU Lab step, against the CPU's Lab bytes and
// rules worked from the blend and table formulas.

#include "GPUTestSupport.h"
#include "tests/gpu/GPUCompositeReference.h"

#include "filters/colour/SxLabImage.h"
#include "filters/segmentation/SxSeeds.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/renders/GPURenders.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <thread>

namespace
{
struct GpuLabRenders : GpuTest
{
    void TearDown() override
    {
        setGpuMaxTextureSizeForTesting (0);
        setGpuContextUnavailableForTesting (false);
        setSeedsLabStep (nullptr);
        GpuTest::TearDown();
    }
};

void fillMask (SxImageAlphaByte& mask, uint8_t value)
{
    std::memset (mask.pixels, value, (size_t) mask.width * (size_t) mask.height);
}

/** A random image with black, white, greys and primaries in its first row. */
SxImageRgbaBytes makeColourImage (int width, int height, uint32_t seed)
{
    auto image = makeRandomImage (width, height, seed);
    const uint32_t corners[] = { argbBytes (255, 0, 0, 0), argbBytes (255, 255, 255, 255), argbBytes (9, 255, 0, 0),
                                 argbBytes (255, 0, 255, 0), argbBytes (0, 0, 0, 255), argbBytes (255, 128, 128, 128) };
    for (int i = 0; i < 6; ++i)
        image.setPixel (corners[i], i, 0);
    return image;
}

/** The image converted by the operation with the limit lowered (0: the real one); empty on failure. */
std::vector<uint8_t> converted (const SxImageRgbaBytes& image, bool toLab, int limit = 0)
{
    setGpuMaxTextureSizeForTesting (limit);
    auto copy = image.clone();
    const bool done = toLab ? copy->convertRgbToLabGpu() : copy->convertLabToRgbGpu();
    setGpuMaxTextureSizeForTesting (0);
    return done ? bytesOf (*copy) : std::vector<uint8_t> {};
}

/** A table entry from the table's formulas: a in single precision, the rest in double. */
int modelEntry (float amount, int type, int i)
{
    double entry = 0.0;
    if (type == 0)
    {
        const double a = (amount * 0.35f + 0.1f) * 255.0f;
        entry = i < a ? (1.0 - (i / a) * (i / a)) * 255.0 : 0.0;
    }
    else if (type == 1)
    {
        const double a = std::ceil ((amount * 0.5f + 0.1f) * 255.0f);
        const double d = std::abs (128 - i);
        entry = a < d ? 0.0 : (d == 0.0 ? 255.0 : (1.0 - d / a) * (1.0 - d / a) * 255.0);
    }
    else
    {
        const double a = (1.0f - (amount * 0.25f + 0.1f)) * 255.0f;
        const double c = i == 255 ? 0.0 : 1.0 - (i - a) / (255.0 - a);
        entry = i < a ? 0.0 : (1.0 - c * c) * 255.0;
    }
    return (int) std::clamp (entry, 0.0, 255.0);
}

/** A smooth picture of coloured blocks with gentle gradients (superpixels have edges to find). */
SxImageRgbaBytes makeSegmentationFixture (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    std::mt19937 generator (5);
    std::vector<uint32_t> colours (16);
    for (auto& c : colours)
        c = (uint32_t) generator();

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t c = colours[(size_t) ((y / 20) * 4 + (x / 24)) % 16];
            const uint32_t shade = (uint32_t) ((x + y) / 8);
            image.setPixel (argbBytes (255, std::min (((c >> 8) & 255u) + shade, 255u), std::min (((c >> 16) & 255u) + shade, 255u), (c >> 24) / 2), x, y);
        }
    return image;
}

std::vector<int32_t> seedsLabels (const SxImageRgbaBytes& image)
{
    SEEDSRevisedMeanPixels seeds (image, 30, 5, 1, 0.1f, 0.25f);
    EXPECT_TRUE (seeds.prepareLabels());
    EXPECT_TRUE (seeds.prepareHistograms());
    seeds.runPasses (2);
    return seeds.getLabels();
}
} // namespace

TEST_F (GpuLabRenders, LabConversionsMatchTheCpuTiledOrNot)
{
    const auto image = makeColourImage (64, 64, 4);
    SxImageRgbaBytes cpuLab (64, 64), cpuBack (64, 64);
    image.convertToLabBytes (cpuLab);
    labBytesToRgbaBytes (cpuBack, cpuLab);

    const auto lab = converted (image, true);
    EXPECT_LE (largestDifference (lab, cpuLab), 1);
    EXPECT_EQ (converted (image, true, 16), lab);

    const auto back = converted (cpuLab, false);
    EXPECT_LE (largestDifference (back, cpuBack), 1);
    EXPECT_EQ (converted (cpuLab, false, 16), back);

    // There and back on the GPU: within 1 of the CPU's round trip.
    auto trip = image.clone();
    ASSERT_TRUE (trip->convertRgbToLabGpu());
    ASSERT_TRUE (trip->convertLabToRgbGpu());
    SxImageRgbaBytes cpuTrip (64, 64);
    labBytesToRgbaBytes (cpuTrip, cpuLab);
    EXPECT_LE (largestDifference (bytesOf (*trip), cpuTrip), 1);

    // White: A 255, L 254, a 128, b 127, as on the CPU.
    SxImageRgbaBytes white (3, 2);
    white.fill (argbBytes (255, 255, 255, 255));
    SxImageRgbaBytes whiteLab (3, 2);
    white.convertToLabBytes (whiteLab);
    EXPECT_EQ (whiteLab.getPixel (0, 0), argbBytes (255, 254, 128, 127));
    ASSERT_TRUE (white.convertRgbToLabGpu());
    EXPECT_EQ (white.getPixel (2, 1), argbBytes (255, 254, 128, 127));
}

TEST_F (GpuLabRenders, LabConversionsFailWithoutAContextAndKeepTheImage)
{
    const auto image = makeColourImage (16, 8, 6);
    auto copy = image.clone();
    setGpuContextUnavailableForTesting (true);
    GLFailureScope failures;
    EXPECT_FALSE (copy->convertRgbToLabGpu());
    EXPECT_FALSE (copy->convertLabToRgbGpu());
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    EXPECT_FALSE (gpuSupportsTextureSize (1));

    SxImageRgbaBytes empty;
    setGpuContextUnavailableForTesting (false);
    EXPECT_TRUE (empty.convertRgbToLabGpu());
}

TEST_F (GpuLabRenders, HandTintFollowsItsRuleAndRefusesOtherModes)
{
    const auto image = makeRandomImage (40, 24, 31);
    const auto source = makeRandomImage (40, 24, 32);
    const auto mask = makeMask (40, 24, 33);

    auto whole = image.clone();
    ASSERT_TRUE (handTintCompositeGpu (*whole, source, 0, 0.7f));
    EXPECT_LE (largestDifference (bytesOf (*whole), blendReference (image, source, mask, handTintRule, 0.7)), 1);

    setGpuMaxTextureSizeForTesting (16);
    auto tiled = image.clone();
    ASSERT_TRUE (handTintCompositeGpu (*tiled, source, 0, 0.7f));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_EQ (bytesOf (*tiled), bytesOf (*whole));

    // A mode without a program, or a strength that is not finite, keeps the picture.
    for (const auto& [mode, strength] : { std::pair { 1, 0.7f }, std::pair { -1, 0.7f }, std::pair { 0, std::nanf ("") }, std::pair { 0, INFINITY } })
    {
        GLFailureScope failures;
        auto copy = image.clone();
        EXPECT_FALSE (handTintCompositeGpu (*copy, source, mode, strength));
        EXPECT_EQ (bytesOf (*copy), bytesOf (image));
        EXPECT_TRUE (failures.hasFailed());
    }
}

TEST_F (GpuLabRenders, ToneTablesFollowTheFormulas)
{
    std::array<uint8_t, 256> table {};

    struct Entry
    {
        float amount;
        int type, index, value;
    };

    // Worked by hand from the formulas (single-precision a).
    const Entry entries[] = {
        { 0.0f, 0, 0, 255 }, { 0.0f, 0, 25, 9 }, { 0.0f, 0, 26, 0 },     // a = 25.5
        { 1.0f, 0, 114, 3 }, { 1.0f, 0, 115, 0 },                         // a = 114.75
        { 1.0f, 1, 128, 255 }, { 1.0f, 1, 255, 7 }, { 1.0f, 1, 0, 6 },    // a = 153 (154 in double gives 7 at 0)
        { -0.2f, 1, 128, 255 }, { -0.2f, 1, 127, 0 },                     // a = 0: 0 / 0 at 128
        { 0.0f, 2, 229, 0 }, { 0.0f, 2, 230, 9 }, { 0.0f, 2, 255, 255 },  // a = 229.5
        { -0.4f, 2, 254, 0 }, { -0.4f, 2, 255, 255 },                     // a = 255: 0 / 0 at 255
    };

    for (const auto& e : entries)
    {
        SCOPED_TRACE (std::to_string (e.type) + " at " + std::to_string (e.amount) + ", entry " + std::to_string (e.index));
        ASSERT_TRUE (makeLabToneTable (e.amount, e.type, table));
        EXPECT_EQ (table[(size_t) e.index], e.value);
    }

    for (int type = 0; type <= 2; ++type)
        for (float amount : { -3.0f, -0.5f, 0.0f, 0.25f, 0.6f, 1.0f, 2.0f, 7.0f, 1.0e9f })
        {
            ASSERT_TRUE (makeLabToneTable (amount, type, table));
            for (int i = 0; i < 256; ++i)
                EXPECT_NEAR (table[(size_t) i], modelEntry (amount, type, i), 1) << type << " " << amount << " " << i;
        }

    table.fill (42);
    for (const auto& [amount, type] : { std::pair { 0.5f, 3 }, std::pair { 0.5f, -1 }, std::pair { std::nanf (""), 0 }, std::pair { -INFINITY, 1 } })
        EXPECT_FALSE (makeLabToneTable (amount, type, table));
    EXPECT_EQ (table[7], 42);
}

TEST_F (GpuLabRenders, ToneMasksReadTheLabImage)
{
    const auto image = makeColourImage (64, 64, 8);
    SxImageRgbaBytes cpuLab (64, 64);
    image.convertToLabBytes (cpuLab);

    for (int type = 0; type <= 2; ++type)
    {
        SCOPED_TRACE (type);
        std::array<uint8_t, 256> table {};
        ASSERT_TRUE (makeLabToneTable (0.4f, type, table));
        SxImageAlphaByte mask (64, 64);
        ASSERT_TRUE (labToneMask (image, mask, 0.4f, type));

        // The GPU's L byte lies within 1 of the CPU's: the entry is one of its neighbours'.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int l = (int) ((cpuLab.getPixel (x, y) >> 8) & 255u);
                const uint8_t got = mask.getPixel (x, y);
                const bool near = got == table[(size_t) l] || got == table[(size_t) std::max (l - 1, 0)] || got == table[(size_t) std::min (l + 1, 255)];
                ASSERT_TRUE (near) << x << ", " << y;
            }
    }

    // Refusals keep the mask: another type, a mask of another size, no context.
    SxImageAlphaByte mask (64, 64), small (32, 64);
    fillMask (mask, 77);
    fillMask (small, 77);
    EXPECT_FALSE (labToneMask (image, mask, 0.4f, 3));
    EXPECT_FALSE (labToneMask (image, small, 0.4f, 0));
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (labToneMask (image, mask, 0.4f, 0));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (mask.getPixel (10, 10), 77);
    EXPECT_EQ (small.getPixel (10, 10), 77);
}

TEST_F (GpuLabRenders, TextureSizeCheck)
{
    setGpuMaxTextureSizeForTesting (64);
    EXPECT_TRUE (gpuSupportsTextureSize (64));
    EXPECT_FALSE (gpuSupportsTextureSize (65));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_TRUE (gpuSupportsTextureSize (4096));
    EXPECT_FALSE (gpuSupportsTextureSize (1 << 30));
}

TEST_F (GpuLabRenders, MaskPastesTakeTheFirstColourByteAndClip)
{
    // Three by two read-back pixels, stride 16 (one pixel of padding); byte 1 = 10 x column + row.
    std::vector<uint8_t> bytes (16 * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bytes[(size_t) (y * 16 + x * 4 + 1)] = (uint8_t) (10 * x + y);

    SxImageAlphaByte mask (4, 4);
    fillMask (mask, 200);
    pasteTileToMask (mask, bytes.data(), 16, { 2.0f, 1.0f, 4.0f, 2.0f }); // column 4 lies outside
    EXPECT_EQ (mask.getPixel (2, 1), 0);
    EXPECT_EQ (mask.getPixel (3, 1), 10);
    EXPECT_EQ (mask.getPixel (3, 2), 11);
    EXPECT_EQ (mask.getPixel (1, 1), 200);
    EXPECT_EQ (mask.getPixel (2, 3), 200);

    // The inner part of an outer box 0..2 x 0..1 with a left and top margin of 1: (1, 1) and (2, 1).
    fillMask (mask, 200);
    pasteTileInnerToMask (mask, bytes.data(), 16, { 0.0f, 0.0f, 2.0f, 1.0f }, { 1.0f, 1.0f, 0.0f, 0.0f });
    EXPECT_EQ (mask.getPixel (1, 1), 11);
    EXPECT_EQ (mask.getPixel (2, 1), 21);
    EXPECT_EQ (mask.getPixel (0, 1), 200);
    EXPECT_EQ (mask.getPixel (1, 0), 200);

    // A box wholly outside, and no bytes, change nothing.
    pasteTileToMask (mask, bytes.data(), 16, { -5.0f, -5.0f, -2.0f, -2.0f });
    pasteTileToMask (mask, nullptr, 16, { 0.0f, 0.0f, 1.0f, 1.0f });
    EXPECT_EQ (mask.getPixel (0, 0), 200);
}

TEST_F (GpuLabRenders, SegmentationLabStepOnTheGpuAgreesWithTheCpu)
{
    const auto image = makeSegmentationFixture (96, 80);
    const auto cpuLabels = seedsLabels (image);
    SxImageRgbaBytes cpuLab (96, 80);
    image.convertToLabBytes (cpuLab);

    installGpuLabStepForSegmentation();
    const SEEDSRevised gpuSeeds (image, 30, 5, 1, 0.1f);
    EXPECT_LE (largestDifference (bytesOf (gpuSeeds.getWorkingImage()), cpuLab), 1);
    const auto gpuLabels = seedsLabels (image);

    ASSERT_EQ (gpuLabels.size(), cpuLabels.size());
    size_t same = 0;
    for (size_t i = 0; i < cpuLabels.size(); ++i)
        same += gpuLabels[i] == cpuLabels[i] ? 1 : 0;
    EXPECT_GE (same * 100, cpuLabels.size() * 99);

    // Without a context the step falls back to the CPU's bytes.
    setGpuContextUnavailableForTesting (true);
    const SEEDSRevised fallback (image, 30, 5, 1, 0.1f);
    EXPECT_EQ (bytesOf (fallback.getWorkingImage()), bytesOf (cpuLab));
}

TEST_F (GpuLabRenders, SegmentationLabStepStaysOnTheCpuOnTheMessageThread)
{
    // With the context unavailable a GPU attempt reports its failure before falling back:
    // a worker's step tries the GPU, the message thread's never does.
    const auto image = makeColourImage (32, 32, 9);
    SxImageRgbaBytes cpuLab (32, 32);
    image.convertToLabBytes (cpuLab);
    installGpuLabStepForSegmentation();
    setGpuContextUnavailableForTesting (true);

    bool workerTried = false;
    std::vector<uint8_t> worker;
    std::thread ([&]
                 {
                     GLFailureScope failures;
                     worker = bytesOf (SEEDSRevised (image, 10, 5, 1, 0.1f).getWorkingImage());
                     workerTried = failures.hasFailed();
                 })
        .join();
    EXPECT_TRUE (workerTried);
    EXPECT_EQ (worker, bytesOf (cpuLab));

    juce::MessageManager::getInstance(); // this thread becomes the message thread
    {
        GLFailureScope failures;
        const SEEDSRevised onMessageThread (image, 10, 5, 1, 0.1f);
        EXPECT_FALSE (failures.hasFailed());
        EXPECT_EQ (bytesOf (onMessageThread.getWorkingImage()), bytesOf (cpuLab));
    }
    juce::MessageManager::deleteInstance();
}
