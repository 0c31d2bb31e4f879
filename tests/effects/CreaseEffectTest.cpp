#include "CreaseEffectTestSupport.h"
#include "LayerTestHost.h"

#include "core/properties/SxProductFolder.h"
#include "effects/SxSettingsReading.h"
#include "tests/core/TestTimeLimit.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace
{
// GoogleTest builds a new fixture for each test, so nothing set on the effect carries over. The
// effect is declared after the host and is therefore destroyed before it, which keeps the callback
// pointer set by useSource valid for the effect's whole life.
struct CreaseEffectModel : public ::testing::Test
{
    TestCreaseArchive archive;
    TestLayerHost host;
    CreaseEffect effect;

    // Only the picture's address is stored, so the caller's image has to stay alive for as long as
    // the effect may ask the host for it.
    void useSource (SxImageRgbaBytes& image)
    {
        host.sourceImage = &image;
        effect.setLayerCallback (&host);
    }

    // Replaces both lists together, since entry i of one describes entry i of the other. Setting
    // just the segments would leave the lists with different lengths.
    void setOneCrease (SxStrokePoint a, SxStrokePoint b)
    {
        effect.manualSegments = { SxSegment (a, b) };
        effect.manualSegmentData = { SxCreaseData() };
    }
};

// Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros need a function that returns
// void. On a missing key the failure is recorded and the test goes on with the set as it stands.
SxPropertySet nestedAt (const SxPropertySet& set, const juce::String& key)
{
    SxPropertySet nested;
    EXPECT_TRUE (readNestedSettings (set, key, nested)) << key;
    return nested;
}
} // namespace

//==============================================================================
TEST_F (CreaseEffectModel, CreasesAreStoredInThousandSpaceAndLoadOnAnotherPicture)
{
    // Both pictures have the same proportions and the second is exactly twice the first, so a
    // crease that loads correctly comes back with doubled coordinates.
    SxImageRgbaBytes small (1000, 600), large (2000, 1200);
    useSource (small);
    setOneCrease ({ 100.0f, 60.0f }, { 900.0f, 540.0f });

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);

    const auto stored = nestedAt (saved, "segment0");
    // Each axis is scaled on its own to 0..1000: x = 100 x 1000 / 1000 = 100 and y = 60 x 1000 /
    // 600 = 100. The far end gives 900 and 540 x 1000 / 600 = 900. The -1.0 fallback cannot be
    // mistaken for an expected value.
    EXPECT_FLOAT_EQ ((float) stored.getDoubleValue ("mPt1.x", -1.0), 100.0f);
    EXPECT_FLOAT_EQ ((float) stored.getDoubleValue ("mPt1.y", -1.0), 100.0f);
    EXPECT_FLOAT_EQ ((float) stored.getDoubleValue ("mPt2.x", -1.0), 900.0f);
    EXPECT_FLOAT_EQ ((float) stored.getDoubleValue ("mPt2.y", -1.0), 900.0f);
    EXPECT_EQ (saved.getIntValue ("manualSegments.size"), 1);
    EXPECT_EQ (saved.getIntValue ("manualSegmentData.size"), 1);

    // The effect's own list is not rescaled by saving.
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.y, 540.0f);

    CreaseEffect loaded;
    // The host has to show the new picture before the load, because the stored values are turned
    // into its pixels then: 900 x 2000 / 1000 = 1800 and 900 x 1200 / 1000 = 1080.
    host.sourceImage = &large;
    loaded.setLayerCallback (&host);
    loaded.loadFromPropertySet (saved, nullptr);
    ASSERT_EQ (loaded.manualSegments.size(), 1u);
    ASSERT_EQ (loaded.manualSegmentData.size(), 1u);
    EXPECT_FLOAT_EQ (loaded.manualSegments[0].mPt1.x, 200.0f);
    EXPECT_FLOAT_EQ (loaded.manualSegments[0].mPt1.y, 120.0f);
    EXPECT_FLOAT_EQ (loaded.manualSegments[0].mPt2.x, 1800.0f);
    EXPECT_FLOAT_EQ (loaded.manualSegments[0].mPt2.y, 1080.0f);
}

