// The hand-tint add-ons on a layer: strokes recorded from their brushes, the size keys,
// inversion, the coverage render modes against a reference written from the rules, the
// full-size round trip, what a render's copy holds, saved settings and the tool lifecycle.

#include "masks/addons/HandTintBrushPointListAddon.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerManager.h"
#include "filters/brush/SxBrush.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/effects/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
SxStrokePoint at (float x, float y) { return { x, y, 1.0f, 0.0f, 0.0f, 0.0f }; }

/** Coverage of one stroke as the add-on's rule has it: the line resampled diameter / 5
    apart, a dab of a brush of the whole diameter, softness 0.2, opacity 0.75 at each
    point, value 255 for paint, strength 1 for erase. */
void referenceCoverage (SxImageAlphaByte& mask, std::vector<SxStrokePoint> line, float diameter, bool erase)
{
    // The line arrives by value, so resampling cannot alter the recorded stroke a caller passes
    // in. A diameter of 20 gives a dab every 4 pixels.
    SxPointList points;
    resamplePolyline (line, points, diameter / 5.0f);
    // The cast drops the fraction of the diameter for the brush only; the spacing above still uses
    // the full value. A diameter of 21.7 would draw dabs of 21 spaced 4.34 apart.
    SxBrush brush ((float) (int) diameter, 0.2f, 0.75f);
    brush.buildTip();

    // The mask is not cleared first, so calls on the same mask build up. The mode 1 and mode 2
    // comparisons depend on this when they add a second part to an earlier one.
    for (const auto& p : points)
    {
        if (erase)
            eraseBrushDab (mask, nullptr, p, brush, 1.0f);
        else
            paintBrushDab (mask, nullptr, p, 255, brush, 1.0f);
    }
}

// Sizes are compared before the bytes, so memcmp never reads past the smaller picture. One byte
// per pixel is compared, with no tolerance for rounding.
bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}

// Floats are compared with plain equality on purpose: a stroke that was scaled up and divided back
// down could be off by a last digit, and a tolerance would hide that.
bool sameStroke (const SxHandTintStroke& a, const SxHandTintStroke& b)
{
    return a.mLine == b.mLine && a.mColor == b.mColor && a.mOpacity == b.mOpacity && a.mDiameter == b.mDiameter && a.mSoftness == b.mSoftness
           && a.strokeStyle == b.strokeStyle && a.colorMaskColors == b.colorMaskColors && a.hueVariance == b.hueVariance
           && a.brushDiameterList == b.brushDiameterList;
}

/** Records what the add-on passes on. */
struct Listener : HandTintStrokeListener
{
    // Only the first of the two points is kept, so the number of segments tells how often the
    // add-on reported a dab or a step.
    void lineSegment (SxBrushLineTool*, const SxStrokePoint& p, const SxStrokePoint&, SxBrush&, bool) override { segments.push_back (p); }
    // Keeps the number of points rather than the points themselves; a click must therefore leave
    // exactly one entry with the value 1.
    void strokeCompleted (SxBrushLineTool*, std::vector<SxStrokePoint>& points) override { completed.push_back (points.size()); }
    void colourPicked (SxEyeDropperTool*, const SxStrokePoint& p, bool shift) override { picks.push_back ({ p, shift }); }

    std::vector<SxStrokePoint> segments;
    std::vector<size_t> completed;
    std::vector<std::pair<SxStrokePoint, bool>> picks;
};

struct Records : LayerManagerCallback
{
    void renderLayers (bool, const SxBounds* area) override
    {
        // A request without an area is dropped, so the list holds only the partial redraws and its
        // size can be checked directly.
        if (area != nullptr)
            areas.push_back (*area);
    }
    void requestRender() override {}
    std::vector<SxBounds> areas;
};

/** A hand-tint add-on on a layer of a 100 x 80 picture; its brushes draw on a test view at
    zoom 1, as the picture view drives them. */
