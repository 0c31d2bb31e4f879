#include "effects/SxCreaseHeightField.h"

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxEffectsTestHooks.h"
#include "tests/core/NoiseReference.h"
#include "tests/core/SimdPathTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    SxSegment makeSegment (float x1, float y1, float x2, float y2)
    {
        SxSegment s;
        s.mPt1 = { x1, y1 };
        s.mPt2 = { x2, y2 };
        return s;
    }

    SxCreaseData makeCrease (int type, float depth, float width, int wayup, float uneven, float bumps, int seed = 5)
    {
        SxCreaseData c;
        c.mCreaseType = type;
        c.mDepth = depth;
        c.mWidth = width;
        c.mWayup = wayup;
        c.mUneven = uneven;
        c.mBumps = bumps;
        c.mSeed = seed;
        return c;
    }

    std::vector<float> values (const SxHeightMap& map)
    {
        return std::vector<float> (map.data, map.data + map.getNumValues());
    }

    /** A varied scene: every type, noise on and off, a crinkle texture. */
    struct Scene
    {
        std::vector<SxSegment> segments;
        std::vector<SxCreaseData> creases;
        std::unique_ptr<SxImageAlphaByte> texture;

        Scene()
        {
            segments = { makeSegment (10, 10, 180, 130), makeSegment (0, 70, 200, 70.5f), makeSegment (100, 0, 100, 150),
                         makeSegment (20, 140, 160, 20), makeSegment (50, 50, 150, 60), makeSegment (30, 100, 170, 110),
                         makeSegment (60, 60, 60, 60) };
            creases = { makeCrease (0, 0.6f, 0.3f, 1, 0.5f, 0.65f), makeCrease (1, 0.5f, 0.25f, 0, 0.25f, 0.65f, 7),
                        makeCrease (1, 0.8f, 0.5f, 1, 0.0f, 0.0f), makeCrease (0, 0.3f, 0.1f, 0, 0.7f, 0.5f, 2),
                        makeCrease (2, 0.5f, 25.0f, 1, 0.4f, 0.0f), makeCrease (9, 0.4f, 12.0f, 0, 0.0f, 0.0f),
                        makeCrease (0, 0.5f, 0.25f, 1, 0.3f, 0.6f) };
            texture = std::make_unique<SxImageAlphaByte> (37, 23);
            for (int i = 0; i < 37 * 23; ++i)
                texture->pixels[i] = (uint8_t) ((i * 97) % 251);
        }

        std::unique_ptr<SxHeightMap> render (int w, int h, SxHeightMap* second = nullptr) const
        {
            auto map = SxHeightMap::create (w, h);
            renderCreaseHeightField (*map, second, segments, creases, texture.get(), 0.95f);
            return map;
        }
    };

    struct CpuCountRestorer
    {
        int saved = getNumCpusCached();
        ~CpuCountRestorer() { setNumCpusCached (saved); }
    };
} // namespace

