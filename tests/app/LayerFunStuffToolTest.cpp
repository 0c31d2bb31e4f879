// The layer fun-stuff tool in the layer-stack application, with the real layers panel:
// items of several layers, selection through the panel, the group frame, the marquee, the
// keys, and what each layer is told. The picture (400 x 300) is shown at zoom 1 with its
// origin at view (300, 40).
//
// L1 "Stars": P, a 60 x 60 star at (80, 90), and Q, a 50 x 50 heart at (170, 90).
// L2 "Bubble": R, a free-form 120 x 90 speech bubble at (280, 190) with close, clone and lock.
// L3 "Heart": T, a 40 x 40 heart at (120, 230).

#include "effects/layers/SxLayerManager.h"
#include "tests/app/DecorationStackSupport.h"
#include "tests/effects/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace decorationtest;

namespace
{
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier);

class LayerToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        l1 = &stack.addLayer ("Stars");
        p = &l1->add (makeDecoration<CountingSticker> (80.0f, 90.0f, 60.0f, 60.0f, drawStarSticker (60)));
        q = &l1->add (makeDecoration<CountingSticker> (170.0f, 90.0f, 50.0f, 50.0f, drawHeartSticker (50)));
        l2 = &stack.addLayer ("Bubble");
        r = &l2->add (makeDecoration<SxBubbleItem> (280.0f, 190.0f, 120.0f, 90.0f, drawSpeechBubble (120, 90)));
        r->isFreeFormAspect = true;
        r->showsCloneButton = r->showsLockButton = true;
        r->textBounds = speechBubbleTextBounds (120, 90);
        r->renderText();
        l3 = &stack.addLayer ("Heart");
        t = &l3->add (makeDecoration<CountingSticker> (120.0f, 230.0f, 40.0f, 40.0f, drawHeartSticker (40)));
        stack.selectOnly ({});
        stack.waitForRender();
        stack.log = {};
    }

    juce::Point<float> view (float x, float y) { return stack.view (x, y); }
    juce::Point<float> image (float x, float y) { return stack.image (x, y); }

    DecorationStackWindow stack;
    DecorationLayer *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
    CountingSticker *p = nullptr, *q = nullptr, *t = nullptr;
    SxBubbleItem* r = nullptr;
};

/** The tool over a plain view of 200 x 200 at zoom 1 (no stack), for its drawing. */
struct ToolOnPlainView
{
    ToolOnPlainView()
    {
        const juce::Image icon (juce::Image::ARGB, 48, 48, true);
        tool = std::make_unique<SxLayerFunStuffPlacementTool> ("layerFunStuffTool", icon, icon, icon);
        tool->setDocumentComponent (&document);
    }

    juce::Image paint (const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image canvas (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (canvas);
        draw (g);
        return canvas;
    }

    TestDocument document { 200, 200, { 200, 200 } };
    std::unique_ptr<SxLayerFunStuffPlacementTool> tool;
};

bool isSelected (Layer* layer) { return layer->isSelected(); }
} // namespace