TEST_F (CreaseEffectModel, SettingsSurviveSaveAndLoad)
{
    SxImageRgbaBytes picture (400, 300);
    useSource (picture);
    // The fractions set here all differ from each other and from what a missing key would give, so
    // a dropped or swapped key shows up in the comparison.
    effect.imageSize = 0.7f;
    effect.perspective = 0.3f;
    effect.seed = 0.25f;
    effect.paperTextureStrength = 0.4f;
    effect.textureScale = 0.6f;
    effect.backgroundStyleMode = CreaseEffect::backgroundStylePaper;
    effect.backgroundColor = 0x11223344u;
    effect.backgroundStrength = 0.35f;
    effect.backgroundPaper = "PaperTexture_01";
    effect.backgroundPaperColor = 0x55667788u;
    effect.backgroundPaperTintStrength = 0.45f;
    effect.addDefaultLight();
    // A new effect already has one light, so the one just added is at index 1 and the saved count
    // is 2.
    effect.shading->lights[1]->lightDirection.azimuth = 0.125f;

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);

    // Colours are four byte keys: red is byte 1, green 2, blue 3, alpha 0 of the packed value.
    EXPECT_EQ (saved.getIntValue ("backgroundColor.red"), 0x33);
    EXPECT_EQ (saved.getIntValue ("backgroundColor.green"), 0x22);
    EXPECT_EQ (saved.getIntValue ("backgroundColor.blue"), 0x11);
    EXPECT_EQ (saved.getIntValue ("backgroundColor.alpha"), 0x44);
    EXPECT_EQ (saved.getIntValue ("lightCount"), 2);

    CreaseEffect loaded;
    loaded.setLayerCallback (&host);
    loaded.loadFromPropertySet (saved, nullptr);
    EXPECT_FLOAT_EQ (loaded.imageSize, 0.7f);
    EXPECT_FLOAT_EQ (loaded.perspective, 0.3f);
    EXPECT_FLOAT_EQ (loaded.seed, 0.25f);
    EXPECT_FLOAT_EQ (loaded.paperTextureStrength, 0.4f);
    EXPECT_FLOAT_EQ (loaded.textureScale, 0.6f);
    EXPECT_EQ (loaded.backgroundStyleMode, CreaseEffect::backgroundStylePaper);
    EXPECT_EQ (loaded.backgroundColor, 0x11223344u);
    EXPECT_FLOAT_EQ (loaded.backgroundStrength, 0.35f);
    EXPECT_EQ (loaded.backgroundPaper, "PaperTexture_01");
    EXPECT_EQ (loaded.backgroundPaperColor, 0x55667788u);
    EXPECT_FLOAT_EQ (loaded.backgroundPaperTintStrength, 0.45f);
    // This name was not set above, so it is the effect's own starting value. A load without the
    // key would give an empty name, which means the match also proves that the name was saved.
    EXPECT_EQ (loaded.paperTextureFileName, "limestone_t");
    ASSERT_EQ (loaded.shading->lights.size(), 2);
    EXPECT_FLOAT_EQ (loaded.shading->lights[1]->lightDirection.azimuth, 0.125f);
    // No creases were set in this test, so the count is compared with the saving effect instead of
    // a fixed number.
    EXPECT_EQ (loaded.manualSegments.size(), effect.manualSegments.size());
    EXPECT_EQ (loaded.manualSegmentData.size(), loaded.manualSegments.size());
}

// An absent key does not keep the effect's current value, and its fallback is not always the one
// resetToDefaults uses: the image size reads as 0 here but resets to 0.95, and the lights drop to
// none instead of one. The load also has to work with no layer callback set.
TEST_F (CreaseEffectModel, MissingKeysReadTheirStoredDefaults)
{
    CreaseEffect loaded;
    loaded.loadFromPropertySet (SxPropertySet(), nullptr);

    EXPECT_FLOAT_EQ (loaded.imageSize, 0.0f);
    EXPECT_FLOAT_EQ (loaded.perspective, 0.0f);
    EXPECT_FLOAT_EQ (loaded.seed, 0.0f);
    EXPECT_FLOAT_EQ (loaded.textureScale, 0.5f);
    EXPECT_FLOAT_EQ (loaded.paperTextureStrength, 0.0f);
    EXPECT_EQ (loaded.paperTextureFileName, "");
    EXPECT_EQ (loaded.backgroundStyleMode, 1);
    EXPECT_EQ (loaded.backgroundColor, 0xffffffffu);
    EXPECT_FLOAT_EQ (loaded.backgroundStrength, 1.0f);
    EXPECT_EQ (loaded.backgroundPaper, "PaperTexture_01");
    EXPECT_EQ (loaded.backgroundPaperColor, 0xffffffffu);
    EXPECT_FLOAT_EQ (loaded.backgroundPaperTintStrength, 0.0f);
    EXPECT_TRUE (loaded.manualSegments.empty());
    EXPECT_TRUE (loaded.manualSegmentData.empty());
    EXPECT_EQ (loaded.shading->lights.size(), 0);
}

