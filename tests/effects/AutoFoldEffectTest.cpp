/*
 * Tests the fold effect at three levels. The grid tests call appendFoldGrid with plain settings
 * and compare the segments and crease records it appends with folds worked out by hand. The model
 * tests then check random draws, resetting, and saving and loading through a property set,
 * including missing and out-of-range values. The last group renders pictures through the shared
 * crease helpers, most of them starting from makeTypicalFold, to show that the grid reaches the
 * image and that live edits and saved copies behave as they should.
 */
#include "CreaseEffectTestSupport.h"
#include "LayerTestHost.h"

#include "core/base/SxUtilities.h"
#include "core/properties/SxPropertySet.h"
#include "effects/crease/AutoFoldEffect.h"

#include <chrono>
#include <cmath>

namespace
{
// The archive is declared before the effect, so it is built first and destroyed last, and is there
// for the effect's whole life.
struct AutoFoldModel : public ::testing::Test
{
    TestCreaseArchive archive;
    AutoFoldEffect effect;
};

/** One expected fold: its two ends (after the 0.01 nudge) and its ridge flag. */
struct Fold
{
    float x1, y1, x2, y2;
    int ridge;
};

// Counts are floats, as in the settings, so that a case can hold a fraction or NaN.
struct GridCase
{
    const char* name;
    int direction;
    float columns, rows, imageSize;
    std::vector<Fold> folds;
};

void expectGrid (const GridCase& c, int w, int h)
{
    AutoFoldGridSettings settings;
    settings.foldDirection = c.direction;
    settings.columns = c.columns;
    settings.rows = c.rows;
    settings.imageSize = c.imageSize;

    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    AutoFoldEffect::appendFoldGrid (settings, w, h, segments, creases);

    // A failed ASSERT leaves only this function, so the calling loop goes on to the next case. The
    // size checks must come first, because the loop below indexes both vectors by the expected
    // count.
    ASSERT_EQ (segments.size(), c.folds.size()) << c.name;
    ASSERT_EQ (creases.size(), c.folds.size()) << c.name;

    // Order matters, as folds are compared by index: each band gives the row fold at its lower
    // edge and then its column folds, and the last band has columns only. The tolerance of 0.001
    // is well below the 0.01 nudge, so a fold without the nudge fails.
    for (size_t i = 0; i < c.folds.size(); ++i)
    {
        const auto& f = c.folds[i];
        const auto& s = segments[i];
        EXPECT_NEAR (s.mPt1.x, f.x1, 1.0e-3f) << c.name << " fold " << i;
        EXPECT_NEAR (s.mPt1.y, f.y1, 1.0e-3f) << c.name << " fold " << i;
        EXPECT_NEAR (s.mPt2.x, f.x2, 1.0e-3f) << c.name << " fold " << i;
        EXPECT_NEAR (s.mPt2.y, f.y2, 1.0e-3f) << c.name << " fold " << i;
        EXPECT_EQ (s.mPt1.pressure, 1.0f);
        EXPECT_EQ (creases[i].mWayup, f.ridge) << c.name << " fold " << i;
    }
}
} // namespace

//==============================================================================
// Worked by hand for a 1000 x 800 canvas. At image size 0.9 the margins are
// trunc (1000 x 0.1 x 0.5) = 50 and trunc (800 x 0.1 x 0.5) = 40; the picture area is
// 900 x 720.
TEST (AutoFoldGrid, FoldsFollowTheCountsMarginsAndDirection)
{
    const GridCase cases[] = {
        { "no folds", 1, 0.0f, 0.0f, 0.9f, {} },
        // Column step 900 / 3 = 300; the only band runs from 0 to 720 + 2 x 40.
        { "two columns, Fold Down", 1, 2.0f, 0.0f, 0.9f, { { 350, 0, 350.01f, 800, 0 }, { 650, 0, 650.01f, 800, 1 } } },
        { "two columns, Fold Up", 0, 2.0f, 0.0f, 0.9f, { { 350, 0, 350.01f, 800, 1 }, { 650, 0, 650.01f, 800, 0 } } },
        // Row step 720 / 2 = 360: y = 360 + 40, across the whole canvas.
        { "one row", 1, 0.0f, 1.0f, 0.9f, { { 0, 400, 1000, 400.01f, 0 } } },
        // Row step 240, column step 450: bands 0..280, 280..520, 520..800.
        { "two rows, one column, Fold Up", 0, 1.0f, 2.0f, 0.9f, { { 0, 280, 1000, 280.01f, 1 }, { 500, 0, 500.01f, 280, 1 }, { 0, 520, 1000, 520.01f, 0 }, { 500, 280, 500.01f, 520, 0 }, { 500, 520, 500.01f, 800, 1 } } },
        { "rows 2.7 truncate to 2", 1, 0.0f, 2.7f, 0.9f, { { 0, 280, 1000, 280.01f, 0 }, { 0, 520, 1000, 520.01f, 1 } } },
        // Image size 1: no margins, row step 400, column step 500.
        { "whole canvas", 1, 1.0f, 1.0f, 1.0f, { { 0, 400, 1000, 400.01f, 0 }, { 500, 0, 500.01f, 400, 0 }, { 500, 400, 500.01f, 800, 1 } } },
        // Outside values the sliders cannot reach are limited, never looped over.
        { "counts beyond the range", 1, 1.0e9f, std::nanf (""), 1.0f, {} },
    };

    for (const auto& c : cases)
    {
        // The case is picked out by its name, so renaming it in the table would send it to
        // expectGrid, where its empty fold list would fail. Only the number of folds is checked:
        // 1e9 columns are cut to ten and NaN rows count as none.
        if (std::string (c.name) == "counts beyond the range")
        {
            AutoFoldGridSettings settings;
            settings.columns = c.columns;
            settings.rows = c.rows;
            std::vector<SxSegment> segments;
            std::vector<SxCreaseData> creases;
            AutoFoldEffect::appendFoldGrid (settings, 1000, 800, segments, creases);
            EXPECT_EQ (segments.size(), 10u); // ten columns in one band, no rows
            continue;
        }

        expectGrid (c, 1000, 800);
    }
}