TEST (SxCreaseData, DefaultsPrepareAndOctaves)
{
    SxCreaseData c;
    EXPECT_EQ (c.mCreaseType, 1);
    EXPECT_EQ (c.mSeed, 5);
    EXPECT_EQ (c.noise.seed, 200.0f);
    EXPECT_EQ (c.noise.octaves, 4);

    c.mWayup = 1;
    c.prepare (makeSegment (0, 0, 3, 4), c.mSeed);
    EXPECT_FLOAT_EQ (c.length, 5.0f);
    EXPECT_FLOAT_EQ (c.invLength, 0.2f);
    EXPECT_FLOAT_EQ (c.normalX, -0.8f);
    EXPECT_FLOAT_EQ (c.normalY, 0.6f);
    EXPECT_EQ (c.wayupSign, 1.0f);
    EXPECT_EQ (c.noise.seed, 170.0f);   // 34 x mSeed
    ASSERT_EQ (c.noise.octaves, 7);
    const int frequencies[] = { 10, 19, 37, 72, 141, 277, 545 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (c.noise.octaveFrequency[i], frequencies[i]);

    // Seeds from outside wrap in 32 bits instead of overflowing.
    EXPECT_EQ (SxCreaseData::noiseSeedFor (2147483647, 2147483647), (int) (2147483647u * 34u));
}

TEST (SxCreaseData, PreparingACopyAgainFollowsItsFrequency)
{
    // A render prepares copies of prepared records: the octave tables must follow the
    // copy's own frequency (scale = frequency / 25 / 2, base lattice 10 / scale).
    const auto segment = makeSegment (0, 0, 3, 4);
    auto preparedAt = [&segment] (float frequency)
    {
        SxCreaseData c;
        c.mFrequency = frequency;
        c.prepare (segment, c.mSeed);
        return c;
    };

    SxCreaseData copy = preparedAt (10.0f);
    const float frequencies[] = { 25.0f, 10.0f, 25.0f, 25.0f };

    for (const float frequency : frequencies)
    {
        copy.mFrequency = frequency;
        copy.prepare (segment, copy.mSeed);
        const auto fresh = preparedAt (frequency);
        EXPECT_EQ (std::memcmp (&copy.noise, &fresh.noise, sizeof (SxValueNoise)), 0) << frequency;
    }

    // Frequency 25: scale 0.5, so the lattice starts at 20 and grows by 1.97 each octave.
    ASSERT_EQ (copy.noise.octaves, 7);
    EXPECT_EQ (copy.noise.octaveFrequency[0], 20);
    EXPECT_EQ (copy.noise.octaveFrequency[1], 39);
    EXPECT_EQ (copy.noise.octaveFrequency[2], 76);
}

TEST (SxCreaseData, SaveAndLoad)
{
    auto c = makeCrease (9, 0.75f, 12.5f, 1, 0.125f, 0.5f, 42);
    c.mFrequency = 30.0f;
    SxPropertySet set;
    c.saveToPropertySet (set, "crease0");

    SxCreaseData loaded;
    loaded.loadFromPropertySet (set, "crease0");
    EXPECT_EQ (loaded.mCreaseType, 9);
    EXPECT_FLOAT_EQ (loaded.mDepth, 0.75f);
    EXPECT_FLOAT_EQ (loaded.mWidth, 12.5f);
    EXPECT_EQ (loaded.mWayup, 1);
    EXPECT_FLOAT_EQ (loaded.mFrequency, 30.0f);
    EXPECT_EQ (loaded.mSeed, 42);
    EXPECT_FLOAT_EQ (loaded.mUneven, 0.125f);
    EXPECT_FLOAT_EQ (loaded.mBumps, 0.5f);

    // A missing key leaves the record alone; a missing setting reads 0, not its default.
    SxCreaseData untouched;
    untouched.loadFromPropertySet (set, "absent");
    EXPECT_EQ (untouched.mFrequency, 50.0f);

    SxPropertySet partial, nested;
    setPropertyInt (nested, "mCreaseType", 0);
    setPropertyString (nested, "mDepth", "nan");
    setPropertyString (nested, "mWidth", "1e99");
    setPropertySetValue (partial, "c", nested);
    SxCreaseData fromPartial;
    fromPartial.loadFromPropertySet (partial, "c");
    EXPECT_EQ (fromPartial.mCreaseType, 0);
    EXPECT_EQ (fromPartial.mFrequency, 0.0f);
    EXPECT_EQ (fromPartial.mDepth, 0.0f);    // not a number: 0
    EXPECT_EQ (fromPartial.mWidth, 0.0f);    // beyond float: 0
    EXPECT_EQ (fromPartial.mSeed, 0);
}

TEST (PaperCreaseBands, ClassicSplit)
{
    auto rows = [] (const std::vector<SxBounds>& bands)
    {
        std::vector<std::pair<int, int>> r;
        for (const auto& b : bands)
            r.push_back ({ (int) b.top, (int) b.bottom });
        return r;
    };

    using Rows = std::vector<std::pair<int, int>>;
    EXPECT_EQ (rows (paperCreaseBands (10, 7, 3)), (Rows { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 6 } }));
    EXPECT_EQ (rows (paperCreaseBands (10, 7, 8)), (Rows { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 6 } }));
    EXPECT_EQ (rows (paperCreaseBands (10, 100, 4)), (Rows { { 0, 24 }, { 25, 48 }, { 49, 72 }, { 73, 99 } }));
    EXPECT_EQ (rows (paperCreaseBands (10, 7, 2)), (Rows { { 0, 2 }, { 3, 6 } }));
    EXPECT_EQ (rows (paperCreaseBands (10, 7, 1)), (Rows { { 0, 6 } }));
    EXPECT_EQ (paperCreaseBands (10, 7, 4).front().right, 9.0f);
}

TEST (CreaseHeightField, IdenticalForEveryCpuCountAndSplit)
{
    const Scene scene;
    CpuCountRestorer restore;

    setNumCpusCached (1);
    const auto reference = scene.render (201, 151);
    const auto referenceValues = values (*reference);

    for (const int cpus : { 2, 3, 4, 8 })
    {
        setNumCpusCached (cpus);
        EXPECT_EQ (values (*scene.render (201, 151)), referenceValues) << cpus << " CPUs";
    }

    // The classic four bands (with the 7-row edge case) and the two halves give the same.
    for (const int h : { 151, 7 })
    {
        setNumCpusCached (1);
        const auto single = values (*scene.render (201, h));
        for (const int cpus : { 2, 4 })
        {
            auto map = SxHeightMap::create (201, h);
            renderCreaseHeightFieldInBands (*map, nullptr, scene.segments, scene.creases, scene.texture.get(),
                                            paperCreaseBands (201, h, cpus), cpus);
            EXPECT_EQ (values (*map), single) << h << " rows, " << cpus << " bands";
        }
    }

    // Band by band by hand, too.
    auto banded = SxHeightMap::create (201, 151);
    for (const auto& band : paperCreaseBands (201, 151, 4))
        renderCreaseBand (*banded, nullptr, scene.segments, scene.creases, scene.texture.get(), 0.95f, band);
    EXPECT_EQ (values (*banded), referenceValues);

    // And it is stable from run to run (pinned, so an optimisation cannot change a pixel).
    double sum = 0.0;
    for (const float v : referenceValues)
        sum += (double) v;
    EXPECT_NEAR (sum, 6686.19343208193, 1e-9 * 6686.0);
    uint64_t hash = 14695981039346656037ull;   // FNV-1a over the bytes: any changed bit shows
    for (const float v : referenceValues)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, 4);
        for (int b = 0; b < 4; ++b)
            hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
    EXPECT_EQ (hash, 10974203981070329884ull);   // the same with and without the SIMD paths
    EXPECT_EQ (referenceValues[(size_t) (70 * 201 + 100)], 1.87639117f);
}