TEST_F (CreaseEffectModel, StoredTextureNamesLoseImageSuffixes)
{
    // Only the png and jpg endings are removed, in any mix of upper and lower case. Other endings
    // such as tif stay part of the name, and a name that is nothing but a suffix becomes empty.
    const struct
    {
        const char* stored;
        const char* loaded;
    } cases[] = {
        { "limestone_t.PNG", "limestone_t" },
        { "limestone_t.jpg", "limestone_t" },
        { "Paper.JpG", "Paper" },
        { "Paper.tif", "Paper.tif" },
        { "Paper", "Paper" },
        { ".png", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        setPropertyString (set, "paperTextureFileName", c.stored);
        effect.loadFromPropertySet (set, nullptr);
        EXPECT_EQ (effect.paperTextureFileName, c.loaded) << c.stored;
    }

    // The texture's options are read for the loaded name: "limestone_t 80" tiles at 0.8.
    SxPropertySet set;
    setPropertyString (set, "paperTextureFileName", "limestone_t.png");
    effect.loadFromPropertySet (set, nullptr);
    EXPECT_TRUE (effect.textureTiled);
    EXPECT_FLOAT_EQ (effect.textureStrengthFactor, 0.8f);
}

TEST_F (CreaseEffectModel, ForgedSetLoadsBoundedAndConsistent)
{
    SxImageRgbaBytes picture (3000, 2000);
    useSource (picture);

    SxPropertySet forged;
    // The counts claim the largest 32-bit int while entries exist only at indexes 0 to 4, so the
    // load may not size its lists or its loop by the claimed number.
    setPropertyString (forged, "manualSegments.size", "2147483647");
    setPropertyString (forged, "manualSegmentData.size", "2147483647");
    setPropertyString (forged, "lightCount", "2147483647");
    setPropertyString (forged, "imageSize", "nan");
    setPropertyString (forged, "perspective", "inf");
    setPropertyString (forged, "seed", "-1e30");
    setPropertyString (forged, "textureScale", "7");
    setPropertyString (forged, "backgroundStyleMode", "-5");
    setPropertyString (forged, "backgroundColor.red", "1000");
    setPropertyString (forged, "backgroundColor.alpha", "nan");
    setPropertyString (forged, "paperTextureFileName", "../../../etc/passwd");
    setPropertyString (forged, "backgroundPaper", "..\\secret");

    // Index 0: both entries; 1: segment only; 2: record only; 3: both, but not finite once
    // scaled to the picture; 4: both.
    const auto segmentAt = [&] (int i, float x1, float y1, float x2, float y2)
    {
        SxSegment s ({ x1, y1 }, { x2, y2 });
        s.saveToPropertySet (forged, "segment" + juce::String (i));
    };
    const auto recordAt = [&] (int i, float depth)
    {
        SxCreaseData d;
        d.mDepth = depth;
        d.saveToPropertySet (forged, "segmentData" + juce::String (i));
    };
    segmentAt (0, 100.0f, 100.0f, 500.0f, 900.0f);
    recordAt (0, 0.1f);
    segmentAt (1, 1.0f, 2.0f, 3.0f, 4.0f);
    recordAt (2, 0.2f);
    // 3.0e38 is still a finite float, as the limit is about 3.4e38, so a check on the stored value
    // alone would accept it. Scaling by 3000 / 1000 gives 9e38, which overflows, so the finite
    // check has to come after the scaling.
    segmentAt (3, 3.0e38f, 0.0f, 1.0f, 1.0f);
    recordAt (3, 0.3f);
    segmentAt (4, 0.0f, 0.0f, 1000.0f, 1000.0f);
    recordAt (4, 0.4f);

    // The time limit catches a load that walks through every claimed entry.
    const ProcessCpuTimer cpu;
    effect.loadFromPropertySet (forged, nullptr);
    EXPECT_LT (cpu.seconds(), 5);

    // Only indexes 0 and 4 have a usable segment and a record. They close up to positions 0 and 1,
    // and each keeps its own depth, 0.1 and 0.4; filtering the two lists separately would pair
    // segments with the wrong records. The gaps in between must not end the reading early.
    ASSERT_EQ (effect.manualSegments.size(), 2u);
    ASSERT_EQ (effect.manualSegmentData.size(), 2u);
    // 500 x 3000 / 1000 = 1500, and for the second crease 1000 x 2000 / 1000 = 2000.
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 1500.0f);
    EXPECT_FLOAT_EQ (effect.manualSegmentData[0].mDepth, 0.1f);
    EXPECT_FLOAT_EQ (effect.manualSegments[1].mPt2.y, 2000.0f);
    EXPECT_FLOAT_EQ (effect.manualSegmentData[1].mDepth, 0.4f);

    // An oversized light count is cut to the limit, not rejected as a whole.
    EXPECT_EQ (effect.shading->lights.size(), SxShading::maxLights);
    // Values that are not finite end up as 0, while finite ones go to the nearest end of their
    // range: a seed of -1e30 becomes 0 and a texture scale of 7 becomes 1.
    EXPECT_FLOAT_EQ (effect.imageSize, 0.0f);
    EXPECT_FLOAT_EQ (effect.perspective, 0.0f);
    EXPECT_FLOAT_EQ (effect.seed, 0.0f);
    EXPECT_FLOAT_EQ (effect.textureScale, 1.0f);
    EXPECT_EQ (effect.backgroundStyleMode, CreaseEffect::backgroundStyleImage);
    // Red sits in bits 8 to 15, where 1000 is limited to 255. Alpha is the lowest byte, where nan
    // becomes 0.
    EXPECT_EQ ((effect.backgroundColor >> 8) & 0xffu, 255u);
    EXPECT_EQ (effect.backgroundColor & 0xffu, 0u);
    // Names that contain path parts load as empty, so they cannot lead out of the texture folder.
    EXPECT_EQ (effect.paperTextureFileName, "");
    EXPECT_EQ (effect.backgroundPaper, "");
}