TEST (AutoFoldGrid, RecordsCarryTheFoldSettings)
{
    AutoFoldGridSettings settings;
    settings.columns = 1.0f;
    settings.rows = 1.0f;
    settings.depth = 0.4f;
    settings.foldWidth = 0.6f;
    settings.seed = 0.3f;
    settings.crinkle = 0.2f;
    settings.foldNeatness = 0.3f;

    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    AutoFoldEffect::appendFoldGrid (settings, 640, 480, segments, creases);
    // One row makes two bands, and the single column is cut into one fold for each: 1 + 2 = 3
    // records.
    ASSERT_EQ (creases.size(), 3u);

    for (const auto& record : creases)
    {
        EXPECT_EQ (record.mCreaseType, 1);
        EXPECT_FLOAT_EQ (record.mDepth, 0.4f);
        EXPECT_FLOAT_EQ (record.mWidth, 0.6f * 0.75f + 0.25f);
        EXPECT_EQ (record.mSeed, 600);
        EXPECT_FLOAT_EQ (record.mUneven, 0.2f);
        // The sum is done in double and narrowed once at the end, about 0.605 here. The comparison
        // is exact, so doing the steps in float could miss it in the last bit.
        EXPECT_EQ (record.mBumps, (float) ((1.0 - (double) 0.3f) * 0.65 + 0.15));
        EXPECT_FLOAT_EQ (record.mFrequency, 50.0f);
    }
}

//==============================================================================
TEST_F (AutoFoldModel, NamesAndPresetTable)
{
    EXPECT_EQ (effect.getDisplayName(), "Vantroke");
    EXPECT_EQ (effect.getShortName(), "Fold");
    EXPECT_NE (dynamic_cast<AutoFoldEffect*> (effect.createInstance().get()), nullptr);

    const auto table = getAutoFoldEffectPresetTable();
    // Stops the test before the fixed positions up to 49 are read from a shorter table.
    ASSERT_EQ (table.size(), 50u);
    EXPECT_STREQ (table[0].fileName, "Fold 01.jpg");
    EXPECT_STREQ (table[1].fileName, "Fold 01.pre");
    EXPECT_STREQ (table[6].fileName, "Fold 04 Gold Light.jpg");
    EXPECT_STREQ (table[8].fileName, "Fold 04.jpg");
    EXPECT_STREQ (table[49].fileName, "Fold 20 Lines.pre");
}

