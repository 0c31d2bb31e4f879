// The share pop-over's content: section and row layout, the ids rows report, Escape,
// clearing, and the recommended picks.

#include "extras/share/SxProShareController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Records the chosen ids in order and counts the requests to close, so a test can tell a choice
// from a close and notice a repeated one.
struct RecordingShareCallback : public SxProShareDialogCallback
{
    void shareItemChosen (int commandId) override { chosen.push_back (commandId); }
    void shareMenuClosed() override { ++closed; }

    std::vector<int> chosen;
    int closed = 0;
};

// The height of 1640 leaves room for the rows of the layout tests without scrolling. The
// controller keeps a pointer to the callback, so the callback has to be declared first and outlive
// it.
std::unique_ptr<SxProShareController> makeController (RecordingShareCallback& callback)
{
    auto share = std::make_unique<SxProShareController> (&callback);
    share->setBounds (0, 0, 280, 1640);
    return share;
}

// Looks at direct children only and keeps their order, so index 0 is the one added first. An empty
// result makes the at (0) of the callers throw and not read a missing element.
std::vector<juce::Component*> childrenNamed (juce::Component& parent, const juce::String& name)
{
    std::vector<juce::Component*> found;

    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            found.push_back (child);

    return found;
}

juce::StringArray rowTitles (SxProShareController& share)
{
    juce::StringArray titles;

    for (const auto& item : share.getItems())
        titles.add (item->title);

    return titles;
}
} // namespace

// Follows the running position through two sections and one row. It starts at 8, and each check
// below is that position plus a fixed offset.
TEST (SharePopover, SectionsAndRowsFollowTheColumnRule)
{
    RecordingShareCallback callback;
    auto share = makeController (callback);
    share->buildContent();
    auto* content = share->getContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (share->getScroller()->getWidth(), 280);
    EXPECT_EQ (colourFromPackedKit (content->color), juce::Colours::white.withAlpha ((juce::uint8) 0)); // the column draws nothing

    // With the position at 8, the label goes to 8 - 10 = -2 and the line under it to 8 + 10 = 18.
    // The first section then moves the position on by 15, to 23.
    share->addSection ("Save");
    auto labels = childrenNamed (*content, "SxShareDialogButtonLabel");
    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (labels[0]->getBounds(), juce::Rectangle<int> (5, -2, 260, 20)); // margin - 15, 8 - 10
    const auto separator = content->getChildComponent (1)->getBounds();
    EXPECT_EQ (separator, juce::Rectangle<int> (10, 18, 260, 1)); // the bar is stored 2 high
    EXPECT_EQ (share->getNextY(), 23);

    share->addItem ("Save", {}, 0);
    // A row's button has its command id as its name, so the row with id 0 is found as "0". The
    // tests below rely on the same rule.
    auto* row = dynamic_cast<SxImageButton*> (childrenNamed (*content, "0").at (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (20, 23, 240, 32));
    EXPECT_EQ (row->getChildComponent (0)->getBounds(), juce::Rectangle<int> (5, 2, 28, 28));
    EXPECT_EQ (row->getChildComponent (1)->getBounds(), juce::Rectangle<int> (36, 7, 190, 20));
    // Child 3 is the line under the row, after the label, the first line and the button. It lies 5
    // below the row: 23 + 32 + 5 = 60. A row moves the position on by 45, from 23 to 68.
    EXPECT_EQ (content->getChildComponent (3)->getBounds(), juce::Rectangle<int> (23, 60, 247, 1));
    EXPECT_EQ (share->getNextY(), 68);

    // A later section starts 15 pixels lower than the running position would put it.
    share->addSection ("Social");
    labels = childrenNamed (*content, "SxShareDialogButtonLabel");
    ASSERT_EQ (labels.size(), 2u);
    EXPECT_EQ (labels[1]->getY(), 68 + 15 - 10);
    // The extra 15 and the section's own 15 add up: 68 + 15 + 15 = 98. The content ends 5 lower,
    // at 103.
    EXPECT_EQ (share->getNextY(), 98);
    EXPECT_EQ (content->getHeight(), 103);
    EXPECT_EQ (rowTitles (*share), juce::StringArray ({ "Save" }));
}

TEST (SharePopover, ARowClickReportsTheIdItsButtonCarriesAndEscapeAsksToClose)
{
    GuiTestWindow window (400, 500);
    RecordingShareCallback callback;
    auto share = makeController (callback);
    share->setSize (280, 400);
    window.addAndMakeVisible (*share);
    share->buildContent();
    share->addSection ("Send To...");

    for (int i = 0; i < 3; ++i)
        share->addItem ("Program " + juce::String (i), {}, 100 + i);

    auto* third = childrenNamed (*share->getContent(), "102").at (0);
    // The point (100, 16) is halfway down the 32-pixel row. The result is waited for, since the
    // report may come through the message loop after the click.
    window.click (window.positionOf (*third, { 100, 16 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! callback.chosen.empty(); }));
    EXPECT_EQ (callback.chosen, std::vector<int> ({ 102 }));
    // A choice does not ask to close as well; the two reports reach the callback separately.
    EXPECT_EQ (callback.closed, 0);

    pressKeyInto (window, *share, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&]
                            { return callback.closed == 1; }));
    // A key the pop-over does not use is returned as unhandled, so it can go on to another
    // component.
    EXPECT_FALSE (share->keyPressed (juce::KeyPress ('a')));

    window.removeChildComponent (share.get());
}

