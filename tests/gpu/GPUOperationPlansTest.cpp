// The tile plans of the GPU image operations, checked without GL: tile sides, overlaps
// (which cover each chain's reach) and the tile grids they give.

#include "gpu/operations/GPUOperationPlans.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/operations/GPUTiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** The grid the tile pass cuts for a plan (after clamping the side to the limit). */
std::pair<int, int> gridOf (const GPUTilePlan& plan, int width, int height, int limit)
{
    int columns = 0, rows = 0;
    getTileCounts ({ (float) width, (float) height }, getClampedGpuTileSize (plan.tileSize, plan.overlap, limit), columns, rows);
    return { columns, rows };
}
} // namespace

TEST (GpuOperationPlans, GaussianTilesByCpusAndLimitWithOverlapTwiceSigma)
{
    const auto fourCpus = planGaussianBlurGpu (10.0f, 8192, 4);
    EXPECT_EQ (fourCpus.tileSize, 2000);
    EXPECT_EQ (fourCpus.overlap, 20.0f);
    EXPECT_EQ (gridOf (fourCpus, 1500, 1500, 8192), std::make_pair (1, 1));

    const auto oneCpu = planGaussianBlurGpu (10.0f, 8192, 1);
    EXPECT_EQ (oneCpu.tileSize, 768);
    EXPECT_EQ (oneCpu.overlap, 20.0f);
    EXPECT_EQ (gridOf (oneCpu, 1500, 1500, 8192), std::make_pair (2, 2));

    EXPECT_EQ (planGaussianBlurGpu (10.0f, 1024, 4).tileSize, 1024);
}

TEST (GpuOperationPlans, GaussianReachFollowsTheGroupsPrograms)
{
    // radius 1.5 fractional: tap at 1.5 reads 2 texels out, two renders.
    EXPECT_EQ (getGaussianGroupReach (3.0f, 2), 4);
    // radius 3 generated box: pairs at 1.5 and 3.5 (reach 4), two renders.
    EXPECT_EQ (getGaussianGroupReach (6.0f, 2), 8);
    // radius 20: box8 at spread 2 (7.5 x 2 = 15 -> 16) and at 1 (8), two renders each.
    EXPECT_EQ (getGaussianGroupReach (40.0f, 2), 48);
    // radius 100: box8 at spread 7 (4 renders of 52.5 -> 53), box12 (3 renders of 12).
    EXPECT_EQ (getGaussianGroupReach (200.0f, 2), 4 * 53 + 36);
    EXPECT_EQ (getGaussianGroupReach (std::numeric_limits<float>::quiet_NaN(), 2), 2);

    // A sigma far past any texture saturates instead of overflowing: the sparse box eight's
    // 4 renders reach 2^24 each, the box twelve's 3 reach 12; infinity counts as 0.
    EXPECT_EQ (getGaussianGroupReach (3.0e30f, 2), 4 * (1 << 24) + 36);
    EXPECT_EQ (getGaussianGroupReach (std::numeric_limits<float>::infinity(), 2), 2);

    // A wide cascade reaches beyond 2 sigma: the overlap follows the reach.
    EXPECT_EQ (planGaussianBlurGpu (200.0f, 16384, 4).overlap, 400.0f);
    EXPECT_EQ (planUnsharpMaskGpu (200.0f, 16384, true).overlap, 248.0f);
}

TEST (GpuOperationPlans, BoxBlurSizesItsFilterAndCoversItsPasses)
{
    EXPECT_EQ (getBoxBlurFilterSize (0.5f, 4.0f), 2.0f);
    EXPECT_EQ (getBoxBlurFilterSize (3.0f, 4.0f), 3.0f);

    // Size 2 at spacing 4: one pair at 1.5 x 4 = 6 texels (reach 7), two passes: the
    // plain (int) size = 0 would leave seams.
    const auto plan = planBoxBlurGpu (0.5f, 4.0f, 2, 4);
    EXPECT_EQ (plan.tileSize, 4096);
    EXPECT_EQ (plan.overlap, 14.0f);
    EXPECT_EQ (planBoxBlurGpu (0.5f, 4.0f, 2, 1).tileSize, 768);
    EXPECT_EQ (planBoxBlurGpu (20.0f, 1.0f, 1, 4).overlap, 20.0f);

    // The 4096 tile clamps to the limit.
    EXPECT_EQ (getClampedGpuTileSize (plan.tileSize, plan.overlap, 2048), 2048 - 28);
    // Passes are capped.
    EXPECT_EQ (getBoxBlurReach (2.0f, 1.0f, 1000000000), GPUOperationBounds::maxBoxPasses * 2);
}

