// Reordering the layers panel with real drags: a row held and dragged one slot up, a drop
// below a pinned layer, a drop that moved nothing, a sub-row that keeps to its kind, a
// selected block, and the block's slot limited to the list.

#include "tests/panels/LayerPanelTestSupport.h"

namespace
{
/** Waits for the deferred render and undo state of a drop (160 ms after it). */
bool waitForDropRender (LayerPanelWindow& w)
{
    return pumpUntil ([&w]
                      { return w.testApp().undoStates > 0; },
                      10000);
}
} // namespace

TEST (LayerDrag, HeldRowDraggedOneSlotUpReordersTheStack)
{
    LayerPanelWindow w;
    w.stackLayer ("a");
    auto* b = w.stackLayer ("b");
    w.stackLayer ("c");
    w.refresh();

    // Rows top-down c (y 0), b (y 42), a (y 84): b held 400 ms, then dragged 42 up.
    auto& row = *w.panel->findRowForLayer (b);
    const auto from = w.at (row, 230, 30);
    w.dragRow (from, { from.translated (0, -10), from.translated (0, -25), from.translated (0, -42) }, true);

    EXPECT_EQ (w.rowNames().joinIntoString (" "), "a c b");
    EXPECT_EQ (w.stackNames().joinIntoString (" "), "a c b");
    EXPECT_TRUE (waitForDropRender (w));
    EXPECT_EQ (w.testApp().undoStates, 1);
    EXPECT_GE (w.testApp().renders, 1);
    w.settle();
    EXPECT_EQ (row.getY(), 0);
    EXPECT_EQ (w.panel->dragShadow, nullptr);
}

TEST (LayerDrag, DropBelowAPinnedLayerPutsItBack)
{
    LayerPanelWindow w;
    auto pinned = std::make_unique<PanelTestLayer> ("pinned");
    pinned->pinned = true;
    w.stackLayer (std::move (pinned));
    w.stackLayer ("a");
    auto* b = w.stackLayer ("b");
    w.refresh();

    // b is the top row: pressed in the grab strip it moves at once; dragged to the bottom.
    auto& row = *w.panel->findRowForLayer (b);
    const auto from = w.at (row, 100, 5);
    w.dragRow (from, { from.translated (0, 2), from.translated (0, 40), from.translated (0, 70), from.translated (0, 90) }, false);

    EXPECT_EQ (w.stackNames().joinIntoString (" "), "pinned b a");
    EXPECT_EQ (w.rowNames().joinIntoString (" "), "pinned b a");
    EXPECT_TRUE (waitForDropRender (w));
    EXPECT_EQ (w.testApp().undoStates, 1);

    // The pinned row itself is never dragged.
    w.testApp().undoStates = 0;
    auto& pinnedRow = *w.panel->rows.front();
    const auto pinnedFrom = w.at (pinnedRow, 230, 30);
    w.dragRow (pinnedFrom, { pinnedFrom.translated (0, -20), pinnedFrom.translated (0, -84) }, false);
    pumpMessages (450);
    EXPECT_EQ (w.stackNames().joinIntoString (" "), "pinned b a");
    EXPECT_EQ (w.testApp().undoStates, 0);
}

TEST (LayerDrag, ADropThatMovedNothingRendersNothing)
{
    LayerPanelWindow w;
    w.stackLayer ("a");
    auto* b = w.stackLayer ("b");
    w.refresh();

    auto& row = *w.panel->findRowForLayer (b);
    const auto from = w.at (row, 100, 5);
    w.dragRow (from, { from.translated (0, 2), from.translated (0, 6), from.translated (0, 1) }, false);
    EXPECT_TRUE (w.panel->dragShadow == nullptr);

    // Well past the 160 ms after which a moved drop renders: nothing happened.
    pumpMessages (450);
    EXPECT_EQ (w.stackNames().joinIntoString (" "), "a b");
    EXPECT_EQ (w.testApp().renders, 0);
    EXPECT_EQ (w.testApp().undoStates, 0);

    // A quick short drag outside the strip neither reorders nor scrolls.
    const auto mid = w.at (row, 230, 30);
    w.dragRow (mid, { mid.translated (0, 5), mid.translated (0, 8) }, false);
    pumpMessages (450);
    EXPECT_EQ (w.stackNames().joinIntoString (" "), "a b");
    EXPECT_EQ (w.testApp().undoStates, 0);
}