//==============================================================================
TEST_F (CreaseEffectModel, WorkingCanvasFitsTheLongSideTo2000)
{
    // The fit works on the last pixel index, not the size. For 1200 x 800 the factor is 1999 /
    // 1199, so the short side ends at index 1332 and is 1333 pixels long. The larger and equal
    // sizes show that a picture is enlarged but not reduced.
    const struct
    {
        int w, h, expectedW, expectedH;
        bool sameImage;
    } cases[] = {
        { 1200, 800, 2000, 1333, false }, // b = 799 x 1999 / 1199 = 1332
        { 800, 1200, 1333, 2000, false }, // b = 2999 > 1999, a = 799 x 1999 / 1199
        { 4000, 3000, 4000, 3000, true },
        { 2000, 1000, 2000, 1000, true },
        { 1, 50, 1, 50, true }, // w - 1 = 0: the picture's own size
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes input (c.w, c.h);
        // With a single colour, resampling has nothing to blend, so the pixel checked in the
        // bottom row must match exactly. It would differ if the last row were left unfilled.
        input.fill (0x804020ffu);
        std::unique_ptr<SxImageRgbaBytes> owned;
        auto* result = effect.prepareInput (&input);

        // The result is either the input itself or a new image that the caller has to delete.
        // Taking ownership in the first case would delete an object that lives on the stack.
        if (result != &input)
            owned.reset (result);

        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result == &input, c.sameImage) << c.w << "x" << c.h;
        EXPECT_EQ (result->width, c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (result->height, c.expectedH) << c.w << "x" << c.h;
        EXPECT_EQ (result->getPixel (result->width / 2, result->height - 1), 0x804020ffu);
    }

    EXPECT_EQ (effect.prepareInput (nullptr), nullptr);
}

