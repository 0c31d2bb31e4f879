// Segment bars: widths, selection, the two picture sets, dimming, clicks through the
// window, and the labelled row bound to a model int.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/segments/SxScrollingSegmentController.h"
#include "widgets/segments/SxSegmentController.h"

#include <gtest/gtest.h>

namespace
{
// Serves both kinds of control: a bare bar reports the index chosen, the labelled row reports
// itself as the component that changed.
struct ReportLog : SegmentControllerCallback, SxControlChangedCallback
{
    void segmentChanged (int index, juce::Component*) override { indices.push_back (index); }
    void controlChanged (juce::Component* c) override { changed.push_back (c); }
    std::vector<int> indices;
    std::vector<juce::Component*> changed;
};

/** A real click: buttons ask the pointer where it is, so it is moved there first. */
void clickAt (KitTestWindow& window, juce::Point<float> pos)
{
    // The desktop takes screen coordinates, while click takes window coordinates, so just this
    // call converts the point.
    juce::Desktop::setMousePosition (window.localPointToGlobal (pos).roundToInt());
    pumpMessages (20);
    // Two clicks in quick succession at one spot would count as a double click; waiting makes each
    // a separate single click.
    window.waitPastDoubleClick();
    window.click (pos);
}

// Builds in the order the bar needs: bounds, then texts, then the buttons, which are sized from
// the bounds. The bar is a child of parent, but the caller must see to its deletion, directly or
// through an owning parent.
SegmentController* makeBar (juce::Component& parent, bool fit, int width, int height, juce::StringArray texts)
{
    auto* bar = new SegmentController (fit);
    parent.addAndMakeVisible (bar);
    bar->setBounds (10, 10, width, height);
    for (auto& t : texts)
        bar->addItems (t, 1);
    bar->buildButtons();
    return bar;
}
} // namespace

TEST (SegmentController, SplitsTheWidthAndClampsTheSelection)
{
    KitTestWindow window;
    auto* bar = makeBar (*window.app, false, 200, 27, { "One", "Two", "Three" });
    ASSERT_EQ (bar->segmentButtons.size(), 3u);
    // (200 - 10) / 3 = 63; the last reaches the right edge
    EXPECT_EQ (bar->segmentButtons[0]->getBounds(), juce::Rectangle<int> (0, 0, 63, 27));
    EXPECT_EQ (bar->segmentButtons[1]->getBounds(), juce::Rectangle<int> (63, 0, 63, 27));
    EXPECT_EQ (bar->segmentButtons[2]->getBounds(), juce::Rectangle<int> (126, 0, 74, 27));
    // The class follows the position in the bar: the first and last segments have their own types
    // for the outer ends, and those between share the centre type.
    EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (bar->segmentButtons[0]), nullptr);
    EXPECT_NE (dynamic_cast<SxSegmentCenterButton*> (bar->segmentButtons[1]), nullptr);
    EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (bar->segmentButtons[2]), nullptr);
    EXPECT_EQ (bar->getSelectedIndex(), 0);

    // An index out of range on either side selects the last segment. The -1 neither keeps the
    // earlier selection 0 nor clears it.
    bar->setSelectedIndex (-1);
    EXPECT_EQ (bar->getSelectedIndex(), 2);
    bar->setSelectedIndex (9);
    EXPECT_EQ (bar->getSelectedIndex(), 2);

    bar->clearItems();
    EXPECT_TRUE (bar->segmentButtons.empty());
    // The second argument is a count: "a" is added twice. An empty text is replaced by the
    // segment's number in the whole bar, counted from 1, so after two items the next three read 3,
    // 4 and 5.
    bar->addItems ("a", 2);
    bar->addItems ({}, 3);
    EXPECT_EQ (bar->itemTexts, (std::vector<juce::String> { "a", "a", "3", "4", "5" }));
    bar->setItemText (7, "x"); // names no segment: nothing
    delete bar;
}

TEST (SegmentController, PicksThePictureSetByHeightAndDimsOnlyWithADisabledParent)
{
    KitTestWindow window;
    auto* holder = new SxComponent ({}); // owns the bars
    window.app->addAndMakeVisible (holder);
    holder->setBounds (0, 0, 400, 200);
    auto* small = makeBar (*holder, true, 200, 26, { "a", "b" });
    auto* tall = makeBar (*holder, true, 200, 27, { "a", "b" });
    // Both bars are made at (10, 10); this one is moved down so that they do not cover each other.
    tall->setTopLeftPosition (10, 60);
    // One pixel decides: height 26 takes the small pictures, 27 the phone set.
    EXPECT_STREQ (small->segmentButtons[0]->imagesForHeight (26).left->name, "seg_small_L_left");
    EXPECT_STREQ (tall->segmentButtons[1]->imagesForHeight (27).centreActive->name, "seg_phone_center_active");

    // Sampled at half the bar's height and compared by alpha, because dimming changes the opacity
    // and not the colour. The check for more than 200 makes sure the pixel lies on a segment and
    // not on an empty spot.
    const auto before = KitTestWindow::pixelOf (*tall, 150, 13);
    EXPECT_GT (before.getAlpha(), 200);
    tall->setEnabled (false); // clicks only
    EXPECT_EQ (KitTestWindow::pixelOf (*tall, 150, 13), before);
    holder->setEnabled (false);
    // Dimming multiplies the opacity by 0.4, so 255 would become 102. The tolerance of 3 absorbs
    // rounding.
    EXPECT_NEAR (KitTestWindow::pixelOf (*tall, 150, 13).getAlpha(), before.getAlpha() * 0.4, 3);
    delete holder;
}