TEST (GpuOperationPlans, MotionAndUnsharpOverlaps)
{
    EXPECT_EQ (planMotionBlurGpu (12.5f, 8192, 4).overlap, 25.0f);
    EXPECT_EQ (planMotionBlurGpu (12.5f, 8192, 4).tileSize, 2000);
    EXPECT_EQ (planMotionBlurGpu (12.5f, 1000, 4).tileSize, 950);
    EXPECT_EQ (planMotionBlurGpu (12.5f, 8192, 1).tileSize, 1000);
    EXPECT_EQ (planMotionBlurGpu (1.0e9f, 8192, 4).overlap, 2000.0f);

    EXPECT_EQ (planUnsharpMaskGpu (6.0f, 8192, false).overlap, 12.0f);
    // Lab: sigma 6, widened to the blur's reach 8.
    EXPECT_EQ (planUnsharpMaskGpu (6.0f, 8192, true).overlap, 8.0f);
    EXPECT_EQ (planUnsharpMaskGpu (6.0f, 1000, true).tileSize, 950);
}

TEST (GpuOperationPlans, HostileArgumentsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (float bad : { nan, inf, -inf })
    {
        EXPECT_TRUE (planGaussianBlurGpu (bad, 8192, 4).isRefused());
        EXPECT_TRUE (planBoxBlurGpu (bad, 1.0f, 1, 4).isRefused());
        EXPECT_TRUE (planBoxBlurGpu (1.0f, bad, 1, 4).isRefused());
        EXPECT_TRUE (planMotionBlurGpu (bad, 8192, 4).isRefused());
        EXPECT_TRUE (planUnsharpMaskGpu (bad, 8192, true).isRefused());
    }

    // No limit read (no GL): refused.
    EXPECT_TRUE (planGaussianBlurGpu (2.0f, -1, 4).isRefused());

    // An overlap too wide for the limit leaves the pass no tile side.
    EXPECT_EQ (getClampedGpuTileSize (planGaussianBlurGpu (1.0e9f, 8192, 4).tileSize, planGaussianBlurGpu (1.0e9f, 8192, 4).overlap, 8192), 0);
}

TEST (GpuOperationPlans, ResizeScalesEachAxisAndReadsEverySourceRow)
{
    EXPECT_EQ (getResizeTileSide (0.5, 16384), 1000);
    EXPECT_EQ (getResizeTileSide (1.0, 16384), 2000);
    EXPECT_EQ (getResizeTileSide (2.0, 16384), 1960);
    // q 100 and beyond: the source tile is at least a pixel, the result tile the limit.
    EXPECT_EQ (getResizeTileSide (100.0, 16384), 100);
    EXPECT_EQ (getResizeTileSide (150.0, 16), 16);
    EXPECT_GE (getResizeTileSide (1.0e-4, 16384), 1);

    // 4000 x 4000 to 2000 x 1000: rows scale by 0.25, so two tile rows cover all source rows.
    const auto plan = planResizeGpu (4000, 4000, 2000.0f, 1000.0f, 16384);
    EXPECT_EQ (plan.tileWidth, 1000);
    EXPECT_EQ (plan.tileHeight, 500);
    int first = -1, last = -1;
    getResizeSourceSpan (0, 499, plan.scaleY, 4000, first, last);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (last, 1999);
    getResizeSourceSpan (500, 999, plan.scaleY, 4000, first, last);
    EXPECT_EQ (first, 2000);
    EXPECT_EQ (last, 3999);

    // The last tile never gets an inverted span.
    getResizeSourceSpan (1999, 1999, 0.5, 3999, first, last);
    EXPECT_LE (first, last);
    EXPECT_EQ (last, 3998);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (planResizeGpu (10, 10, nan, 10.0f, 16384).isRefused());
    EXPECT_TRUE (planResizeGpu (10, 10, 10.0f, std::numeric_limits<float>::infinity(), 16384).isRefused());
    EXPECT_TRUE (planResizeGpu (10, 10, 0.5f, 10.0f, 16384).isRefused());
    EXPECT_TRUE (planResizeGpu (10, 10, 1.0e9f, 1.0e9f, 16384).isRefused());
    EXPECT_TRUE (planResizeGpu (10, 10, 20000.0f, 20000.0f, 16384).isRefused());
    EXPECT_FALSE (planResizeGpu (10, 10, 16384.0f, 16384.0f, 16384).isRefused());
}