//==============================================================================
TEST (LayerToolFrames, FramesUseTheirAlphasGreysAndDiscs)
{
    ToolOnPlainView plain;
    SxPlacement item ({ 100.5f, 100.5f, 1.0f }, { 60.0f, 60.0f, 1.0f }, 0.0); // edges on half pixels: x 70.5, 130.5
    const juce::Rectangle<int> whole (200, 200);

    // Without handles: a 3-pixel black line at alpha trunc (a x 45) under a 1-pixel grey one
    // at trunc (a x 255): grey 200, or 140 when locked.
    const struct
    {
        float alpha;
        bool locked;
        int blackAlpha, grey;
    } plainFrames[] = { { 1.0f, false, 45, 200 }, { 1.0f, true, 45, 140 }, { 0.5f, false, 22, -1 }, { 0.65f, true, 29, -1 } };

    for (const auto& f : plainFrames)
    {
        SCOPED_TRACE (juce::String (f.alpha) + (f.locked ? " locked" : ""));
        const auto shot = plain.paint ([&] (juce::Graphics& g)
                                       { plain.tool->paintItemFrame (g, whole, &item, false, false, f.locked, f.alpha); });
        EXPECT_EQ (shot.getPixelAt (69, 100), juce::Colours::black.withAlpha ((juce::uint8) f.blackAlpha));
        EXPECT_EQ (shot.getPixelAt (71, 100), juce::Colours::black.withAlpha ((juce::uint8) f.blackAlpha));
        EXPECT_EQ (shot.getPixelAt (68, 100).getAlpha(), 0);

        if (f.grey > 0)
        {
            EXPECT_EQ (shot.getPixelAt (70, 100), juce::Colour ((juce::uint8) f.grey, (juce::uint8) f.grey, (juce::uint8) f.grey));
        }

        EXPECT_EQ (shot.getPixelAt (100, 100).getAlpha(), 0); // no discs
    }

    // With handles: the black line at trunc (a x 100) under a 2-pixel grey one, so the
    // pixel half covered by grey holds 0.5 + 100 / 255 x 0.5 of alpha; discs of 12 (grey 128)
    // and 10 (white) at the corners and the centre.
    const auto shot = plain.paint ([&] (juce::Graphics& g)
                                   { plain.tool->paintItemFrame (g, whole, &item, true, false, false, 1.0f); });
    EXPECT_EQ (shot.getPixelAt (70, 100), juce::Colour (200, 200, 200));
    EXPECT_NEAR (shot.getPixelAt (69, 100).getAlpha(), 255.0f * (0.5f + 100.0f / 255.0f * 0.5f), 3.0f);
    EXPECT_EQ (shot.getPixelAt (100, 100), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (70, 70), juce::Colours::white);
    const auto ring = shot.getPixelAt (106, 100); // 5.5 .. 6.5 from the centre: half of the grey disc
    EXPECT_NEAR (ring.getAlpha(), 128, 20);
    EXPECT_NEAR (ring.getRed(), 128, 8);
    EXPECT_GT (shot.getPixelAt (105, 100).getRed(), 170); // 4.5 .. 5.5: half white
    EXPECT_EQ (shot.getPixelAt (108, 100).getAlpha(), 0);

    // Side handles only when asked (free-form items): discs at the middles of the sides.
    const auto sides = plain.paint ([&] (juce::Graphics& g)
                                    { plain.tool->paintItemFrame (g, whole, &item, true, true, false, 1.0f); });
    EXPECT_EQ (sides.getPixelAt (100, 70), juce::Colours::white);
    EXPECT_NE (shot.getPixelAt (100, 70), juce::Colours::white);
}

TEST (LayerToolFrames, TheMarqueeFromTenTenToFiveFortyCoversFiveTenTenForty)
{
    ToolOnPlainView plain;
    plain.tool->dragMode = SxPlacementTool::modeMarquee;
    plain.tool->previousPoint = { 10.0f, 10.0f, 1.0f };
    plain.tool->marqueeCorner = { 5.0f, 40.0f, 1.0f };
    const auto shot = plain.paint ([&] (juce::Graphics& g)
                                   { plain.tool->paintOverlay (g, { 200, 200 }); });

    // Filled (5, 10, 6, 31) in white at alpha 85 with a black edge at alpha 55; around it a
    // white line, then a black one at alpha 55.
    EXPECT_EQ (shot.getPixelAt (7, 20), juce::Colours::white.withAlpha ((juce::uint8) 85));
    EXPECT_EQ (shot.getPixelAt (8, 39), juce::Colours::white.withAlpha ((juce::uint8) 85));
    EXPECT_EQ (shot.getPixelAt (4, 20), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (11, 20), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (7, 9), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (7, 41), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (3, 20), juce::Colours::black.withAlpha ((juce::uint8) 55));
    EXPECT_EQ (shot.getPixelAt (12, 20), juce::Colours::black.withAlpha ((juce::uint8) 55));
    EXPECT_EQ (shot.getPixelAt (7, 42), juce::Colours::black.withAlpha ((juce::uint8) 55));
    EXPECT_EQ (shot.getPixelAt (13, 20).getAlpha(), 0);
    EXPECT_EQ (shot.getPixelAt (7, 43).getAlpha(), 0);
    EXPECT_LT (shot.getPixelAt (5, 20).getBrightness(), shot.getPixelAt (7, 20).getBrightness());
}

