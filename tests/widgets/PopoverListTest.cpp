// The pop-over list (sizes, separators, choosing, disabled items, dismissal, its own
// deletion) and the tiled buttons.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/lists/SxPopoverComboBox.h"
#include "widgets/lookandfeel/SxNoDisableButton.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
// Records what the list reports. With deleteOnChoice set it also deletes the list from inside the
// list's own callback, the hardest moment for the code that is still handling the click.
struct Choices : SxPopoverComboBoxCallback
{
    void popoverItemChosen (SxPopoverComboBox* box, int index) override
    {
        // The index is stored here and not in the box, so a test can still read it once the box is
        // gone.
        chosen.push_back (index);
        if (deleteOnChoice)
            delete box;
    }

    void popoverClosed (SxPopoverComboBox*) override { ++closed; }

    std::vector<int> chosen;
    int closed = 0;
    bool deleteOnChoice = false;
};

struct Fixture
{
    KitTestWindow window;
    juce::TextButton* anchor = nullptr;

    Fixture()
    {
        anchor = new juce::TextButton ("anchor");
        window.app->addAndMakeVisible (anchor);
        anchor->setBounds (100, 100, 60, 24);
    }

    // Opens a list the way most tests need it: callback and items are in place before showPopover.
    // The pointer returned does not own the box. A test either deletes it or lets a choice or a
    // dismissal free it, and must not do both.
    SxPopoverComboBox* open (Choices& choices, int count, int maxHeight)
    {
        auto* box = new SxPopoverComboBox ("popoverBox", 125, maxHeight, true);
        box->popoverCallback = &choices;
        for (int i = 0; i < count; ++i)
            box->addItem ("Item " + juce::String (i), 14, kitCaptionColour);
        box->showPopover (anchor);
        pumpMessages();
        return box;
    }

    // The point lies near the middle of a button 125 wide and 32 high, given in window coordinates
    // for click. The index is not checked, so it must name an existing item, and the box must
    // still be alive.
    juce::Point<float> itemPoint (SxPopoverComboBox& box, int index)
    {
        return window.positionOf (*box.items[(size_t) index]->button, { 60, 16 });
    }
};
} // namespace

TEST (PopoverList, HeightFollowsTheItemsUpToTheMaximum)
{
    struct Case
    {
        int items, maxHeight, expectedHeight;
    };

    // Each row takes 35: three rows need 105 and fit under 500, while twenty need 700 and are cut
    // to 200. The list component keeps its full height in both cases, and the scroll bar shows
    // just in the second.
    for (const auto& c : { Case { 3, 500, 105 }, Case { 20, 200, 200 } })
    {
        Fixture f;
        Choices choices;
        auto* box = f.open (choices, c.items, c.maxHeight);
        ASSERT_NE (box->callOutBox, nullptr);
        EXPECT_EQ (box->scroller->getWidth(), 125);
        EXPECT_EQ (box->scroller->getHeight(), c.expectedHeight);
        EXPECT_EQ (box->listComponent->getHeight(), 35 * c.items);
        EXPECT_EQ (box->scroller->getVerticalScrollBar().isVisible(), c.items * 35 > c.maxHeight);
        // The call-out lives inside the test window instead of opening a desktop window of its
        // own, which is why clicks sent to the window can reach it.
        EXPECT_EQ (box->callOutBox->getTopLevelComponent(), &f.window);
        EXPECT_TRUE (box->callOutBox->isCurrentlyModal (false));
        // Row 1 starts at 35, but its button is 32 high. The 3 pixels left over hold the
        // separator.
        EXPECT_EQ (box->items[1]->button->getBounds(), juce::Rectangle<int> (0, 35, 125, 32));
        EXPECT_EQ (box->items[1]->button->getName(), "1");
        EXPECT_EQ (box->getItemText (1), "Item 1");
        // An index one past the end or below zero gives an empty text, not a failure.
        EXPECT_EQ (box->getItemText (c.items), "");
        EXPECT_EQ (box->getItemText (-1), "");
        delete box;
    }
}

TEST (PopoverList, SeparatorSitsUnderEachItem)
{
    Fixture f;
    Choices choices;
    auto* box = f.open (choices, 3, 500);
    std::vector<juce::Rectangle<int>> separators;
    for (auto* child : box->listComponent->getChildren())
        if (dynamic_cast<juce::ImageComponent*> (child) != nullptr)
            separators.push_back (child->getBounds());
    ASSERT_EQ (separators.size(), 3u);
    // The line of row i lies at 35 * i + 33, just below the button: 33 for the first row, 2 * 35 +
    // 33 = 103 for the third. The 119 width leaves 3 free on either side of 125.
    EXPECT_EQ (separators[0], juce::Rectangle<int> (3, 33, 119, 1));
    EXPECT_EQ (separators[2], juce::Rectangle<int> (3, 103, 119, 1));
    delete box;
}