template <class Addon>
struct HandTintFixture : ::testing::Test
{
    HandTintFixture()
    {
        host.sourceImage = &source;
        layer.setLayerCallback (&host);
        addon = new Addon (&layer, false); // the layer owns it
        // These settings are static and shared by all add-ons, so they must be set before
        // createTools, which hands the size to the new brushes. Setting them later would leave the
        // brushes with whatever an earlier test left behind.
        HandTintBrushPointListAddon::brushSize = 20.0f;
        HandTintBrushPointListAddon::brushOpacity = 1.0f;
        HandTintBrushPointListAddon::hueVariance = 0.5f;
        HandTintBrushPointListAddon::selectedTool = 0;
        addon->createTools (&layer);

        // Both brushes need the view before a stroke begins. Tools made by a later createTools
        // call do not get it from here, so a test that draws with those must set it again.
        for (auto* tool : { addon->brushOnTool.getComponent(), addon->brushOffTool.getComponent() })
            tool->setDocumentComponent (&doc);
    }

    ~HandTintFixture() override
    {
        // The static settings outlive the fixture. Putting them back keeps one test's small brush
        // or chosen tool from reaching tests that expect the defaults.
        HandTintBrushPointListAddon::brushSize = 120.0f;
        HandTintBrushPointListAddon::brushOpacity = 1.0f;
        HandTintBrushPointListAddon::hueVariance = 0.5f;
        HandTintBrushPointListAddon::selectedTool = 0;
    }

    /** A stroke from the press at the first x to the release, along a row. */
    void drawRow (SxBrushLineTool* tool, int fromX, int toX, int y)
    {
        // The end repeats the position of the last move, so releasing adds no travel of its own to
        // the stroke.
        tool->beginStroke (fromX, y);
        tool->continueStroke (toX, y);
        tool->endStroke (toX, y);
    }

    // Members are destroyed in reverse order, so the layer goes first, together with the add-on it
    // owns, while the picture, host and view that were handed out as pointers still exist. Keep
    // the layer declared after them.
    SxImageRgbaBytes source { 100, 80 };
    TestLayerHost host;
    TestDocument doc { 100, 80, { 100, 80 } };
    Layer layer;
    Addon* addon = nullptr;
};

using HandTintTest = HandTintFixture<HandTintBrushPointListAddon>;
using ColorizeTest = HandTintFixture<HandTintColorizeBrushPointListAddon>;
} // namespace

TEST_F (HandTintTest, TheToolsGoToTheLayerInOrderWithTheirNamesAndTips)
{
    // The order matters beyond display: selectedTool is an index into it, with 0 for the paint
    // brush, 1 for the eraser and 2 for the eyedropper.
    const auto& tools = layer.getTools();
    ASSERT_EQ (tools.size(), 3u);
    EXPECT_EQ (tools[0]->getName(), "brushOnTool");
    EXPECT_EQ (tools[1]->getName(), "brushOffTool");
    EXPECT_EQ (tools[2]->getName(), "eyeDropperTool");
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Paint using a custom color : keyboard ( B )");
    EXPECT_EQ (addon->brushOffTool->getTooltip(), "Erase the paint : keyboard ( E )");
    EXPECT_TRUE (addon->brushOffTool->erase);
    EXPECT_EQ (addon->brushOnTool->size, 20.0f);
    EXPECT_EQ (addon->eyeDropperTool->getBounds(), juce::Rectangle<int> (0, 0, 50, 27));
}

TEST_F (HandTintTest, AClickRecordsOnePointAndOneDiameter)
{
    Listener listener;
    addon->strokeListener = &listener;
    addon->brushOnTool->beginStroke (30, 40);
    EXPECT_TRUE (addon->strokeInProgress);
    addon->brushOnTool->endStroke (30, 40);

    // Press and release at the same spot must give one point, not two, and the diameter list must
    // grow with the line, one entry for each point.
    ASSERT_EQ (addon->strokes.size(), 1u);
    const auto& s = addon->strokes[0];
    EXPECT_EQ (s.mLine, (SxPointList { at (30, 40) }));
    EXPECT_EQ (s.brushDiameterList, std::vector<float> { 20.0f });
    EXPECT_EQ (s.strokeStyle, 0);
    EXPECT_EQ (s.mColor, addon->brushColour);
    EXPECT_EQ (s.mOpacity, 1.0f);
    EXPECT_EQ (s.mSoftness, 1.0f);
    EXPECT_EQ (s.hueVariance, 0.5f);
    // Completing a stroke moves it to the finished list and empties the working state. Points left
    // in either working list would turn up in the next stroke.
    EXPECT_FALSE (addon->strokeInProgress);
    EXPECT_TRUE (addon->currentStroke.mLine.empty());
    EXPECT_TRUE (addon->currentStroke.brushDiameterList.empty());
    EXPECT_TRUE (addon->pendingPoints.empty());
    EXPECT_EQ (listener.segments.size(), 1u);
    EXPECT_EQ (listener.completed, std::vector<size_t> { 1 });
}

