// Line-integral smoothing of the images along a CImg tensor field: the GPU road against
// the sweep and single-walk models (GPUAnisotropicReference.h) with the mask as the
// walk's alpha, its tiles against one tile, the CPU road below a GL limit of 2000, and
// hostile arguments.

#include "GPUAnisotropicReference.h"
#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "filters/cimg/SxLineIntegral.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/operations/GPUFieldSmoothing.h"
#include "gpu/operations/GPUOperationPlans.h"
#include "gpu/operations/GPUTiles.h"

namespace
{
using namespace anisotropic_reference;

// An empty fixture of its own: GoogleTest names the suite after it and wants one fixture class per
// suite, so these tests report as GpuFieldOperations while set-up and helpers come from
// GpuOperationTest.
struct GpuFieldOperations : GpuOperationTest
{
};

/** The field's t1, t2, t3 as CImg channels 0, 1, 2. */
SxCImgFloat toCImg (const SxImageRgbaFloat& field)
{
    // The sizes are CImg's width, height, depth and channels. No fill value is given, so the
    // planes hold undefined floats until the loops below have written them.
    SxCImgFloat planes (field.width, field.height, 1, 3);

    // A field pixel has four components and the tensor starts at the second: channel 0 takes c[1],
    // channel 2 takes c[3]. Component 0 is dropped.
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
            for (int c = 0; c < 3; ++c)
                planes (x, y, 0, c) = field.getLinePointer (y)[x].c[c + 1];

    return planes;
}

/** A mask rising from 0 at the left to 255 at the right. */
SxImageAlphaByte makeRamp (int width, int height)
{
    SxImageAlphaByte mask (width, height);

    // The product comes before the integer division, or the ramp would be 0 up to the last column.
    // At width 40, x = 20 gives 5100 / 39 = 130 and x = 39 gives 255. The max keeps a one-column
    // mask from dividing by 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.getLinePointer (y)[x] = (uint8_t) (x * 255 / std::max (width - 1, 1));

    return mask;
}

// Puts the mask into the alpha byte, which is the first of a pixel's four in memory. The colours
// are not multiplied by it, so the models read the same colours as the filter and meet the mask as
// alpha alone.
SxImageRgbaBytes withAlpha (const SxImageRgbaBytes& image, const SxImageAlphaByte& mask)
{
    SxImageRgbaBytes masked (image);

    // One running index serves both images, so the mask must have the image's size and neither may
    // have padding between its rows.
    for (int i = 0; i < image.width * image.height; ++i)
        reinterpret_cast<uint8_t*> (masked.pixels)[i * 4] = mask.pixels[i];

    return masked;
}

/** The sweep's tile operation (angle step 180) run for every tile on a fresh copy of the
    image, the tiles proper put together. */
std::vector<uint8_t> byTileOperation (const SxImageRgbaBytes& image, const SxCImgFloat& planes, const SxImageAlphaByte& mask, float amplitude, int tile)
{
    const auto tensors = makeTensorFloatImage (planes);
    const SxStrokePoint size { (float) image.width, (float) image.height };
    int columns = 0, rows = 0;
    getTileCounts (size, tile, columns, rows);
    SxImageRgbaBytes tiled (image.width, image.height);

    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
        {
            // A tile also reads pixels beyond its own edge. Were the tiles to share one copy, the
            // later ones would smooth what their neighbours had already smoothed and the seams
            // would show.
            auto copy = image.clone();

            // A refused tile gives up the whole run: the caller gets an empty vector, not a
            // picture with a hole in it.
            if (! copy->smoothAnisotropicFieldTileGpu (amplitude, 1.0f, 180.0f, 1.0f, *tensors, mask, c, r, tile))
                return {};

            SxBounds rect;
            getTileRect (rect, size, tile, c, r);
            // Source and destination use the same position, so just the tile's own rectangle is
            // taken over. What the operation leaves outside it in the copy is dropped.
            SxImageRgbaBytes::copyRegionFromUnclipped (tiled, *copy, rect, { rect.left, rect.top });
        }

    return bytesOf (tiled);
}
} // namespace

