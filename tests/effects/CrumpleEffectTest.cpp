/*
 * These tests check the crumple effect from its crease network up to finished renders. The plain
 * tests compare the network with an independent rebuild that draws from the shared random
 * generator in a fixed order, so the number and order of draws matter as much as the formulas. The
 * fixture tests cover settings, saving and loading, the snapshot and the height field, then
 * compare whole pictures byte for byte. A render's output belongs to its effect, so a picture
 * needed after that effect's next render is cloned first.
 */
#include "CreaseEffectTestSupport.h"
#include "LayerTestHost.h"

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/properties/SxPropertySet.h"
#include "effects/crease/CrumpleEffect.h"

#include <cmath>
#include <functional>

namespace
{
// The archive is declared before the effect, so it is in place when the effect is constructed and
// goes away only after the effect is destroyed. GoogleTest builds a new pair for each test.
struct CrumpleModel : public ::testing::Test
{
    TestCreaseArchive archive;
    CrumpleEffect effect;
};

// Compares x and y only; pressure is left out, and the comparison is exact because both sides
// should come from identical arithmetic.
bool samePosition (const SxStrokePoint& a, const SxStrokePoint& b)
{
    return a.x == b.x && a.y == b.y;
}

/** The network as the text describes it, on the shared generator, with a plain scan for
    ends already joined. */
void referenceNetwork (const CrumpleNetworkSettings& s, int w, int h, float renderScale, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases)
{
    // The product truncates to whole pixels: scale 0.25 at render scale 1 gives 0.25 x 20 + 30 =
    // 35.
    const int cell = (int) ((s.crumpleScale * 20.0f + 30.0f) * renderScale);
    const auto points = jitteredGridPoints (w, h, cell, (int) (s.seed * 2000.0f));
    // The grid and the crease draws use different seeds: for a seed setting of 0.25 the points
    // come from 500 and the draws below from 2500.
    setRandomSeed ((int) (s.seed * 2000.0f + 2000.0f));
    const auto n = points.size();

    for (const auto& p : points)
    {
        // This draw is discarded but must stay: it advances the generator, and without it every
        // later partner, depth and width would shift.
        nextRandomFloat();
        // With 4 points a draw of 0.6 gives 2.4, so index 2. The minimum keeps the index in range
        // should the product round up to n.
        const auto& q = points[std::min ((size_t) (nextRandomFloat() * (float) n), n - 1)];
        bool joined = false;

        for (const auto& made : segments)
            joined = joined || (samePosition (made.mPt1, p) && samePosition (made.mPt2, q)) || (samePosition (made.mPt1, q) && samePosition (made.mPt2, p));

        // A repeated pair is skipped before the record's three draws, so it uses two numbers where
        // a new crease uses five.
        if (joined)
            continue;

        SxCreaseData record;
        record.mWayup = nextRandomFloat() > 0.5f ? 1 : 0;
        // For a depth setting of 0.5 this lies between 0.175 and 0.3; even a setting of 0 leaves a
        // depth of 0.1.
        record.mDepth = nextRandomFloat() * (s.depth * 0.25f) + s.depth * 0.15f + 0.1f;
        record.mSeed = (int) (s.seed * 2000.0f);
        record.mWidth = nextRandomFloat() * 0.25f + 0.25f;
        record.mUneven = 0.0f;
        record.mBumps = 0.0f;
        record.mCreaseType = 0;
        segments.emplace_back (p, q);
        creases.push_back (record);
    }
}

// The two vectors run in parallel: creases[i] describes segments[i], so both must grow together.
struct Network
{
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
};

Network makeNetwork (const CrumpleNetworkSettings& s, int w, int h, float renderScale)
{
    Network network;
    CrumpleEffect::appendCrumpleNetwork (s, w, h, renderScale, network.segments, network.creases);
    return network;
}

bool sameNetwork (const Network& a, const Network& b)
{
    // The sizes are compared first because the loop indexes both networks by the length of a.
    if (a.segments.size() != b.segments.size())
        return false;

    for (size_t i = 0; i < a.segments.size(); ++i)
        if (! samePosition (a.segments[i].mPt1, b.segments[i].mPt1) || ! samePosition (a.segments[i].mPt2, b.segments[i].mPt2)
            || a.creases[i].mDepth != b.creases[i].mDepth || a.creases[i].mWayup != b.creases[i].mWayup)
            return false;

    return true;
}

/** The crumple effect with its protected render steps in reach. */
struct OpenCrumple : CrumpleEffect
{
    using CrumpleEffect::startHeightField;
};

// Replaces the randomized settings with fixed ones so that renders can be compared. It leaves
// textureScale as it was, so two instances set up this way may still differ; a test that needs
// equal instances has to copy the settings across.
void makeTypicalCrumple (CrumpleEffect& effect)
{
    effect.manualSegments.clear();
    effect.manualSegmentData.clear();
    effect.shading->deleteLights();
    effect.addDefaultLight();
    effect.setPaperTexture ("limestone_t");
    effect.paperTextureStrength = 0.4f;
    effect.perspective = 0.3f;
    effect.seed = 0.3f;
    effect.imageSize = 0.9f;
    effect.crumpleScale = 0.25f;
    effect.depth = 0.5f;
    effect.crinkle = 0.4f;
}
} // namespace