TEST_F (HandTintTest, ASizeKeyDuringADragChangesTheLaterPointsOnly)
{
    auto* tool = addon->brushOffTool.getComponent();
    tool->beginStroke (10, 10);
    tool->continueStroke (18, 10); // spacing 4: 14 and 18
    EXPECT_TRUE (layer.keyPressed (juce::KeyPress (']')));
    // The live size goes from 20 to 26, but the points at 10, 14 and 18 were recorded before the
    // key and keep 20. Releasing at 18 adds no fourth point that would carry 26.
    EXPECT_EQ (tool->size, 26.0f);
    tool->endStroke (18, 10);

    ASSERT_EQ (addon->strokes.size(), 1u);
    EXPECT_EQ (addon->strokes[0].brushDiameterList, (std::vector<float> { 20.0f, 20.0f, 20.0f }));
    EXPECT_EQ (addon->strokes[0].strokeStyle, 1);

    tool->beginStroke (10, 30);
    tool->continueStroke (15, 30);
    // The brush starts this stroke at 26 and the key takes it to 20 in mid-drag, so the stroke
    // holds both sizes: 26 at its first point and 20 at its last.
    EXPECT_TRUE (layer.keyPressed (juce::KeyPress ('[')));
    tool->continueStroke (35, 30);
    tool->endStroke (35, 30);
    const auto& s = addon->strokes[1];
    ASSERT_GE (s.brushDiameterList.size(), 3u);
    EXPECT_EQ (s.brushDiameterList.front(), 26.0f);
    EXPECT_EQ (s.brushDiameterList.back(), 20.0f);
    // The two lists run in parallel, so a point's diameter is found by its index; a size change
    // must never add or skip an entry.
    EXPECT_EQ (s.brushDiameterList.size(), s.mLine.size());
    EXPECT_EQ (s.mDiameter, 20.0f); // the size at completion
}

TEST_F (HandTintTest, BracketKeysStepBySixBelowFiftyElseTwelve)
{
    // The step follows the size before the key: 50 drops by 12 to 38, while 49 drops by 6 to 43.
    // Results are held between 5 and 250, so 8 gives 5 rather than 2, and 245 gives 250 rather
    // than 257. The ends differ: a press at 5 still counts as handled, a press at 250 does not.
    const struct
    {
        int key;
        float from, to;
        bool handled;
    } cases[] = {
        { '[', 5.0f, 5.0f, true },
        { '[', 0.0f, 0.0f, false },
        { '[', 8.0f, 5.0f, true },
        { '[', 50.0f, 38.0f, true },
        { '[', 49.0f, 43.0f, true },
        { ']', 40.0f, 46.0f, true },
        { ']', 50.0f, 62.0f, true },
        { ']', 245.0f, 250.0f, true },
        { ']', 250.0f, 250.0f, false },
        { 'x', 100.0f, 100.0f, false },
    };

    for (const auto& c : cases)
    {
        // This changes the shared setting only; the tools still hold the size from the previous
        // row until a handled key passes the new one on.
        HandTintBrushPointListAddon::brushSize = c.from;
        EXPECT_EQ (layer.keyPressed (juce::KeyPress (c.key)), c.handled) << (char) c.key << c.from;
        EXPECT_EQ (HandTintBrushPointListAddon::brushSize, c.to) << (char) c.key << c.from;

        // An unhandled key pushes nothing to the brushes, so their size is then left over from an
        // earlier row and cannot be compared.
        if (c.handled)
        {
            EXPECT_EQ (addon->brushOffTool->size, c.to);
        }
    }
}

TEST_F (HandTintTest, LetterKeysChooseToolsThroughTheApplicationAndGoOn)
{
    // The key returns false although it switches the tool, which lets other handlers see it too.
    // Upper and lower case both work, and the switch is seen on the host, not only inside the
    // add-on.
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress ('E')));
    EXPECT_EQ (host.current, addon->brushOffTool.getComponent());
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress ('i')));
    EXPECT_EQ (host.current, addon->eyeDropperTool.getComponent());
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress ('O')));
    EXPECT_EQ (host.current, addon->brushOnTool.getComponent());
}