//==============================================================================
TEST_F (LayerToolTest, ItemsOfSelectedLayersCountAsSelectedAndTwoLayersShowAGroupFrameWithoutButtons)
{
    stack.selectOnly ({ l2 });
    EXPECT_EQ (stack.tool->selectedItems(), (std::vector<SxPlacement*> { r }));
    EXPECT_EQ (stack.tool->getAllItems(), (std::vector<SxPlacement*> { p, q, r, t }));
    EXPECT_EQ (stack.tool->findLayerOfItem (q), l1);
    const auto single = stack.paintOverlay();

    // One selected item: its frame, discs and buttons; the buttons sit on a row 34 pixels
    // inside the top edge (view y 185 + 34), close in the middle, lock and clone 34 aside.
    bool buttonPixels = false;

    for (int y = 208; y < 231; ++y)
        for (int x = 569; x < 592; ++x)
            buttonPixels = buttonPixels || single.getPixelAt (x, y).getAlpha() == 255;

    EXPECT_TRUE (buttonPixels);
    EXPECT_EQ (single.getPixelAt (520, 185), juce::Colours::white); // the top-left disc
    EXPECT_EQ (single.getPixelAt (580, 185), juce::Colours::white); // the top side's disc (free-form)

    // The layers L1 and L2: three items; each gets a faint frame, the group frame
    // (50, 60)-(339, 234) gets discs, and there are no buttons.
    stack.selectOnly ({ l1, l2 });
    ASSERT_EQ (stack.tool->selectedItems().size(), 3u);
    const auto& group = stack.tool->groupPlacement;
    EXPECT_EQ (group.size.x, 290.0f);
    EXPECT_EQ (group.size.y, 175.0f);
    EXPECT_EQ (group.center.x, 194.5f);
    EXPECT_EQ (group.center.y, 147.0f);

    const auto both = stack.paintOverlay();
    EXPECT_EQ (both.getPixelAt (349, 99), juce::Colours::white); // group corner (349.5, 99.5)
    EXPECT_EQ (both.getPixelAt (639, 274), juce::Colours::white);
    const auto faint = both.getPixelAt (520, 230); // R's left edge, alpha 0.5
    EXPECT_GT (faint.getAlpha(), 0);
    EXPECT_LT (faint.getAlpha(), 200);

    for (int y = 208; y < 231; ++y)
        for (int x = 535; x < 626; ++x)
            EXPECT_LT (both.getPixelAt (x, y).getAlpha(), 200) << x << ", " << y;

    EXPECT_EQ (both.getPixelAt (520, 185).getAlpha() < 255, true); // no item discs
}

TEST_F (LayerToolTest, TheMarqueeTogglesTheLayersOfTheItemsItTouches)
{
    // Over P and Q of L1 without Ctrl: the first selects L1, the second deselects it.
    stack.gesture (image (30.0f, 30.0f), { image (100.0f, 80.0f), image (200.0f, 120.0f) });
    EXPECT_FALSE (isSelected (l1));
    EXPECT_FALSE (isSelected (l2));

    // Over P alone: L1.
    stack.gesture (image (30.0f, 30.0f), { image (120.0f, 100.0f) });
    EXPECT_TRUE (isSelected (l1));

    // With Ctrl over R: L2 joins.
    stack.gesture (image (205.0f, 280.0f), { image (260.0f, 160.0f) }, ctrl);
    EXPECT_TRUE (isSelected (l1));
    EXPECT_TRUE (isSelected (l2));

    // With Ctrl over P and Q while L1 is selected: off, then on again.
    stack.gesture (image (30.0f, 30.0f), { image (200.0f, 120.0f) }, ctrl);
    EXPECT_TRUE (isSelected (l1));
    EXPECT_TRUE (isSelected (l2));

    // Without Ctrl over T alone: only L3.
    stack.gesture (image (90.0f, 290.0f), { image (110.0f, 240.0f) });
    EXPECT_FALSE (isSelected (l1));
    EXPECT_FALSE (isSelected (l2));
    EXPECT_TRUE (isSelected (l3));
    EXPECT_TRUE (stack.log.changes.empty());
}