//==============================================================================
TEST (CrumpleNetwork, CellSizeFollowsScaleAndRenderScale)
{
    const struct
    {
        float scale, renderScale;
        int cell;
    } cases[] = {
        { 0.25f, 1.0f, 35 }, // the constructor's scale
        { 0.15f, 1.0f, 33 }, // the random range's ends
        { 0.5f, 1.0f, 40 },
        { 10.0f, 1.0f, 230 }, // the slider's maximum
        { 0.25f, 2.0f, 70 },
        { 0.0f, 0.5f, 15 },
        { 0.25f, 0.02f, 0 }, // 0.7 truncates to 0: no network
        { std::nanf (""), 1.0f, 0 },
        { 0.25f, std::nanf (""), 0 },
    };

    // Each row is (scale x 20 + 30) x render scale, truncated: 10 at 1 gives 230, and 0 at 0.5
    // gives 15. Converting NaN to int is undefined in C++, so the NaN rows pin the result at 0.
    for (const auto& c : cases)
        EXPECT_EQ (CrumpleEffect::crumpleCellSize (c.scale, c.renderScale), c.cell) << c.scale << " at " << c.renderScale;
}

TEST (CrumpleNetwork, MatchesTheStepsOnTheSharedGenerator)
{
    // The render scales vary the cell independently of the settings. In the third case 1.0751953
    // is 1101 / 1024, so the cell is 230 x 1.0751953 = 247.29, cut to 247.
    const struct
    {
        CrumpleNetworkSettings settings;
        int w, h;
        float renderScale;
    } cases[] = {
        { { 0.25f, 0.5f, 0.3f }, 300, 200, 1.0f },
        { { 0.15f, 0.0f, 0.0f }, 160, 240, 0.5f },
        { { 10.0f, 1.0f, 0.999f }, 1101, 825, 1.0751953f },
        { { 0.4f, 0.2f, 0.71f }, 1, 1, 1.0f }, // 2 x 2 points: pairs repeat often
    };

    for (const auto& c : cases)
    {
        Network expected;
        referenceNetwork (c.settings, c.w, c.h, c.renderScale, expected.segments, expected.creases);
        // The reference has just left the shared generator in the middle of its sequence, so a
        // match also shows that the network does not depend on the state it finds.
        const auto network = makeNetwork (c.settings, c.w, c.h, c.renderScale);
        // An empty reference would let the loop below pass without comparing anything.
        ASSERT_FALSE (expected.segments.empty());
        ASSERT_EQ (network.segments.size(), expected.segments.size()) << c.w << " x " << c.h;
        ASSERT_EQ (network.creases.size(), network.segments.size());

        for (size_t i = 0; i < expected.segments.size(); ++i)
        {
            const auto& s = network.segments[i];
            const auto& r = network.creases[i];
            const auto& e = expected.creases[i];
            EXPECT_TRUE (samePosition (s.mPt1, expected.segments[i].mPt1) && samePosition (s.mPt2, expected.segments[i].mPt2)) << i;
            EXPECT_EQ (s.mPt1.pressure, 1.0f);
            // Floats are compared exactly here and below, so the effect must use the same formulas
            // on the same draws in the same order; a tolerance could hide a shifted draw.
            EXPECT_EQ (r.mWayup, e.mWayup) << i;
            EXPECT_EQ (r.mDepth, e.mDepth) << i;
            EXPECT_EQ (r.mWidth, e.mWidth) << i;
            EXPECT_EQ (r.mSeed, e.mSeed) << i;
            EXPECT_EQ (r.mCreaseType, 0);
            EXPECT_EQ (r.mUneven, 0.0f);
            EXPECT_EQ (r.mBumps, 0.0f);
            EXPECT_EQ (r.mFrequency, 50.0f); // the record's default
            // The limits follow from a draw between 0 and 1: depth x 0.15 + 0.1 at the bottom, and
            // depth x (0.25 + 0.15) + 0.1 at the top.
            EXPECT_GE (r.mDepth, c.settings.depth * 0.15f + 0.1f);
            EXPECT_LE (r.mDepth, c.settings.depth * 0.4f + 0.1f);
            EXPECT_GE (r.mWidth, 0.25f);
            EXPECT_LT (r.mWidth, 0.5f);
        }
    }
}