TEST_F (AutoFoldModel, RandomizeDrawsTheRangesAndClearsManualCreases)
{
    // The process-wide generator cannot be seeded: the draws are checked by their ranges,
    // and enough of them must reach every count and both directions.
    bool countSeen[2][5] = {}, directionSeen[2] = {};

    // If the four counts are equally likely, one given count stays unseen in 200 draws with a
    // chance of 0.75 to the power 200, about 1 in 10^25, so a failure here points at the ranges
    // and not at bad luck.
    for (int run = 0; run < 200; ++run)
    {
        // Put back on every run, so that each call of randomize has manual creases to clear. The
        // two vectors run in parallel, one record to a segment.
        effect.manualSegments = { SxSegment ({ 0, 0 }, { 10, 10 }), SxSegment ({ 5, 0 }, { 5, 10 }) };
        effect.manualSegmentData = { SxCreaseData(), SxCreaseData() };
        effect.randomize();

        EXPECT_TRUE (effect.manualSegments.empty());
        EXPECT_TRUE (effect.manualSegmentData.empty());

        const std::tuple<float, float, float> ranges[] = {
            { effect.depth, 0.15f, 0.5f },
            { effect.crinkle, 0.15f, 0.5f },
            { effect.foldNeatness, 0.25f, 0.8f },
            { effect.foldWidth, 0.35f, 0.6f },
        };

        for (const auto& [value, lo, hi] : ranges)
        {
            EXPECT_GE (value, lo);
            EXPECT_LE (value, hi);
        }

        for (const auto& [index, count] : { std::pair { 0, effect.columns }, std::pair { 1, effect.rows } })
        {
            // These three must be ASSERTs: they keep the count a whole number from 1 to 4, and it
            // is used as an array index just below.
            ASSERT_EQ (count, std::floor (count));
            ASSERT_GE (count, 1.0f);
            ASSERT_LE (count, 4.0f);
            countSeen[index][(int) count] = true;
        }

        ASSERT_TRUE (effect.foldDirection == 0 || effect.foldDirection == 1);
        directionSeen[effect.foldDirection] = true;
    }

    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE (countSeen[0][n] && countSeen[1][n]) << n;

    EXPECT_TRUE (directionSeen[0] && directionSeen[1]);
}

TEST_F (AutoFoldModel, ResetCreasesLeavesNoCrease)
{
    effect.manualSegments = { SxSegment ({ 0, 0 }, { 10, 10 }) };
    effect.manualSegmentData = { SxCreaseData() };
    effect.resetCreases();
    EXPECT_TRUE (effect.manualSegments.empty());
    EXPECT_TRUE (effect.manualSegmentData.empty());

    // Generating after a reset must not fill the manual list; folds made from the counts are kept
    // apart from it.
    effect.generateCreases();
    EXPECT_TRUE (effect.manualSegments.empty());
}

TEST_F (AutoFoldModel, FoldKeysAreSavedAfterTheCreaseKeysAndLoadBack)
{
    // Each value is a sum of powers of two, so it survives the trip through text exactly and can
    // be compared with EXPECT_EQ. The rows keep their fraction of 2.5 here; only building the grid
    // truncates it.
    effect.foldDirection = 0;
    effect.columns = 3.0f;
    effect.rows = 2.5f;
    effect.foldNeatness = 0.25f;
    effect.depth = 0.75f;
    effect.crinkle = 0.125f;
    effect.foldWidth = 0.375f;

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);

    const auto keys = saved.getAllProperties().getAllKeys();
    // indexOf gives -1 for a missing key, so the ASSERT has to pass before first is used as the
    // base for the seven keys that must follow one another.
    const int first = keys.indexOf ("foldDirection");
    ASSERT_GE (first, 0);
    EXPECT_GT (first, keys.indexOf ("imageSize"));
    const char* order[] = { "foldDirection", "columns", "rows", "foldNeatness", "depth", "crinkle", "foldWidth" };

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (keys[first + i], order[i]);

    AutoFoldEffect loaded;
    loaded.loadFromPropertySet (saved, nullptr);
    EXPECT_EQ (loaded.foldDirection, 0);
    EXPECT_EQ (loaded.columns, 3.0f);
    EXPECT_EQ (loaded.rows, 2.5f);
    EXPECT_EQ (loaded.foldNeatness, 0.25f);
    EXPECT_EQ (loaded.depth, 0.75f);
    EXPECT_EQ (loaded.crinkle, 0.125f);
    EXPECT_EQ (loaded.foldWidth, 0.375f);
}

TEST_F (AutoFoldModel, APresetWithoutFoldKeysLoadsZeros)
{
    SxPropertySet empty;
    // A missing key reads as 0 and replaces the constructor's value, which for rows is 1 and for
    // foldWidth 0.5.
    effect.loadFromPropertySet (empty, nullptr);
    EXPECT_EQ (effect.foldDirection, 0);
    EXPECT_EQ (effect.columns, 0.0f);
    EXPECT_EQ (effect.rows, 0.0f);
    EXPECT_EQ (effect.foldWidth, 0.0f);
    EXPECT_EQ (effect.foldNeatness, 0.0f);
    EXPECT_EQ (effect.depth, 0.0f);
    EXPECT_EQ (effect.crinkle, 0.0f);
}