TEST (CreaseHeightField, EmptyListsAndEdges)
{
    auto map = SxHeightMap::create (50, 40);
    map->data[7] = 3.0f;
    renderCreaseHeightField (*map, nullptr, {}, {}, nullptr, 1.0f);
    EXPECT_EQ (map->data[7], 3.0f);
    for (int i = 8; i < 2000; ++i)
        ASSERT_EQ (map->data[i], 0.0f);

    // A centre-line crease along the right and bottom edges never reaches the last
    // column or row.
    for (const int type : { 0, 1 })
    {
        auto edge = SxHeightMap::create (50, 40);
        renderCreaseHeightField (*edge, nullptr, { makeSegment (49, 0, 49, 39), makeSegment (0, 39, 49, 39) },
                                 { makeCrease (type, 1.0f, 1.0f, 1, 0.5f, 0.5f), makeCrease (type, 1.0f, 1.0f, 1, 0.5f, 0.5f) },
                                 nullptr, 1.0f);
        bool touched = false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
            {
                const float v = edge->getLinePointer (y)[x];
                if (x == 49 || y == 39)
                {
                    ASSERT_EQ (v, 0.0f) << x << "," << y;
                }
                touched = touched || v != 0.0f;
            }
        EXPECT_TRUE (touched);
    }
}

TEST (CreaseHeightField, StepChangesOnlyItsNegativeSideInsideItsBox)
{
    // Horizontal line from (10, 20) to (40, 20): the signed distance (y - y1) ux - (x - x1) uy
    // is negative above the line. (The 0.01 nudge of equal ends tilts it a hair, so row 20
    // itself gets a trace.)
    auto map = SxHeightMap::create (60, 50);
    renderCreaseHeightField (*map, nullptr, { makeSegment (10, 20, 40, 20) }, { makeCrease (2, 0.5f, 6.0f, 1, 0.0f, 0.0f) },
                             nullptr, 1.0f);

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const float v = map->getLinePointer (y)[x];
            const bool inBox = x >= 4 && x <= 46 && y >= 14 && y <= 26;
            if (! inBox || y > 20)
                ASSERT_EQ (v, 0.0f) << x << "," << y;
            else if (y == 20)
                ASSERT_LT (v, 1.0e-6f) << x;
            else
                ASSERT_GT (v, 0.0f) << x << "," << y;
        }

    // Depth 0.5, full step at 6 pixels from the line: 1 x (0.5 x 0.5 + 0.5) x 7.
    EXPECT_FLOAT_EQ (map->getLinePointer (14)[20], 5.25f);
}

TEST (CreaseHeightField, NoNoiseWithoutUnevenAndBumps)
{
    // Without unevenness and bumps the seed cannot matter and the crease is symmetric
    // (up to the hair's tilt of the 0.01 nudge).
    std::vector<float> first;
    for (const int seed : { 1, 99 })
    {
        auto map = SxHeightMap::create (80, 61);
        renderCreaseHeightField (*map, nullptr, { makeSegment (0, 30, 79, 30) }, { makeCrease (0, 0.5f, 0.3f, 0, 0.0f, 0.0f, seed) },
                                 nullptr, 1.0f);
        if (first.empty())
            first = values (*map);
        else
            EXPECT_EQ (values (*map), first);

        for (int d = 1; d < 25; ++d)
            EXPECT_NEAR (map->getLinePointer (30 - d)[40], map->getLinePointer (30 + d)[40], 0.01f) << d;
        EXPECT_LT (map->getLinePointer (30)[40], 0.0f);   // "Down" presses the paper in
    }

    // With noise the seed matters.
    auto a = SxHeightMap::create (80, 61), b = SxHeightMap::create (80, 61);
    renderCreaseHeightField (*a, nullptr, { makeSegment (0, 30, 79, 30) }, { makeCrease (0, 0.5f, 0.3f, 0, 0.5f, 0.5f, 1) }, nullptr, 1.0f);
    renderCreaseHeightField (*b, nullptr, { makeSegment (0, 30, 79, 30) }, { makeCrease (0, 0.5f, 0.3f, 0, 0.5f, 0.5f, 2) }, nullptr, 1.0f);
    EXPECT_NE (values (*a), values (*b));
}

