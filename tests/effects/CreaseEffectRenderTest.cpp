#include "CreaseEffectTestSupport.h"
#include "LayerTestHost.h"

#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "tests/core/TestTimeLimit.h"

#include <chrono>
#include <limits>

namespace
{
struct CreaseEffectRender : public ::testing::Test
{
    TestCreaseArchive archive;
    CreaseEffect effect;

    /** An opaque picture with a gradient, so that every pixel differs a little. */
    static SxImageRgbaBytes makePicture (int w, int h) { return makeGradientPicture (w, h); }

    /** No creases and no lights: the picture only moves to its place, nothing shades it. */
    void makePlain()
    {
        effect.manualSegments.clear();
        effect.manualSegmentData.clear();
        effect.shading->deleteLights();
        effect.paperTextureStrength = 0.0f;
    }

    /** Five creases across a w x h canvas, one default light, the tiled texture. */
    static void makeTypical (CreaseEffect& target, int w, int h)
    {
        const float fw = (float) w, fh = (float) h;
        const SxStrokePoint ends[][2] = {
            { { 0.1f * fw, 0.2f * fh }, { 0.9f * fw, 0.7f * fh } },
            { { 0.3f * fw, 0.0f }, { 0.5f * fw, fh } },
            { { 0.0f, 0.8f * fh }, { fw, 0.3f * fh } },
            { { 0.6f * fw, 0.1f * fh }, { 0.95f * fw, 0.95f * fh } },
            { { 0.05f * fw, 0.5f * fh }, { 0.45f * fw, 0.45f * fh } },
        };

        target.manualSegments.clear();
        target.manualSegmentData.clear();

        for (int i = 0; i < 5; ++i)
        {
            target.manualSegments.emplace_back (ends[i][0], ends[i][1]);
            SxCreaseData record;
            record.mCreaseType = i % 2;
            record.mDepth = 0.3f + 0.05f * (float) i;
            record.mWayup = i % 2;
            record.mUneven = 0.5f;
            record.mBumps = 0.5f;
            target.manualSegmentData.push_back (record);
        }

        target.shading->deleteLights();
        target.addDefaultLight();
        target.setPaperTexture ("limestone_t");
        target.paperTextureStrength = 0.4f;
        target.textureScale = 0.5f;
        target.perspective = 0.4f;
        target.seed = 0.3f;
        target.imageSize = 0.95f;
        target.segmentCanvasSize = { fw, fh };
    }
};

/** The blend the seed chooses, worked from the rule with the shared generator's randomAt. */
int expectedCrinkle (float seed, int x, int y)
{
    const int v = (int) (seed * 2000.0f + 50.0f);
    const int i1 = (int) (randomAt (0, v) * 21.0f + 1.0f);
    const int i2 = (int) (randomAt (1, v) * 21.0f + 1.0f);
    const int o = (int) (randomAt (2, v) * 256.0f);
    const auto s1 = testCrinkleSize (i1), s2 = testCrinkleSize (i2);
    const int x2 = x * s2.x / s1.x, y2 = y * s2.y / s1.y;
    return (testCrinkleValue (i1, x, y) * (256 - o) + testCrinkleValue (i2, x2, y2) * o + 127) >> 8;
}
} // namespace

//==============================================================================
TEST_F (CreaseEffectRender, OneSeedGivesOneCrinkleMap)
{
    bool sawDifferentSizes = false, sawEqualSizes = false;

    for (const float seed : { 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f })
    {
        SxSeededRandom rng (12345);
        const auto map = CreaseEffect::createCrinkleMap (seed, rng);
        ASSERT_NE (map, nullptr);

        const int v = (int) (seed * 2000.0f + 50.0f);
        const int i1 = (int) (randomAt (0, v) * 21.0f + 1.0f);
        const int i2 = (int) (randomAt (1, v) * 21.0f + 1.0f);
        (testCrinkleSize (i1) == testCrinkleSize (i2) ? sawEqualSizes : sawDifferentSizes) = true;
        EXPECT_EQ (juce::Point<int> (map->width, map->height), testCrinkleSize (i1));

        for (int y = 0; y < map->height; ++y)
            for (int x = 0; x < map->width; ++x)
                ASSERT_EQ ((int) map->getPixel (x, y), expectedCrinkle (seed, x, y)) << seed << " " << x << "," << y;

        // A second render, whatever state its generator starts in, gets the same map.
        SxSeededRandom other (99);
        const auto again = CreaseEffect::createCrinkleMap (seed, other);
        ASSERT_EQ (again->width, map->width);
        EXPECT_EQ (std::memcmp (again->getLinePointer (0), map->getLinePointer (0), (size_t) (map->width * map->height)), 0);
    }

    EXPECT_TRUE (sawDifferentSizes);
    EXPECT_TRUE (sawEqualSizes);
}