TEST_F (LayerToolTest, PressesPickCtrlTogglesLockedAndHiddenItemsAreNotPicked)
{
    // A press on an item selects its layer alone; Ctrl adds another.
    stack.clickAt (image (80.0f, 90.0f));
    EXPECT_TRUE (isSelected (l1));
    stack.clickAt (image (120.0f, 230.0f), ctrl);
    EXPECT_TRUE (isSelected (l1));
    EXPECT_TRUE (isSelected (l3));

    // Ctrl on a selected item takes its layer out; nothing moves.
    stack.gesture (image (120.0f, 230.0f), { image (140.0f, 240.0f) }, ctrl);
    EXPECT_FALSE (isSelected (l3));
    EXPECT_EQ (t->center.x, 120.0f);

    // A locked item is never picked; a hidden layer's item neither, though a press on it
    // starts no marquee.
    t->isCurrentlyLocked = true;
    stack.selectOnly ({});
    stack.clickAt (image (120.0f, 230.0f));
    EXPECT_FALSE (isSelected (l3));
    t->isCurrentlyLocked = false;
    l3->setVisible (false);
    stack.clickAt (image (120.0f, 230.0f));
    EXPECT_FALSE (isSelected (l3));
    EXPECT_TRUE (stack.tool->hitTest ({ 120.0f, 230.0f, 1.0f }, { 420.0f, 270.0f, 1.0f }));
    stack.mouse (image (110.0f, 220.0f), {});
    EXPECT_EQ (stack.tool->getHoveredItem(), nullptr);
    l3->setVisible (true);
    stack.mouse (image (121.0f, 231.0f), {});
    EXPECT_EQ (stack.tool->getHoveredItem(), t);
}

TEST_F (LayerToolTest, ShiftLocksTheMoveToOneAxisAfterTenPixels)
{
    stack.selectOnly ({ l2 });
    stack.window->waitPastDoubleClick();
    const auto held = shift.withFlags (juce::ModifierKeys::leftButtonModifier);
    // Below R's centre (its close button is 11 pixels above the centre, on the row 34
    // pixels inside its top edge).
    stack.mouse (image (280.0f, 215.0f), held);
    ASSERT_EQ (stack.tool->dragMode, SxPlacementTool::modeMove);

    stack.mouse (image (283.0f, 219.0f), held); // 3 and 4 away: free
    EXPECT_EQ (r->center.x, 283.0f);
    EXPECT_EQ (r->center.y, 194.0f);
    stack.mouse (image (292.0f, 220.0f), held); // 12 across: horizontal from now on
    EXPECT_EQ (r->center.x, 292.0f);
    EXPECT_EQ (r->center.y, 190.0f);
    stack.mouse (image (300.0f, 245.0f), held);
    EXPECT_EQ (r->center.x, 300.0f);
    EXPECT_EQ (r->center.y, 190.0f);
    stack.mouse (image (300.0f, 245.0f), shift);
    stack.waitForRender();

    // The release reports to R's layer against the press, with one undo step.
    ASSERT_EQ (stack.log.finished(), 1);
    EXPECT_EQ (stack.log.changes.back().layer, "Bubble");
    EXPECT_EQ (stack.log.changes.back().previous.center.x, 280.0f);
}

