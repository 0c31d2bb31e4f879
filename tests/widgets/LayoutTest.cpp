// The vertical stack (placement, gaps, kept horizontal placement, timed re-layout), the
// scrolling layout component around it and the drag-scrolling viewport.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/layout/SxTabController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace
{
/** A kit row that counts its refreshes. */
struct CountingRow : SxComponent
{
    // The width of 200 is a starting value that the stack replaces with its own; the height is
    // what the stack goes by.
    explicit CountingRow (int height, const juce::String& name = "row")
        : SxComponent (name) { setSize (200, height); }
    void update() override { ++updates; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (70, 70, 70)); }
    int updates = 0;
};

// Returns a plain component without name or parent. The caller owns it until a stack has laid it
// out as a child.
juce::Component* sized (int width, int height)
{
    auto* c = new juce::Component();
    c->setSize (width, height);
    return c;
}
} // namespace

//==============================================================================
TEST (LayoutController, StacksRowsSkippingInvisibleOnesAndGivingEmptyOnes45)
{
    KitTestWindow window;
    auto* stack = new SxLayoutController (10);
    window.app->addAndMakeVisible (stack);
    stack->setBounds (0, 0, 300, 400);
    // The space above the first row, separate from the gap of 10 between rows given to the
    // constructor.
    stack->topOffset = 10;

    auto* a = sized (100, 30);
    auto* hidden = sized (100, 20);
    // Transparency is what makes the stack treat this row as invisible here.
    hidden->setAlpha (0.0f);
    auto* empty = sized (100, 0);
    for (auto* c : { a, hidden, empty })
        stack->addComponent (c, false);

    // Adding rows just lists them; this call gives them their bounds.
    stack->layoutComponents();
    // 10 + 30 + 10 = 50; the alpha-0 row sits at 50 and takes no room; the empty row gets 45
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 10, 300, 30));
    // The transparent row is still given a position and the full width and keeps its height of 20,
    // yet the next row starts at the same y.
    EXPECT_EQ (hidden->getBounds(), juce::Rectangle<int> (0, 50, 300, 20));
    EXPECT_EQ (empty->getBounds(), juce::Rectangle<int> (0, 50, 300, 45));
    // 50 + 45 = 95: no gap is added after the last row.
    EXPECT_EQ (stack->contentHeight, 95);
    // The rows became children in list order, the transparent one included.
    EXPECT_EQ (stack->getIndexOfChildComponent (empty), 2);

    stack->setSize (200, 400); // rows follow the stack's width through their expressions
    EXPECT_EQ (a->getWidth(), 200);
    delete stack;
}

TEST (LayoutController, KeptHorizontalPlacementKeepsTheTemplate)
{
    KitTestWindow window;
    auto* stack = new SxLayoutController (10);
    window.app->addAndMakeVisible (stack);
    stack->setBounds (0, 0, 300, 400);
    stack->topOffset = 10;
    auto* first = sized (100, 40);
    auto* kept = new juce::Component();
    // The left and right edges give x 20 and a width of 300 - 40 = 260, and the last part gives
    // the height of 30. The top of 0 is the part the stack replaces.
    const juce::String templateText ("20, 0, parent.width - 20, top + 30");
    // Set before the row is added, since these are the horizontal edges the stack is asked to
    // keep.
    kept->setBounds (templateText);
    stack->addComponent (first, false);
    stack->addComponent (kept, true);
    stack->setSpaceAbove (kept, 6);

    // The second pass must repeat the first. If the stack took its own placed bounds as the new
    // template, the stored text would change and the row could drift.
    for (int pass = 0; pass < 2; ++pass)
    {
        stack->layoutComponents();
        EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (20, 66, 260, 30)); // 10 + 40 + 10 + 6
        EXPECT_EQ (kept->lastBoundsExpression, templateText);
    }

    // Clearing forgets the extra space but not the mark.
    stack->removeAllComponents();
    // This call has no flag for keeping the placement, so x 20 and width 260 below come from the
    // mark set earlier. The y of 10 is the top offset alone, without the extra 6.
    stack->appendComponent (kept);
    stack->layoutComponents();
    EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (20, 10, 260, 30));
    EXPECT_EQ (first->getParentComponent(), nullptr); // dropped rows are the caller's again
    // This row is no longer a child and must be deleted here, while the other was laid out again
    // and goes with the stack.
    delete first;
    delete stack;
}

