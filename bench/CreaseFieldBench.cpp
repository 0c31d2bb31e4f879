// The crease height field, value noise and the box blurs: the costly steps of every
// paper render. The crease lists are built the way the effects build them: a 4 x 4
// fold grid, the default crumple network and five hand-drawn creases.

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxRandom.h"
#include "core/base/SxUtilities.h"
#include "core/base/SxValueNoise.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxCreaseHeightField.h"
#include "filters/SxBoxBlur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

#if VANTROKE_HAVE_OPENCV
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
    // Two parallel lists: segments[i] is the line of the crease whose settings are creases[i].
    // Both are handed to the renderer side by side, so entries go in through add, which keeps the
    // lengths and the order equal.
    struct CreaseList
    {
        std::vector<SxSegment> segments;
        std::vector<SxCreaseData> creases;

        void add (SxSegment segment, SxCreaseData crease)
        {
            segments.push_back (segment);
            creases.push_back (crease);
        }
    };

    // The fold grid and the hand-drawn creases pass nudge as true and have updateSegmentDerived
    // run on the finished end points. The crumple network passes false, and its segments carry
    // nothing but the end points set here.
    SxSegment segmentBetween (float x1, float y1, float x2, float y2, bool nudge)
    {
        SxSegment s;
        s.mPt1 = { x1, y1 };
        s.mPt2 = { x2, y2 };
        if (nudge)
            updateSegmentDerived (s);
        return s;
    }

    /** The automatic fold grid: 4 columns, 4 rows, picture size 0.95, "Fold Down". */
    CreaseList makeFoldGrid (int W, int H)
    {
        const int C = 4, R = 4;
        const float s = 0.95f, depth = 0.4f, crinkle = 0.3f, foldWidth = 0.5f, neatness = 0.6f, seed = 0.5f;
        // Four creases divide the scaled picture into five bands, hence R + 1. For 1101 x 825 a
        // row step is 825 * 0.95 / 5 = 156.75 and a column step 1101 * 0.95 / 5 = 209.19.
        const float rowStep = (float) H * s / (float) (R + 1);
        const float columnStep = (float) W * s / (float) (C + 1);
        // The margin that centres the scaled picture, cut to whole pixels: 27.5 becomes 27 at the
        // left and 20.6 becomes 20 at the top for 1101 x 825.
        const auto left = (float) (int) ((float) W * (1.0f - s) * 0.5f);
        const auto top = (float) (int) ((float) H * (1.0f - s) * 0.5f);
        int bandFlag = 0;   // "Fold Down"

        // Only the ridge flag differs between the creases of the grid. With the constants above
        // the width is 0.5 * 0.75 + 0.25 = 0.625, the seed 1000 and the bumps 0.4 * 0.65 + 0.15 =
        // 0.41. A higher neatness gives smaller bumps, from 0.8 at 0 down to 0.15 at 1.
        auto crease = [&] (int ridge)
        {
            SxCreaseData c;
            c.mCreaseType = 1;
            c.mDepth = depth;
            c.mWidth = foldWidth * 0.75f + 0.25f;
            c.mWayup = ridge;
            c.mSeed = (int) (seed * 2000.0f);
            c.mUneven = crinkle;
            c.mBumps = (float) ((1.0 - neatness) * 0.65 + 0.15);
            return c;
        };

        CreaseList list;
        // Runs over the five bands between the horizontal creases, so i goes up to and including
        // R. The last band has no crease below it, which gives 4 horizontal pieces and 5 * 4
        // vertical ones, 24 in all.
        for (int i = 0; i <= R; ++i)
        {
            if (i < R)
            {
                // The first crease of an 825-pixel height lies at 156.75 + 20 = 176.75. It runs
                // over the full width W, not just the scaled picture.
                const float y = (float) (i + 1) * rowStep + top;
                list.add (segmentBetween (0, y, (float) W, y, true), crease (bandFlag));
            }

            // The flag alternates from column to column and its start value alternates from band
            // to band. Band 0 gets 0, 1, 0, 1 and band 1 gets 1, 0, 1, 0, so a vertical crease
            // changes direction wherever it crosses a horizontal one.
            int ridge = bandFlag;
            for (int j = 1; j <= C; ++j)
            {
                const float x = (float) j * columnStep + left;
                // Each vertical crease is cut at the horizontal ones so that every piece can have
                // its own flag. The first piece starts at the picture's edge, and the last ends at
                // five row steps plus both margins: 783.75 + 40 = 823.75 for a height of 825.
                const float y0 = i > 0 ? (float) i * rowStep + top : 0.0f;
                const float y1 = i < R ? (float) (i + 1) * rowStep + top : (float) (R + 1) * rowStep + 2.0f * top;
                list.add (segmentBetween (x, y0, x, y1, true), crease (ridge));
                ridge = 1 - ridge;
            }
            bandFlag = 1 - bandFlag;
        }
        return list;
    }

    /** The crumple network with the effect's default scale 0.25, depth 0.3, variation 0.5. */
    CreaseList makeCrumpleNetwork (int W, int H)
    {
        const float crumpleScale = 0.25f, depth = 0.3f, seed = 0.5f;
        // The cell size follows the longer side, so that a large picture gets a similar network
        // and not many more creases. 35 * 1101 / 1024 gives a cell of 37 pixels, and a 6000-pixel
        // side gives 205.
        const float renderScale = (float) std::max (W, H) / 1024.0f;
        const int cell = (int) ((crumpleScale * 20.0f + 30.0f) * renderScale);
        const auto points = jitteredGridPoints (W, H, cell, (int) (seed * 2000.0f));
        const auto n = points.size();

        // Restarts the random sequence after the points are made, so that the draws below repeat
        // from run to run. Their order is part of the scene: adding, removing or swapping one
        // changes every crease after it.
        setRandomSeed ((int) (seed * 2000.0f + 2000.0f));
        CreaseList list;
        // Holds the point pairs already joined, keyed by exact coordinates. Exact comparison works
        // because both ends are copied from the same points list.
        std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, bool> seen;

        for (const auto& p : points)
        {
            // This value is thrown away, but the draw still advances the sequence. Without it each
            // later partner and setting would be a different one.
            nextRandomFloat();
            // The limit to n - 1 covers a draw of 1, or one so close that the float product rounds
            // up to n. An empty list never gets here, so n - 1 cannot wrap.
            const auto index = std::min ((size_t) (nextRandomFloat() * (float) n), n - 1);
            const auto& q = points[index];
            const auto key = std::make_pair (std::make_pair (p.x, p.y), std::make_pair (q.x, q.y));
            // A line from p to q is the same crease as one from q to p, so both directions are
            // looked up. A repeat is skipped before its settings are drawn and therefore uses two
            // random values, where a new crease uses five.
            const auto reversed = std::make_pair (key.second, key.first);

            if (seen.count (key) > 0 || seen.count (reversed) > 0)
                continue;

            seen[key] = true;
            SxCreaseData c;
            c.mWayup = nextRandomFloat() > 0.5f ? 1 : 0;
            // With depth 0.3 this is a draw times 0.075 plus 0.145, so between 0.145 and 0.22. The
            // width below falls between 0.25 and 0.5.
            c.mDepth = nextRandomFloat() * (depth * 0.25f) + depth * 0.15f + 0.1f;
            c.mSeed = (int) (seed * 2000.0f);
            c.mWidth = nextRandomFloat() * 0.25f + 0.25f;
            c.mUneven = 0.0f;
            c.mBumps = 0.0f;
            c.mCreaseType = 0;
            list.add (segmentBetween (p.x, p.y, q.x, q.y, false), c);
        }
        return list;
    }

    /** Five creases from edge to edge with the crease tool's random settings. */
    CreaseList makeHandDrawn (int W, int H)
    {
        // A generator of its own with a fixed seed, so the five creases have the same relative
        // layout and settings at every picture size.
        SxSeededRandom r (7);
        CreaseList list;
        auto edgePoint = [&]
        {
            // Picks one of the four edges, then a position along it. The default case is the left
            // edge, and it also takes a 4, should a draw ever reach 1.
            const int edge = (int) (r.nextFloat() * 4.0f);
            const float t = r.nextFloat();
            switch (edge)
            {
                case 0:  return SxStrokePoint { t * (float) W, 0.0f };
                case 1:  return SxStrokePoint { (float) W, t * (float) H };
                case 2:  return SxStrokePoint { t * (float) W, (float) H };
                default: return SxStrokePoint { 0.0f, t * (float) H };
            }
        };

        for (int i = 0; i < 5; ++i)
        {
            const auto a = edgePoint();
            auto b = edgePoint();
            // Two points on the same edge share a coordinate, for example y = 0 at the top, and
            // would give a crease lying on the border. Drawing b again until both coordinates
            // differ excludes this, as well as exactly horizontal or vertical lines.
            while (a.x == b.x || a.y == b.y)
                b = edgePoint();

            SxCreaseData c;
            c.mBumps = 0.5f;
            // The ranges are 0.4 to 0.7 for the unevenness and 0.25 to 0.6 for the depth, and the
            // type becomes 0 or 1. The four draws come in this order after those for the end
            // points.
            c.mUneven = 0.3f * r.nextFloat() + 0.4f;
            c.mDepth = (float) (0.35 * r.nextFloat() + 0.25);
            c.mWayup = r.nextFloat() > 0.5f ? 1 : 0;
            c.mSeed = 0;
            c.mWidth = 0.25f;
            c.mCreaseType = (int) (2.0f * r.nextFloat());
            list.add (segmentBetween (a.x, a.y, b.x, b.y, true), c);
        }
        return list;
    }

    /** A grey crinkle-like texture (the archive's maps are about this size). */
    const SxImageAlphaByte& crinkleTexture()
    {
        // Made once, on first use, and then shared by all scenes and sizes. The lambda's
        // unique_ptr stays in the static, so the returned reference remains valid.
        static const auto texture = []
        {
            auto t = std::make_unique<SxImageAlphaByte> (1024, 1024);
            SxValueNoise noise;
            initValueNoise (noise, 11);
            // Six octaves give fine detail on top of coarse shapes. Dividing by 97 spreads the
            // 1024 pixels over about 10.6 noise units, and the factor 255 takes the noise to lie
            // between 0 and 1.
            setValueNoiseOctaves (noise, 6);
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1024; ++x)
                    t->pixels[y * 1024 + x] = (uint8_t) (valueNoise2D (noise, (float) x / 97.0f, (float) y / 97.0f) * 255.0f);
            return t;
        }();
        return *texture;
    }

    // The values travel through the benchmark arguments as plain integers and are cast back, so
    // they appear as 0, 1 and 2 in the names of the results.
    enum Scene { foldGrid, crumple, handDrawn };

    CreaseList makeScene (Scene scene, int W, int H)
    {
        return scene == foldGrid ? makeFoldGrid (W, H) : (scene == crumple ? makeCrumpleNetwork (W, H) : makeHandDrawn (W, H));
    }

    // Times the height field for one scene, size and thread count. The crease list, the texture
    // and the map are prepared before the loop, so only the rendering is measured.
    void BM_CreaseHeightField (benchmark::State& state)
    {
        const auto scene = (Scene) state.range (0);
        const auto W = (int) state.range (1), H = (int) state.range (2);
        const auto threads = (int) state.range (3);
        const auto list = makeScene (scene, W, H);
        const auto& texture = crinkleTexture();
        // The thread count is a setting shared with other code, so the old value is kept and put
        // back after the loop. Otherwise later benchmarks would run with this entry's count.
        const int saved = getNumCpusCached();
        setNumCpusCached (threads);
        auto map = SxHeightMap::create (W, H);

        for (auto _ : state)
        {
            // The reset is the fixture's, not the renderer's: a serial 96 MB fill at
            // 24 MP would hide how the render itself scales.
            state.PauseTiming();
            // Every render starts from an empty map, so no iteration works on heights left by the
            // one before.
            map->clear();
            state.ResumeTiming();
            renderCreaseHeightField (*map, nullptr, list.segments, list.creases, &texture, 0.95f);
            benchmark::DoNotOptimize (map->data);
        }

        setNumCpusCached (saved);
        state.counters["creases"] = (double) list.segments.size();
        state.SetItemsProcessed (state.iterations() * (int64_t) W * H);
    }

    // Registers every combination: 3 scenes, 2 sizes and 3 thread counts, 18 runs in all. The
    // order of the values must match the state.range indices read in BM_CreaseHeightField.
    void creaseArgs (benchmark::internal::Benchmark* b)
    {
        for (const int scene : { foldGrid, crumple, handDrawn })
            for (const auto& size : { std::pair { 1101, 825 }, std::pair { 6000, 4000 } })
                for (const int threads : { 1, 2, 4 })
                    b->Args ({ scene, size.first, size.second, threads });
        b->ArgNames ({ "scene", "w", "h", "threads" })->Unit (benchmark::kMillisecond)->UseRealTime();
    }

    BENCHMARK (BM_CreaseHeightField)->Apply (creaseArgs);

    //==============================================================================
    SxValueNoise creaseNoise()
    {
        // One noise set-up shared by the three noise entries below. They sample the same million
        // positions with it, so their times can be compared directly.
        SxValueNoise noise;
        initValueNoise (noise, 200);
        setValueNoiseSeed (noise, 34 * 1000);
        setValueNoiseScale (noise, 1.0f);
        setValueNoiseOctaves (noise, 7);
        return noise;
    }

    // The baseline: one independent call for each sample. Steps of 0.0085 cover 0 to 8.49 noise
    // units along both axes, and the sum gives every call a visible use so that the loop can't be
    // dropped.
    void BM_ValueNoise2D (benchmark::State& state)
    {
        const auto noise = creaseNoise();
        for (auto _ : state)
        {
            float sum = 0.0f;
            for (int y = 0; y < 1000; ++y)
                for (int x = 0; x < 1000; ++x)
                    sum += valueNoise2D (noise, (float) x * 0.0085f, (float) y * 0.0085f);
            benchmark::DoNotOptimize (sum);
        }
        state.SetItemsProcessed (state.iterations() * 1000000);
    }
    BENCHMARK (BM_ValueNoise2D)->Unit (benchmark::kMillisecond);

    void BM_ValueNoiseRow (benchmark::State& state)
    {
        const auto noise = creaseNoise();
        for (auto _ : state)
        {
            float sum = 0.0f;
            // The row object is created inside the timed loop, so its set-up counts towards the
            // figure.
            SxValueNoiseRow row (noise);
            for (int y = 0; y < 1000; ++y)
            {
                // The order is row, then span, then samples. The span reaches to the last x of the
                // loop, 999 * 0.0085, so every sample lies within the range that was announced.
                row.setRow ((float) y * 0.0085f);
                row.setSpan (0.0f, 999.0f * 0.0085f);
                for (int x = 0; x < 1000; ++x)
                    sum += row.sample ((float) x * 0.0085f);
            }
            benchmark::DoNotOptimize (sum);
        }
        state.SetItemsProcessed (state.iterations() * 1000000);
    }
    BENCHMARK (BM_ValueNoiseRow)->Unit (benchmark::kMillisecond);

    void BM_ValueNoiseRowMany (benchmark::State& state)
    {
        const auto noise = creaseNoise();
        // The x positions are the same for each row, so they are computed once outside the timing.
        // They rise steadily, which is why front and back can serve as the limits of the span.
        std::vector<float> xs (1000), out (1000);
        for (int x = 0; x < 1000; ++x)
            xs[(size_t) x] = (float) x * 0.0085f;

        for (auto _ : state)
        {
            SxValueNoiseRow row (noise);
            for (int y = 0; y < 1000; ++y)
            {
                row.setRow ((float) y * 0.0085f);
                row.setSpan (xs.front(), xs.back());
                row.sampleMany (xs.data(), out.data(), 1000);
                // out is overwritten by each row and never read, so it is marked as used here, row
                // by row and not just once at the end.
                benchmark::DoNotOptimize (out.data());
            }
        }
        state.SetItemsProcessed (state.iterations() * 1000000);
    }
    BENCHMARK (BM_ValueNoiseRowMany)->Unit (benchmark::kMillisecond);

    //==============================================================================
    const SxImageAlphaByte& blurSourceAlpha()
    {
        // Noise from a simple generator with a fixed start value: the same picture in every run,
        // without flat areas.
        static const auto image = []
        {
            auto a = std::make_unique<SxImageAlphaByte> (4000, 3000);
            uint32_t state = 1;
            for (int i = 0; i < 4000 * 3000; ++i)
            {
                state = state * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat after
                // short cycles. The unsigned arithmetic wraps at 32 bits, which the generator
                // relies on.
                a->pixels[i] = (uint8_t) (state >> 24);
            }
            return a;
        }();
        return *image;
    }

    const SxImageRgbaBytes& blurSourceRgba()
    {
        static const auto image = []
        {
            auto a = std::make_unique<SxImageRgbaBytes> (4000, 3000);
            uint32_t state = 3;
            for (int i = 0; i < 4000 * 3000; ++i)
            {
                state = state * 1664525u + 1013904223u;
                // The whole state becomes the pixel, so all four channels vary, although the
                // lowest byte repeats every 256 pixels.
                a->pixels[i] = state;
            }
            return a;
        }();
        return *image;
    }

    // The source is only read and the result goes to a separate image, so no fresh copy is needed
    // between iterations. The radii from 2 to 256 show how far the time depends on the radius.
    void BM_BoxBlurAlpha (benchmark::State& state)
    {
        const auto& src = blurSourceAlpha();
        SxImageAlphaByte dst (src.width, src.height);
        for (auto _ : state)
            boxBlurAlpha (src, dst, (float) state.range (0));
        state.SetItemsProcessed (state.iterations() * 4000 * 3000);
    }
    BENCHMARK (BM_BoxBlurAlpha)->Arg (2)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

    void BM_BoxBlurRgba (benchmark::State& state)
    {
        const auto& src = blurSourceRgba();
        SxImageRgbaBytes dst (src.width, src.height);
        for (auto _ : state)
            boxBlurRgba (src, dst, (float) state.range (0));
        state.SetItemsProcessed (state.iterations() * 4000 * 3000);
    }
    BENCHMARK (BM_BoxBlurRgba)->Arg (2)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

    void BM_FractionalBoxBlurAlpha (benchmark::State& state)
    {
        // The shadow softening of the lights: a fractional radius below 3 (two passes
        // blended) and a large one (two half-radius passes).
        const auto& src = blurSourceAlpha();
        SxImageAlphaByte dst (src.width, src.height);
        // Benchmark arguments are integers, so the radius is passed in hundredths: 225 means 2.25
        // and 5300 means 53.
        for (auto _ : state)
            fractionalBoxBlurAlpha (src, dst, (float) state.range (0) / 100.0f);
        state.SetItemsProcessed (state.iterations() * 4000 * 3000);
    }
    BENCHMARK (BM_FractionalBoxBlurAlpha)->Arg (225)->Arg (5300)->Unit (benchmark::kMillisecond);