TEST_F (LayerToolTest, AGroupCornerDragKeepsEveryItemsPlaceInTheFrame)
{
    stack.selectOnly ({ l1, l2 });
    auto before = stack.tool->groupPlacement;
    before.updateCorners();
    std::vector<SxStrokePoint> units;
    const std::vector<SxPlacement*> items { p, q, r };

    for (auto* item : items)
    {
        float u = item->center.x, v = item->center.y;
        before.mapToUnit (u, v);
        units.push_back ({ u, v, 1.0f });
    }

    // From the frame's bottom-right corner (339.5, 234.5) outwards and round.
    const int undo = stack.app->undoSteps;
    stack.gesture (image (339.0f, 234.0f), { image (380.0f, 280.0f), image (420.0f, 330.0f) });
    const auto& after = stack.tool->groupPlacement;
    const SxStrokePoint centre { 194.5f, 147.0f, 1.0f };
    const float factor = distanceBetween ({ 420.0f, 330.0f, 1.0f }, centre) / distanceBetween ({ 339.0f, 234.0f, 1.0f }, centre);
    const float turn = std::atan2 (420.0f - 194.5f, 330.0f - 147.0f) - std::atan2 (339.0f - 194.5f, 234.0f - 147.0f);
    EXPECT_NEAR (after.size.x, 290.0f * factor, 0.05f);
    EXPECT_NEAR (after.orientation, turn, 1e-4);

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto* item = items[i];
        float u = item->center.x, v = item->center.y;
        auto frame = after;
        frame.updateCorners();
        frame.mapToUnit (u, v);
        EXPECT_NEAR (u, units[i].x, 1e-3) << i;
        EXPECT_NEAR (v, units[i].y, 1e-3) << i;
        EXPECT_NEAR (item->orientation, turn, 1e-4) << i;
    }

    EXPECT_NEAR (p->size.x, 60.0f * factor, 0.05f);

    // Each item's own layer hears of it, finished, with one undo step for all.
    EXPECT_EQ (stack.log.finished(), 3);
    EXPECT_EQ (stack.app->undoSteps, undo + 1);

    // With Shift only the sizes change.
    const auto turned = r->orientation;
    stack.gesture (image (420.0f, 330.0f), { image (400.0f, 310.0f) }, shift);
    EXPECT_NEAR (r->orientation, turned, 1e-6);
}

TEST_F (LayerToolTest, TheTopSideOfAFreeFormItemStopsFiftyPixelsAboveTheBottom)
{
    stack.selectOnly ({ l2 });
    stack.gesture (image (280.0f, 145.0f), { image (280.0f, 200.0f), image (280.0f, 260.0f) });
    EXPECT_NEAR (r->size.y, 50.0f, 0.01f);
    EXPECT_NEAR (r->center.y + r->size.y / 2.0f, 235.0f, 0.01f); // the bottom stays
    EXPECT_NEAR (r->size.x, 120.0f, 0.01f);

    // A fixed-aspect item has no side handles: the same press moves it.
    r->isFreeFormAspect = false;
    r->size.y = 90.0f;
    r->center.y = 190.0f;
    r->updateCorners();
    stack.gesture (image (280.0f, 150.0f), { image (280.0f, 160.0f) });
    EXPECT_NEAR (r->size.y, 90.0f, 0.01f);
    EXPECT_NEAR (r->center.y, 200.0f, 0.01f);
}