TEST_F (GpuFieldOperations, SweepFollowsTheModelWithTheMaskAsAlphaAndItsTilesJoinUp)
{
    // Neither side is a multiple of the tile size 16 used below (40 = 16 + 16 + 8, 30 = 16 + 14),
    // so the grid has narrower tiles at the right and bottom.
    constexpr int width = 40, height = 30;
    const auto image = makeSmooth (width, height, true);
    const auto field = makeCircularField (width, height);
    const auto planes = toCImg (field);
    const auto ramp = makeRamp (width, height);
    const SxImageAlphaByte zero (width, height);

    for (const SxImageAlphaByte* mask : { &ramp, &zero })
    {
        auto gpu = image.clone();
        ASSERT_TRUE (gpu->smoothAnisotropicFieldGpu (12.5f, 1.0f, 180.0f, 1.0f, &planes, mask));
        // The sum starts from transparent black; the walk reads the masked pixels. Within a
        // level per pass, as the filter.
        const auto model = sweepModel (field, SxImageRgbaBytes (width, height), withAlpha (image, *mask), 12.5f, 1.0f, 180.0f);
        // An angle step of 180 makes 360 / 180 = 2 passes, and one level for each gives the
        // tolerance of 2.
        EXPECT_LE (maxByteDifference (bytesOf (*gpu), model.bytes()), 2);

        // The tile operation over every tile of the unprocessed image gives the same.
        EXPECT_LE (maxByteDifference (byTileOperation (image, planes, *mask, 12.5f, 16), bytesOf (*gpu)), 1);
    }

    // With a mask of 0 every walk stops at its first sample: the colours stay, up to the
    // truncation of each pass's share.
    auto still = image.clone();
    // The same call as the loop's second turn, now held against the source picture and not the
    // model, so an error shared by model and filter would still show.
    ASSERT_TRUE (still->smoothAnisotropicFieldGpu (12.5f, 1.0f, 180.0f, 1.0f, &planes, &zero));
    EXPECT_LE (maxInnerByteDifference (bytesOf (*still), bytesOf (image), width, height), 2);
}

TEST_F (GpuFieldOperations, AFieldOfHalfTheSizeCoversTheSamePicture)
{
    // The field is 20 x 16, so one field texel covers 2 x 2 pixels. Both sides must be even for
    // that.
    constexpr int width = 40, height = 32;
    const auto image = makeSmooth (width, height, true);
    const auto half = makeCircularField (width / 2, height / 2);
    const auto planes = toCImg (half);

    auto gpu = image.clone();
    ASSERT_TRUE (gpu->smoothAnisotropicFieldGpu (10.125f, 1.0f, 180.0f, 1.0f, &planes, nullptr));
    // Without a mask the model gets the picture itself as the walk's source, so the alpha is the
    // picture's own.
    EXPECT_LE (maxByteDifference (bytesOf (*gpu), sweepModel (half, SxImageRgbaBytes (width, height), image, 10.125f, 1.0f, 180.0f).bytes()), 2);

    // Tiles of 16 with an even overlap (sqrt (2 x 10.125) = 4.5 steps: 6) start and end on
    // whole field texels.
    SxImageAlphaByte opaque (width, height);
    // The tile operation takes its mask by reference and has no "no mask" case. A mask of 255
    // stands in for the null mask of the whole run.
    std::fill (opaque.pixels, opaque.pixels + width * height, (uint8_t) 255);
    // 4.5 steps go up to the next even number, 6. With an odd overlap a tile would begin in the
    // middle of a field texel two pixels wide, and its field would be shifted against the whole
    // picture's.
    EXPECT_EQ (planFieldSmoothingGpu (width, height, 10.125f, 1.0f, 16384, 2).overlap, 6.0f);
    EXPECT_LE (maxByteDifference (byTileOperation (image, planes, opaque, 10.125f, 16), bytesOf (*gpu)), 1);
}

TEST_F (GpuFieldOperations, SinglePassFollowsTheModelTiledOrNot)
{
    constexpr int width = 40, height = 30;
    const auto image = makeSmooth (width, height, false);
    const auto field = makeCircularField (width, height);
    const auto planes = toCImg (field);
    const auto ramp = makeRamp (width, height);
    // Kept as a lambda because the same call runs twice, once whole and once under a lowered
    // limit. Only the limit may differ between the two results.
    const auto run = [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicSinglePassGpu (12.5f, 0.0f, 1.0f, &planes, &ramp, 0.7f); };

    const auto whole = resultAtLimit (image, run);
    EXPECT_LE (maxByteDifference (whole, singlePassModel (field, withAlpha (image, ramp), 12.5f, 1.0f, 0.7f).bytes()), 1);

    // The overlap is asked of the plan, not written as a number. A limit of 16 plus the overlap on
    // both sides then leaves tiles of 16, and as long as it is below the width of 40 the picture
    // cannot go through in one piece.
    const auto overlap = planFieldSmoothingGpu (width, height, 12.5f, 1.0f, 16384, 2).overlap;
    EXPECT_LE (maxByteDifference (resultAtLimit (image, run, 16 + 2 * (int) overlap), whole), 1);
}