TEST_F (HandTintTest, InvertingTwiceRestoresStylesAndFill)
{
    drawRow (addon->brushOnTool, 10, 20, 10);
    drawRow (addon->brushOffTool, 10, 20, 30);
    addon->invertStrokes();
    // Inversion swaps styles 0 and 1 and flips the fill, keeping the strokes in order. Both halves
    // are needed: on a filled start, a former paint stroke must take coverage away to give the
    // opposite mask.
    EXPECT_TRUE (addon->filled);
    EXPECT_EQ (addon->strokes[0].strokeStyle, 1);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 0);
    addon->invertStrokes();
    EXPECT_FALSE (addon->filled);
    EXPECT_EQ (addon->strokes[0].strokeStyle, 0);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 1);
}

TEST_F (ColorizeTest, PaintStrokesTakeThePicturesColourAndInvertingSwapsTwoAndOne)
{
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Paint using the original color : keyboard ( B )");
    drawRow (addon->brushOnTool, 10, 20, 10);
    drawRow (addon->brushOffTool, 10, 20, 30);
    // Paint strokes of this add-on carry style 2 where the plain one uses 0. Inversion must
    // therefore swap 2 with 1; turning an erase stroke into 0 would give it the custom colour.
    EXPECT_EQ (addon->strokes[0].strokeStyle, 2);
    addon->invertStrokes();
    EXPECT_EQ (addon->strokes[0].strokeStyle, 1);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 2);
    addon->invertStrokes();
    EXPECT_EQ (addon->strokes[0].strokeStyle, 2);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 1);
}

TEST_F (HandTintTest, ModeOneDrawsEachPointOnceAndModeTwoTheWholeStroke)
{
    auto* tool = addon->brushOnTool.getComponent();
    SxImageAlphaByte mode1 (100, 80), mode2 (100, 80), expected1 (100, 80), expected2 (100, 80);

    tool->beginStroke (20, 40);
    tool->continueStroke (40, 40);
    // Copied before rendering, because a mode 1 render empties the pending points and the
    // reference needs the same ones.
    const auto firstPart = addon->pendingPoints;
    const auto wholeSoFar = addon->currentStroke.mLine;
    addon->renderToMask (mode1, 1);
    EXPECT_TRUE (addon->pendingPoints.empty());
    // Mode 2 reads the stroke from its beginning and consumes nothing, so it can follow mode 1
    // without missing any points.
    addon->renderToMask (mode2, 2);
    referenceCoverage (expected1, firstPart, 20.0f, false);
    referenceCoverage (expected2, wholeSoFar, 20.0f, false);

    tool->continueStroke (70, 40);
    const auto secondPart = addon->pendingPoints;
    const auto whole = addon->currentStroke.mLine;
    // Both masks are kept from the first round. Mode 1 adds just the new points, so its caller has
    // to hold on to the mask; mode 2 lays the first part down a second time, which is why it ends
    // up denser there.
    addon->renderToMask (mode1, 1);
    addon->renderToMask (mode2, 2);
    referenceCoverage (expected1, secondPart, 20.0f, false);
    referenceCoverage (expected2, whole, 20.0f, false);
    tool->endStroke (70, 40);

    EXPECT_TRUE (sameBytes (mode1, expected1));
    EXPECT_TRUE (sameBytes (mode2, expected2));
    EXPECT_LT (mode1.getPixel (25, 40), mode2.getPixel (25, 40)); // drawn once, not twice
    EXPECT_GT (mode1.getPixel (25, 40), 0);

    // Not drawing: modes 1 and 2 give nothing; 0 and 3 the finished stroke; others nothing.
    SxImageAlphaByte none (100, 80), finished (100, 80), expected (100, 80), other (100, 80);
    addon->renderToMask (none, 1);
    addon->renderToMask (none, 2);
    addon->renderToMask (other, 7);
    addon->renderToMask (finished, 0);
    // The stroke was recorded with opacity 1 and softness 1, yet the reference draws with 0.75 and
    // 0.2. A match shows that the recorded values do not shape the coverage; only the line,
    // diameter and style do.
    referenceCoverage (expected, addon->strokes[0].mLine, 20.0f, false);
    EXPECT_EQ (none.getPixel (25, 40), 0);
    EXPECT_EQ (other.getPixel (25, 40), 0);
    EXPECT_TRUE (sameBytes (finished, expected));
}