TEST (GpuOperationPlans, LocalContrastSmallCopyAndRects)
{
    EXPECT_EQ (getLocalContrastSigma (40.0f), 12.5f);
    EXPECT_EQ (getLocalContrastSmallSide (2001), 250);
    EXPECT_EQ (getLocalContrastSmallSide (7), 1);

    EXPECT_EQ (planLocalContrastGpu (40.0f, 1.0f, 8192, 1).tileSize, 1000);
    EXPECT_EQ (planLocalContrastGpu (40.0f, 1.0f, 1000, 4).tileSize, 950);
    EXPECT_TRUE (planLocalContrastGpu (std::numeric_limits<float>::quiet_NaN(), 1.0f, 8192, 4).isRefused());
}

TEST (GpuOperationPlans, CompositeTiles)
{
    // Sources of the destination's size: the kinds' own sides.
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::maskBlend, 4000, 2000, 4000, 2000, 8192, 4).tileSize, 2000);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::overlay, 100, 100, 100, 100, 1024, 4).tileSize, 1024);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::overlayMultiply, 5000, 3000, 5000, 3000, 4096, 4).tileSize, 4096);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::lighten, 1500, 1500, 1500, 1500, 4096, 4).tileSize, 2000);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::handTint, 3000, 3000, 3000, 3000, 4096, 4).tileSize, 4096);

    // Vivid light: 4000 on several CPUs, clamped to the limit by the pass.
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::vividLight, 5000, 5000, 5000, 5000, 4096, 4).tileSize, 4000);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::vividLight, 5000, 5000, 5000, 5000, 4096, 1).tileSize, 2000);
    EXPECT_EQ (getClampedGpuTileSize (4000, 0.0f, 2048), 2048);

    // A source of another size: its helper window (T x ratio texels and 8 to spare) must fit
    // the limit too; a smaller source leaves the kind's side.
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::overlay, 1000, 1000, 4000, 4000, 4096, 4).tileSize, 1022);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::handTint, 3000, 3000, 6000, 6000, 4096, 4).tileSize, 2044);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::overlayMultiply, 5000, 3000, 2500, 1500, 4096, 4).tileSize, 4096);
    EXPECT_EQ (planCompositeGpu (GPUCompositeKind::lighten, 1500, 1500, 700, 900, 4096, 4).tileSize, 2000);

    for (auto kind : { GPUCompositeKind::maskBlend, GPUCompositeKind::overlay, GPUCompositeKind::overlayMultiply, GPUCompositeKind::lighten,
                       GPUCompositeKind::vividLight, GPUCompositeKind::handTint })
    {
        const int side = getClampedGpuTileSize (planCompositeGpu (kind, 1000, 700, 3000, 900, 2048, 4).tileSize, 0.0f, 2048);
        SxBounds outer;
        getTileRect (outer, { 1000.0f, 700.0f }, side, 0, 0);
        EXPECT_LE (getHelperWindow (outer, 1000, 700, 3000, 900).getWidth(), 2048) << (int) kind;
    }
}