TEST (LayerDrag, ASubRowStaysWithinItsKind)
{
    LayerPanelWindow w;
    auto parent = std::make_unique<PanelTestLayer> ("parent");
    parent->acceptsSubs = true;

    for (auto [kind, name] : { std::pair { (int) Layer::beforeKind, "b0" }, std::pair { (int) Layer::beforeKind, "b1" }, std::pair { (int) Layer::afterKind, "a0" } })
    {
        std::unique_ptr<Layer> sub = std::make_unique<PanelTestSubLayer> (kind, name);
        parent->addSubLayer (sub);
    }

    auto* p = w.stackLayer (std::move (parent));
    w.refresh();
    auto& row = *w.panel->findRowForLayer (p);
    auto* b0 = row.subRows[0]; // at y 53 in the container, the bottom sub-row

    // Dragged two slots up, into the AFTER sub-row's slot: it stops at the top BEFORE slot.
    const auto from = w.at (*b0, 230, 13);
    w.dragRow (from, { from.translated (0, -6), from.translated (0, -30), from.translated (0, -52) }, false);

    juce::StringArray order;

    for (auto& s : p->getSubLayers())
        order.add (s->layerName);

    EXPECT_EQ (order.joinIntoString (" "), "b1 b0 a0");
    EXPECT_EQ (row.subRows[1], b0);
    EXPECT_TRUE (pumpUntil ([&w]
                            { return w.testApp().renders > 0; },
                            10000));
    EXPECT_EQ (w.testApp().undoStates, 1);
    w.settle();
    EXPECT_EQ (b0->getY(), 27);

    // Released where it started: no render, no undo state.
    w.testApp().renders = 0;
    w.testApp().undoStates = 0;
    const auto again = w.at (*b0, 230, 13);
    w.dragRow (again, { again.translated (0, -6), again.translated (0, 0) }, false);
    pumpMessages (300);
    EXPECT_EQ (w.testApp().renders, 0);
    EXPECT_EQ (w.testApp().undoStates, 0);
}

TEST (LayerDrag, ASelectedBlockMovesTogether)
{
    LayerPanelWindow w;

    for (const auto* name : { "a", "b", "c", "d" })
        w.stackLayer (name);

    w.refresh();

    // Rows top-down d, c, b, a; a and b selected; b held and dragged three slots up.
    w.panel->selectLayer (w.manager.getLayer (1), false);
    w.panel->selectLayer (w.manager.getLayer (2), true);
    auto& rowB = *w.panel->findRowForLayer (w.manager.getLayer (2));
    const auto from = w.at (rowB, 230, 30);
    w.dragRow (from, { from.translated (0, -10), from.translated (0, -40), from.translated (0, -84) }, true);

    EXPECT_EQ (w.stackNames().joinIntoString (" "), "c d a b");
    EXPECT_EQ (w.rowNames().joinIntoString (" "), "c d a b");
    EXPECT_TRUE (waitForDropRender (w));
}

TEST (LayerDrag, ARegroupedBlockKeepsToTheEndsOfTheList)
{
    struct Case
    {
        int pressedY;
        const char* order; // bottom first
    };

    // Far above the list the block goes to the top, far below it to the bottom.
    for (const auto& c : { Case { -5000, "a d b c" }, Case { 5000, "b c a d" } })
    {
        LayerPanelWindow w;

        for (const auto* name : { "a", "b", "c", "d" })
            w.stackLayer (name);

        w.refresh();
        auto* b = w.panel->findRowForLayer (w.manager.getLayer (2));
        auto* c2 = w.panel->findRowForLayer (w.manager.getLayer (3));
        w.panel->selectLayer (b->layer, false);
        w.panel->selectLayer (c2->layer, true);
        ASSERT_TRUE (b->layer->isSelected());
        ASSERT_TRUE (c2->layer->isSelected());
        c2->setPositioner (nullptr); // as a drag does before it moves the row
        c2->setTopLeftPosition (0, c.pressedY);
        ASSERT_EQ (c2->getY(), c.pressedY);
        w.panel->regroupDraggedRows ({ c2, b }, c2);
        EXPECT_EQ (w.rowNames().joinIntoString (" "), c.order);
        EXPECT_EQ (w.stackNames().joinIntoString (" "), c.order);
    }
}