TEST (SharePopover, AScrollBarShowsOnlyWhenTheRowsDoNotFit)
{
    // One section and two rows: the rows end at 8 + 15 + 2 x 45 = 113, the column 5 lower.
    struct Case
    {
        int height, columnHeight;
        bool scrolls;
    };

    // Up to a height of 118 the column shrinks to the view, giving up part of its 5 spare pixels,
    // as long as the rows' end at 113 still fits. At 119 it keeps its full 118. At 112 the last
    // row would be cut, so the column returns to 118 and scrolls.
    for (const auto c : { Case { 113, 113, false }, Case { 116, 116, false }, Case { 118, 118, false }, Case { 119, 118, false }, Case { 112, 118, true }, Case { 60, 118, true } })
    {
        RecordingShareCallback callback;
        auto share = makeController (callback);
        share->buildContent();
        share->addSection ("Save");
        share->addItem ("Save", {}, 0);
        share->addItem ("Save Preset", {}, 2);
        ASSERT_EQ (share->getNextY(), 113);

        share->setSize (280, c.height);
        EXPECT_EQ (share->getScroller()->getHeight(), c.height);
        EXPECT_EQ (share->getContent()->getHeight(), c.columnHeight) << c.height;
        EXPECT_EQ (share->getScroller()->getVerticalScrollBar().isVisible(), c.scrolls) << c.height;
        EXPECT_FALSE (share->getScroller()->getHorizontalScrollBar().isVisible());

        // A row added later lengthens the column again: now it scrolls.
        share->addItem ("Follow Us", {}, 8);
        // The new row takes the position from 113 to 158, and the spare 5 make 163. That is more
        // than the tallest case of 119, so the bar shows for every height in the list.
        EXPECT_EQ (share->getContent()->getHeight(), 163);
        EXPECT_TRUE (share->getScroller()->getVerticalScrollBar().isVisible()) << c.height;
    }
}

TEST (SharePopover, ClearingEmptiesTheColumnAndDoesNothingBeforeItWasBuilt)
{
    RecordingShareCallback callback;
    auto share = makeController (callback);
    // A value that differs from the default of 8, so a reset would be visible. Clearing leaves it
    // at 3 before the content is built and sets it back to 8 afterwards.
    share->itemGap = 3;
    share->clearItems(); // never built: nothing changes
    EXPECT_EQ (share->itemGap, 3);
    EXPECT_TRUE (share->isOpaque());

    share->buildContent();
    EXPECT_FALSE (share->isOpaque());
    share->addSection ("Save");
    share->addItem ("Save", {}, 0);
    share->clearItems();

    EXPECT_FALSE (share->isContentBuilt());
    EXPECT_EQ (share->getScroller(), nullptr);
    EXPECT_EQ (share->getContent(), nullptr);
    EXPECT_EQ (share->getNumChildComponents(), 0);
    EXPECT_TRUE (share->getItems().empty());
    // The position is back at its starting value, so content built again would begin at the top
    // and not below the rows that were removed.
    EXPECT_EQ (share->getNextY(), 8);
    EXPECT_EQ (share->itemGap, 8);
    EXPECT_TRUE (share->isOpaque());
}

TEST (SharePopover, RecommendedAppsShowAllOfThreeInOrderAndThreeDistinctOfMore)
{
    RecordingShareCallback callback;

    // The counts cover the separate paths: none, exactly as many as are shown, one more than that,
    // and clearly more.
    for (const int candidates : { 0, 3, 4, 7 })
    {
        auto share = makeController (callback);
        share->buildContent();

        for (int i = 0; i < candidates; ++i)
            share->recommendedApps.push_back ({ "App " + juce::String (i), {} });

        share->addRecommendedApps();
        const auto titles = rowTitles (*share);

        if (candidates == 0)
        {
            // An unchanged position means that not even the section title was added for an empty
            // list.
            EXPECT_EQ (share->getNextY(), 8);
            continue;
        }

        ASSERT_EQ (titles.size(), 3) << candidates;

        if (candidates == 3)
        {
            EXPECT_EQ (titles, juce::StringArray ({ "App 0", "App 1", "App 2" }));
        }

        // With more than three candidates the choice and its order are left open, so the check is
        // that no app appears twice. A set drops duplicates, and a repeated pick would make it
        // smaller than 3.
        const std::set<juce::String> distinct (titles.begin(), titles.end());
        EXPECT_EQ (distinct.size(), 3u);

        // The ids follow the row's place among the three and not its place among the candidates,
        // so whoever handles an id has to look up the picked list.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (share->getItems()[(size_t) i]->commandId, SxProShareController::recommendedAppFirstId + i);

        EXPECT_EQ (childrenNamed (*share->getContent(), "SxShareDialogButtonLabel").size(), 1u); // the section title
    }
}