TEST (LayoutController, InsertsFindsAndRemoves)
{
    // Lives without a window, since the list operations need none.
    SxLayoutController stack (10);
    auto* a = sized (10, 10);
    auto* b = sized (10, 10);
    // The names differ in the case of the A, so a search for "Amount" can match the second row but
    // not this one.
    a->setName ("amountSlider");
    b->setName ("blurAmountLabel");
    stack.addComponent (a, false);
    stack.addComponent (b, false);

    auto* before = sized (10, 10);
    stack.insertComponentBefore (before, b, false); // immediately before the second row
    EXPECT_EQ (stack.items, juce::Array<juce::Component*> ({ a, before, b }));

    auto* top = sized (10, 10);
    auto* after = sized (10, 10);
    auto* stray = sized (10, 10);
    // Kept out of the list on purpose, to serve as a position that cannot be found.
    auto* unlisted = sized (10, 10);
    stack.insertComponentAtTop (top, false);
    stack.insertComponentAfter (after, a, false);
    stack.insertComponentBefore (stray, unlisted, false); // appended
    // The new top row goes to index 0, the next lands directly behind a and so ahead of the
    // earlier insertion, and the one with the unknown neighbour goes last.
    EXPECT_EQ (stack.items, juce::Array<juce::Component*> ({ top, a, after, before, b, stray }));

    EXPECT_EQ (stack.findComponent ("Amount"), b); // case-sensitive containment
    EXPECT_EQ (stack.findComponent (""), top);
    EXPECT_EQ (stack.findComponent ("none"), nullptr);
    EXPECT_EQ (stack.findSlider ("amount"), nullptr); // named so, but no slider

    // Removing takes the row off the list without deleting it, which is why it is deleted by hand
    // below.
    stack.removeComponent (after);
    EXPECT_FALSE (stack.items.contains (after));
    stack.layoutComponents(); // now all listed rows are children, deleted with the stack
    delete after;
    delete unlisted;
}

TEST (LayoutController, ADeletedRowsExtrasAreNotInheritedAtTheSameAddress)
{
    // Raw storage makes the address certain: both components are built in the same bytes, which
    // two heap allocations would not guarantee.
    alignas (juce::Component) unsigned char storage[sizeof (juce::Component)];
    SxLayoutController stack (10);
    stack.setSize (300, 300);

    auto* first = new (storage) juce::Component();
    first->setBounds ("40, 0, left + 50, top + 20");
    stack.addComponent (first, true);
    stack.setSpaceAbove (first, 25);
    // Ends the component's life without freeing its storage. The stack is not told by the test, so
    // the empty list shows that it notices deleted rows by itself.
    first->~Component();
    EXPECT_TRUE (stack.items.isEmpty());

    auto* second = new (storage) juce::Component(); // same address
    // The same expression as before, so a leftover mark would show as x 40 and width 50, and a
    // leftover space as y 25.
    second->setBounds ("40, 0, left + 50, top + 20");
    stack.appendComponent (second);
    stack.layoutComponents();
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, 300, 20)); // no gap, no kept x
    // This component is not on the heap, so it has to leave the stack before the stack's
    // destructor deletes its children.
    stack.removeChildComponent (second);
    second->~Component();
}