TEST_F (CreaseEffectRender, ImageSizePlacesThePictureAndLeavesTheBorderClear)
{
    makePlain();
    effect.imageSize = 0.8f;
    effect.backgroundStyleMode = 3; // no background: the border stays as the sheet left it
    auto picture = makePicture (1000, 800);

    const auto* out = renderCreaseEffect (effect, picture);
    ASSERT_NE (out, nullptr);
    ASSERT_EQ (out->width, 1000);

    const struct
    {
        int x, y;
        uint32_t alpha;
    } cases[] = {
        { 100, 80, 255 },
        { 899, 719, 255 },
        { 500, 400, 255 },
        { 100, 719, 255 },
        { 899, 80, 255 },
        { 99, 80, 0 },
        { 100, 79, 0 },
        { 900, 719, 0 },
        { 899, 720, 0 },
        { 0, 0, 0 },
        { 999, 799, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (pixelAlpha8 (out->getPixel (c.x, c.y)), c.alpha) << c.x << "," << c.y;
}

TEST_F (CreaseEffectRender, BackgroundStylesFillTheBorder)
{
    makePlain();
    effect.imageSize = 0.5f;
    auto picture = makePicture (64, 48);

    const struct
    {
        int style;
        uint32_t colour;
        float strength;
        const char* paper;
        float tint;
        uint32_t expected;
    } cases[] = {
        { 1, 0xffffffffu, 0.5f, "", 0.0f, 0xffffff7fu }, // white at alpha trunc (0.5 x 255)
        { 1, 0xffffffffu, 0.0f, "", 0.0f, 0xffffff00u }, // strength 0: transparent
        { 1, 0x3366990fu, 1.0f, "", 0.0f, 0x336699ffu }, // colour bytes kept, alpha replaced
        { 2, 0x102030ffu, 1.0f, "", 0.0f, 0x102030ffu }, // no paper name: the colour
        { 2, 0x102030ffu, 0.4f, "NoSuchPaper", 0.0f, 0x10203066u }, // a paper the archive lacks: the colour
        { 2, 0x102030ffu, 1.0f, "PaperTexture_01", 0.0f, testPaperColour },
        { 0, 0x102030ffu, 1.0f, "", 0.0f, 0u }, // the photo itself (checked below)
    };

    for (const auto& c : cases)
    {
        effect.backgroundStyleMode = c.style;
        effect.backgroundColor = c.colour;
        effect.backgroundStrength = c.strength;
        effect.backgroundPaper = c.paper;
        effect.backgroundPaperTintStrength = c.tint;
        effect.markChanged (true);

        const auto* out = renderCreaseEffect (effect, picture);
        ASSERT_NE (out, nullptr);
        const uint32_t expected = c.style == 0 ? picture.getPixel (2, 3) : c.expected;
        EXPECT_EQ (out->getPixel (2, 3), expected) << "style " << c.style << " paper " << c.paper << " strength " << c.strength;
        EXPECT_EQ (pixelAlpha8 (out->getPixel (32, 24)), 255u);
    }
}

TEST_F (CreaseEffectRender, PaperTintFollowsLuminance)
{
    makePlain();
    effect.imageSize = 0.5f;
    effect.backgroundStyleMode = CreaseEffect::backgroundStylePaper;
    effect.backgroundPaper = "PaperTexture_01";
    effect.backgroundPaperColor = 0x0000ffffu; // pure red
    effect.backgroundPaperTintStrength = 1.0f;
    auto picture = makePicture (32, 32);

    // Paper (200, 100, 50): L = 350 / 765 <= 0.5, so the tint is red x 2L = 255 x 700 / 765.
    const auto* out = renderCreaseEffect (effect, picture);
    ASSERT_NE (out, nullptr);
    const uint32_t pixel = out->getPixel (1, 1);
    EXPECT_NEAR ((int) ((pixel >> 8) & 0xffu), 233, 1);
    EXPECT_EQ ((pixel >> 16) & 0xffu, 0u);
    EXPECT_EQ ((pixel >> 24) & 0xffu, 0u);
    EXPECT_EQ (pixel & 0xffu, 255u);
}

//==============================================================================
TEST_F (CreaseEffectRender, TheRenderReadsItsSnapshotNotTheLiveModel)
{
    auto picture = makePicture (160, 120);
    makeTypical (effect, 160, 120);
    CreaseEffect reference;
    makeTypical (reference, 160, 120);
    const auto* expected = renderCreaseEffect (reference, picture);
    ASSERT_NE (expected, nullptr);

    // Edits after the snapshot (the user keeps working while the worker renders).
    const auto snapshot = effect.snapshotForRender();
    effect.manualSegments.clear();
    effect.manualSegmentData.clear();
    effect.imageSize = 0.2f;
    effect.shading->deleteLights();
    effect.markChanged (true);

    const auto* out = renderCreaseEffect (effect, picture, false, nullptr, snapshot.get());
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (out->isEqualTo (*expected));

    // The next render without a new snapshot sees the edits.
    effect.markChanged (true);
    out = renderCreaseEffect (effect, picture);
    EXPECT_FALSE (out->isEqualTo (*expected));
}

TEST_F (CreaseEffectRender, APreviewKeepsItsFieldOnlyForTheSameCrinkleMap)
{
    // The kept field is found by the number the seed chooses its crinkle map by: a seed
    // with another map needs a new field, one with the same map may reuse it. Either
    // way the preview must be the one a fresh instance renders.
    auto picture = makePicture (160, 120);
    makeTypical (effect, 160, 120);
    ASSERT_EQ (CreaseEffect::crinkleChoice (0.6f), CreaseEffect::crinkleChoice (0.60001f));
    ASSERT_NE (CreaseEffect::crinkleChoice (0.3f), CreaseEffect::crinkleChoice (0.6f));
    std::unique_ptr<SxImageRgbaBytes> previous;

    for (const float seed : { 0.3f, 0.6f, 0.60001f, 0.3f })
    {
        effect.seed = seed;
        effect.markChanged (true);
        const auto* preview = renderCreaseEffect (effect, picture);
        ASSERT_NE (preview, nullptr);

        CreaseEffect fresh;
        makeTypical (fresh, 160, 120);
        fresh.seed = seed;
        const auto* expected = renderCreaseEffect (fresh, picture);
        ASSERT_NE (expected, nullptr);
        EXPECT_TRUE (preview->isEqualTo (*expected)) << "seed " << seed;

        if (previous != nullptr && seed != 0.60001f)
        {
            EXPECT_FALSE (preview->isEqualTo (*previous)) << "seed " << seed << " changes the crinkle map";
        }

        previous = preview->clone();
    }
}

TEST_F (CreaseEffectRender, ResultIsTheSameForEveryThreadCount)
{
    auto picture = makePicture (401, 299);
    makeTypical (effect, 401, 299);
    const auto first = renderWithEveryThreadCount (effect, picture);
    ASSERT_NE (first, nullptr);

    // The creases, the light and the texture did change the picture.
    EXPECT_NE (first->getPixel (200, 150), picture.getPixel (200, 150));
}

TEST_F (CreaseEffectRender, ForgedSettingsRenderSafely)
{
    TestLayerHost host;
    SxImageRgbaBytes source (120, 90);
    host.sourceImage = &source;
    effect.setLayerCallback (&host);

    SxPropertySet forged;
    setPropertyString (forged, "manualSegments.size", "2147483647");
    setPropertyString (forged, "manualSegmentData.size", "3");
    setPropertyString (forged, "lightCount", "2147483647");
    setPropertyString (forged, "imageSize", "nan");
    setPropertyString (forged, "seed", "inf");
    setPropertyString (forged, "backgroundStyleMode", "2");
    setPropertyString (forged, "backgroundPaper", "../../x");
    setPropertyString (forged, "paperTextureFileName", "/etc/passwd");
    const float huge = 3.0e38f;
    SxSegment ({ -huge, -huge }, { huge, huge }).saveToPropertySet (forged, "segment0");
    SxSegment ({ 5.0f, 5.0f }, { 5.0f, 5.0f }).saveToPropertySet (forged, "segment1");
    SxSegment ({ 0.0f, 0.0f }, { 1000.0f, 500.0f }).saveToPropertySet (forged, "segment2");

    for (int i = 0; i < 3; ++i)
    {
        SxCreaseData record;
        record.mCreaseType = i == 0 ? 2 : 9;
        record.mWidth = i == 1 ? 0.0f : 1.0e30f;
        record.mDepth = 1.0e30f;
        record.saveToPropertySet (forged, "segmentData" + juce::String (i));
    }

    effect.loadFromPropertySet (forged, nullptr);
    EXPECT_EQ (effect.manualSegments.size(), effect.manualSegmentData.size());

    auto picture = makePicture (120, 90);
    const ProcessCpuTimer cpu;
    const auto* out = renderCreaseEffect (effect, picture);
    EXPECT_LT (cpu.seconds(), 20);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->width, 120);
}

namespace
{
/** A stack of a w x h picture and a crease effect over it, as the application keeps one. */
struct CreaseStack
{
    CreaseStack (int w, int h)
    {
        manager.callback = &host;
        std::unique_ptr<Layer> base = std::make_unique<TestImageLayer> (w, h);
        auto owned = std::make_unique<CreaseEffect>();
        crease = owned.get();
        std::unique_ptr<Layer> layer = std::move (owned);
        added = manager.addLayer (base) && manager.addLayer (layer);
    }

    TestLayerHost host;
    LayerManager manager;
    CreaseEffect* crease = nullptr;
    bool added = false;
};
} // namespace

TEST_F (CreaseEffectRender, AnEditDuringARenderCancelsIt)
{
    CreaseStack stack (1600, 1200);
    ASSERT_TRUE (stack.added);
    auto& manager = stack.manager;
    auto* crease = stack.crease;

    // The time of one whole render of this picture (the longer of two, as the machine's
    // load changes).
    auto whole = std::chrono::steady_clock::duration::zero();
    auto started = std::chrono::steady_clock::now();

    for (int i = 0; i < 2; ++i)
    {
        crease->markChanged (true);
        started = std::chrono::steady_clock::now();
        std::thread ([&]
                     { manager.renderComposite (nullptr, false); })
            .join();
        whole = std::max (whole, std::chrono::steady_clock::now() - started);
    }

    int interrupted = 0;

    for (const int delayMs : { 5, 20, 60 })
    {
        crease->markChanged (true);
        SxImageRgbaBytes* result = reinterpret_cast<SxImageRgbaBytes*> (1);
        std::thread worker ([&]
                            { result = manager.renderComposite (nullptr, false); });

        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        started = std::chrono::steady_clock::now();
        manager.layerChanged (crease, false); // raises the cancel flag and waits for the composite
        const auto stopped = std::chrono::steady_clock::now() - started;
        worker.join();

        // A render that ended before the edit returns its picture; a cancelled one nothing.
        if (result == nullptr)
        {
            ++interrupted;
            EXPECT_LT (stopped, whole / 2) << "after " << delayMs << " ms";
        }
    }

    EXPECT_GT (interrupted, 0);
}

// A preview render keeps its height field for the next one. A render stopped after any
// tile of its row work must leave nothing half made behind: the render of the same
// settings that follows equals one that was never interrupted.
TEST_F (CreaseEffectRender, ARenderStoppedAtAnyTileLeavesTheNextOneWhole)
{
    CreaseStack stack (120, 90);
    ASSERT_TRUE (stack.added);
    auto& manager = stack.manager;
    auto* crease = stack.crease;
    makeTypical (*crease, 120, 90);

    const auto render = [&] (const std::atomic<bool>* cancel)
    {
        crease->markChanged (true);
        std::unique_ptr<SxImageRgbaBytes> out;
        std::thread ([&]
                     { out = manager.renderCompositeDetached (nullptr, false, cancel); })
            .join();
        return out;
    };

    // One thread: the tiles come in one order, so every stopping point is reached.
    limitParallelThreadsForTesting (1);
    crease->releaseCaches();
    const auto whole = render (nullptr);
    ASSERT_NE (whole, nullptr);
    int stopped = 0;

    for (int tiles = 1; tiles < 2000; ++tiles)
    {
        crease->releaseCaches(); // each stopped render makes the field itself
        std::atomic<bool> cancel { false };
        raiseCancelAfterTilesForTesting (&cancel, tiles);
        const auto first = render (&cancel);
        raiseCancelAfterTilesForTesting (nullptr, 0);

        if (first != nullptr)
            break; // the whole render has fewer tiles

        ++stopped;
        const auto next = render (nullptr);
        ASSERT_NE (next, nullptr);

        if (! next->isEqualTo (*whole))
        {
            ADD_FAILURE() << "the render after one stopped at tile " << tiles << " differs";
            break;
        }
    }

    limitParallelThreadsForTesting (0);
    EXPECT_GT (stopped, 10);
}