TEST (CrumpleNetwork, PointsJoinedBothWaysGiveOneCrease)
{
    // On a 1 x 1 canvas the grid has 2 x 2 points: over many variations some point draws
    // itself (a zero-length crease) and some pair is drawn from both of its ends.
    int zeroLength = 0, repeatedPairs = 0;

    for (int v = 0; v < 200; ++v)
    {
        const CrumpleNetworkSettings settings { 0.25f, 0.5f, (float) v / 200.0f };
        // 35 is the cell size for scale 0.25 at render scale 1, so these are the points the
        // network below starts from.
        const auto points = jitteredGridPoints (1, 1, 35, (int) (settings.seed * 2000.0f));
        ASSERT_EQ (points.size(), 4u);
        const auto network = makeNetwork (settings, 1, 1, 1.0f);
        // Each of the four points starts at most one crease, so a count below four means that a
        // repeated pair was skipped.
        ASSERT_LE (network.segments.size(), 4u);
        repeatedPairs += network.segments.size() < 4u ? 1 : 0;

        for (size_t i = 0; i < network.segments.size(); ++i)
        {
            const auto& a = network.segments[i];
            zeroLength += samePosition (a.mPt1, a.mPt2) ? 1 : 0;

            // Comparing each crease only with the earlier ones covers every pair once and never
            // compares a crease with itself.
            for (size_t j = 0; j < i; ++j)
            {
                const auto& b = network.segments[j];
                EXPECT_FALSE ((samePosition (a.mPt1, b.mPt1) && samePosition (a.mPt2, b.mPt2)) || (samePosition (a.mPt1, b.mPt2) && samePosition (a.mPt2, b.mPt1)))
                    << "variation " << v << ": creases " << j << " and " << i;
            }
        }
    }

    // These two counts prove that the variations really met both special cases; otherwise the
    // checks above could pass without testing them.
    EXPECT_GT (zeroLength, 0);
    EXPECT_GT (repeatedPairs, 0);
}