TEST (LayoutController, TimedRelayoutRunsOnlyWhenAskedAndFadesRequestedRows)
{
    KitTestWindow window;
    auto* stack = new SxLayoutController (10);
    window.app->addAndMakeVisible (stack);
    stack->setBounds (0, 0, 300, 400);
    auto* a = sized (100, 30);
    auto* b = sized (100, 30);
    auto* c = sized (100, 30);
    for (auto* r : { a, b, c })
        stack->addComponent (r, false);
    stack->layoutComponents();
    // Two rows of 30, each with a gap of 10, lie above it: 2 x 40 = 80.
    EXPECT_EQ (c->getY(), 80);

    // Without its positioner the row stops following its bounds expression, so the position set by
    // hand lasts until the stack places it again.
    c->setPositioner (nullptr); // moved by hand, away from its expression
    c->setTopLeftPosition (0, 300);
    stack->relayout (300, false); // nothing queued, not forced
    pumpMessages (150);
    EXPECT_EQ (c->getY(), 300);

    stack->relayout (600, true); // waits 350 ms before moving
    // 200 ms lies within the waiting time, so the row must not have moved yet.
    pumpMessages (200);
    EXPECT_EQ (c->getY(), 300);
    // Polls for the final position instead of sleeping a fixed time, as the length of an animation
    // depends on the machine.
    EXPECT_TRUE (pumpUntil ([c]
                            { return c->getY() == 80; }));

    // A request is just queued here; the next relayout carries it out, even when that call is not
    // forced.
    stack->requestVisibility (b, false);
    stack->requestVisibility (a, true); // already showing: dropped
    stack->requestVisibility (nullptr, false);
    stack->relayout (100, false);
    // With the middle row gone, the last one moves up to 30 + 10 = 40.
    EXPECT_TRUE (pumpUntil ([b, c]
                            { return ! b->isVisible() && c->getY() == 40; }));
    EXPECT_TRUE (a->isVisible());

    stack->requestVisibility (b, true);
    stack->relayout (5, false); // at once: placed without animation
    // Checked without pumping messages, so the row must be visible and opaque by the time relayout
    // returns.
    EXPECT_TRUE (b->isVisible());
    EXPECT_EQ (b->getAlpha(), 1.0f);
    EXPECT_EQ (c->getY(), 80);
    delete stack;
}

//==============================================================================
TEST (LayoutComponent, RefreshesRegisteredRowsAndRebuildEmptiesTheStack)
{
    KitTestWindow window;
    auto* layout = new SxLayoutComponent (1, 1);
    window.app->getEffectControlComponent()->addAndMakeVisible (layout);
    layout->setBounds (0, 0, 256, 200);
    auto* kept = new CountingRow (40);
    auto* removed = new CountingRow (40);
    layout->addRow (kept, false);
    layout->addRow (removed, false);
    layout->layoutNow();
    EXPECT_EQ (layout->contentComponent->getHeight(), 10 + 40 + 10 + 40 + 5);
    // The row takes the column's whole width of 256 in place of its own 200.
    EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (0, 10, 256, 40));

    layout->update();
    layout->removeRow (removed);
    // The second refresh reaches the remaining row alone, hence the counts of 2 and 1 below.
    layout->update();
    EXPECT_EQ (kept->updates, 2);
    EXPECT_EQ (removed->updates, 1);
    layout->layoutNow();
    delete removed; // off the stack: the caller owns it again

    // The safe pointer turns null when its component is deleted, so the test can see the deletion
    // without touching freed memory.
    const juce::Component::SafePointer<juce::Component> gone (kept);
    layout->rebuild (10, 10);
    EXPECT_EQ (gone.getComponent(), nullptr);
    EXPECT_TRUE (layout->updateList.empty());
    EXPECT_TRUE (layout->layoutController->items.isEmpty());
    // Refreshing with no registered rows must do nothing.
    layout->update();
    delete layout;
}