TEST_F (CreaseEffectModel, NewSourceRescalesCreasesAndMeasuresTheBorder)
{
    setOneCrease ({ 20.0f, 40.0f }, { 100.0f, 150.0f });

    const struct
    {
        // Both insets have to reach 2.5 % of their side for the picture to count as having a
        // border. One pixel less on either axis, 9 or 7, gives 0.8 again.
        int insetX, insetY; // opaque box inset from every edge
        bool keep;
        float expected;
    } cases[] = {
        { 0, 0, false, 0.8f }, // fully opaque photo
        { 10, 8, false, 1.0f }, // 2.5 % of 400 x 320 is 10 x 8
        { 9, 8, false, 0.8f },
        { 10, 7, false, 0.8f },
        { 0, 0, true, 0.5f }, // the same picture again keeps the size
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes image (400, 320);

        // Pixels outside the box keep the state of a new image, and the measurement depends on
        // these counting as not opaque.
        for (int y = c.insetY; y < 320 - c.insetY; ++y)
            for (int x = c.insetX; x < 400 - c.insetX; ++x)
                image.setPixel (0xffffffffu, x, y);

        // 0.5 is neither of the two measured results, so it can only be left over if the call kept
        // the size.
        effect.imageSize = 0.5f;
        effect.sourceImageChanged (&image, c.keep);
        EXPECT_FLOAT_EQ (effect.imageSize, c.expected) << c.insetX << "," << c.insetY;
    }

    // From the 200 x 200 canvas to 400 x 320 once; later calls keep the same size.
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt1.x, 40.0f);
    // The axes scale separately, by 400 / 200 = 2 and 320 / 200 = 1.6: 40 x 1.6 = 64 and 150 x 1.6
    // = 240.
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt1.y, 64.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 200.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.y, 240.0f);
    EXPECT_FLOAT_EQ (effect.segmentCanvasSize.x, 400.0f);
    EXPECT_FLOAT_EQ (effect.segmentCanvasSize.y, 320.0f);

    // A picture without area is no canvas.
    SxImageRgbaBytes empty;
    // Accepting a 0 x 0 canvas would pull the creases to zero and leave the next rescale dividing
    // by zero, so the previous canvas and creases stay as they are.
    effect.sourceImageChanged (&empty, false);
    EXPECT_FLOAT_EQ (effect.segmentCanvasSize.x, 400.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 200.0f);
}

TEST_F (CreaseEffectModel, RandomizeDrawsTheRangesAndLeavesOneSelectedLight)
{
    // The values are random, so one pass could miss a range error. Repeating the draw also checks
    // that creases and lights are replaced and do not pile up from round to round.
    for (int round = 0; round < 20; ++round)
    {
        effect.addDefaultLight();
        effect.addDefaultLight();
        effect.randomize();

        ASSERT_EQ (effect.shading->lights.size(), 1);
        const auto& light = *effect.shading->lights[0];
        EXPECT_TRUE (light.selected);
        // The remaining light is set to fixed values; only the texture, perspective, seed and
        // creases are drawn.
        EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
        EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
        EXPECT_EQ (light.lightColor, 0xffffff7fu);

        EXPECT_GE (effect.paperTextureStrength, 0.15f);
        EXPECT_LT (effect.paperTextureStrength, 0.5f);
        EXPECT_GE (effect.textureScale, 0.25f);
        EXPECT_LT (effect.textureScale, 0.7f);
        EXPECT_GE (effect.perspective, 0.2f);
        EXPECT_LT (effect.perspective, 0.7f);
        EXPECT_GE (effect.seed, 0.0f);
        EXPECT_LT (effect.seed, 1.0f);

        ASSERT_GE (effect.manualSegments.size(), 3u);
        ASSERT_LE (effect.manualSegments.size(), 7u);
        ASSERT_EQ (effect.manualSegmentData.size(), effect.manualSegments.size());

        for (const auto& s : effect.manualSegments)
        {
            // Ends on the edges of the 200 x 200 canvas (right and bottom one pixel out).
            for (const auto& p : { s.mPt1, s.mPt2 })
                EXPECT_TRUE (p.x == 0.0f || p.y == 0.0f || std::abs (p.x - 201.0f) < 0.02f || std::abs (p.y - 201.0f) < 0.02f)
                    << p.x << "," << p.y;

            // Two ends on the same edge would share a coordinate. Requiring both to differ keeps a
            // crease from running along the border, and also rules out exactly horizontal or
            // vertical ones.
            EXPECT_NE (s.mPt1.x, s.mPt2.x);
            EXPECT_NE (s.mPt1.y, s.mPt2.y);
        }

        for (const auto& d : effect.manualSegmentData)
        {
            EXPECT_FLOAT_EQ (d.mBumps, 0.5f);
            EXPECT_GE (d.mUneven, 0.4f);
            EXPECT_LT (d.mUneven, 0.7f);
            EXPECT_GE (d.mDepth, 0.25f);
            EXPECT_LT (d.mDepth, 0.6f);
            EXPECT_TRUE (d.mWayup == 0 || d.mWayup == 1);
            EXPECT_EQ (d.mSeed, 0);
            EXPECT_FLOAT_EQ (d.mWidth, 0.25f);
            EXPECT_TRUE (d.mCreaseType == 0 || d.mCreaseType == 1);
            EXPECT_FLOAT_EQ (d.mFrequency, 50.0f); // the record's own default
        }
    }
}