TEST (CrumpleNetwork, SameSettingsSameNetworkWhateverElseDraws)
{
    // At render scale 0.625 the cell is (0.3 x 20 + 30) x 0.625 = 22.5, cut to 22.
    const CrumpleNetworkSettings settings { 0.3f, 0.4f, 0.25f };
    const auto first = makeNetwork (settings, 640, 480, 0.625f);
    ASSERT_FALSE (first.segments.empty());

    // Other users of the shared generator between two renders change nothing.
    setRandomSeed (12345);
    nextRandomFloat();
    EXPECT_TRUE (sameNetwork (makeNetwork (settings, 640, 480, 0.625f), first));

    // A small step in seed is enough: 0.25 x 2000 is 500 while 0.26 x 2000 is about 520, so both
    // the grid and the draws change.
    auto other = settings;
    other.seed = 0.26f;
    EXPECT_FALSE (sameNetwork (makeNetwork (other, 640, 480, 0.625f), first));

    // A cell that truncates to 0 gives no network.
    EXPECT_TRUE (makeNetwork (settings, 640, 480, 0.01f).segments.empty());

    // Values the sliders cannot reach are limited before use.
    const auto forged = makeNetwork ({ 1.0e9f, std::nanf (""), -4.0f }, 640, 480, 0.625f);
    // The limits turn 1e9 into 10, and both the NaN depth and the negative seed into 0, so the two
    // networks must be equal.
    EXPECT_TRUE (sameNetwork (forged, makeNetwork ({ 10.0f, 0.0f, 0.0f }, 640, 480, 0.625f)));
}

TEST (CrumpleNetwork, CrinkleHeightFactor)
{
    // The factor rises in a straight line from 0.7 by 0.875 x crinkle, so the middle value is 0.7
    // + 0.4375 = 1.1375.
    EXPECT_EQ (CrumpleEffect::crinkleHeightFactor (0.0f), 0.7f);
    EXPECT_EQ (CrumpleEffect::crinkleHeightFactor (1.0f), 1.575f);
    EXPECT_EQ (CrumpleEffect::crinkleHeightFactor (0.5f), 1.1375f);
}

//==============================================================================
TEST_F (CrumpleModel, NamesConstantsAndPresetTable)
{
    EXPECT_EQ (effect.getDisplayName(), "Crumple");
    EXPECT_EQ (effect.getShortName(), "Crumple");
    EXPECT_NE (dynamic_cast<CrumpleEffect*> (effect.createInstance().get()), nullptr);
    EXPECT_EQ (effect.getSettingsPageCount(), 0);
    EXPECT_EQ (CrumpleEffect::maxCrumpleScale, 10.0f);

    // The lighting constants live on this effect's own shading and snapshots.
    EXPECT_EQ (effect.shading->reliefScale, 0.75f);
    // This instance is made while the crumple effect is alive, so a relief scale shared between
    // the two classes would show up here.
    CreaseEffect crease;
    EXPECT_EQ (crease.shading->reliefScale, 1.0f);

    // The table holds 20 presets as pairs, the .jpg at index 2i and the .pre at 2i + 1. Only i =
    // 10 has a suffix, giving "Crumple 11 GoldLight".
    const auto table = getCrumpleEffectPresetTable();
    ASSERT_EQ (table.size(), 40u);

    for (int i = 0; i < 20; ++i)
    {
        const auto name = juce::String ("Crumple ") + juce::String (i + 1).paddedLeft ('0', 2) + (i == 10 ? " GoldLight" : "");
        EXPECT_EQ (juce::String (table[(size_t) (2 * i)].fileName), name + ".jpg");
        EXPECT_EQ (juce::String (table[(size_t) (2 * i + 1)].fileName), name + ".pre");
        EXPECT_EQ (table[(size_t) (2 * i)].length, 0u); // the bytes come with the built-in presets
    }
}

