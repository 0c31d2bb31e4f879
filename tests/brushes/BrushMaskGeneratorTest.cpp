/*
 * Checks that a mask painted dab by dab can be rebuilt from the strokes recorded along the way.
 * Accepted dabs are drawn into the mask and appended to the current stroke, endStroke files that
 * stroke in the list, and renderAllStrokes draws the list again. The same list goes through a
 * property set as base64 text, where damaged entries, odd counts and long sessions are tried. A
 * generator needs a sprite sheet to draw and also a direction field to take dabs, so the tests set
 * both up first, or leave one out to see a call refused.
 */
#include "BrushGlTestSupport.h"
#include "brushes/masks/BrushMaskGenerator.h"
#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/sheets/SpriteSheet.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "tests/core/TestTimeLimit.h"

#include <chrono>
#include <thread>

namespace
{
/** A sheet of one frame twice as wide as high (a soft white blob with a transparent
    border) and a second square one. */
std::unique_ptr<SpriteSheet> makeSheet()
{
    auto sheet = std::make_unique<SpriteSheet>();
    auto* atlas = new SxImageRgbaBytes (40, 20);
    // The low byte is the alpha, 200 here; the two texels left unset on every side form the
    // border.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 38; ++x)
            atlas->setPixel (0xffffff00u | 200u, x, y);
    sheet->setImage (atlas, true);
    // The edges are inclusive: 0..39 by 0..19 covers 40 x 20 texels, the exact 2 : 1 shape the
    // stamp sizes below rely on.
    SpriteFrame wide;
    wide.right = 39;
    wide.bottom = 19;
    sheet->addFrame (wide, 0);
    return sheet;
}

/** A direction field whose value is its column number times 0.1. */
struct Field
{
    Field (int w, int h) : values ((size_t) w * (size_t) h), map (nullptr, w, h)
    {
        // The row adds 0.01, so column 3 of row 2 holds 0.32 while column 2 of row 3 holds 0.23: a
        // lookup that swaps the axes shows up.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[(size_t) (y * w + x)] = 0.1f * (float) x + 0.01f * (float) y;
        // The map points into the vector, so values must not be resized after this, and a Field
        // has to outlive the generators given its map.
        map.data = values.data();
    }
    std::vector<float> values;
    SxHeightMap map;
};

std::vector<uint8_t> bytesOf (const SxImageAlphaByte& mask) { return { mask.pixels, mask.pixels + mask.width * mask.height }; }

using BrushMaskGeneratorTest = BrushGpuTest;
} // namespace