TEST_F (GpuFieldOperations, BelowALimitOf2000TheCpuSmoothsWithTheMask)
{
    constexpr int width = 24, height = 20;
    const auto image = makeSmooth (width, height, false);
    const auto ramp = makeRamp (width, height);
    const auto planes = toCImg (makeCircularField (width, height));
    const auto halfPlanes = toCImg (makeCircularField (width / 2, height / 2));

    // Pairs the field handed to the operation with the field the plain CPU call needs for the same
    // result. The second is held by value because two of the cases build it as a temporary.
    struct Case
    {
        const SxCImgFloat* field;
        SxCImgFloat cpuField;
    };

    // The direct CPU call gets a field of the picture's size. In get_resize, -100 means 100
    // percent, which keeps the three channels. A null field stands for tensors computed from the
    // picture itself.
    const Case cases[] = {
        { &planes, planes },
        { &halfPlanes, halfPlanes.get_resize (width, height, 1, -100, 1) }, // nearest
        { nullptr, computeStructureTensors (SxImageAlphaByte (image)) },
    };

    for (const auto& c : cases)
    {
        auto expected = image.clone();
        expected->smoothAnisotropic (20.0f, 1.0f, 45.0f, 1.0f, &c.cpuField, &ramp);
        // Guards the comparison below: if the smoothing changed nothing, an operation that did
        // nothing would pass as well.
        EXPECT_NE (bytesOf (*expected), bytesOf (image));
        // Both sides run the same CPU code here, so the bytes must be equal, with no tolerance.
        EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicFieldGpu (20.0f, 1.0f, 45.0f, 1.0f, c.field, &ramp); }, 1999),
                   bytesOf (*expected));
    }

    // An empty field is the zero field on both roads.
    const SxCImgFloat empty;
    // Empty and null differ: null has the tensors computed from the picture, empty means a tensor
    // of 0 everywhere. The direct call needs that written out at full size.
    SxCImgFloat zeros (width, height, 1, 3, 0.0f);
    auto expected = image.clone();
    expected->smoothAnisotropic (20.0f, 1.0f, 45.0f, 1.0f, &zeros, nullptr);
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicFieldGpu (20.0f, 1.0f, 45.0f, 1.0f, &empty, nullptr); }, 1999),
               bytesOf (*expected));
    // 2000 is the first limit on the GPU road. A refused operation would give an empty result, so
    // this asks for success and leaves the bytes unchecked.
    EXPECT_FALSE (resultAtLimit (image, [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicFieldGpu (20.0f, 1.0f, 45.0f, 1.0f, &empty, nullptr); }, 2000).empty());

    // Amplitude 0: nothing at all, on either road.
    for (const int limit : { 1999, 0 })
        EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicFieldGpu (0.0f, 1.0f, 45.0f, 1.0f, &planes, &ramp); }, limit),
                   bytesOf (image));
}