TEST (CreaseHeightField, SecondMapReceivesCentreLinesAndAQuarterOfSteps)
{
    auto map = SxHeightMap::create (60, 50), second = SxHeightMap::create (60, 50);
    renderCreaseHeightField (*map, second.get(), { makeSegment (5, 25, 55, 25) }, { makeCrease (1, 0.5f, 0.25f, 1, 0.3f, 0.0f) },
                             nullptr, 1.0f);
    EXPECT_EQ (values (*map), values (*second));

    // The centre-line bumps go to the first map only.
    auto bumpy = SxHeightMap::create (60, 50), bumpySecond = SxHeightMap::create (60, 50);
    renderCreaseHeightField (*bumpy, bumpySecond.get(), { makeSegment (5, 25, 55, 25) }, { makeCrease (1, 0.5f, 0.25f, 1, 0.3f, 0.6f) },
                             nullptr, 1.0f);
    EXPECT_EQ (values (*bumpySecond), values (*map));
    EXPECT_NE (values (*bumpy), values (*map));

    auto stepMap = SxHeightMap::create (60, 50), stepSecond = SxHeightMap::create (60, 50);
    renderCreaseHeightField (*stepMap, stepSecond.get(), { makeSegment (5, 25, 55, 25) }, { makeCrease (9, 0.5f, 8.0f, 1, 0.0f, 0.0f) },
                             nullptr, 1.0f);
    for (int i = 0; i < 3000; ++i)
        ASSERT_FLOAT_EQ (stepSecond->data[i], -0.25f * stepMap->data[i]);
}

TEST (CreaseHeightField, ForgedListsFinishWithoutNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    std::vector<SxSegment> segments = { makeSegment (nan, 0, 10, 10), makeSegment (0, 0, inf, 5), makeSegment (5, 5, 30, 30),
                                        makeSegment (5, 5, 30, 30), makeSegment (1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f),
                                        makeSegment (-1.0e30f, 3, 1.0e30f, 4), makeSegment (10, 10, 10, 10),
                                        makeSegment (3, 3, 40, 8), makeSegment (0, 20, 40, 21) };
    std::vector<SxCreaseData> creases = { makeCrease (0, 0.5f, 0.25f, 1, 0.5f, 0.5f), makeCrease (1, 0.5f, 0.25f, 1, 0.5f, 0.5f),
                                          makeCrease (2, 0.5f, 0.0f, 1, 0.5f, 0.5f),    // width 0, type 2
                                          makeCrease (9, 0.5f, 0.5f, 0, 0.5f, 0.5f),    // width below 1, type 9
                                          makeCrease (0, 0.5f, 0.25f, 1, 0.5f, 0.5f), makeCrease (2, 1.0e30f, -1.0e30f, 1, 1.0e30f, 0.5f),
                                          makeCrease (1, 0.5f, 0.25f, 1, 0.5f, 0.5f),    // zero-length segment
                                          makeCrease (1, nan, 0.25f, 1, 0.5f, 0.5f), makeCrease (77, 0.5f, 0.25f, 1, 0.5f, 0.5f) };
    segments.push_back (makeSegment (0, 0, 40, 40));   // one more segment than creases

    CpuCountRestorer restore;
    for (const int cpus : { 1, 4 })
    {
        setNumCpusCached (cpus);
        auto map = SxHeightMap::create (161, 121), second = SxHeightMap::create (161, 121);   // big enough for threads
        renderCreaseHeightField (*map, second.get(), segments, creases, nullptr, 1.0f);
        bool changed = false;
        for (int i = 0; i < 161 * 121; ++i)
        {
            ASSERT_TRUE (std::isfinite (map->data[i])) << i;
            ASSERT_TRUE (std::isfinite (second->data[i])) << i;
            changed = changed || map->data[i] != 0.0f;
        }
        EXPECT_TRUE (changed);   // the valid creases still render
    }

    // Kept: the two narrow steps (drawn 1 pixel wide), the clamped huge step and the
    // zero-length crease; skipped: non-finite input, vanishing length, unknown type and
    // the segment without a record.
    EXPECT_EQ (countRenderableCreases (41, 33, segments, creases), 4);

    // 100000 map-wide creases: the work budget bounds the pixels visited, counted by
    // box. Each of these has a box of 40 x 32 pixels (the last row and column are never
    // drawn), so no more than the budget / 1280 of them may be kept.
    std::vector<SxSegment> many ((size_t) 100000, makeSegment (0, 0, 40, 32));
    std::vector<SxCreaseData> manyCreases ((size_t) 100000, makeCrease (1, 1.0f, 1.0f, 1, 1.0f, 1.0f));
    const int kept = countRenderableCreases (41, 33, many, manyCreases);
    EXPECT_GT (kept, 10);
    EXPECT_LE ((int64_t) kept * 40 * 32, maxCreaseWorkPerPixel * 41 * 33);

    auto big = SxHeightMap::create (41, 33);
    renderCreaseHeightField (*big, nullptr, many, manyCreases, nullptr, 1.0f);
    for (int i = 0; i < 41 * 33; ++i)
        ASSERT_TRUE (std::isfinite (big->data[i]));
}