TEST_F (CreaseEffectModel, GenerationEndsOnACanvasWithoutArea)
{
    // Without area there may be no two ends that differ in both coordinates, so a generator that
    // redraws until it finds such a pair could run forever. Returning at all is the first thing
    // tested here.
    effect.segmentCanvasSize = { 0.0f, 0.0f };
    effect.generateCreases();
    EXPECT_GE (effect.manualSegments.size(), 3u);
    EXPECT_EQ (effect.manualSegmentData.size(), effect.manualSegments.size());
}

TEST_F (CreaseEffectModel, ResetToDefaultsAndResetCreases)
{
    effect.imageSize = 0.3f;
    effect.backgroundStyleMode = 0;
    effect.backgroundPaper = "x";
    effect.backgroundStrength = 0.2f;
    effect.setPaperTexture ("other");
    effect.resetToDefaults();
    EXPECT_FLOAT_EQ (effect.imageSize, 0.95f);
    EXPECT_EQ (effect.backgroundStyleMode, 1);
    EXPECT_EQ (effect.backgroundColor, 0xffffffffu);
    EXPECT_FLOAT_EQ (effect.backgroundStrength, 1.0f);
    EXPECT_EQ (effect.backgroundPaper, "PaperTexture_01");
    EXPECT_EQ (effect.paperTextureFileName, "limestone_t");
    // The tiling flag is derived from the texture name, so a reset has to refresh it along with
    // the name.
    EXPECT_TRUE (effect.textureTiled);
    EXPECT_EQ (effect.shading->lights.size(), 1);

    SxImageRgbaBytes picture (640, 480);
    useSource (picture);
    // The single default crease runs from the middle of the left edge to the middle of the top
    // edge. With a 640 x 480 picture that is (0, 240) to (320, 0), which shows that the size comes
    // from the host's picture and not from the starting 200 x 200 canvas.
    effect.resetCreases();
    ASSERT_EQ (effect.manualSegments.size(), 1u);
    ASSERT_EQ (effect.manualSegmentData.size(), 1u);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt1.x, 0.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt1.y, 240.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 320.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.y, 0.0f);
}

TEST_F (CreaseEffectModel, DefaultLightsStopAtTheLimitAndTheNewOneIsTheOnlySelected)
{
    // Selecting the existing light first means that the first addition already has to clear an
    // older selection.
    effect.shading->lights[0]->selected = true;

    while (effect.shading->lights.size() < SxShading::maxLights)
    {
        // ASSERT ends the test if a light is refused too early; with EXPECT the list would stop
        // growing and the loop would never finish.
        ASSERT_TRUE (effect.addDefaultLight());
        int selected = 0;

        for (auto* light : effect.shading->lights)
            selected += light->selected ? 1 : 0;

        EXPECT_EQ (selected, 1);
        EXPECT_TRUE (effect.shading->lights.getLast()->selected);
    }

    EXPECT_FALSE (effect.addDefaultLight());
    EXPECT_EQ (effect.shading->lights.size(), SxShading::maxLights);
}