TEST_F (CrumpleModel, ResetAndRandomizeDrawInOrderAndRepeatUnderAFixedSeed)
{
    for (const int64_t seed : { 1, 77, 20261214 })
    {
        // Seeding just before the reset lets a separate generator with the same seed predict every
        // value that the reset draws.
        seedRandomFloatForTesting (seed);
        effect.resetToDefaults();

        // The draws of the text, in order: the three own settings, then the crease
        // effect's texture strength, texture scale, perspective and variation.
        SxSeededRandom r (seed);
        // C++ evaluates a braced list from left to right, so these draws happen in the written
        // order. As function arguments they would have no fixed order.
        const float expected[] = { 0.35f * r.nextFloat() + 0.15f, 0.35f * r.nextFloat() + 0.15f, 0.35f * r.nextFloat() + 0.15f, 0.35f * r.nextFloat() + 0.15f, 0.45f * r.nextFloat() + 0.25f, 0.5f * r.nextFloat() + 0.2f, r.nextFloat() };
        const float actual[] = { effect.crumpleScale, effect.depth, effect.crinkle, effect.paperTextureStrength, effect.textureScale, effect.perspective, effect.seed };

        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (actual[i], expected[i]) << "draw " << i << ", seed " << seed;

        // The crease count is the next draw, truncated: 0.5 gives 5.5, so 5 creases. A draw below
        // 1 keeps the count between 3 and 7.
        const int creases = (int) (5.0f * r.nextFloat() + 3.0f);
        EXPECT_EQ ((int) effect.manualSegments.size(), creases);
        EXPECT_EQ (effect.manualSegmentData.size(), effect.manualSegments.size());
        EXPECT_EQ (effect.shading->lights.size(), 1);

        // The same seed, the same sheet.
        const auto segments = effect.manualSegments;
        seedRandomFloatForTesting (seed);
        CrumpleEffect again;
        // Constructing the second effect may already have used some of the sequence, so it is
        // seeded again to let randomize() start at the first number.
        seedRandomFloatForTesting (seed);
        again.randomize();
        EXPECT_EQ (again.crumpleScale, effect.crumpleScale);
        ASSERT_EQ (again.manualSegments.size(), segments.size());

        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_TRUE (samePosition (again.manualSegments[i].mPt1, segments[i].mPt1) && samePosition (again.manualSegments[i].mPt2, segments[i].mPt2));
    }

    // Ends the fixed sequence, so the range checks below and the tests that follow do not go on
    // drawing from it.
    clearRandomFloatSeedForTesting();

    for (int run = 0; run < 100; ++run)
    {
        effect.randomize();

        for (const float value : { effect.crumpleScale, effect.depth, effect.crinkle })
        {
            EXPECT_GE (value, 0.15f);
            EXPECT_LE (value, 0.5f);
        }

        EXPECT_GE (effect.manualSegments.size(), 3u);
        EXPECT_LE (effect.manualSegments.size(), 7u);
    }
}

TEST_F (CrumpleModel, CrumpleKeysAreSavedAfterTheCreaseKeysAndLoadBack)
{
    // 7.5, 0.625 and 0.125 lie outside the random range of 0.15 to 0.5, so a loaded instance
    // cannot hold them by chance. They are also exact in binary, which allows exact comparison
    // after the trip through text.
    effect.crumpleScale = 7.5f;
    effect.depth = 0.625f;
    effect.crinkle = 0.125f;
    effect.seed = 0.25f;

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);

    const auto keys = saved.getAllProperties().getAllKeys();
    // indexOf() gives -1 for a missing key, so the check that follows must come before first is
    // used as an index.
    const int first = keys.indexOf ("crumpleScale");
    ASSERT_GE (first, 0);
    EXPECT_GT (first, keys.indexOf ("lightCount"));
    EXPECT_EQ (keys[first + 1], "depth");
    EXPECT_EQ (keys[first + 2], "crinkle");

    CrumpleEffect loaded;
    loaded.loadFromPropertySet (saved, nullptr);
    EXPECT_EQ (loaded.crumpleScale, 7.5f);
    EXPECT_EQ (loaded.depth, 0.625f);
    EXPECT_EQ (loaded.crinkle, 0.125f);
    EXPECT_EQ (loaded.seed, 0.25f);
    EXPECT_EQ (loaded.manualSegments.size(), effect.manualSegments.size());

    // A preset without the crumple keys loads them as 0.
    SxPropertySet empty;
    // The instance still holds the values loaded above, so the zeros show that loading overwrites
    // settings whose keys are absent.
    loaded.loadFromPropertySet (empty, nullptr);
    EXPECT_EQ (loaded.crumpleScale, 0.0f);
    EXPECT_EQ (loaded.depth, 0.0f);
    EXPECT_EQ (loaded.crinkle, 0.0f);
}