// The work budget is 1024 x the map's area in visited pixels; a crease that would take
// the total past it is skipped and later creases that still fit are kept.
TEST (CreaseHeightField, OverBudgetCreasesAreSkippedAndLaterOnesKept)
{
    // A step crease 25 pixels wide on the diagonal visits the whole 20 x 20 map; one
    // 1 pixel wide on a short segment visits a few pixels near it.
    const auto whole = makeSegment (0, 0, 19, 19), corner = makeSegment (2, 2, 3, 3);
    const auto wide = makeCrease (2, 0.5f, 25.0f, 1, 0.0f, 0.0f), narrow = makeCrease (2, 0.5f, 1.0f, 1, 0.0f, 0.0f);

    std::vector<SxSegment> segments ((size_t) 1024, whole);
    std::vector<SxCreaseData> creases ((size_t) 1024, wide);
    EXPECT_EQ (countRenderableCreases (20, 20, segments, creases), 1024); // exactly the budget

    // A small crease first: the 1024th whole-map crease no longer fits, the small one after it does.
    segments.insert (segments.begin(), corner);
    creases.insert (creases.begin(), narrow);
    segments.push_back (corner);
    creases.push_back (narrow);
    EXPECT_EQ (countRenderableCreases (20, 20, segments, creases), 1 + 1023 + 1);
}

TEST (CreaseHeightField, SingleCreaseAndFoldOver)
{
    // The single-crease form reaches the last column and row and nudges equal ends.
    auto map = SxHeightMap::create (40, 30);
    auto segment = makeSegment (39, 0, 39, 29);
    renderSingleCrease (segment, *map, makeCrease (0, 0.5f, 0.2f, 1, 0.0f, 0.0f), nullptr);
    EXPECT_FLOAT_EQ (segment.mPt2.x, 39.01f);
    EXPECT_NEAR (segment.mLength, 29.0, 1e-3);
    EXPECT_GT (map->getLinePointer (15)[39], 0.0f);
    // On the line: mDepth x v^3 with the rounded core, v = 1 - k / 2, k = 3 s / R.
    const double k = 3.0 * (40.0 / 1024.0) / 8.0;
    EXPECT_NEAR (map->getLinePointer (15)[39], 0.5 * std::pow (1.0 - k / 2.0, 3.0), 2e-3);
    EXPECT_EQ (map->getLinePointer (15)[0], 0.0f);

    // Fold over a vertical line at x = 30 of a 40 x 20 picture: the far part (x < 30)
    // is cleared, a flap of width 0.25 x 30 is mirrored onto x > 30 as red, with a ramp.
    SxImageRgbaBytes picture (40, 20), target (40, 20);
    picture.fill (makePixel (255, 10, 200, 30));
    target.fill (makePixel (255, 0, 0, 255));
    auto foldMap = SxHeightMap::create (40, 20);
    SxCreaseData fold = makeCrease (3, 0.5f, 0.25f, 1, 0.0f, 0.0f);
    renderFoldOver (picture, target, *foldMap, { makeSegment (30, 5, 30, 15) }, { fold }, nullptr, 0.25f);

    EXPECT_EQ (picture.getPixel (10, 10), 0u);                 // folding side cleared
    EXPECT_EQ (picture.getPixel (35, 10), makePixel (255, 10, 200, 30));
    EXPECT_EQ (target.getPixel (33, 10), makePixel (255, 255, 0, 0));   // flap marked red
    EXPECT_EQ (target.getPixel (39, 10), makePixel (255, 0, 0, 255));   // beyond the flap (width 7)
    EXPECT_GT (foldMap->getLinePointer (10)[31], foldMap->getLinePointer (10)[36]);
    EXPECT_EQ (foldMap->getLinePointer (10)[10], 0.0f);

    // The orientation: the farthest corner (x = 0, 30 pixels away) ends on the negative side.
    SxCreaseData oriented = fold;
    auto line = makeSegment (30, 5, 30, 15);
    EXPECT_FLOAT_EQ (oriented.prepareFoldOver (line, { 0, 0, 39, 19 }), 30.0f);
    EXPECT_EQ (line.mPt1.y, 15.0f);   // ends swapped
    EXPECT_FLOAT_EQ (oriented.normalX, 1.0f);

    // Other types, NaN and a flap fraction of 0 do nothing.
    SxImageRgbaBytes untouched (40, 20);
    untouched.fill (makePixel (255, 1, 2, 3));
    renderFoldOver (untouched, target, *foldMap, { makeSegment (30, 5, 30, 15) }, { makeCrease (1, 0.5f, 0.25f, 1, 0, 0) }, nullptr, 0.25f);
    renderFoldOver (untouched, target, *foldMap, { makeSegment (30, 5, 30, 15) }, { fold }, nullptr, 0.0f);
    EXPECT_EQ (untouched.getPixel (10, 10), makePixel (255, 1, 2, 3));
}