TEST (SegmentController, AClickSelectsAndReportsOnceWhileClicksAreTaken)
{
    KitTestWindow window;
    ReportLog log;
    auto* bar = makeBar (*window.app, true, 240, 27, { "Fold", "Crease", "Crumple" });
    bar->callback = &log;

    clickAt (window, window.positionOf (*bar, { 120, 13 }));
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    clickAt (window, window.positionOf (*bar, { 120, 13 })); // already selected
    // The click on the segment already selected adds no second entry.
    EXPECT_EQ (log.indices, std::vector<int> ({ 1 }));

    bar->setEnabled (false);
    clickAt (window, window.positionOf (*bar, { 200, 13 }));
    // A disabled bar ignores the pointer: x = 200 of 240 lies beyond the second segment, yet the
    // selection stays at 1 and nothing is reported.
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    EXPECT_EQ (log.indices.size(), 1u);
    delete bar;
}

TEST (LabelSegmentController, ShowsTheModelSilentlyAndWritesChoices)
{
    KitTestWindow window;
    ReportLog log;
    // The row holds a pointer to this int, so the int must stay alive for as long as it is bound.
    int model = 2;
    auto* row = new SxLabelSegmentController ("foldStyleSegments", "Style", &model, false, false);
    row->changeCallback = &log;
    window.app->getEffectControlComponent()->addAndMakeVisible (row);
    row->setBounds (0, 10, 256, 50);
    EXPECT_EQ (row->segmentController->getBounds(), juce::Rectangle<int> (8, 20, 248, 27));
    for (auto* t : { "Soft", "Sharp", "Torn" })
        row->addItem (t);
    row->buildButtons();
    // Copies the model into the bar. This is the direction that must stay silent: a report here
    // would look like a choice by the user.
    row->update();
    EXPECT_EQ (row->segmentController->getSelectedIndex(), 2);
    EXPECT_TRUE (log.changed.empty());

    clickAt (window, window.positionOf (*row->segmentController->segmentButtons[0], { 20, 13 }));
    // One click has to reach three places: the model, the row's own selectedIndex and the
    // listener, which is handed the row and not the bar inside it.
    EXPECT_EQ (model, 0);
    EXPECT_EQ (row->selectedIndex, 0);
    EXPECT_EQ (log.changed, std::vector<juce::Component*> ({ row }));

    row->setValuePointer (nullptr); // without a model choices are still reported
    clickAt (window, window.positionOf (*row->segmentController->segmentButtons[1], { 20, 13 }));
    EXPECT_EQ (log.changed.size(), 2u);
    // Segment 1 was chosen and reported, but the int still holds 0, so the row has let go of the
    // old pointer.
    EXPECT_EQ (model, 0);
    delete row;
}

TEST (LabelSegmentController, CaptionBesideMovesTheBarRightOfIt)
{
    KitTestWindow window;
    auto* row = new SxLabelSegmentController ("unitsSegments", "Units", nullptr, true, true);
    window.app->addAndMakeVisible (row);
    row->setBounds (0, 0, 256, 30);
    // The caption's width depends on the font, so it is measured instead of written down. With a
    // width of 30 the bar would start at 35 and be 256 - 30 - 5 = 221 wide.
    const int w = row->label->getTextWidth();
    EXPECT_EQ (row->label->getPosition(), juce::Point<int> (0, 3));
    EXPECT_EQ (row->segmentController->getBounds(), juce::Rectangle<int> (w + 5, 0, 256 - w - 5, 22));
    delete row;
}

TEST (LabelSegmentController, ItemsTextRoundTrips)
{
    SxLabelSegmentController row ("s", "S", nullptr, false, false);
    row.setSize (256, 50);
    // Each case gives the text set, the segments it must produce and the text read back. Only the
    // first comes back unchanged. A single "a" is padded with blanks to three segments and an
    // empty text to two; an empty part between commas is dropped, while an empty first part
    // becomes its number, "1".
    const struct
    {
        const char* text;
        std::vector<juce::String> segments;
        const char* joined;
    } cases[] = {
        { "a,b,c", { "a", "b", "c" }, "a,b,c" },
        { "a", { "a", " ", " " }, "a, , " },
        { "", { " ", " " }, " , " },
        { "a,,b", { "a", "b" }, "a,b" },
        { ",b", { "1", "b" }, "1,b" },
    };
    for (const auto& c : cases)
    {
        // The same row is used for each case, so this call must replace the earlier segments. It
        // also builds the buttons: buildButtons is not called here, yet the counts must agree.
        row.setItemsFromText (c.text);
        EXPECT_EQ (row.segmentController->itemTexts, c.segments) << c.text;
        EXPECT_EQ (row.segmentController->segmentButtons.size(), c.segments.size());
        EXPECT_EQ (row.getItemsText(), juce::String (c.joined)) << c.text;
    }
}