TEST (LayoutComponent, NarrowContentLeavesRoomForTheBarAndDragScrolls)
{
    KitTestWindow window;
    // With 0 as the first argument the content is narrowed for the scroll bar; the layouts built
    // with 1 use the full width.
    auto* layout = new SxLayoutComponent (0, 1);
    window.app->getEffectControlComponent()->addAndMakeVisible (layout);
    layout->setBounds (0, 0, 256, 200);
    std::vector<CountingRow*> rows;
    for (int i = 0; i < 6; ++i)
    {
        rows.push_back (new CountingRow (40));
        layout->addRow (rows.back(), false);
    }
    layout->layoutNow();
    // width 256 - 8, controller inset 5 and 13 narrower; 10 + 6 x 40 + 5 x 10 + 5
    EXPECT_EQ (layout->contentComponent->getBounds(), juce::Rectangle<int> (0, 0, 248, 305));
    EXPECT_EQ (layout->layoutController->getBounds(), juce::Rectangle<int> (5, 0, 235, 305));
    // The content is 305 high in a view of 200, so a bar is needed vertically and not
    // horizontally.
    EXPECT_TRUE (layout->scroller->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (layout->scroller->getHorizontalScrollBar().isVisible());

    // Row 3 starts at 10 + 3 x 50 = 160, so the press lands at y 190, still inside the visible
    // 200.
    const auto start = window.positionOf (*rows[3], { 50, 30 });
    window.press (start);
    for (float dy : { 4.0f, 12.0f, 32.0f, 52.0f })
        window.dragTo (start.translated (0, -dy));
    EXPECT_EQ (layout->scroller->getViewPositionY(), 52); // 12 + 20 + 20: nothing until 8 px
    window.release (start.translated (0, -52));
    delete layout;
}

TEST (LayoutComponent, WithoutScrollBarNothingShowsAndADragDoesNotScroll)
{
    KitTestWindow window;
    auto* layout = new SxLayoutComponent (1, 0);
    window.app->getEffectControlComponent()->addAndMakeVisible (layout);
    layout->setBounds (0, 0, 256, 100);
    // 10 + 300 + 5 = 315 pixels of content in a view of 100: enough to scroll, so the missing bar
    // comes from the setting and not from the size.
    auto* row = new CountingRow (300);
    layout->addRow (row, false);
    layout->layoutNow();
    EXPECT_FALSE (layout->scroller->getVerticalScrollBar().isVisible());

    const auto start = window.positionOf (*row, { 50, 80 });
    window.press (start);
    window.dragTo (start.translated (0, -40));
    // Both moves go well beyond the 8 pixels at which a drag starts to scroll, so the offset of 0
    // is not due to a short drag.
    window.dragTo (start.translated (0, -70));
    window.release (start.translated (0, -70));
    EXPECT_EQ (layout->scroller->getViewPositionY(), 0);
    delete layout;
}

TEST (LayoutComponent, ShrinkingAtZeroMsIsImmediateAndGrowingIsNeverAnimated)
{
    KitTestWindow window;
    auto* layout = new SxLayoutComponent (1, 1);
    window.app->getEffectControlComponent()->addAndMakeVisible (layout);
    layout->setBounds (0, 0, 256, 400);
    auto* a = new CountingRow (40);
    auto* b = new CountingRow (100);
    layout->addRow (a, false);
    layout->addRow (b, false);
    layout->layoutNow();
    // 10 + 40 + 10 + 100 + 5 = 165. The later heights follow the same sum with the second row's
    // new height.
    EXPECT_EQ (layout->contentComponent->getHeight(), 165);

    b->setPositioner (nullptr); // the row changes its own height
    b->setSize (256, 20);
    layout->relayoutAnimated (0, false);
    // 165 - 80 = 85, reached before any message is pumped because the time given is 0.
    EXPECT_EQ (layout->contentComponent->getHeight(), 85);

    b->setSize (256, 200);
    layout->relayoutAnimated (300, false);
    // 10 + 40 + 10 + 200 + 5 = 265, although 300 ms were asked for. Content that grew slowly would
    // cut off its last row meanwhile.
    EXPECT_EQ (layout->contentComponent->getHeight(), 265); // at once

    b->setSize (256, 50);
    layout->relayoutAnimated (100, false); // shrinking glides over 500 ms
    // Still the old height right after the call, since the glide advances through the message
    // loop.
    EXPECT_EQ (layout->contentComponent->getHeight(), 265);
    EXPECT_TRUE (pumpUntil ([layout]
                            { return layout->contentComponent->getHeight() == 115; }));
    // The stack inside must end at the same height as the content around it: 10 + 40 + 10 + 50 + 5
    // = 115.
    EXPECT_EQ (layout->layoutController->getHeight(), 115);
    delete layout;
}

//==============================================================================
namespace
{
/** A list item that clicks as a button does: released over itself while it can be hit. */
struct ClickableItem : juce::Component
{
    // The items share one counter by reference, so it must outlive them.
    explicit ClickableItem (int& counter)
        : clicks (counter) {}
    void mouseUp (const juce::MouseEvent& e) override
    {
        // Goes through real hit-testing, so a release inside the item's bounds does not count
        // while something covers the item or keeps it from being hit.
        if (reallyContains (e.getPosition(), true))
            ++clicks;
    }
    int& clicks;
};

/** A vertical scroller over a 600-pixel list of items that count their clicks. */
struct ScrollerFixture
{
    explicit ScrollerFixture (KitTestWindow& w)
    {
        scroller = new SxScroller ("listScroller");
        scroller->horizontalDrag = false;
        w.app->addAndMakeVisible (scroller);
        scroller->setBounds (20, 20, 200, 200);
        auto* content = new juce::Component();
        content->setSize (200, 600);
        // The true hands the content to the scroller, which deletes it along with itself.
        scroller->setViewedComponent (content, true);
        for (int i = 0; i < 10; ++i)
        {
            auto* item = new ClickableItem (clicks);
            content->addAndMakeVisible (item);
            // Ten items of 60 fill the 600 pixels exactly. With a view of 200 the largest offset
            // is 400.
            item->setBounds (0, i * 60, 200, 60);
            buttons.push_back (item);
        }
        // The true includes nested children. Presses land on the items, so without this the
        // scroller would not hear of a drag that begins on one.
        content->addMouseListener (scroller, true);
    }

    // A fixture declared after its window is destroyed before it, so the scroller is gone before
    // the application component is.
    ~ScrollerFixture() { delete scroller; }

    SxScroller* scroller;
    std::vector<juce::Component*> buttons;
    int clicks = 0;
};

/** Records the view offsets a scroller's content passes through (content y is minus the offset). */
struct ContentMoves : juce::ComponentListener
{
    explicit ContentMoves (juce::Component& c)
        : content (c) { content.addComponentListener (this); }
    // The listener has to come off while the content still exists, so declare this after the
    // scroller it watches.
    ~ContentMoves() override { content.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component& c, bool moved, bool) override
    {
        // Changes of size alone are skipped. The sign is turned because content at y -30 means a
        // view offset of 30.
        if (moved)
            ys.push_back (-c.getY());
    }

    juce::Component& content;
    std::vector<int> ys;
};
} // namespace

TEST (Scroller, AShortPressClicksALongerDragScrollsWithoutClicking)
{
    KitTestWindow window;
    ScrollerFixture list (window);
    auto& item = *list.buttons[1];

    const auto start = window.positionOf (item, { 100, 30 });
    window.press (start);
    window.dragTo (start.translated (0, -6)); // within 8 px
    window.release (start.translated (0, -6));
    // The drag of 6 pixels stays below the threshold, so the release still reaches the item as a
    // click.
    EXPECT_EQ (list.clicks, 1);
    EXPECT_EQ (list.scroller->getViewPositionY(), 0);

    window.waitPastDoubleClick();
    window.press (start);
    window.dragTo (start.translated (0, -15));
    window.dragTo (start.translated (0, -30));
    window.release (start.translated (0, -30));
    // The content moved along with the pointer, so the release was over the same item. The
    // unchanged count shows that scrolling holds back the click.
    EXPECT_EQ (list.clicks, 1);
    // At least 30 rather than exactly 30, because a quick drag may coast on.
    EXPECT_GE (list.scroller->getViewPositionY(), 30);

    // The list is clickable again straight after.
    pumpMessages (400);
    window.waitPastDoubleClick();
    // Read after the motion has had time to settle, so that any change after the click would come
    // from the click.
    const auto visible = list.scroller->getViewPositionY();
    window.click (window.positionOf (*list.scroller, { 100, 100 }));
    EXPECT_EQ (list.clicks, 2);
    EXPECT_EQ (list.scroller->getViewPositionY(), visible);
}

TEST (Scroller, AQuickDragFlingsASlowOneStops)
{
    KitTestWindow window;
    ScrollerFixture list (window);
    auto& item = *list.buttons[2];

    // 10 px every 2 s: far below 0.07 px/ms
    const auto start = window.positionOf (item, { 100, 50 });
    window.press (start);
    for (float dy : { 10.0f, 20.0f, 30.0f })
    {
        // The wait is here to make time pass between the moves: 10 px in 2000 ms is 0.005 px/ms.
        window.waitPastDoubleClick();
        window.dragTo (start.translated (0, -dy));
    }
    const int afterSlowDrag = list.scroller->getViewPositionY();
    window.release (start.translated (0, -30));
    EXPECT_EQ (afterSlowDrag, 30);
    pumpMessages (200);
    // The same offset 200 ms after the release means that the slow drag left no motion behind.
    EXPECT_EQ (list.scroller->getViewPositionY(), afterSlowDrag);

    // 20 px every 10 ms: 2 px/ms, keeps going after the release, then stops
    window.waitPastDoubleClick();
    auto& next = *list.buttons[3];
    // The list stands at 30 now, so item 3 shows at 180 - 30 = 150 and the press is at y 160 in
    // the view.
    const auto from = window.positionOf (next, { 100, 10 });
    window.press (from);
    for (float dy : { 20.0f, 40.0f, 60.0f })
        window.dragTo (from.translated (0, -dy));
    // Taken before the release, so the further 30 pixels waited for below must come from the
    // fling.
    const int released = list.scroller->getViewPositionY();
    window.release (from.translated (0, -60));
    EXPECT_TRUE (pumpUntil ([&]
                            { return list.scroller->getViewPositionY() > released + 30; }));

    // a press stops the motion at once
    window.waitPastDoubleClick();
    window.press (window.positionOf (*list.scroller, { 100, 100 }));
    const int stopped = list.scroller->getViewPositionY();
    // The button is still held during this wait, so it is the press and not the release that
    // stopped the list.
    pumpMessages (100);
    EXPECT_EQ (list.scroller->getViewPositionY(), stopped);
    window.release (window.positionOf (*list.scroller, { 100, 100 }));
}

TEST (Scroller, SmoothScrollGlidesToTheClampedTarget)
{
    KitTestWindow window;
    ScrollerFixture list (window);
    // The result is false when the clamped target is where the view already stands, as there is
    // nothing to animate.
    EXPECT_FALSE (list.scroller->smoothScrollTo ({ 0, 0 }, false, false));
    EXPECT_FALSE (list.scroller->smoothScrollTo ({ 0, -50 }, false, false)); // clamps to here
    EXPECT_FALSE (list.scroller->smoothScrollTo ({ 500, 0 }, false, true)); // x clamps, y kept

    // Every step the glide takes moves the content; the steps are recorded as they happen,
    // so the check follows the animation however late its timer fires.
    ContentMoves moves (*list.scroller->getViewedComponent());
    EXPECT_TRUE (list.scroller->smoothScrollTo ({ 0, 250 }, true, false));
    EXPECT_TRUE (pumpUntil ([&]
                            { return list.scroller->getViewPositionY() == 250; }));
    // At least one step between the ends is required, so a jump straight to 250 would fail.
    EXPECT_TRUE (std::any_of (moves.ys.begin(), moves.ys.end(), [] (int y)
                              { return y > 0 && y < 250; }));
    // The recorded offsets may never go back, which rules out a glide that overshoots and returns.
    EXPECT_TRUE (std::is_sorted (moves.ys.begin(), moves.ys.end()));

    // 1000 is cut to 600 - 200 = 400, the last offset at which the content still fills the view.
    EXPECT_TRUE (list.scroller->smoothScrollTo ({ 0, 1000 }, true, false)); // ends at the bottom
    EXPECT_TRUE (pumpUntil ([&]
                            { return list.scroller->getViewPositionY() == 400; }));
}

//==============================================================================
TEST (TabController, ShowsTheBoundPageCrossFadingAndTakesItsHeight)
{
    KitTestWindow window;
    // The controller reads the chosen page through this address, so the variable must outlive it.
    // A change takes effect at the next update().
    int bound = 0;
    auto* tabs = new SxTabController (&bound, "maskTabs");
    window.app->addAndMakeVisible (tabs);
    const juce::String templateText ("10, 40, parent.width - 10, top + 300");
    tabs->setBounds (templateText);
    tabs->createPages (2, 10, 10);
    ASSERT_EQ (tabs->pages.size(), 2u);
    tabs->pages[0]->addRow (new CountingRow (40), false);
    tabs->pages[1]->addRow (new CountingRow (40), false);
    tabs->pages[1]->addRow (new CountingRow (40), false);
    for (auto* page : tabs->pages)
    {
        page->layoutNow();
        // Pages start out transparent, and none is shown before the first update().
        EXPECT_EQ (page->getAlpha(), 0.0f);
    }

    tabs->update();
    EXPECT_EQ (tabs->getBounds(), juce::Rectangle<int> (10, 40, window.app->getWidth() - 20, 50)); // 10 + 40
    // The stored expression still says top + 300: the page's height is applied without overwriting
    // the template.
    EXPECT_EQ (tabs->lastBoundsExpression, templateText);
    EXPECT_TRUE (pumpUntil ([tabs]
                            { return tabs->pages[0]->getAlpha() == 1.0f && tabs->shownIndex == 0; }));

    bound = 1;
    // Taken before the switch, so the measured time can be too long but never too short for the
    // check below.
    const auto switched = juce::Time::getMillisecondCounter();
    tabs->update();
    EXPECT_FALSE (tabs->pages[0]->isVisible()); // faded out through a proxy at once
    pumpMessages (100);

    // A loaded machine may have let more time pass than was pumped: the check holds only early.
    if (juce::Time::getMillisecondCounter() - switched < 200)
    {
        EXPECT_EQ (tabs->pages[1]->getAlpha(), 0.0f); // not before 210 ms
    }
    EXPECT_TRUE (pumpUntil ([tabs]
                            { return tabs->pages[1]->getAlpha() == 1.0f && tabs->shownIndex == 1; }));
    // The second page has two rows: 10 + 40 + 10 + 40 = 100.
    EXPECT_EQ (tabs->getHeight(), 100);
    window.app->setSize (700, 500);
    // After a resize the width follows the parent through the expression, while the height stays
    // that of the page and does not fall back to 300.
    EXPECT_EQ (tabs->getBounds(), juce::Rectangle<int> (10, 40, window.app->getWidth() - 20, 100));

    bound = 7; // from a damaged preset: no page, nothing read past the list
    tabs->update();
    // Longer than the 210 ms before a new page fades in, so a page shown by mistake would have
    // begun to appear.
    pumpMessages (300);
    // With no page to measure, the last height is kept and the page shown before is hidden.
    EXPECT_EQ (tabs->getHeight(), 100);
    EXPECT_FALSE (tabs->pages[1]->isVisible());
    delete tabs;
}

TEST (LayoutTeardown, DeletingAStackMidAnimationDeletesEveryRowAndStopsItsTimers)
{
    KitTestWindow window;
    auto* layout = new SxLayoutComponent (0, 1);
    window.app->getEffectControlComponent()->addAndMakeVisible (layout);
    layout->setBounds (0, 0, 256, 300);
    // Safe pointers, because the rows are to be checked after their deletion.
    std::vector<juce::Component::SafePointer<juce::Component>> rows;
    for (int i = 0; i < 4; ++i)
    {
        auto* row = new CountingRow (60);
        rows.emplace_back (row);
        layout->addRow (row, false);
    }
    auto* neverLaidOut = new CountingRow (30);
    layout->layoutNow();
    // Added after the layout, so this row is listed but not yet placed as a child. It must be
    // deleted with the stack all the same.
    layout->addRow (neverLaidOut, false);
    rows.emplace_back (neverLaidOut);
    layout->layoutController->requestVisibility (rows[1], false);
    // Row 3 shrinks from 60 to 10 and row 1 is on its way out, which outweighs the added row of
    // 30. The content therefore gets shorter, which is the case that glides.
    rows[3]->setPositioner (nullptr);
    rows[3]->setSize (256, 10);
    layout->relayoutAnimated (300, true); // fades, placement and the content glide all running
    // Short enough that the 350 ms wait and the 500 ms glide are still unfinished when the layout
    // is deleted.
    pumpMessages (60);
    delete layout;
    for (auto& r : rows)
        EXPECT_EQ (r.getComponent(), nullptr);
    // Longer than either of those times, so a timer left running would fire while the test can
    // still notice it.
    pumpMessages (800); // no phase may fire on the deleted stack
}