TEST_F (HandTintTest, EraseStrokesLowerTheMaskWithTheirOwnDiameter)
{
    drawRow (addon->brushOffTool, 20, 60, 40);
    SxImageAlphaByte mask (100, 80), expected (100, 80);
    // Both masks start full, since erasing an empty mask would change nothing and the comparison
    // would prove nothing.
    std::memset (mask.pixels, 255, 100 * 80);
    std::memset (expected.pixels, 255, 100 * 80);
    addon->renderToMask (mask, 0);
    referenceCoverage (expected, addon->strokes[0].mLine, 20.0f, true);
    EXPECT_TRUE (sameBytes (mask, expected));
    EXPECT_LT (mask.getPixel (40, 40), 255);
    // This pixel lies 30 above the stroke, well outside the dab radius of 10, so it must keep its
    // full value.
    EXPECT_EQ (mask.getPixel (40, 10), 255);
}

TEST_F (HandTintTest, AFullSizeRenderThroughTheLayerLeavesTheStrokesBitIdentical)
{
    drawRow (addon->brushOnTool, 11, 37, 13);
    drawRow (addon->brushOffTool, 50, 90, 70);
    const auto before = addon->strokes;

    // The picture grows from 100 x 80 to 400 x 160, a factor of 4 across and 2 down. The first
    // point (11, 13) becomes (44, 26), and the diameter follows the factor across: 20 becomes 80,
    // in the stroke and in its list alike.
    SxImageRgbaBytes full (400, 160);
    layer.beginFullSizeRender (&source, &full);
    ASSERT_EQ (addon->strokes.size(), 2u);
    EXPECT_FLOAT_EQ (addon->strokes[0].mLine[0].x, 44.0f);
    EXPECT_FLOAT_EQ (addon->strokes[0].mLine[0].y, 26.0f);
    EXPECT_FLOAT_EQ (addon->strokes[0].mDiameter, 80.0f);
    EXPECT_FLOAT_EQ (addon->strokes[0].brushDiameterList[0], 80.0f);
    layer.endFullSizeRender (&source, &full);

    ASSERT_EQ (addon->strokes.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (sameStroke (addon->strokes[i], before[i])) << i;

    // An empty backup marks that no full-size render is open. Without that check, the extra end
    // below would replace the strokes with nothing.
    EXPECT_TRUE (addon->strokesBackup.empty());
    addon->endFullSizeRender (&source, &full); // an end without a begin keeps the strokes
    EXPECT_EQ (addon->strokes.size(), 2u);
}

TEST_F (HandTintTest, ARenderReadsItsCopyAndPointsACancelledRenderTookComeAgain)
{
    auto* tool = addon->brushOnTool.getComponent();
    tool->beginStroke (20, 20);
    // This copy already includes the pressed point at (20, 20). Taking a copy must not use up
    // pending points, or a render that never draws would lose them for good.
    auto cancelled = layer.snapshotForRender(); // planned, then cancelled before it drew

    // A planned render's mode-1 mask from the copy it took.
    std::unique_ptr<LayerRenderSnapshot> copy;
    LayerRenderContext ctx;
    const auto renderPlanned = [&]
    {
        // The context holds a bare pointer, so the copy lives outside the lambda and stays valid
        // after it returns. Each call replaces the previous copy and must update the context
        // before rendering.
        copy = layer.snapshotForRender();
        ctx.snapshot = copy.get();
        // A fresh mask for each render shows just what that render drew, with nothing carried over
        // from the one before.
        auto mask = std::make_unique<SxImageAlphaByte> (100, 80);
        addon->renderToMask (*mask, 1, ctx);
        return mask;
    };

    tool->continueStroke (60, 20);
    const auto drawn = renderPlanned();
    // The press point comes through even though the unused copy had included it; it stays pending
    // until a render has drawn it.
    EXPECT_GT (drawn->getPixel (20, 20), 0);
    EXPECT_GT (drawn->getPixel (60, 20), 0);

    // Drawn once: the next copy holds only what came after.
    tool->continueStroke (60, 60);
    const auto again = renderPlanned();
    EXPECT_EQ (again->getPixel (20, 20), 0);
    EXPECT_GT (again->getPixel (60, 60), 0);

    // The user went on drawing after the copy: the render still reads its copy.
    tool->continueStroke (10, 60);
    SxImageAlphaByte copyOnly (100, 80);
    addon->renderToMask (copyOnly, 3, ctx);
    // Only the last drag comes near (12, 60): the earlier points are 40 or more pixels away,
    // against a radius of 10. Any coverage here would mean the render had read the live stroke
    // instead of its copy.
    EXPECT_EQ (copyOnly.getPixel (12, 60), 0);
    tool->endStroke (10, 60);
    (void) cancelled;
}

TEST_F (HandTintTest, TheDabAreaReachesTheStackClippedToThePicture)
{
    LayerManager manager;
    Records records;
    manager.callback = &records;
    std::unique_ptr<Layer> owned = std::make_unique<Layer>();
    // The bare pointer is taken before the layer is handed over, because ownership passes to the
    // manager with addLayer.
    auto* stacked = owned.get();
    ASSERT_TRUE (manager.addLayer (owned));
    stacked->setLayerCallback (&host);
    auto* inStack = new HandTintBrushPointListAddon (stacked, false);
    HandTintBrushPointListAddon::brushSize = 21.0f; // r = trunc (21 x 0.5 + 1) = 11
    SxBrush brush (21.0f, 1.0f, 1.0f);
    inStack->lineSegment (nullptr, at (2, 78), at (2, 78), brush, false);
    ASSERT_EQ (records.areas.size(), 1u);
    // Around (2, 78) a reach of 11 gives -9 to 13 across and 67 to 89 down. The left side is cut
    // to 0 and the bottom to 79, the last row of the picture rather than its height.
    EXPECT_EQ (records.areas.back(), (SxBounds { 0.0f, 67.0f, 13.0f, 79.0f }));
}

TEST_F (HandTintTest, MissingKeysGiveTheDefaultsAndOutsideValuesStayInRange)
{
    addon->brushColour = 0x44332211u; // blue 44, green 33, red 22, alpha 11
    SxPropertySet empty;
    // Settings are moved off their defaults first, so the checks fail if loading an empty set
    // merely leaves the old values alone.
    HandTintBrushPointListAddon::selectedTool = 2;
    addon->paletteName = "Mine";
    addon->loadFromPropertySet (empty, nullptr);
    EXPECT_EQ (HandTintBrushPointListAddon::brushSize, 120.0f);
    EXPECT_EQ (HandTintBrushPointListAddon::brushOpacity, 1.0f);
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 0);
    EXPECT_EQ (addon->brushColour, 0x78787811u); // (120, 120, 120), alpha kept
    EXPECT_EQ (addon->paletteName, "Color Palette : ");

    // Size is held to 0 to 250 and opacity to 0 to 1, while a size that is not a number falls back
    // to 120. Tools -1 to 2 are accepted and others become 0. Red is not clamped to a byte but
    // keeps its low eight bits: 300 gives 44 (300 - 256) and -1 gives 255.
    const struct
    {
        const char *size, *opacity, *tool, *red, *palette;
        float expectedSize, expectedOpacity;
        int expectedTool;
        uint32_t expectedRed;
        const char* expectedPalette;
    } cases[] = {
        { "60", "0.25", "1", "200", "Warm", 60.0f, 0.25f, 1, 200, "Warm" },
        { "nan", "inf", "3", "nan", "", 120.0f, 1.0f, 0, 120, "Color Palette : " },
        { "1e30", "-2", "-1", "300", nullptr, 250.0f, 0.0f, -1, 44, "Color Palette : " },
        { "-4", "7", "-2", "-1", nullptr, 0.0f, 1.0f, 0, 255, "Color Palette : " },
        { "0", "0.5", "2", "1e20", nullptr, 0.0f, 0.5f, 2, 255, "Color Palette : " },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setValue ("HandTintBrushBrushSize", c.size);
        set.setValue ("HandTintBrushBrushOpacity", c.opacity);
        set.setValue ("HandTintBrushSelectedTool", c.tool);
        set.setValue ("brushColor.red", c.red);
        // A null palette leaves the key out. The add-on is the same for all rows, so the name
        // loaded by the first row must be replaced by the default, not kept.
        if (c.palette != nullptr)
            set.setValue ("SxLabelColorPickerWithColorHistoryPaletteName", c.palette);

        addon->loadFromPropertySet (set, nullptr);
        EXPECT_EQ (HandTintBrushPointListAddon::brushSize, c.expectedSize) << c.size;
        EXPECT_EQ (HandTintBrushPointListAddon::brushOpacity, c.expectedOpacity) << c.opacity;
        EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, c.expectedTool) << c.tool;
        // Red sits in bits 8 to 15 of the colour, above alpha in the lowest byte and below green
        // and blue.
        EXPECT_EQ ((addon->brushColour >> 8) & 0xffu, c.expectedRed) << c.red;
        EXPECT_EQ (addon->paletteName, c.expectedPalette);
    }

    SxPropertySet longName;
    // The name comes from saved data of any length, so loading cuts it at a fixed maximum; 5000
    // characters must come back as exactly that many.
    longName.setValue ("SxLabelColorPickerWithColorHistoryPaletteName", juce::String::repeatedString ("p", 5000));
    addon->loadFromPropertySet (longName, nullptr);
    EXPECT_EQ (addon->paletteName.length(), HandTintBrushPointListAddon::maxPaletteNameLength);
}