TEST (CreaseGeometry, ExtendAndFarthestPoint)
{
    auto segment = makeSegment (10, 10, 20, 10.0f);
    ASSERT_TRUE (extendSegmentToBounds (segment, { 0, 0, 99, 49 }));
    EXPECT_FLOAT_EQ (segment.mPt1.x, 0.0f);
    EXPECT_FLOAT_EQ (segment.mPt2.x, 99.0f);
    EXPECT_FLOAT_EQ (segment.mPt1.y, 10.0f);

    const auto far = farthestBoundsPoint (makeSegment (0, 10, 99, 10), { 0, 0, 99, 49 });
    EXPECT_EQ (far.y, 49.0f);

    auto outside = makeSegment (200, 200, 210, 200);
    EXPECT_FALSE (extendSegmentToBounds (outside, { 0, 0, 99, 49 }));
    auto degenerate = makeSegment (5, 5, 5, 5);
    EXPECT_FALSE (extendSegmentToBounds (degenerate, { 0, 0, 99, 49 }));
}

namespace
{
    /** Types 0 and 1 worked from their rules for one crease, without a texture: the
        effective depth and width, K, R, R2, k, the box, the distance to the segment with
        rounded ends, the rounded core with its bumps and the uneven profile.
    */
    void referenceCentreLine (std::vector<double>& map, int W, int H, const SxSegment& segment, const SxCreaseData& c)
    {
        double x1 = segment.mPt1.x, y1 = segment.mPt1.y, x2 = segment.mPt2.x, y2 = segment.mPt2.y;

        if (x2 == x1)
            x2 = (float) (x2 + 0.01);

        if (y2 == y1)
            y2 = (float) (y2 + 0.01);

        const double dx = x2 - x1, dy = y2 - y1, L = std::sqrt (dx * dx + dy * dy), ux = dx / L, uy = dy / L;
        const float s = (float) std::max (W, H) / 1024.0f;
        const double sign = c.mWayup != 0 ? 1.0 : -1.0;
        const NoiseReference::CreaseNoise noise (c.mSeed, c.mFrequency);

        double depth, width;

        if (c.mCreaseType == 0)
        {
            depth = c.mDepth * 0.1 + 0.0125;
            width = c.mWidth * 0.2 + 0.1 + depth * 0.1;
        }
        else
        {
            depth = (c.mDepth * 0.85 + 0.15) * ((c.mWidth + 1) * 0.5);
            width = c.mWidth * 0.5 + 0.125;
        }

        const double K = depth * 7, R = (double) (int) (std::max (W, H) * 0.5 * width);
        const double R2 = (0.75 * R) * (0.75 * R), k = 3 * s / R;

        for (int y = std::max ((int) (std::min (y1, y2) - R), 0); y <= std::min ((int) (std::max (y1, y2) + R), H - 2); ++y)
            for (int x = std::max ((int) (std::min (x1, x2) - R), 0); x <= std::min ((int) (std::max (x1, x2) + R), W - 2); ++x)
            {
                const double px = x - x1, py = y - y1, t = px * ux + py * uy;
                const double D = t < 0 ? px * px + py * py
                                       : (t > L ? (x - x2) * (x - x2) + (y - y2) * (y - y2) : (py * ux - px * uy) * (py * ux - px * uy));

                if (D >= R2)
                    continue;

                double d = std::sqrt (D / R2);

                if (d < k)
                {
                    const double u = d / k, w = (1 - u) * (1 - u);

                    if (c.mBumps != 0)
                        map[(size_t) (y * W + x)] -= (noise ((float) x * 0.15f / s, (float) y * 0.15f / s) - 0.5) * w * sign * c.mBumps * depth;

                    d = (u * u * 0.5 + 0.5) * k;
                }

                double v = 1 - d;

                if (c.mUneven != 0)
                    v *= 1 - (noise ((float) x * 0.0085f / s, (float) y * 0.0085f / s) - 0.5) * 0.5 * (c.mUneven * 0.25);

                map[(size_t) (y * W + x)] += v * v * v * sign * K;
            }
    }
} // namespace

namespace
{
    struct CentreLineCase
    {
        int W, H;
        SxSegment segment;
        SxCreaseData crease;
    };