TEST (GpuOperationPlans, BilateralRadiiAndReach)
{
    // (10, 0.5, 0.5): radius 5 at spread 1, overlap 10.
    EXPECT_EQ (getBilateralSentRadius (10.0f, 0.5f), 5.0f);
    EXPECT_EQ (planBilateralGpu (10.0f, 0.5f, 0.5f, 8192, 4).overlap, 10.0f);
    EXPECT_EQ (planBilateralGpu (10.0f, 0.5f, 0.5f, 8192, 4).tileSize, 1000);
    EXPECT_EQ (planBilateralGpu (10.0f, 0.5f, 0.5f, 8192, 1).tileSize, 768);

    // (10, 0.5, 2): radius 10 at spread 2 reaches 20 texels (21 with linear sampling): the
    // overlap follows the walk, not the radius alone.
    EXPECT_EQ (getBilateralSentRadius (10.0f, 2.0f), 10.0f);
    EXPECT_EQ (planBilateralGpu (10.0f, 0.5f, 2.0f, 8192, 4).overlap, 21.0f);

    // Single pass: 2 x radius, at least the 12.5 window (13) per pass.
    EXPECT_EQ (planSinglePassBilateralGpu (6.0f, 0.5f, 1.0f, 1, false, 8192).overlap, 13.0f);
    EXPECT_EQ (planSinglePassBilateralGpu (7.9f, 0.5f, 1.0f, 1, false, 8192).overlap, 15.0f);
    EXPECT_EQ (planSinglePassBilateralGpu (6.0f, 0.5f, 1.0f, 3, false, 8192).overlap, 39.0f);
    EXPECT_EQ (planSinglePassBilateralGpu (6.0f, 0.5f, 1.0f, 1, false, 600).tileSize, 600);
    // Edge (6, 1.5): 18 nominally, the window reaches ceil (18.75 + 0.5) = 20.
    EXPECT_EQ (planSinglePassBilateralGpu (6.0f, 0.5f, 1.5f, 1, true, 8192).overlap, 20.0f);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        EXPECT_TRUE (planBilateralGpu (bad, 0.5f, 1.0f, 8192, 4).isRefused());
        EXPECT_TRUE (planBilateralGpu (5.0f, bad, 1.0f, 8192, 4).isRefused());
        EXPECT_TRUE (planSinglePassBilateralGpu (5.0f, 0.5f, bad, 1, true, 8192).isRefused());
    }
}

TEST (GpuOperationPlans, TensorMapSizesAndBlurSettings)
{
    const struct
    {
        int width, height;
        bool keep;
        int mapWidth, mapHeight;
    } sizes[] = {
        { 4000, 2000, false, 1000, 500 }, // 999 x 2000 / 4000 = 499, plus one
        { 500, 250, false, 1000, 500 },   // smaller images grow
        { 2000, 4000, false, 500, 1000 }, // taller: the width follows
        { 4000, 2000, true, 4000, 2000 },
        { 0, 5, false, 1, 6 },
    };

    for (const auto& s : sizes)
    {
        int w = -1, h = -1;
        getTensorMapSize (s.width, s.height, s.keep, w, h);
        EXPECT_EQ (w, s.mapWidth) << s.width << " x " << s.height;
        EXPECT_EQ (h, s.mapHeight) << s.width << " x " << s.height;
    }

    const struct
    {
        float sigma, spread;
        int passes;
    } blurs[] = { { 12.0f, 1.5f, 1 }, { 12.5f, 0.625f, 2 }, { 30.0f, 1.5f, 4 } };

    for (const auto& b : blurs)
    {
        float spread = 0.0f;
        int passes = 0;
        getTensorBlurSettings (b.sigma, spread, passes);
        EXPECT_FLOAT_EQ (spread, b.spread) << b.sigma;
        EXPECT_EQ (passes, b.passes) << b.sigma;
    }

    // (2 x 12 + 5) x 1000 / 1024 = 28.3; the chain reaches 1 + ceil (3 x 1.5 + 0.5).
    const auto plain = planTensorAngleMapGpu (0.0f, 12.0f, 1000, 500);
    EXPECT_EQ (plain.tileSize, 2000);
    EXPECT_EQ (plain.overlap, 28.0f);
    // A wide pre-blur reaches beyond the nominal 6: 2 renders x (38 + 8) + 1 + 1.
    EXPECT_EQ (planTensorAngleMapGpu (100.0f, 1.0f, 1000, 500).overlap, 94.0f);
    EXPECT_TRUE (planTensorAngleMapGpu (std::nanf (""), 1.0f, 10, 10).isRefused());
    EXPECT_TRUE (planTensorAngleMapGpu (0.0f, std::numeric_limits<float>::infinity(), 10, 10).isRefused());
}