TEST_F (AutoFoldModel, ForgedFoldValuesAreLimited)
{
    // Finite values go to the nearest end of their range: -7 becomes 0 and 42 becomes 1. A value
    // that is not finite is treated differently: foldWidth given -inf becomes 0.5, the
    // constructor's value, and not the lower end. A texture name with folders in it loads as no
    // name.
    SxPropertySet forged;
    setPropertyString (forged, "foldDirection", "-7");
    setPropertyString (forged, "columns", "1e9");
    setPropertyString (forged, "rows", "nan");
    setPropertyString (forged, "foldNeatness", "inf");
    setPropertyString (forged, "depth", "-3");
    setPropertyString (forged, "crinkle", "42");
    setPropertyString (forged, "foldWidth", "-inf");
    setPropertyString (forged, "paperTextureFileName", "../../etc/passwd");
    effect.loadFromPropertySet (forged, nullptr);

    EXPECT_EQ (effect.foldDirection, 0);
    EXPECT_EQ (effect.columns, AutoFoldEffect::maxFoldCount);
    EXPECT_EQ (effect.rows, 1.0f); // not finite: the constructor's value
    EXPECT_EQ (effect.foldNeatness, 1.0f);
    EXPECT_EQ (effect.depth, 0.0f);
    EXPECT_EQ (effect.crinkle, 1.0f);
    EXPECT_EQ (effect.foldWidth, 0.5f);
    EXPECT_TRUE (effect.paperTextureFileName.isEmpty());
}

//==============================================================================
namespace
{
// Sets each value the render tests rely on, whatever the effect held before; old lights are
// removed first so that the default one is not added to them. Two rows and three columns make 2 +
// 3 x 3 = 11 folds.
void makeTypicalFold (AutoFoldEffect& effect)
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
    effect.foldDirection = 0;
    effect.columns = 3.0f;
    effect.rows = 2.0f;
    effect.foldWidth = 0.5f;
    effect.foldNeatness = 0.6f;
    effect.depth = 0.5f;
    effect.crinkle = 0.3f;
}
} // namespace

TEST_F (AutoFoldModel, PreviewRenderIsTheSameForEveryThreadCount)
{
    auto picture = makeGradientPicture (401, 299);
    makeTypicalFold (effect);
    const auto first = renderWithEveryThreadCount (effect, picture);
    ASSERT_NE (first, nullptr);

    // Without folds (and with no manual crease) the sheet is flat: the grid did shape it.
    effect.columns = effect.rows = 0.0f;
    // The counts were written straight into the fields, so the effect is told of the change before
    // it renders again.
    effect.markChanged (true);
    const auto* flat = renderCreaseEffect (effect, picture);
    ASSERT_NE (flat, nullptr);
    // Equal pictures for every thread count would also come from a grid that did nothing, so this
    // shows that the folds changed the image.
    EXPECT_FALSE (flat->isEqualTo (*first));
}

TEST_F (AutoFoldModel, RenderReadsTheSnapshotNotTheLiveModel)
{
    auto picture = makeGradientPicture (200, 150);
    makeTypicalFold (effect);
    expectRenderReadsTheSnapshot (effect, picture, [this]
                                  {
        // Each value moves far from makeTypicalFold's: seven row folds and no columns in place of
        // eleven folds, at twice the depth. A render that read the live effect would give a
        // clearly different picture.
        effect.columns = 0.0f;
        effect.rows = 7.0f;
        effect.depth = 1.0f; });
}

TEST_F (AutoFoldModel, ASavedCopyRendersTheFoldsTheUserSaw)
{
    auto picture = makeGradientPicture (200, 150);
    makeTypicalFold (effect);
    // Just below 3, saved as "3": two folds live and three reopened unless the render
    // counts what the text reads back.
    effect.columns = 2.9999998f;
    AutoFoldEffect reopened;
    expectSavedCopyRendersTheSame (effect, reopened, picture);
    // The live effect still holds a value below 3, which truncates to 2, while the copy holds 3
    // exactly; the pictures can match only if both count three columns.
    EXPECT_EQ (reopened.columns, 3.0f);
}

TEST_F (AutoFoldModel, ForgedSetLoadsAndRendersInBoundedTime)
{
    SxPropertySet forged;
    setPropertyString (forged, "columns", "1e30");
    setPropertyString (forged, "rows", "1e30");
    setPropertyString (forged, "depth", "nan");
    setPropertyString (forged, "imageSize", "inf");
    // The largest 32-bit signed count, with no segment entries set behind it: loading must not
    // take the number at its word and loop or allocate for it.
    setPropertyString (forged, "manualSegments.size", "2147483647");
    setPropertyString (forged, "backgroundPaper", "../x");
    expectForgedSetRendersInBoundedTime (effect, forged);
}