TEST_F (GpuFieldOperations, HostileArgumentsRefuseOrEndAndKeepTheImage)
{
    const auto image = makeSmooth (12, 10, true);
    const auto planes = toCImg (makeCircularField (12, 10));
    const SxImageAlphaByte otherMask (5, 5);
    const auto tensors = makeTensorFloatImage (planes);
    const SxImageAlphaByte mask (12, 10);
    const SxCImgFloat twoChannels (12, 10, 1, 2, 0.0f);

    // Each entry feeds the value under test into one float argument and keeps the others ordinary,
    // so a failure points to that argument. The trace below gives the entry's index.
    const std::vector<std::function<bool (SxImageRgbaBytes&, float)>> operations {
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicFieldGpu (v, 1.0f, 90.0f, 1.0f, &planes, nullptr); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicFieldGpu (4.0f, 1.0f, v, 1.0f, &planes, nullptr); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicFieldGpu (4.0f, 1.0f, 90.0f, v, nullptr, nullptr); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicSinglePassGpu (v, 0.0f, 1.0f, &planes, nullptr, 0.0f); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicSinglePassGpu (4.0f, 0.0f, 1.0f, &planes, nullptr, v); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicFieldTileGpu (v, 1.0f, 90.0f, 1.0f, *tensors, mask, 0, 0, 8); },
    };

    for (size_t o = 0; o < operations.size(); ++o)
    {
        SCOPED_TRACE (o);

        // A value that is not finite must be refused on both roads; the refusal shows as an empty
        // result.
        for (const int limit : { 0, 1999 })
            for (float bad : { std::nanf (""), INFINITY, -INFINITY })
                EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& i) { return operations[o] (i, bad); }, limit), std::vector<uint8_t> {});

        // For finite extremes the return value is ignored: the call has to come back, whatever it
        // decides. As an angle step, 0 would ask for 360 / 0 passes.
        for (float value : { 0.0f, -5.0f, 1.0e9f })
        {
            auto copy = image.clone();
            operations[o] (*copy, value);
        }
    }

    // 360 / 0.5 passes, masks of another size, fields without three channels, tiles
    // outside the grid.
    auto copy = image.clone();
    // The refused calls share one copy on purpose: the comparison after them shows that none of
    // them wrote to it before refusing.
    EXPECT_FALSE (copy->smoothAnisotropicFieldGpu (4.0f, 1.0f, 0.5f, 1.0f, &planes, nullptr));
    EXPECT_FALSE (copy->smoothAnisotropicFieldGpu (4.0f, 1.0f, 90.0f, 1.0f, &planes, &otherMask));
    EXPECT_FALSE (copy->smoothAnisotropicSinglePassGpu (4.0f, 0.0f, 1.0f, &planes, &otherMask, 0.0f));
    EXPECT_FALSE (copy->smoothAnisotropicFieldGpu (4.0f, 1.0f, 90.0f, 1.0f, &twoChannels, nullptr));
    // 12 pixels in tiles of 8 make two columns, 0 and 1, so column 2 is the first one outside.
    EXPECT_FALSE (copy->smoothAnisotropicFieldTileGpu (4.0f, 1.0f, 90.0f, 1.0f, *tensors, mask, 2, 0, 8));
    EXPECT_FALSE (copy->smoothAnisotropicFieldTileGpu (4.0f, 1.0f, 90.0f, 1.0f, *tensors, mask, 0, 0, 0));
    EXPECT_FALSE (copy->smoothAnisotropicFieldTileGpu (4.0f, 1.0f, 90.0f, 1.0f, SxImageRgbaFloat(), mask, 0, 0, 8));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));

    // Tiny and empty images finish.
    SxImageRgbaBytes one (1, 1), empty;
    one.fill (makePixel (255, 10, 20, 30));
    EXPECT_TRUE (one.smoothAnisotropicFieldGpu (4.0f, 1.0f, 90.0f, 1.0f, nullptr, nullptr));
    EXPECT_TRUE (one.smoothAnisotropicSinglePassGpu (4.0f, 0.0f, 1.0f, &planes, nullptr, 0.0f));
    // A picture without pixels counts as done, not as refused.
    EXPECT_TRUE (empty.smoothAnisotropicFieldGpu (4.0f, 1.0f, 90.0f, 1.0f, nullptr, nullptr));
}

TEST_F (GpuFieldOperations, TilesOfAnyGridReadTheFieldWhereTheWholePictureLies)
{
    for (const auto& picture : tiledTestPictures)
    {
        SCOPED_TRACE (std::to_string (picture.width) + " x " + std::to_string (picture.height));
        const auto image = makeSmooth (picture.width, picture.height, true);
        const auto ramp = makeRamp (picture.width, picture.height);
        SxImageAlphaByte opaque (picture.width, picture.height);
        std::fill (opaque.pixels, opaque.pixels + picture.width * picture.height, (uint8_t) 255);

        for (const auto& size : tiledTestHelperSizes (picture))
        {
            SCOPED_TRACE ("field " + std::to_string (size.width) + " x " + std::to_string (size.height));
            const auto field = makeCircularField (size.width, size.height);
            const auto planes = toCImg (field);

            // The single walk at the lowered limits.
            const GpuOperation single = [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicSinglePassGpu (12.5f, 0.0f, 1.0f, &planes, &ramp, 0.7f); };
            EXPECT_LE (worstTiledDifference (image, single), 1);

            // The sweep needs a limit of 2000 (below it the CPU smooths): its tiles of the
            // same sides, through the tile operation, against the sweep in one tile.
            auto sweep = image.clone();
            // Runs without a mask, while the tiles below get the mask of 255, as in the half-size
            // test.
            ASSERT_TRUE (sweep->smoothAnisotropicFieldGpu (10.125f, 1.0f, 180.0f, 1.0f, &planes, nullptr));
            TiledDifference sweepDifference;

            // The limits serve as tile sides here. The differences gather in one object and the
            // worst is judged after the loop.
            for (int tile : tiledTestLimits)
                sweepDifference.add (byTileOperation (image, planes, opaque, 10.125f, tile), bytesOf (*sweep));

            EXPECT_LE (sweepDifference.worst, 1);
        }
    }
}