TEST_F (LayerToolTest, ArrowsNudgeByOneTwentyTimesThenByFiveAndReportASecondAfterRelease)
{
    stack.selectOnly ({ l2 });
    const int undo = stack.app->undoSteps;

    // The key stays down through a pause longer than the report's second, as between two
    // repeats whose render is slow: the nudge goes on.
    for (int i = 0; i < 22; ++i)
    {
        stack.holdKey (juce::KeyPress (juce::KeyPress::rightKey));

        if (i == 10)
            pumpMessages (1500);
    }

    // Keys that met a running render are handled when it ends.
    ASSERT_TRUE (pumpUntil ([this]
                            { return r->center.x == 310.0f && ! stack.app->isRenderRunning(); }));
    EXPECT_TRUE (stack.tool->nudging);
    EXPECT_TRUE (stack.log.changes.empty());

    // A press waits for the nudge's report.
    stack.gesture (image (310.0f, 215.0f), { image (330.0f, 225.0f) });
    EXPECT_EQ (r->center.x, 310.0f);

    stack.releaseKeys();
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! stack.tool->nudging; }));
    ASSERT_EQ (stack.log.changes.size(), 1u);
    EXPECT_TRUE (stack.log.changes[0].finished);
    EXPECT_EQ (stack.log.changes[0].previous.center.x, 280.0f);
    EXPECT_EQ (stack.log.changes[0].now.center.x, 310.0f);
    EXPECT_EQ (stack.app->undoSteps, undo + 1);

    // The next key starts a new sequence of single steps. Should its release never
    // arrive (the application keeps key changes for the selected layer while a render
    // runs), the report follows a second after the last press once the key is up, and
    // presses work again.
    stack.holdKey (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (pumpUntil ([this]
                            { return r->center.y == 191.0f; }));
    stack.releaseKeysUnheard();
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! stack.tool->nudging; }));
    ASSERT_EQ (stack.log.changes.size(), 2u);
    EXPECT_EQ (stack.log.changes.back().previous.center.y, 190.0f);
    EXPECT_EQ (stack.app->undoSteps, undo + 2);
    stack.gesture (image (310.0f, 216.0f), { image (320.0f, 216.0f) });
    EXPECT_EQ (r->center.x, 320.0f);
}

TEST_F (LayerToolTest, DeleteRemovesTheSelectedLayersThroughThePanelEvenDuringANudge)
{
    // The view shows the picture of the top layer, which draws the stack's items: P's star,
    // 10 pixels below its centre, away from the render's busy box in the middle of the view.
    const auto starPixel = [this]
    { return stack.app->document->createComponentSnapshot ({ 300 + 80, 40 + 100, 1, 1 }, false).getPixelAt (0, 0); };
    const auto isStar = [] (juce::Colour c)
    { return c.getRed() > c.getBlue() + 100 && c.getGreen() > c.getBlue() + 80; };
    ASSERT_TRUE (pumpUntil ([&]
                            { return isStar (starPixel()) && ! stack.app->isRenderRunning(); }));
    const auto shown = starPixel();

    stack.selectOnly ({ l1, l3 });
    EXPECT_FALSE (stack.tool->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (stack.contains (l1));
    EXPECT_FALSE (stack.contains (l3));
    EXPECT_TRUE (stack.contains (l2));
    EXPECT_EQ (stack.tool->getAllItems(), (std::vector<SxPlacement*> { r }));

    // Until the smaller stack's render arrives, the view paints the picture it showed (that
    // layer's output went with it); then the star is gone.
    EXPECT_EQ (starPixel(), shown);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! isStar (starPixel()) && ! stack.app->isRenderRunning(); }));

    // A nudge pending while its layers go (its key still down, however long the renders
    // take): the report after the release finds nothing left to tell.
    auto& other = stack.addLayer ("Other");
    other.add (makeDecoration<CountingSticker> (60.0f, 250.0f, 30.0f, 30.0f, drawStarSticker (30)));
    stack.selectOnly ({ l2, &other });
    stack.holdKey (juce::KeyPress (juce::KeyPress::leftKey));
    ASSERT_TRUE (pumpUntil ([this]
                            { return stack.tool->nudging && ! stack.app->isRenderRunning(); }));
    stack.holdKey (juce::KeyPress (juce::KeyPress::deleteKey));
    ASSERT_TRUE (pumpUntil ([this]
                            { return stack.app->getLayerManager()->getNumLayers() == 2; }));
    stack.releaseKeys();
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! stack.tool->nudging; }));
    EXPECT_TRUE (stack.log.changes.empty());
    EXPECT_TRUE (stack.tool->getAllItems().empty());
}