TEST_F (CrumpleModel, ForgedCrumpleValuesAreLimited)
{
    // Finite values are limited to 0 to 10 for the scale and 0 to 1 for the other two. Values that
    // are not finite are replaced rather than limited, so an infinite depth becomes 0, not 1. 1e38
    // still fits in a float and is therefore limited to 10.
    const struct
    {
        const char *scale, *depth, *crinkle;
        float expectedScale, expectedDepth, expectedCrinkle;
    } cases[] = {
        { "1e9", "-3", "42", 10.0f, 0.0f, 1.0f },
        { "nan", "inf", "-inf", 0.25f, 0.0f, 0.0f }, // not finite: the constructor's values
        { "-0.5", "0.5", "1e-3", 0.0f, 0.5f, 0.001f },
        { "1e38", "text", "", 10.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SxPropertySet forged;
        setPropertyString (forged, "crumpleScale", c.scale);
        setPropertyString (forged, "depth", c.depth);
        setPropertyString (forged, "crinkle", c.crinkle);
        effect.loadFromPropertySet (forged, nullptr);
        EXPECT_EQ (effect.crumpleScale, c.expectedScale) << c.scale;
        EXPECT_EQ (effect.depth, c.expectedDepth) << c.depth;
        // Crinkle allows a few units of float rounding, because 0.001 has no exact binary form and
        // passes through text parsing.
        EXPECT_FLOAT_EQ (effect.crinkle, c.expectedCrinkle) << c.crinkle;
    }
}

//==============================================================================
TEST_F (CrumpleModel, SnapshotCarriesTheCrumpleLightingOnly)
{
    makeTypicalCrumple (effect);
    effect.depth = 0.5f;
    const auto snapshot = effect.createRenderSnapshot();
    EXPECT_EQ (snapshot->perspectiveDisplacement, 1.75f);
    EXPECT_EQ (snapshot->shadowReliefFactor, 1.25f);
    EXPECT_EQ (snapshot->shading.reliefScale, 0.75f);
    EXPECT_EQ (snapshot->textureStrengthScale, 1.25f);

    // The base snapshot carries the lighting values, while the crumple settings sit in the derived
    // type, so a render can reach them only if the snapshot really is of that type.
    const auto* own = dynamic_cast<const CrumpleRenderSnapshot*> (snapshot.get());
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->crinkle, 0.4f);
    EXPECT_EQ (own->network.crumpleScale, 0.25f);
    EXPECT_EQ (own->network.seed, 0.3f);

    // The crease effect keeps its own constants, also after a crumple render.
    auto picture = makeGradientPicture (64, 48);
    // The crumple render runs before the plain crease effect is made, so any constant it left in
    // shared state would show in the checks below.
    ASSERT_NE (renderCreaseEffect (effect, picture), nullptr);
    CreaseEffect crease;
    const auto plain = crease.createRenderSnapshot();
    EXPECT_EQ (plain->perspectiveDisplacement, 1.25f);
    EXPECT_EQ (plain->shadowReliefFactor, 1.0f);
    EXPECT_EQ (plain->shading.reliefScale, 1.0f);
    EXPECT_EQ (plain->textureStrengthScale, 1.0f);
}