TEST_F (BrushMaskGeneratorTest, DabsAreRecordedAsWritten)
{
    Field field (10, 5);
    BrushMaskGenerator generator (&field.map);
    generator.setSpriteSheet (makeSheet());
    SxImageAlphaByte mask (60, 40);
    ASSERT_TRUE (generator.renderAllStrokes (mask, false));

    SxBounds dirty;
    // A strength of exactly 0.01 records no point, yet the call succeeds; 0.0101 below is just
    // enough.
    ASSERT_TRUE (generator.addDab ({ 30, 20 }, mask, 40, 0.01f, false, dirty));
    EXPECT_TRUE (generator.getCurrentStroke().points.empty());
    EXPECT_EQ (dirty, (SxBounds { 0, 0, 59, 39 })); // nothing drawn: the whole mask refreshed

    // Positions are cut toward zero, so -5.7 becomes -5 where rounding down would give -6. The
    // stored size is three quarters of the dab size, 40 to 30.
    ASSERT_TRUE (generator.addDab ({ -5.7f, 3.9f }, mask, 40, 0.0101f, true, dirty));
    ASSERT_EQ (generator.getCurrentStroke().points.size(), 1u);
    const auto p = generator.getCurrentStroke().points[0];
    EXPECT_EQ (p.x, -5.0f);
    EXPECT_EQ (p.y, 3.0f);
    EXPECT_EQ (p.size, 30.0f);
    // Row 3 of a 40-pixel mask scales to 3 x 5 / 40 = 0.375, cut to field row 0; a point left of
    // the mask reads column 0.
    EXPECT_EQ (p.angle, field.values[(size_t) ((int) (3.0f * 5.0f / 40.0f) * 10 + 0)]); // column 0
    EXPECT_EQ (p.strength, 0.0101f);
    EXPECT_TRUE (generator.getCurrentStroke().erase);

    // Size 40: base 22.5, a 2 : 1 frame gives 22.5 x jitter by 11.25 x jitter.
    generator.resetRandom();
    std::vector<std::unique_ptr<Sprite>> stamps;
    // The stored size 30 goes in here, not the dab size 40, and is scaled by three quarters once
    // more to the base of 22.5.
    generator.makeStamps ({ { 30, 20, 30, 0.5f, 1.0f } }, stamps);
    ASSERT_EQ (stamps.size(), 1u);
    // The jitter is random, so it is recovered from the width and the height is checked against
    // it: at 1.1 the stamp would be 24.75 by 12.375.
    const float jitter = stamps[0]->width / 22.5f;
    EXPECT_GE (jitter, 1.0f);
    EXPECT_LT (jitter, 1.2f);
    EXPECT_FLOAT_EQ (stamps[0]->height, 11.25f * jitter);
    // x is the left edge, half a width from the point's centre.
    EXPECT_FLOAT_EQ (stamps[0]->x, 30 - stamps[0]->width * 0.5f);
    // Stamps stand a quarter turn from the field's direction. The sum is taken in double and then
    // narrowed, which this exact comparison depends on.
    EXPECT_EQ (stamps[0]->rotation, (float) (0.5 + 1.5707963267948966));
    EXPECT_EQ (stamps[0]->colour[0], 255);
    EXPECT_EQ (stamps[0]->colour[1], 255);

    generator.endStroke();
    generator.endStroke(); // an empty stroke is kept
    ASSERT_EQ (generator.getStrokes().size(), 2u);
    EXPECT_TRUE (generator.getStrokes()[1].points.empty());
    EXPECT_TRUE (generator.getCurrentStroke().erase); // the flag stays
}