TEST_F (HandTintTest, SavingWritesTheKeysInOrderAndLoadsBack)
{
    HandTintBrushPointListAddon::brushSize = 37.5f;
    HandTintBrushPointListAddon::brushOpacity = 0.25f;
    HandTintBrushPointListAddon::selectedTool = 2;
    addon->brushColour = 0x0a141eaau; // blue 10, green 20, red 30, alpha aa
    addon->paletteName = "Autumn";
    SxPropertySet set;
    addon->saveToPropertySet (set, nullptr);

    const auto keys = set.getAllProperties().getAllKeys();
    // Joining the keys checks their order as well as their presence; a reordered save would fail
    // here even though loading by name would still work.
    EXPECT_EQ (keys.joinIntoString (","), "HandTintBrushBrushSize,HandTintBrushBrushOpacity,HandTintBrushSelectedTool,brushColor.red,brushColor.green,"
                                          "brushColor.blue,SxLabelColorPickerWithColorHistoryPaletteName");
    // Channels are stored on the 0 to 255 scale, not as fractions: red 0x1e is saved as 30.
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("brushColor.red", 0.0), 30.0);
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("brushColor.blue", 0.0), 10.0);

    HandTintBrushPointListAddon::brushSize = 1.0f;
    HandTintBrushPointListAddon::selectedTool = 0;
    // A different alpha from the saved colour's aa shows where the loaded alpha comes from: the
    // result keeps ff.
    addon->brushColour = 0x000000ffu;
    addon->loadFromPropertySet (set, nullptr);
    EXPECT_EQ (HandTintBrushPointListAddon::brushSize, 37.5f);
    EXPECT_EQ (HandTintBrushPointListAddon::brushOpacity, 0.25f);
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 2);
    EXPECT_EQ (addon->brushColour, 0x0a141effu); // the alpha is not stored
    EXPECT_EQ (addon->paletteName, "Autumn");
}