TEST_F (CrumpleModel, HeightFieldStartsFromTheScaledCrinkleMap)
{
    // OpenCrumple makes the protected first step callable, so the starting heights can be checked
    // before any crease is added.
    OpenCrumple open;

    for (const float crinkle : { 0.0f, 1.0f })
    {
        open.crinkle = crinkle;
        const auto snapshot = open.createRenderSnapshot();
        const float factor = crinkle == 0.0f ? 0.7f : 1.575f;

        // A map of the field's size is used as it is: every height is value / 255 x factor.
        auto map = SxHeightMap::create (8, 8);
        auto relief = std::make_unique<SxImageAlphaByte> (8, 8);

        // The values run from 0 to 252 in steps of 4, so all 64 fit in a byte and differ from each
        // other.
        for (int i = 0; i < 64; ++i)
            relief->pixels[i] = (uint8_t) (i * 4);

        EXPECT_TRUE (open.startHeightField (*map, relief, *snapshot));

        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (map->data[i], (float) (i * 4) / 255.0f * factor) << i;
    }

    // Another size is resized to the field first (quality 4), and the creases then sample
    // the resized map.
    const auto snapshot = open.createRenderSnapshot();
    // The loop above left crinkle at 1, so this snapshot scales by 1.575.
    auto small = std::make_unique<SxImageAlphaByte> (4, 4);

    for (int i = 0; i < 16; ++i)
        small->pixels[i] = (uint8_t) (i * 16);

    SxImageAlphaByte expected (4, 4);
    expected.copyPixelsFrom (*small);
    expected.resize (12, 10, 4);

    auto map = SxHeightMap::create (12, 10);
    EXPECT_TRUE (open.startHeightField (*map, small, *snapshot));
    // The effect resizes the caller's own map, which is why it is passed as a non-const reference
    // and has the field's size afterwards.
    ASSERT_EQ (small->width, 12);
    ASSERT_EQ (small->height, 10);

    for (int i = 0; i < 120; ++i)
    {
        EXPECT_EQ (small->pixels[i], expected.pixels[i]) << i;
        EXPECT_EQ (map->data[i], (float) expected.pixels[i] / 255.0f * CrumpleEffect::crinkleHeightFactor (open.crinkle)) << i;
    }

    // Without a crinkle map nothing is set: the caller makes the field flat.
    std::unique_ptr<SxImageAlphaByte> none;
    auto flat = SxHeightMap::create (6, 5);
    // A false result goes with an untouched field: the new map still holds its zeros.
    EXPECT_FALSE (open.startHeightField (*flat, none, *snapshot));

    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (flat->data[i], 0.0f);
}

//==============================================================================
TEST_F (CrumpleModel, RenderIsTheSameForASeedAndEveryThreadCount)
{
    // Neither side divides evenly by 2, 4 or 8, so work split by rows or columns gives unequal
    // shares.
    auto picture = makeGradientPicture (301, 211);
    makeTypicalCrumple (effect);
    const auto first = renderWithEveryThreadCount (effect, picture);
    ASSERT_NE (first, nullptr);

    // Another variation in between, then the first again: the same pixels.
    effect.seed = 0.8f;
    effect.markChanged (true);
    // The clone is needed because the next render of the same effect may reuse or replace the
    // output this pointer refers to.
    const auto other = renderCreaseEffect (effect, picture)->clone();
    EXPECT_FALSE (other->isEqualTo (*first));

    // Moving the shared generator before the repeat shows that the render does not depend on where
    // other code left it.
    setRandomSeed (4242);
    effect.seed = 0.3f;
    effect.markChanged (true);
    const auto* again = renderCreaseEffect (effect, picture);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEqualTo (*first));

    // The network shapes the sheet: coarser cells give another one.
    effect.crumpleScale = 10.0f;
    effect.markChanged (true);
    EXPECT_FALSE (renderCreaseEffect (effect, picture)->isEqualTo (*first));
}