// Equal bytes require every stamp to get the same size jitter again, in the same order, as when it
// was first painted.
TEST_F (BrushMaskGeneratorTest, ReRenderingRepeatsThePaintedMask)
{
    Field field (8, 8);
    SxImageAlphaByte painted (64, 48);
    std::vector<uint8_t> paintedBytes;
    {
        // The generators live in an inner scope, so whatever GL objects they hold must be gone
        // when the live count is checked after it.
        BrushMaskGenerator generator (&field.map);
        generator.setSpriteSheet (makeSheet());
        ASSERT_TRUE (generator.renderAllStrokes (painted, false));
        SxBounds dirty;
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE (generator.addDab ({ 10.0f + 8 * i, 12.0f + 4 * i }, painted, 24, 0.8f, false, dirty));
        generator.endStroke();
        ASSERT_TRUE (generator.addDab ({ 30, 24 }, painted, 16, 1.0f, true, dirty));
        EXPECT_GE (dirty.left, 0.0f);
        generator.endStroke();
        paintedBytes = bytesOf (painted);
        // Guards the comparisons below: two blank masks would match as well.
        EXPECT_GT (*std::max_element (paintedBytes.begin(), paintedBytes.end()), 100);

        SxImageAlphaByte again (64, 48);
        ASSERT_TRUE (generator.renderAllStrokes (again, false));
        EXPECT_EQ (bytesOf (again), paintedBytes);

        // Saved and loaded bit for bit, rendered again by another generator.
        juce::PropertySet set;
        generator.saveToPropertySet (set, "unused");
        BrushMaskGenerator loaded (&field.map);
        loaded.loadFromPropertySet (set, "unused");
        ASSERT_EQ (loaded.getStrokes().size(), 2u);
        for (size_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ (loaded.getStrokes()[s].erase, generator.getStrokes()[s].erase);
            ASSERT_EQ (loaded.getStrokes()[s].points.size(), generator.getStrokes()[s].points.size());
            // Comparing raw memory is stricter than comparing floats: a lost last bit, or -0
            // turned into 0, fails.
            EXPECT_EQ (std::memcmp (loaded.getStrokes()[s].points.data(), generator.getStrokes()[s].points.data(),
                                    generator.getStrokes()[s].points.size() * sizeof (MaskStrokePoint)), 0);
        }
        // Without a sheet nothing can be rendered, so this generator gets an equal one of its own.
        loaded.setSpriteSheet (makeSheet());
        SxImageAlphaByte fromLoaded (64, 48);
        ASSERT_TRUE (loaded.renderAllStrokes (fromLoaded, false));
        EXPECT_EQ (bytesOf (fromLoaded), paintedBytes);

        // Starting full, an erase stroke clears only under its stamps.
        juce::PropertySet eraseOnly;
        generator.saveToPropertySet (eraseOnly, {});
        // Puts the erase stroke first and cuts the count to 1, so the Stroke_1 entry still in the
        // set is not loaded.
        eraseOnly.setValue ("StrokeCount", 1);
        eraseOnly.setValue ("Stroke_0", eraseOnly.getValue ("Stroke_1"));
        loaded.loadFromPropertySet (eraseOnly, {});
        SxImageAlphaByte full (64, 48);
        ASSERT_TRUE (loaded.renderAllStrokes (full, true));
        EXPECT_EQ (full.getPixel (0, 0), 255);
        EXPECT_EQ (full.getPixel (63, 47), 255);
        EXPECT_LT (full.getPixel (30, 24), 100);
    }
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
}

TEST_F (BrushMaskGeneratorTest, RescaleModes)
{
    juce::PropertySet set;
    juce::MemoryOutputStream blob;
    // A stored stroke is the int 256, the erase flag and the point count, then five floats per
    // point: x, y, size, angle and strength.
    blob.writeInt (256);
    blob.writeInt (0);
    blob.writeInt (1);
    for (float v : { 10.0f, 20.0f, 8.0f, 0.3f, 0.5f })
        blob.writeFloat (v);
    set.setValue ("StrokeCount", 1);
    set.setValue ("Stroke_0", blob.getMemoryBlock().toBase64Encoding());

    struct Case { int mode; MaskStrokePoint expected; };
    // The first size is the new one, the second the old. Mode 1 scales each axis by its own ratio
    // (x 10 to 20, y stays 20), mode 2 scales both by 2, and mode 4 shifts x by half the added
    // width, (200 - 100) / 2 = 50. Modes 3 and 9 leave the point alone.
    for (const auto& c : { Case { 1, { 20, 20, 16, 0.3f, 0.5f } }, Case { 3, { 10, 20, 8, 0.3f, 0.5f } },
                           Case { 4, { 60, 20, 8, 0.3f, 0.5f } }, Case { 2, { 20, 40, 16, 0.3f, 0.5f } },
                           Case { 9, { 10, 20, 8, 0.3f, 0.5f } } })
    {
        // Rescaling changes the strokes in place, so each case loads them afresh. Neither step
        // needs a direction field.
        BrushMaskGenerator generator (nullptr);
        generator.loadFromPropertySet (set, {});
        EXPECT_EQ (generator.rescaleStrokes ({ 200, 100 }, { 100, 100 }, c.mode), 1);
        const auto& p = generator.getStrokes()[0].points[0];
        EXPECT_EQ (p.x, c.expected.x) << c.mode;
        EXPECT_EQ (p.y, c.expected.y) << c.mode;
        EXPECT_EQ (p.size, c.expected.size) << c.mode;
        EXPECT_EQ (p.angle, 0.3f);
        EXPECT_EQ (p.strength, 0.5f);
        // Zero or non-finite sizes change nothing.
        generator.rescaleStrokes ({ 0, 100 }, { 100, 100 }, 1);
        generator.rescaleStrokes ({ 200, 100 }, { std::numeric_limits<float>::quiet_NaN(), 100 }, 1);
        EXPECT_EQ (generator.getStrokes()[0].points[0].x, c.expected.x);
    }
}