    /** Creases of both types at every slant, nudged ends, render units below and above 1,
        with and without their noise.
    */
    std::vector<CentreLineCase> centreLineCases()
    {
        return {
            { 160, 120, makeSegment (20, 30, 130, 90), makeCrease (0, 0.6f, 0.3f, 1, 0.0f, 0.0f) },
            { 160, 120, makeSegment (140, 10, 30, 100), makeCrease (1, 0.5f, 0.25f, 0, 0.0f, 0.0f) },
            { 150, 150, makeSegment (75, 20, 75, 130), makeCrease (1, 0.9f, 0.7f, 1, 0.0f, 0.0f) },   // vertical: nudged
            { 300, 40, makeSegment (10, 20, 290, 20), makeCrease (0, 0.2f, 0.05f, 0, 0.0f, 0.0f) },     // horizontal: nudged
            { 2048, 24, makeSegment (100, 12, 1900, 14), makeCrease (0, 0.4f, 0.01f, 1, 0.0f, 0.0f) },  // render unit 2
            { 97, 61, makeSegment (5, 58, 91, 3), makeCrease (1, 0.7f, 0.15f, 1, 0.0f, 0.0f) },         // odd row lengths
            { 160, 120, makeSegment (20, 30, 130, 90), makeCrease (0, 0.6f, 0.3f, 1, 0.7f, 0.9f, 3) },  // bumps and uneven
            { 200, 100, makeSegment (190, 95, 10, 5), makeCrease (1, 0.3f, 0.4f, 0, 0.5f, 0.65f, 11) },
            { 2048, 24, makeSegment (100, 12, 1900, 14), makeCrease (1, 0.4f, 0.0f, 1, 0.6f, 0.8f, 2) },
            { 300, 60, makeSegment (5, 20, 295, 20.3f), makeCrease (0, 0.5f, 0.1f, 1, 0.0f, 0.0f) },       // barely slanted
            { 120, 130, makeSegment (60, 5, 60.2f, 115), makeCrease (1, 0.5f, 0.2f, 0, 0.4f, 0.0f, 4) },   // barely off vertical
            { 200, 100, makeSegment (-40, 50, 260, -30), makeCrease (0, 0.8f, 0.2f, 1, 0.0f, 0.0f) },      // ends off the map
            { 160, 120, makeSegment (80, 60, 83, 62), makeCrease (0, 0.5f, 0.4f, 0, 0.0f, 0.5f, 6) },      // mostly rounded ends
        };
    }

    /** Renders one case alone on its map, on one thread, into the map and a second map. */
    std::pair<std::vector<float>, std::vector<float>> renderAlone (const CentreLineCase& c)
    {
        auto map = SxHeightMap::create (c.W, c.H), second = SxHeightMap::create (c.W, c.H);
        renderCreaseHeightField (*map, second.get(), { c.segment }, { c.crease }, nullptr, 1.0f);
        return { values (*map), values (*second) };
    }

    /** Every value of a rendered map against the rule, within rounding. */
    void expectCentreLineRule (const CentreLineCase& c, const std::vector<float>& rendered, const std::string& label)
    {
        std::vector<double> expected ((size_t) (c.W * c.H), 0.0);
        referenceCentreLine (expected, c.W, c.H, c.segment, c.crease);
        double largest = 0.0;

        for (size_t p = 0; p < expected.size(); ++p)
        {
            ASSERT_NEAR (rendered[p], expected[p], 2.0e-5 + 1.0e-5 * std::abs (expected[p])) << label << " pixel " << p;
            // Exactly the pixels the rule reaches are changed, however faint.
            ASSERT_EQ (rendered[p] != 0.0f, expected[p] != 0.0) << label << " pixel " << p;
            largest = std::max (largest, std::abs (expected[p]));
        }

        EXPECT_GT (largest, 0.05) << label;   // the crease is really there
    }
} // namespace

TEST (CreaseHeightField, CentreLineCreasesFollowTheirRules)
{
    CpuCountRestorer restore;
    setNumCpusCached (1);
    const auto cases = centreLineCases();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto rendered = renderAlone (cases[i]);
        expectCentreLineRule (cases[i], rendered.first, "case " + std::to_string (i));
        // The profile goes to both maps; the core's bumps only to the first.
        if (cases[i].crease.mBumps == 0.0f)
        {
            EXPECT_EQ (rendered.first, rendered.second) << "case " << i;
        }
    }
}

//==============================================================================
class CreaseRowPaths : public SimdPathTest
{
};

TEST_P (CreaseRowPaths, EveryPathGivesTheScalarHeights)
{
    // The noiseless rows run four or two pixels at a time on the vector paths: each
    // path follows the rule and equals the scalar path bit for bit, on both maps.
    CpuCountRestorer restore;
    setNumCpusCached (1);
    const auto cases = centreLineCases();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto rendered = renderAlone (cases[i]);
        expectCentreLineRule (cases[i], rendered.first, simdPathName (GetParam()) + " case " + std::to_string (i));

        const ScopedSimdPath scalar (SxSimdPath::scalar);
        EXPECT_EQ (rendered, renderAlone (cases[i])) << "case " << i;
    }

    // A whole scene, every type, on several threads.
    setNumCpusCached (4);
    const Scene scene;
    const auto fast = values (*scene.render (203, 151));
    const ScopedSimdPath scalar (SxSimdPath::scalar);
    EXPECT_EQ (fast, values (*scene.render (203, 151)));
}