TEST_F (CrumpleModel, EditsAfterARenderGiveAFreshInstancesPixels)
{
    // A preview keeps its height field for edits that leave it alone; every edit that
    // feeds it (relief, variation, scale, a manual crease) must give a new one.
    auto picture = makeGradientPicture (240, 180);
    makeTypicalCrumple (effect);
    // The segment and its data are pushed as a pair, since the two vectors are matched by index.
    effect.manualSegments.push_back ({ { 20.0f, 30.0f }, { 200.0f, 150.0f } });
    SxCreaseData manual;
    manual.mUneven = 0.5f;
    manual.mBumps = 0.4f;
    effect.manualSegmentData.push_back (manual);

    // Both instances start from the same saved values (the constructor randomizes).
    SxPropertySet start;
    effect.saveToPropertySet (start, nullptr);
    // Loading its own saved set gives the live effect the same text-rounded values that each fresh
    // instance will load, so any remaining difference comes from the kept height field.
    effect.loadFromPropertySet (start, nullptr);

    // The edits add up, one per step. The last returns crinkle to 0.4 while the others stay in
    // force, so a field kept from the earlier crinkle value would give the wrong picture.
    const std::pair<const char*, std::function<void (CrumpleEffect&)>> edits[] = {
        { "perspective", [] (CrumpleEffect& e) { e.perspective = 0.7f; } },
        { "texture strength", [] (CrumpleEffect& e) { e.paperTextureStrength = 0.9f; } },
        { "crinkle", [] (CrumpleEffect& e) { e.crinkle = 0.9f; } },
        { "variation", [] (CrumpleEffect& e) { e.seed = 0.6f; } },
        { "crumple scale", [] (CrumpleEffect& e) { e.crumpleScale = 0.45f; } },
        { "manual crease", [] (CrumpleEffect& e) { e.manualSegmentData[0].mDepth = 0.9f; } },
        { "manual crease end", [] (CrumpleEffect& e) { e.manualSegments[0].mPt2.x = 120.0f; } },
        { "crinkle back", [] (CrumpleEffect& e) { e.crinkle = 0.4f; } },
    };

    effect.markChanged (true);
    auto previous = renderCreaseEffect (effect, picture)->clone();

    for (size_t step = 0; step < std::size (edits); ++step)
    {
        edits[step].second (effect);
        effect.markChanged (true);
        const auto* cached = renderCreaseEffect (effect, picture);
        ASSERT_NE (cached, nullptr);
        EXPECT_FALSE (cached->isEqualTo (*previous)) << edits[step].first << " changes the picture";

        CrumpleEffect fresh;
        fresh.loadFromPropertySet (start, nullptr);

        // The fresh instance has no earlier render to reuse, so replaying edits 0 to step on it
        // gives the reference picture for the edited one.
        for (size_t i = 0; i <= step; ++i)
            edits[i].second (fresh);

        const auto* expected = renderCreaseEffect (fresh, picture);
        ASSERT_NE (expected, nullptr);
        EXPECT_TRUE (cached->isEqualTo (*expected)) << "after the " << edits[step].first << " edit";
        previous = cached->clone();
    }

    // A full-size render of the same settings makes its own field and matches too.
    const auto* full = renderCreaseEffect (effect, picture, true);
    // The full-size render is compared with the clone of the last preview, so the two kinds of
    // render must agree byte for byte.
    ASSERT_NE (full, nullptr);
    EXPECT_TRUE (full->isEqualTo (*previous));
}

TEST_F (CrumpleModel, RenderReadsTheSnapshotNotTheLiveModel)
{
    auto picture = makeGradientPicture (160, 120);
    makeTypicalCrumple (effect);
    expectRenderReadsTheSnapshot (effect, picture, [this]
                                  {
        // All three settings move far from the typical 0.25, 0.5 and 0.4, so a render that read
        // the live values would probably show it.
        effect.crumpleScale = 3.0f;
        effect.depth = 1.0f;
        effect.crinkle = 0.0f; });
}

TEST_F (CrumpleModel, ASavedCopyRendersTheSheetTheUserSaw)
{
    auto picture = makeGradientPicture (200, 150);
    makeTypicalCrumple (effect);
    CrumpleEffect reopened;
    // At 200 x 150 the helper accepts fewer than 30000 / 500 = 60 pixels that are clearly off.
    expectSavedCopyRendersTheSame (effect, reopened, picture);
}

TEST_F (CrumpleModel, ForgedSetLoadsAndRendersInBoundedTime)
{
    // The scale is limited to 0, so the cell is 30 x 160 / 1024 = 4.69, cut to 4: the densest
    // network the limits allow at this size. The segment count is the largest signed 32-bit number
    // with no segments behind it, so a loop or allocation that trusted it would break the time
    // limit or exhaust memory.
    SxPropertySet forged;
    setPropertyString (forged, "crumpleScale", "-1e30");
    setPropertyString (forged, "depth", "nan");
    setPropertyString (forged, "crinkle", "1e30");
    setPropertyString (forged, "seed", "inf");
    setPropertyString (forged, "manualSegments.size", "2147483647");
    expectForgedSetRendersInBoundedTime (effect, forged);
}