TEST_F (BrushMaskGeneratorTest, HostileStoredStrokes)
{
    juce::PropertySet set;
    set.setValue ("StrokeCount", 3);
    juce::MemoryOutputStream huge;
    huge.writeInt (256);
    huge.writeInt (5);
    // Memory reserved from this count alone would be about 43 GB at 20 bytes a point; the loader
    // has to go by the bytes present.
    huge.writeInt (0x7fffffff); // no point follows
    set.setValue ("Stroke_0", huge.getMemoryBlock().toBase64Encoding());
    juce::MemoryOutputStream mixed;
    mixed.writeInt (256);
    mixed.writeInt (0);
    mixed.writeInt (3);
    // One whole point, then one with an infinite x; with the lone float below, the count of 3
    // yields a single usable point.
    for (float v : { 1.0f, 2.0f, 3.0f, 4.0f, 0.5f, std::numeric_limits<float>::infinity(), 2.0f, 3.0f, 4.0f, 0.5f })
        mixed.writeFloat (v);
    mixed.writeFloat (7.0f); // a cut third point
    set.setValue ("Stroke_2", mixed.getMemoryBlock().toBase64Encoding());

    BrushMaskGenerator generator (nullptr);
    const ProcessCpuTimer cpu;
    generator.loadFromPropertySet (set, {});
    EXPECT_LT (cpu.seconds(), 1);
    ASSERT_EQ (generator.getStrokes().size(), 3u);
    EXPECT_TRUE (generator.getStrokes()[0].points.empty());
    EXPECT_TRUE (generator.getStrokes()[0].erase);
    EXPECT_TRUE (generator.getStrokes()[1].points.empty()); // missing entry: an empty stroke
    ASSERT_EQ (generator.getStrokes()[2].points.size(), 1u); // the non-finite point is dropped
    EXPECT_EQ (generator.getStrokes()[2].points[0].x, 1.0f);

    set.setValue ("Stroke_1", "4294967295.AAAA"); // a byte count the text cannot hold
    generator.loadFromPropertySet (set, {});
    EXPECT_TRUE (generator.getStrokes()[1].points.empty());

    set.setValue ("StrokeCount", 2000000000); // far beyond the entries: one stroke per pair at most
    generator.loadFromPropertySet (set, {});
    // The set holds StrokeCount and three stroke entries, so the limit works out at 4.
    EXPECT_EQ (generator.getStrokes().size(), (size_t) set.getAllProperties().size());

    for (const char* count : { "-5", "nan", "" })
    {
        // The load before left four strokes, so an empty list also shows that loading replaces
        // what was held.
        set.setValue ("StrokeCount", count);
        generator.loadFromPropertySet (set, {});
        EXPECT_TRUE (generator.getStrokes().empty()) << count;
    }

    // Nothing to draw with: false, the mask untouched.
    SxImageAlphaByte mask (8, 8), empty;
    // A marker value: the calls below that ask for a full start would turn it into 255 if they
    // touched the mask before failing.
    mask.pixels[0] = 9;
    SxBounds dirty;
    EXPECT_FALSE (generator.renderAllStrokes (mask, true));
    EXPECT_FALSE (generator.addDab ({ 1, 1 }, mask, 4, 1, false, dirty));
    generator.setSpriteSheet (makeSheet());
    EXPECT_FALSE (generator.addDab ({ 1, 1 }, mask, 4, 1, false, dirty)); // no direction field
    EXPECT_FALSE (generator.renderAllStrokes (empty, true));
    generator.setSpriteSheet (std::make_unique<SpriteSheet>());
    EXPECT_FALSE (generator.renderAllStrokes (mask, true)); // a sheet without frames
    EXPECT_EQ (mask.pixels[0], 9);
}