TEST_F (HandTintTest, ButtonsFillClearInvertAndResetByName)
{
    drawRow (addon->brushOnTool, 10, 20, 10);
    // Plain components are enough because the add-on tells the controls apart by name alone.
    // Renaming a button in the panel would break its action without a compile error.
    juce::Component fill ("fillButton2"), clear ("clearButton1"), invert ("invertButton1"), reset ("resetToolButton");

    layer.controlChanged (&invert);
    EXPECT_TRUE (addon->filled);
    EXPECT_EQ (addon->strokes[0].strokeStyle, 1);
    // Clear and fill both remove the strokes and differ in the fill flag they leave. Here clear
    // also has to undo the fill that the inversion set.
    layer.controlChanged (&clear);
    EXPECT_FALSE (addon->filled);
    EXPECT_TRUE (addon->strokes.empty());
    drawRow (addon->brushOnTool, 10, 20, 10);
    layer.controlChanged (&fill);
    EXPECT_TRUE (addon->filled);
    EXPECT_TRUE (addon->strokes.empty());

    // Reset works on the brush's own working points, so one is planted by hand; no stroke is in
    // progress that would supply it.
    addon->brushOnTool->points.push_back (at (1, 1));
    layer.controlChanged (&reset);
    EXPECT_TRUE (addon->brushOnTool->points.empty());

    // Every control hands the shared settings to both brushes.
    HandTintBrushPointListAddon::brushOpacity = 0.4f;
    juce::Component slider ("manualBrushOpacitySlider02");
    // Read just before the change, since the earlier buttons may have added states of their own;
    // the slider must add exactly one.
    const int undo = host.undoStates;
    layer.controlChanged (&slider);
    EXPECT_FLOAT_EQ (addon->brushOffTool->getBrush().opacity, 0.4f);
    EXPECT_EQ (host.undoStates, undo + 1);
}