TEST_F (LayerToolTest, SmallGroupMovesReportNothingStillClicksGoToTheItem)
{
    // A group moved by one pixel: the first item is under 2 pixels away, nothing reported.
    stack.selectOnly ({ l1, l3 });
    stack.gesture (image (100.0f, 150.0f), { image (101.0f, 151.0f) });
    EXPECT_EQ (p->center.x, 81.0f);
    EXPECT_TRUE (stack.log.changes.empty());
    stack.gesture (image (101.0f, 151.0f), { image (104.0f, 151.0f) });
    EXPECT_EQ (stack.log.finished(), 3);

    // One item (T, now at (124, 231); its close button is on the row 34 pixels inside its
    // top edge, at (124, 245)): a still click, and a move under 4 view pixels, are clicks.
    stack.selectOnly ({ l3 });
    stack.clickAt (image (116.0f, 223.0f));
    EXPECT_EQ (t->clicks, 1);
    stack.gesture (image (116.0f, 223.0f), { image (119.0f, 223.0f) });
    EXPECT_EQ (t->clicks, 2);
    const int reports = stack.log.finished();
    stack.gesture (image (119.0f, 223.0f), { image (125.0f, 223.0f) });
    EXPECT_EQ (t->clicks, 2);
    EXPECT_EQ (stack.log.finished(), reports + 1);
}

TEST_F (LayerToolTest, CloneLockResetAndEditActOnTheSelectedItem)
{
    stack.selectOnly ({ l2 });
    const int undo = stack.app->undoSteps;

    // R's button row: view y 185 + 34; close at x 580, lock 546, clone 614.
    stack.clickAt (view (614.0f, 219.0f));
    ASSERT_EQ (l2->items.size(), 2u);
    auto* copy = dynamic_cast<SxBubbleItem*> (l2->items.back());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->center.x, 310.0f);
    EXPECT_EQ (copy->center.y, 220.0f);
    EXPECT_EQ (copy->text, r->text);
    ASSERT_EQ (stack.log.finished(), 1);
    EXPECT_EQ (stack.app->undoSteps, undo + 1);

    // Two items of one selected layer make a group: no buttons. Back to one.
    l2->removeItem (copy);
    stack.clickAt (view (546.0f, 219.0f));
    EXPECT_TRUE (r->isCurrentlyLocked);
    stack.clickAt (view (546.0f, 219.0f));
    EXPECT_FALSE (r->isCurrentlyLocked);

    // The owner's "resetToolButton" resets every selected item through its layer.
    auto* reset = new juce::TextButton ("Reset");
    reset->setName ("resetToolButton");
    stack.tool->toolUIComponent->addAndMakeVisible (reset);
    reset->addListener (stack.tool.get());
    reset->triggerClick();
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! stack.log.resets.empty(); }));
    EXPECT_EQ (stack.log.resets, (std::vector<juce::String> { "Bubble" }));
    reset->removeListener (stack.tool.get());

    // The edit button asks for the pop-over, which opens when the request arrives.
    r->showsLockButton = false;
    r->showsEditButton = true;
    stack.clickAt (view (546.0f, 219.0f));
    ASSERT_TRUE (pumpUntil ([this]
                            { return r->getEditBox() != nullptr; }));
    r->closeEditBox();

    // The close button removes the layer through the panel.
    stack.clickAt (view (580.0f, 219.0f));
    EXPECT_FALSE (stack.contains (l2));

    // Without the layers panel the tool sees no items: a press selects nothing.
    stack.selectOnly ({});
    stack.tool->setLayersPanel (nullptr);
    EXPECT_TRUE (stack.tool->getAllItems().empty());
    EXPECT_EQ (stack.tool->findLayerOfItem (t), nullptr);
    stack.clickAt (image (116.0f, 223.0f));
    EXPECT_FALSE (isSelected (l3));
    stack.tool->setLayersPanel (stack.panel.get());
}