//==============================================================================
namespace
{
struct SegmentLog : SegmentControllerCallback
{
    void segmentChanged (int index, juce::Component*) override { reports.push_back (index); }
    std::vector<int> reports;
};

// Makes a strip whose segments have a fixed width, unlike makeBar, where the bar's width is shared
// out. segmentWidth must be set before buildButtons. The caller takes over the pointer; the tests
// hold it in a unique_ptr.
SxScrollingSegmentController* makeStrip (juce::Component& parent, bool centre, int width, int count, int segmentWidth)
{
    auto* bar = new SxScrollingSegmentController (centre);
    parent.addAndMakeVisible (bar);
    bar->setBounds (20, 20, 10, 30); // the segments take the height it has now
    bar->segmentWidth = segmentWidth;
    for (int i = 0; i < count; ++i)
        bar->addItem ("Item " + juce::String (i + 1));
    bar->buildButtons();
    bar->setSize (width, 30); // the owner places it after building: the strip settles in
    return bar;
}
} // namespace

TEST (ScrollingSegmentController, ArrowsScrollByOneSegmentAndNeverChooseSegmentZero)
{
    KitTestWindow window;
    SegmentLog log;
    // Declared after window and log, so it is destroyed before them and its parent and callback
    // outlive it.
    std::unique_ptr<SxScrollingSegmentController> bar (makeStrip (*window.app, false, 300, 6, 100));
    bar->callback = &log;
    ASSERT_EQ (bar->segmentButtons.size(), 6u);
    // Six segments of 100 make 600, more than the 300 available. The visible part gives up 30 on
    // each side for the arrows: 300 - 60 = 240.
    EXPECT_EQ (bar->stripContent->getWidth(), 600);
    EXPECT_EQ (bar->strip->getBounds(), juce::Rectangle<int> (30, 0, 240, 30));
    EXPECT_EQ (bar->segmentButtons[3]->getBounds(), juce::Rectangle<int> (300, 0, 100, 30));
    EXPECT_EQ (bar->getSelectedIndex(), 0);
    // At the left end there is nothing to scroll back to, so that arrow is hidden until the strip
    // has moved.
    EXPECT_FALSE (bar->leftArrowButton->isVisible());
    EXPECT_TRUE (bar->rightArrowButton->isVisible());

    window.clickWithPointer (window.positionOf (*bar->segmentButtons[1], { 50, 15 }));
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    window.clickWithPointer (window.positionOf (*bar->rightArrowButton, { 15, 15 }));
    // The scroll takes time, so the test pumps messages until the view has moved by one segment,
    // 100. The selection must not follow it.
    EXPECT_TRUE (pumpUntil ([&]
                            { return bar->strip->getViewPositionX() == 100; }));
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    EXPECT_TRUE (bar->leftArrowButton->isVisible());

    window.clickWithPointer (window.positionOf (*bar->leftArrowButton, { 15, 15 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return bar->strip->getViewPositionX() == 0; }));
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    EXPECT_EQ (log.reports, (std::vector<int> { 1 })); // the arrows reported nothing

    // Here a click on the selected segment is reported a second time, whereas SegmentController
    // stays silent.
    window.clickWithPointer (window.positionOf (*bar->segmentButtons[1], { 50, 15 })); // reports again
    bar->setEnabled (false);
    window.clickWithPointer (window.positionOf (*bar->segmentButtons[2], { 50, 15 }));
    EXPECT_EQ (log.reports, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (bar->getSelectedIndex(), 1);
    // An index past the end is ignored and the selection kept, whereas SegmentController moves to
    // its last segment.
    bar->setSelectedIndex (6); // names no segment
    EXPECT_EQ (bar->getSelectedIndex(), 1);
}

TEST (ScrollingSegmentController, ANarrowStripIsCentredWithoutArrows)
{
    KitTestWindow window;
    std::unique_ptr<SxScrollingSegmentController> bar (makeStrip (*window.app, true, 300, 2, 100));
    // Two segments need 200 of 300, so no room is set aside for arrows and the strip starts at
    // (300 - 200) / 2 = 50.
    EXPECT_EQ (bar->strip->getBounds(), juce::Rectangle<int> (50, 0, 200, 30));
    EXPECT_FALSE (bar->leftArrowButton->isVisible());
    EXPECT_FALSE (bar->rightArrowButton->isVisible());
    EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (bar->segmentButtons[0]), nullptr);
    EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (bar->segmentButtons[1]), nullptr);
    bar->clearItems();
    EXPECT_TRUE (bar->segmentButtons.empty());
    // The buttons must leave the strip's content as well as the list; otherwise old segments would
    // still be drawn.
    EXPECT_EQ (bar->stripContent->getNumChildComponents(), 0);
}