#if VANTROKE_HAVE_OPENCV
    void BM_OpenCvBoxFilter (benchmark::State& state)
    {
        const auto& src = blurSourceAlpha();
        const cv::Mat in (src.height, src.width, CV_8UC1, src.pixels);
        cv::Mat out;
        // A window reaching r pixels to each side is 2r + 1 wide: 5 for radius 2 and 513 for
        // radius 256.
        const int k = 2 * (int) state.range (0) + 1;
        for (auto _ : state)
            cv::boxFilter (in, out, -1, cv::Size (k, k));
        state.SetItemsProcessed (state.iterations() * 4000 * 3000);
    }
    BENCHMARK (BM_OpenCvBoxFilter)->Arg (2)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

    void BM_OpenCvBoxFilterRgba (benchmark::State& state)
    {
        const auto& src = blurSourceRgba();
        // Wraps the shared source without copying it. The filter treats the four channels alike,
        // so their order has no influence on the work.
        const cv::Mat in (src.height, src.width, CV_8UC4, src.pixels);
        cv::Mat out;
        const int k = 2 * (int) state.range (0) + 1;
        for (auto _ : state)
            cv::boxFilter (in, out, -1, cv::Size (k, k));
        state.SetItemsProcessed (state.iterations() * 4000 * 3000);
    }
    BENCHMARK (BM_OpenCvBoxFilterRgba)->Arg (2)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

    void BM_OpenCvDistanceToCreaseLines (benchmark::State& state)
    {
        // The cheapest known way to get every pixel's distance to the crease lines: a
        // floor for what the height field's distance part could cost.
        const auto scene = (Scene) state.range (0);
        const auto W = (int) state.range (1), H = (int) state.range (2);
        const auto list = makeScene (scene, W, H);
        // distanceTransform measures the distance to the nearest zero pixel. The mask therefore
        // starts at 255 and the creases are drawn in 0, once and before the timing.
        cv::Mat mask (H, W, CV_8UC1, cv::Scalar (255)), distance;
        for (const auto& s : list.segments)
            cv::line (mask, cv::Point ((int) s.mPt1.x, (int) s.mPt1.y), cv::Point ((int) s.mPt2.x, (int) s.mPt2.y), cv::Scalar (0));
        for (auto _ : state)
            cv::distanceTransform (mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        state.SetItemsProcessed (state.iterations() * (int64_t) W * H);
    }
    // The same scenes and sizes as for the height field, but without a thread argument, so the
    // sizes sit at the same range indices 1 and 2.
    BENCHMARK (BM_OpenCvDistanceToCreaseLines)
        ->ArgNames ({ "scene", "w", "h" })
        ->Args ({ foldGrid, 1101, 825 })->Args ({ crumple, 1101, 825 })->Args ({ handDrawn, 1101, 825 })
        ->Args ({ foldGrid, 6000, 4000 })->Args ({ crumple, 6000, 4000 })->Args ({ handDrawn, 6000, 4000 })
        ->Unit (benchmark::kMillisecond);
#endif
} // namespace