TEST (GpuOperationPlans, FlowOverlapsCoverEveryPassAndMapTilesFollowTheImageTile)
{
    // 2 x 7.5 x 2 = 30; one pass walks 7 x 2 texels (+ the linear tap) = 15 each way.
    const auto once = planTensorFlowGpu (7.5f, 2.0f, 1, 1.0, 16384);
    EXPECT_EQ (once.tileSize, 2000);
    EXPECT_EQ (once.overlap, 30.0f);
    EXPECT_EQ (planTensorFlowGpu (7.5f, 2.0f, 2, 1.0, 16384).overlap, 30.0f);
    EXPECT_EQ (planTensorFlowGpu (7.5f, 2.0f, 6, 1.0, 16384).overlap, 90.0f);
    // The edge-aware walk steps in texels of a half-size map: twice as far.
    EXPECT_EQ (planTensorFlowGpu (7.5f, 2.0f, 1, 2.0, 16384).overlap, 30.0f);
    EXPECT_EQ (planTensorFlowGpu (7.5f, 2.0f, 3, 2.0, 16384).overlap, 87.0f);
    EXPECT_EQ (planTensorFlowGpu (7.5f, 2.0f, 1, 1.0, 1000).tileSize, 950);
    EXPECT_TRUE (planTensorFlowGpu (std::nanf (""), 2.0f, 1, 1.0, 16384).isRefused());
    EXPECT_TRUE (planTensorFlowGpu (7.5f, std::numeric_limits<float>::infinity(), 1, 1.0, 16384).isRefused());

}

TEST (GpuOperationPlans, HelperWindowsReadTheWholePicturesPlace)
{
    // One tile over the whole picture: the whole helper, exactly the identity.
    const auto whole = getHelperWindow ({ 0.0f, 0.0f, 100.0f, 76.0f }, 101, 77, 51, 39);
    EXPECT_EQ (whole.part, (SxBounds { 0.0f, 0.0f, 50.0f, 38.0f }));
    EXPECT_EQ (whole.scale.x, 1.0f);
    EXPECT_EQ (whole.scale.y, 1.0f);
    EXPECT_EQ (whole.offset.x, 0.0f);
    EXPECT_EQ (whole.offset.y, 0.0f);

    // Column 1 of a 101-wide picture over a 51-wide map: picture x 40..100 lies on map
    // 20.198..51; texels 18..50 go up (two beyond what linear sampling touches, clipped),
    // and the tile's 0..1 lands on (20.198 - 18) / 33 .. (51 - 18) / 33 of them.
    const auto column = getHelperWindow ({ 40.0f, 0.0f, 100.0f, 76.0f }, 101, 77, 51, 39);
    EXPECT_EQ (column.part.left, 18.0f);
    EXPECT_EQ (column.part.right, 50.0f);
    EXPECT_NEAR (column.offset.x, (40.0 * 51 / 101 - 18) / 33, 1.0e-6);
    EXPECT_NEAR (column.offset.x + column.scale.x, (51.0 - 18) / 33, 1.0e-6);

    // Any tile of any picture and a helper of another size: a point of the tile lands where
    // the picture puts it, inside the part, with texels to spare for linear sampling.
    struct Case { int width, height, helperWidth, helperHeight, tile, overlap; };
    for (const auto& c : { Case { 101, 77, 51, 39, 60, 5 }, Case { 255, 131, 37, 29, 97, 0 }, Case { 6000, 1000, 3000, 500, 2000, 30 },
                           Case { 16, 1, 2, 1, 15, 0 }, Case { 40, 30, 40, 30, 14, 5 } })
    {
        int columns = 0, rows = 0;
        const SxStrokePoint size { (float) c.width, (float) c.height };
        getTileCounts (size, c.tile, columns, rows);

        for (int tx = 0; tx < columns; ++tx)
            for (int ty = 0; ty < rows; ++ty)
            {
                SxBounds outer, margins;
                getOverlappedTileRect (outer, size, c.tile, tx, ty, c.overlap, margins);
                const auto w = getHelperWindow (outer, c.width, c.height, c.helperWidth, c.helperHeight);

                if (c.helperWidth == c.width && c.helperHeight == c.height)
                {
                    // A helper of the picture's size is cut as the tile is.
                    EXPECT_EQ (w.part, outer);
                    EXPECT_EQ (w.scale.x, 1.0f);
                    EXPECT_EQ (w.offset.y, 0.0f);
                    continue;
                }

                const double tileWidth = outer.right - outer.left + 1, tileHeight = outer.bottom - outer.top + 1;

                for (double t : { 0.0, 0.37, 1.0 })
                {
                    const double u = (outer.left + t * tileWidth) * c.helperWidth / c.width;
                    const double v = (outer.top + t * tileHeight) * c.helperHeight / c.height;
                    EXPECT_NEAR (w.part.left + (t * w.scale.x + w.offset.x) * w.getWidth(), u, 1.0e-3);
                    EXPECT_NEAR (w.part.top + (t * w.scale.y + w.offset.y) * w.getHeight(), v, 1.0e-3);
                    EXPECT_LE (w.part.left, std::max (0.0, std::floor (u - 0.5)));
                    EXPECT_GE (w.part.right, std::min (c.helperWidth - 1.0, std::floor (u + 0.5)));
                    EXPECT_LE (w.part.top, std::max (0.0, std::floor (v - 0.5)));
                    EXPECT_GE (w.part.bottom, std::min (c.helperHeight - 1.0, std::floor (v + 0.5)));
                }
            }
    }
}