TEST_P (CreaseRowPaths, NoiselessNetworkOnEveryThreadCountGivesTheRule)
{
    // Only noiseless centre lines, crossing and overlapping as in a crumpled sheet: tiles
    // that meet no noisy crease may go crease by crease, which must not change the order
    // in which a pixel adds its creases, nor any bit on either map.
    struct Line
    {
        float x1, y1, x2, y2;
        int type, wayup;
        float depth, width;
    };

    const Line lines[] = {
        { 10, 10, 150, 110, 0, 1, 0.4f, 0.3f },     { 150, 5, 12, 100, 1, 0, 0.3f, 0.25f },  { 80, 0, 80, 119, 0, 0, 0.5f, 0.35f },
        { 0, 60, 159, 61, 1, 1, 0.2f, 0.4f },       { 40, 30, 43, 33, 0, 1, 0.6f, 0.3f },    { -30, 100, 190, 20, 0, 0, 0.35f, 0.5f },
        { 120, 118, 121, 2, 1, 1, 0.45f, 0.27f },   { 30, 90, 130, 90.4f, 0, 1, 0.25f, 0.45f },
    };

    const int W = 160, H = 120;   // over the size that renders on one thread only
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    std::vector<double> expected ((size_t) (W * H), 0.0);

    for (const auto& l : lines)
    {
        segments.push_back (makeSegment (l.x1, l.y1, l.x2, l.y2));
        creases.push_back (makeCrease (l.type, l.depth, l.width, l.wayup, 0.0f, 0.0f));
        referenceCentreLine (expected, W, H, segments.back(), creases.back());
    }

    auto render = [&] (int cpus)
    {
        CpuCountRestorer restore;
        setNumCpusCached (cpus);
        auto map = SxHeightMap::create (W, H), second = SxHeightMap::create (W, H);
        renderCreaseHeightField (*map, second.get(), segments, creases, nullptr, 1.0f);
        return std::pair { values (*map), values (*second) };
    };

    const auto single = render (1);

    for (size_t p = 0; p < expected.size(); ++p)
        ASSERT_NEAR (single.first[p], expected[p], 1.0e-4 + 1.0e-5 * std::abs (expected[p])) << "pixel " << p;

    EXPECT_EQ (single.first, single.second);   // no bumps: both maps receive the same

    for (const int cpus : { 2, 3, 4, 8 })
        EXPECT_EQ (render (cpus), single) << cpus << " CPUs";

    const ScopedSimdPath scalar (SxSimdPath::scalar);
    EXPECT_EQ (render (4), single);
}

TEST_P (CreaseRowPaths, RunsOfRowsTakeEachRowsOwnColumns)
{
    // A run of plain rows works out its rows' columns together (eight at a time with
    // AVX-512): every row must get the columns it works out alone, bit for bit, whether
    // it meets an end, the side band, both or neither, at any slope and size.
    const int W = 300, H = 200;
    std::mt19937 random (17);
    std::uniform_real_distribution<float> along (-80.0f, 380.0f), unit (0.0f, 1.0f);
    int rowsBeside = 0, rowsEmpty = 0, creasesTried = 0;

    for (int i = 0; i < 400; ++i)
    {
        const float x1 = along (random), y1 = along (random) * 0.7f;
        float x2 = along (random), y2 = along (random) * 0.7f;

        if (i % 5 == 1)
            x2 = x1 + (unit (random) - 0.5f) * 0.01f;   // nearly upright: each row divides afresh
        else if (i % 5 == 2)
            y2 = y1 + unit (random) * 3.0f;             // nearly level
        else if (i % 5 == 3)
            x2 = x1 + unit (random) * 4.0f, y2 = y1 + unit (random) * 4.0f;   // short: the ends decide

        const auto segment = makeSegment (x1, y1, x2, y2);
        const auto crease = makeCrease (i % 2, unit (random), unit (random) * 0.6f, i % 3 == 0 ? 1 : 0, 0.0f, 0.0f);
        const int y0 = (int) (unit (random) * (float) (H + 40)) - 20;
        const int count = 1 + (int) (unit (random) * 70.0f);
        std::vector<std::array<int, 4>> alone, together;

        if (! creaseRowSpans (W, H, segment, crease, y0, count, alone, together))
            continue;

        ++creasesTried;
        ASSERT_EQ (alone.size(), (size_t) count);
        EXPECT_EQ (together, alone) << "crease " << i;

        for (const auto& span : alone)
        {
            rowsBeside += span[2] <= span[3] ? 1 : 0;
            rowsEmpty += span[0] > span[1] ? 1 : 0;
        }
    }

    // The table reaches every kind of row.
    EXPECT_GT (creasesTried, 300);
    EXPECT_GT (rowsBeside, 1000);
    EXPECT_GT (rowsEmpty, 100);
}

INSTANTIATE_TEST_SUITE_P (EveryPath, CreaseRowPaths, VANTROKE_EVERY_SIMD_PATH);