//==============================================================================
TEST_F (CreaseEffectModel, FullSizeRenderScalesTheSnapshotOnce)
{
    SxImageRgbaBytes working (1000, 600), full (2000, 1200);
    setOneCrease ({ 100.0f, 60.0f }, { 900.0f, 540.0f });

    effect.beginFullSizeRender (&working, &full);
    // The second call must not add to the first. Scaling twice would turn 100 into 400 instead of
    // 200.
    effect.beginFullSizeRender (&working, &full);

    const auto snapshot = effect.createRenderSnapshot();
    ASSERT_EQ (snapshot->segments.size(), 1u);
    EXPECT_FLOAT_EQ (snapshot->segments[0].mPt1.x, 200.0f);
    EXPECT_FLOAT_EQ (snapshot->segments[0].mPt1.y, 120.0f);
    EXPECT_FLOAT_EQ (snapshot->segments[0].mPt2.x, 1800.0f);
    EXPECT_FLOAT_EQ (snapshot->segments[0].mPt2.y, 1080.0f);

    // The live crease lines never change.
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 900.0f);

    effect.endFullSizeRender (&working, &full);
    // The scale is applied while a snapshot is made and the live list is untouched, so ending the
    // render is enough for the next snapshot to return to working size.
    EXPECT_FLOAT_EQ (effect.createRenderSnapshot()->segments[0].mPt2.x, 900.0f);
    EXPECT_FLOAT_EQ (effect.manualSegments[0].mPt2.x, 900.0f);
}

TEST_F (CreaseEffectModel, SnapshotPairsTheListsAndCopiesTheLighting)
{
    // The lengths differ on purpose: the snapshot takes the shorter one, 3, so that every segment
    // in it has a record.
    effect.manualSegments.resize (5);
    effect.manualSegmentData.resize (3);
    effect.imageSize = 0.42f;

    const auto snapshot = effect.createRenderSnapshot();
    EXPECT_EQ (snapshot->segments.size(), 3u);
    EXPECT_EQ (snapshot->creases.size(), 3u);
    EXPECT_FLOAT_EQ (snapshot->imageSize, 0.42f);
    ASSERT_EQ (snapshot->shading.lights.size(), effect.shading->lights.size());
    // The arrays hold pointers, so different addresses show that the snapshot has light objects of
    // its own and later edits to the effect's lights do not reach it.
    EXPECT_NE (snapshot->shading.lights[0], effect.shading->lights[0]);
}

//==============================================================================
TEST_F (CreaseEffectModel, PresetTablesInstallTheirFiles)
{
    // JUCE only picks an unused name here and creates nothing, so the install has to make the
    // folders itself. Setting it as the product folder sends the written files there.
    const auto folder = juce::File::createTempFile ("crease-presets");
    setProductFolder (folder);

    // The built-in table names 25 presets, a thumbnail then its settings each.
    const auto table = getCreaseEffectPresetTable();
    // 25 presets with two files each make 50 rows, so preset n, counted from 0, has its thumbnail
    // at 2n and its settings at 2n + 1. The numbers in the names fall behind the position: row 18
    // belongs to the tenth preset but is called 09.
    ASSERT_EQ (table.size(), 50u);
    EXPECT_STREQ (table[0].fileName, "Crease 01.jpg");
    EXPECT_STREQ (table[1].fileName, "Crease 01.pre");
    EXPECT_STREQ (table[4].fileName, "Crease 03 Gold Light.jpg");
    EXPECT_STREQ (table[18].fileName, "Crease 09 BeigeLight.jpg");
    EXPECT_STREQ (table[30].fileName, "Crease 14 Blue Light.jpg");
    EXPECT_STREQ (table[49].fileName, "Crease 22.pre");

    const char thumbnail[] = "jpg bytes";
    const char settings[] = "pre bytes";
    const SxBuiltInPresetFile testTable[] = {
        { "Test 01.jpg", thumbnail, sizeof (thumbnail) },
        { "Test 01.pre", settings, sizeof (settings) },
        { "Test 02.jpg", nullptr, 0 }, // not compiled in: not written
    };

    // The result counts files written, not rows, so the row without data is left out.
    EXPECT_EQ (effect.installPresetTable (testTable), 2);
    const auto presets = folder.getChildFile ("EffectPresets").getChildFile ("Crease");
    juce::MemoryBlock written;
    ASSERT_TRUE (presets.getChildFile ("Test 01.pre").loadFileAsData (written));
    // sizeof includes the closing zero byte, so 10 bytes are written and compared, not 9.
    EXPECT_EQ (written, juce::MemoryBlock (settings, sizeof (settings)));
    EXPECT_TRUE (presets.getChildFile ("Test 01.jpg").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("Test 02.jpg").exists());

    // The product folder is set outside the fixture and would outlast this test, so it is cleared
    // before the directory is deleted.
    setProductFolder (juce::File());
    folder.deleteRecursively();
}