TEST (GpuOperationPlans, SmoothSharpenCoversTheWholeChain)
{
    // Nominally: max (4, 10, 3, 5 x 1) x 2.1 = 21. The chain reaches further: walk 6,
    // motion twice 8 (+1) = 9, sigma 10's two box renders 12, sigma 3's 4: 31.
    const auto plan = planSmoothSharpenGpu (5.0f, 4.0f, 10.0f, 3.0f, 1.0f, 16384);
    EXPECT_EQ (plan.tileSize, 2000);
    EXPECT_EQ (plan.overlap, 31.0f);
    // A long walk keeps the nominal 2.1 x 50.
    EXPECT_EQ (planSmoothSharpenGpu (50.0f, 0.0f, 0.0f, 0.0f, 1.0f, 16384).overlap, 105.0f);
    EXPECT_TRUE (planSmoothSharpenGpu (5.0f, std::nanf (""), 1.0f, 1.0f, 1.0f, 16384).isRefused());
}

TEST (GpuOperationPlans, FieldSmoothingTilesByCpusWithTheScaledOverlap)
{
    // 3000 x 1000 on two CPUs, W 4096: s = 2.93, overlap 73, 2 x 1 tiles of 2000.
    const auto plan = planFieldSmoothingGpu (3000, 1000, 1.0f, 1.0f, 4096, 2);
    EXPECT_EQ (plan.tileSize, 2000);
    EXPECT_EQ (plan.overlap, 73.0f);
    EXPECT_EQ (gridOf (plan, 3000, 1000, 4096), std::make_pair (2, 1));
    EXPECT_EQ (planFieldSmoothingGpu (3000, 1000, 1.0f, 1.0f, 4096, 1).tileSize, 1000);
    EXPECT_EQ (planFieldSmoothingGpu (3000, 1000, 1.0f, 1.0f, 1024, 4).tileSize, 1024);
    // A long walk: sqrt (2 x 5000) x 2 = 200 steps of up to 1.11 texels.
    EXPECT_EQ (planFieldSmoothingGpu (100, 100, 5000.0f, 2.0f, 4096, 2).overlap, 223.0f);
    EXPECT_TRUE (planFieldSmoothingGpu (100, 100, std::nanf (""), 1.0f, 4096, 2).isRefused());
}