TEST_F (HandTintTest, TheEyedropperPassesItsPickOnAndSelectingCountsOnlyWithAPanel)
{
    Listener listener;
    addon->strokeListener = &listener;
    // The callback is called directly, which tests the hand-over from tool to add-on to listener
    // without a picture to pick from.
    addon->eyeDropperTool->callback->colourPicked (addon->eyeDropperTool, at (3, 4), true);
    ASSERT_EQ (listener.picks.size(), 1u);
    EXPECT_TRUE (listener.picks[0].second);

    host.setCurrentTool (addon->brushOffTool);
    // Selecting a tool before the panel exists must not overwrite the shared choice, and
    // isEraseToolActive answers from that choice, not from the host's current tool.
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 0); // no panel yet
    EXPECT_FALSE (addon->isEraseToolActive());
    addon->uiBuilt = true;
    host.setCurrentTool (addon->eyeDropperTool);
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 2);
    host.setCurrentTool (addon->brushOffTool);
    EXPECT_TRUE (addon->isEraseToolActive());
    EXPECT_FALSE (addon->isPaintToolActive());

    // selectCurrentTool: -1 clears the tool, 3 changes nothing.
    HandTintBrushPointListAddon::selectedTool = -1;
    addon->selectCurrentTool();
    EXPECT_EQ (host.current, nullptr);
    EXPECT_EQ (layer.getCurrentTool(), nullptr);
    HandTintBrushPointListAddon::selectedTool = 3;
    addon->selectCurrentTool();
    // The tool was cleared just above, so an unknown index has to leave it cleared rather than
    // fall back to a brush.
    EXPECT_EQ (host.current, nullptr);
    HandTintBrushPointListAddon::selectedTool = 2;
    addon->selectCurrentTool();
    EXPECT_EQ (layer.getCurrentTool(), addon->eyeDropperTool.getComponent());
}

TEST_F (HandTintTest, ReleasingTheUIRemembersTheToolAndTakesTheToolsBack)
{
    host.setCurrentTool (addon->eyeDropperTool);
    addon->releaseUI();
    // No panel was built, so selecting the eyedropper did not store its index. The 2 must come
    // from releaseUI itself, which has to read the current tool before it takes the tools away.
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 2);
    EXPECT_TRUE (layer.getTools().empty());
    EXPECT_EQ (addon->brushOnTool, nullptr);
    EXPECT_EQ (host.current, nullptr);

    addon->createTools (&layer); // new tools next time
    // Three and not six: release took the old tools off the layer, so making them again does not
    // pile up duplicates.
    EXPECT_EQ (layer.getTools().size(), 3u);
}

TEST_F (HandTintTest, ToolsThatOutliveTheAddonNoLongerCallIt)
{
    // The tools are fetched first, because the add-on's own references to them go away with the
    // add-on.
    auto* dropper = addon->eyeDropperTool.getComponent();
    auto* brush = addon->brushOnTool.getComponent();
    delete addon; // unregisters from the layer, which keeps the tools
    addon = nullptr;
    EXPECT_EQ (dropper->callback, nullptr);
    EXPECT_EQ (brush->lineCallback, nullptr);
    brush->beginStroke (10, 10); // records, reports nothing
    brush->endStroke (10, 10);
    // Selecting normally reports to the add-on. With the callback cleared this must do nothing,
    // where a leftover pointer would call into a deleted object.
    dropper->setSelected (true);
}