TEST (PopoverList, ClickingAnItemReportsItsIndexClosesAndFreesTheList)
{
    Fixture f;
    Choices choices;
    auto* box = f.open (choices, 3, 500);
    // A SafePointer turns null when its component is deleted, so the test can watch a box that
    // frees itself.
    juce::Component::SafePointer<juce::Component> alive (box);
    f.window.click (f.itemPoint (*box, 2));
    EXPECT_EQ (choices.chosen, std::vector<int> { 2 });
    // Read before messages are pumped: the click has already closed the call-out, but the box
    // itself is freed later from the message loop. After the pumpUntil below, box must not be
    // used.
    EXPECT_EQ (box->callOutBox, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // A choice is reported through popoverItemChosen alone; popoverClosed is kept for a dismissal
    // without a choice.
    EXPECT_EQ (choices.closed, 0);
}

TEST (PopoverList, ACallbackThatDeletesTheListIsSurvived)
{
    Fixture f;
    Choices choices;
    choices.deleteOnChoice = true;
    auto* box = f.open (choices, 3, 500);
    juce::Component::SafePointer<juce::Component> alive (box);
    f.window.click (f.itemPoint (*box, 0));
    // Already null without pumping, since the callback deleted the box during the click. From here
    // on box dangles, so the checks use choices and alive.
    EXPECT_EQ (alive, nullptr);
    EXPECT_EQ (choices.chosen, std::vector<int> { 0 });
    // Runs whatever the click left in the message queue, now that the box is gone; a leftover that
    // still touched it would show up here.
    pumpMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (PopoverList, DisabledItemLooksEnabledAndItsClickDoesNothing)
{
    Fixture f;
    Choices choices;
    // Built by hand because open() adds enabled items only.
    auto* box = new SxPopoverComboBox ("popoverBox", 125, 500, true);
    box->popoverCallback = &choices;
    box->addItem ("Open Image", 14, kitCaptionColour);
    box->addDisabledItem ("Open Project", 14, kitCaptionColour);
    box->showPopover (f.anchor);
    pumpMessages();

    // The caption is the button's first child. It is fetched separately because its look is what
    // must not change when the button is disabled.
    auto* enabledLabel = box->items[0]->button->getChildComponent (0);
    auto* disabledLabel = box->items[1]->button->getChildComponent (0);
    EXPECT_FALSE (box->items[1]->button->isEnabled());
    // Compares addresses: the label must use the one shared look-and-feel object, not an equal
    // copy.
    EXPECT_EQ (&disabledLabel->getLookAndFeel(), &getSharedNoDisableLookAndFeel());

    // Brightest caption pixel of each label: the disabled one is as bright.
    auto brightest = [] (juce::Component& c)
    {
        // Brightness is weighted by alpha, so a caption drawn half transparent scores half: white
        // at alpha 0.4 counts as 0.4, not 1.0. The maximum over the picture ignores the empty area
        // around the letters.
        const auto shot = c.createComponentSnapshot (c.getLocalBounds());
        float best = 0.0f;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                best = juce::jmax (best, shot.getPixelAt (x, y).getBrightness() * shot.getPixelAt (x, y).getFloatAlpha());
        return best;
    };
    EXPECT_GT (brightest (*enabledLabel), 0.9f);
    EXPECT_NEAR (brightest (*disabledLabel), brightest (*enabledLabel), 0.02f);

    f.window.click (f.itemPoint (*box, 1));
    EXPECT_TRUE (choices.chosen.empty());
    // The disabled item swallows the click without closing the list, so the same list can be used
    // for the next step.
    EXPECT_NE (box->callOutBox, nullptr);

    // Items are found by their text. A text that matches none changes nothing, as the click on
    // item 1 goes on to show.
    box->setItemEnabled ("Open Project", true);
    box->setItemEnabled ("no such item", false);
    f.window.click (f.itemPoint (*box, 1));
    EXPECT_EQ (choices.chosen, std::vector<int> { 1 });
    pumpMessages();
}

TEST (PopoverList, EscapeReportsClosedAndWithoutCallbackAClickDoesNothing)
{
    Fixture f;
    Choices choices;
    auto* box = f.open (choices, 3, 500);
    juce::Component::SafePointer<juce::Component> alive (box);
    f.window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // to the modal call-out, wherever the focus is
    // The report arrives during the key press itself; the box is freed only later, when messages
    // run.
    EXPECT_EQ (choices.closed, 1);
    EXPECT_TRUE (choices.chosen.empty());
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));

    auto* silent = f.open (choices, 3, 500);
    // Cleared after opening, so the list has nobody to report to when the click comes. It then
    // stays open and does not free itself, which leaves the deletion to the test. Deleting it must
    // also end the modal state.
    silent->popoverCallback = nullptr;
    f.window.click (f.itemPoint (*silent, 1));
    EXPECT_NE (silent->callOutBox, nullptr);
    EXPECT_TRUE (silent->callOutBox->isShowing());
    delete silent;
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (TiledButtons, TilesAreHalfTheirPictureSideBySide)
{
    KitTestWindow window;
    // Tiles are drawn at half the picture size: 200 x 80 becomes 100 x 40. Four side by side make
    // a strip of 400, and centring it in 600 starts it at (600 - 400) / 2 = 100.
    juce::Image face (juce::Image::ARGB, 200, 80, true);
    juce::Graphics (face).fillAll (juce::Colours::darkgrey);

    for (bool centred : { false, true })
    {
        auto* tiles = new SxTiledButtons (centred);
        window.app->addAndMakeVisible (tiles);
        tiles->setBounds (0, 0, 600, 40);
        for (int i = 0; i < 4; ++i)
            tiles->addButton (face, face, face, "Tile " + juce::String (i));
        // The extra image adds nothing to the strip's width, which stays at four tiles.
        tiles->addImage (face);
        tiles->buildTiles();

        ASSERT_NE (tiles->strip, nullptr);
        EXPECT_EQ (tiles->strip->getBounds(), juce::Rectangle<int> (centred ? 100 : 0, 0, 400, 40));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (tiles->tileButtons[i]->getBounds(), juce::Rectangle<int> (100 * i, 0, 100, 40));
            EXPECT_EQ (tiles->tileButtons[i]->getName(), juce::String (i));
            auto* label = dynamic_cast<juce::Label*> (tiles->tileButtons[i]->getChildComponent (0));
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getText(), "Tile " + juce::String (i));
        }
        tiles->buildTiles(); // again: the same buttons in a new strip
        // Four and not eight: a second build must not leave the buttons in the strip twice.
        EXPECT_EQ (tiles->strip->getNumChildComponents(), 4);
        delete tiles;
    }
}