TEST_F (BrushMaskGeneratorTest, ALongSessionsStoredStrokesAllComeBack)
{
    // Far more strokes than any fixed cap a loader might apply: every stored one loads.
    constexpr int strokeCount = 5000;
    juce::PropertySet set;
    set.setValue ("StrokeCount", strokeCount);
    for (int i = 0; i < strokeCount; ++i)
    {
        juce::MemoryOutputStream blob;
        blob.writeInt (256);
        blob.writeInt (i % 2);
        blob.writeInt (1);
        for (float v : { (float) i, 2.0f, 3.0f, 4.0f, 0.5f })
            blob.writeFloat (v);
        set.setValue ("Stroke_" + juce::String (i), blob.getMemoryBlock().toBase64Encoding());
    }

    BrushMaskGenerator generator (nullptr);
    generator.loadFromPropertySet (set, {});
    ASSERT_EQ (generator.getStrokes().size(), (size_t) strokeCount);
    // Strokes must come back by number: in text order Stroke_999 would be last, not Stroke_4999.
    EXPECT_EQ (generator.getStrokes().back().points.at (0).x, (float) (strokeCount - 1));
    EXPECT_TRUE (generator.getStrokes().back().erase); // stroke 4999 was stored with erase 1
}

TEST_F (BrushMaskGeneratorTest, DabBeforeAnyRenderingAndAfterAResize)
{
    Field field (4, 4);
    BrushMaskGenerator generator (&field.map);
    generator.setSpriteSheet (makeSheet());
    SxImageAlphaByte small (30, 20), large (50, 40);
    SxBounds dirty;
    ASSERT_TRUE (generator.addDab ({ 15, 10 }, small, 12, 1.0f, false, dirty)); // no framebuffer yet
    EXPECT_GT (small.getPixel (15, 10), 100);
    ASSERT_TRUE (generator.addDab ({ 25, 20 }, large, 12, 1.0f, false, dirty)); // a new size
    EXPECT_GT (large.getPixel (25, 20), 100);
    // The first dab belongs to the stroke still open, but it is not carried over into the mask of
    // the new size.
    EXPECT_EQ (large.getPixel (15, 10), 0);
}

TEST_F (BrushMaskGeneratorTest, DabsFromSeveralThreadsGiveWhatOneThreadGives)
{
    Field field (8, 8);
    constexpr int threads = 3, dabs = 12;
    // One slot per worker plus a last one for the reference. The size is fixed up front, so no
    // slot moves while threads write to theirs.
    std::vector<std::vector<uint8_t>> results (threads + 1);

    auto paint = [&field] (std::vector<uint8_t>& out)
    {
        // Each call owns its generator, sheet and mask; only the field is shared, and nothing
        // writes to it here.
        BrushMaskGenerator generator (&field.map);
        generator.setSpriteSheet (makeSheet());
        SxImageAlphaByte mask (48, 32);
        SxBounds dirty;
        for (int i = 0; i < dabs; ++i)
            if (! generator.addDab ({ 4.0f + 3.5f * (float) i, 6.0f + 1.5f * (float) i }, mask, 14, 0.7f, i % 5 == 4, dirty))
                return;
        generator.endStroke();
        // Written only after every dab succeeded, so an empty result means a failed run.
        out = bytesOf (mask);
    };

    paint (results[threads]); // alone, for reference
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] { paint (results[(size_t) t]); });
    for (auto& w : workers)
        w.join();

    // Without this, runs that all failed would compare equal as empty vectors.
    ASSERT_FALSE (results[threads].empty());
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (results[(size_t) t], results[threads]) << t;
}
