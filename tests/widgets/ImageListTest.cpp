// Image lists: grid layout, item sources, selection by name, the pop-out, the call-out
// panel, reporting, hover previews and the multi-selection variant.

#include "core/resources/SxImageStore.h"
#include "tests/widgets/ImageListTestSupport.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

namespace
{
/** The effect panels' form: a 30 x 30 closed-state button that slides a 256-px grid in. */
GenericImageList* addPopOutList (KitTestWindow& window, EmbeddedItems& items, ReportLog* log, bool fullWindow = false)
{
    window.loadPhoto(); // without one the application keeps its panels disabled after modal steps
    // The list is a raw pointer because a JUCE parent doesn't own the children added to it. The
    // caller has to delete it before `window` goes out of scope, and `items` and `log` must
    // outlive it.
    auto* list = new GenericImageList (fullWindow, false, {}, false);
    list->setName ("textureImageList");
    items.fill (*list);
    list->columns = 3;
    list->rows = 0;
    // Only a starting value: when a column count is set, the grid rule works the size out again
    // from the scroller width. With three columns in the 306-px pop-out, 65 becomes 67.
    list->thumbnailSize = 65;
    list->popsOut = true;
    list->title = "Paper Texture";
    list->callback = log;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (100, 100, 30, 30);
    // Comes last because the grid, the closed button and the pop-out are built from the fields,
    // items and bounds set above.
    list->rebuild();
    return list;
}

// Writes the user setting behind the pop-out's check box. Tests that depend on a particular value
// call this before they build the list, so that they don't rely on whatever value is already
// stored.
void setAutoClose (KitTestWindow& window, bool on)
{
    window.app->getUserSettings()->setValue ("shouldCloseImageList", on);
}

// Opens the list with a real click and returns once the slide-in has ended. A pop-out that appears
// without sliding passes the wait at once. Nothing here checks that the list opened, so callers
// assert `isOpen()` themselves.
void openList (KitTestWindow& window, GenericImageList& list)
{
    window.click (window.positionOf (*list.closedButton, { 15, 15 }));
    // The lambda reads `popOut` afresh on each check. That matters for lists that build their
    // items on open, where the pointer is still null before the click.
    pumpUntil ([&]
               { return ! list.animator.isAnimating (list.popOut); });
}

// Clicks a thumbnail 20 px in from its top left corner. The index isn't checked, so it must be
// below `itemButtons.size()`, and a list that builds its items on open has to be open first.
void clickItem (KitTestWindow& window, GenericImageList& list, int index)
{
    // Lets the double-click interval run out, so that this click isn't joined to the one before
    // it. Opening a list and then picking, or clicking one thumbnail twice, would otherwise risk
    // arriving as a double click.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*list.itemButtons[(size_t) index], { 20, 20 }));
}
} // namespace

//==============================================================================
TEST (ImageListGrid, APopOutOfThreeColumnsPlacesThumbnailsByTheGridRule)
{
    KitTestWindow window;
    EmbeddedItems items (5);
    ReportLog log;
    auto* list = addPopOutList (window, items, &log);

    // pop-out 256 + 50 wide; scroller 306 - 50 - 4 = 254; cell (254 - 16) / 3 = 79;
    // thumbnails 79 - 12 = 67; gap (254 - 3 x 67) / 4 = 13
    ASSERT_NE (list->scroller, nullptr);
    EXPECT_EQ (list->popOut->getWidth(), 306);
    EXPECT_EQ (list->scroller->getWidth(), 254);
    EXPECT_EQ (list->thumbnailSize, 67);
    ASSERT_EQ (list->itemButtons.size(), 5u);

    // Each step is thumbnail plus gap, 67 + 13 = 80, starting at the gap of 13 across and at 5
    // down. Item 4 is in column 1 of row 1, which gives 13 + 80 = 93 and 5 + 80 = 85.
    const int expectedX[] = { 13, 93, 173, 13, 93 };
    const int expectedY[] = { 5, 5, 5, 85, 85 };

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (list->itemButtons[i]->getBounds(), juce::Rectangle<int> (expectedX[i], expectedY[i], 67, 67)) << i;
        // Button names are the zero-based index, whereas the badge drawn on a thumbnail counts
        // from one.
        EXPECT_EQ (list->itemButtons[i]->getName(), juce::String ((int) i));
    }

    // the last row is still open when the items run out, so the content closes it
    EXPECT_EQ (list->insideComponent->getHeight(), 85 + 13 + 67);
    // The frame surrounds the selected thumbnail by 3 px on each side. Item 0 at (13, 5) with size
    // 67 gives (10, 2) and 67 + 6 = 73.
    EXPECT_EQ (list->selectionFrame->getBounds(), juce::Rectangle<int> (10, 2, 73, 73));
    EXPECT_EQ (list->popOut->getParentComponent(), nullptr); // attached only while open
    // The closed button is inset by 2 px inside the 30 x 30 list: 30 - 2 x 2 = 26.
    EXPECT_EQ (list->closedButton->getBounds(), juce::Rectangle<int> (2, 2, 26, 26));
    delete list;
}

// An inline list lays its grid out over its own width. A column count of 0 is treated as one
// column and written back to the field, so the first two cases must give the same result.
TEST (ImageListGrid, ColumnSettingsAndInsetThumbnails)
{
    struct Case
    {
        int columns, rows;
        bool inset;
        // In the one-column cases the second item falls below the first, at 5 + 14 + 188 = 207. In
        // the inset case it stays in the first row: x is 9 + 13 + 88 + 4 = 114, the same as 13 +
        // 88 + 13 without the inset, while y moves from 5 to 9.
        int expectedColumns, firstX, secondX, secondY;
    };

    // inline list 216 wide: one column: cell 200, thumbnail 188, gap (216 - 188) / 2 = 14;
    // two columns: cell 100, thumbnail 88, gap (216 - 176) / 3 = 13
    const Case cases[] = {
        { 0, 0, false, 1, 14, 14, 5 + 14 + 188 },
        { 1, 0, false, 1, 14, 14, 5 + 14 + 188 },
        { 2, 0, true, 2, 13, (13 - 4) + 13 + 88 + 4, 5 + 4 },
    };

    for (const auto& c : cases)
    {
        // Window, items and list are new for each case, since `rebuild()` writes results such as
        // the column count back into the list. The list is declared last and so is destroyed
        // before the window that shows it.
        KitTestWindow window;
        EmbeddedItems items (3);
        GenericImageList list (false, false, {}, false);
        items.fill (list);
        list.columns = c.columns;
        list.rows = c.rows;
        list.insetThumbnails = c.inset;
        window.app->addAndMakeVisible (list);
        list.setBounds (10, 10, 216, 300);
        list.rebuild();

        EXPECT_EQ (list.columns, c.expectedColumns);
        EXPECT_FALSE (list.horizontal);
        EXPECT_EQ (list.itemButtons[0]->getX(), c.firstX);
        EXPECT_EQ (list.itemButtons[1]->getX(), c.secondX);
        EXPECT_EQ (list.itemButtons[1]->getY(), c.secondY);
    }
}

TEST (ImageListGrid, NumberBadgesShowOneBasedIndexes)
{
    KitTestWindow window;
    EmbeddedItems items (3);
    GenericImageList list (false, false, {}, false);
    items.fill (list);
    list.columns = 3;
    window.app->addAndMakeVisible (list);
    list.setBounds (10, 10, 256, 200);
    list.rebuild();

    juce::Label* badge = nullptr;

    // The badge is a child of the thumbnail button and is found by name. The cast leaves `badge`
    // null if that child isn't a label, and the assertion below then stops the test before it is
    // used.
    for (auto* c : list.itemButtons[2]->getChildren())
        if (c->getName() == "numberLabel")
            badge = dynamic_cast<juce::Label*> (c);

    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badge->getText(), "3");
    EXPECT_EQ (badge->getName(), "numberLabel");
    // Uses the size that `rebuild()` settled on. By the grid rule a 256-px list with three columns
    // has cells of (256 - 16) / 3 = 80 and thumbnails of 68, so the size is 20.4 cut to 20 and the
    // badge is 24 wide.
    const int size = (int) (0.3 * list.thumbnailSize);
    EXPECT_EQ (badge->getBounds().getCentre(), list.itemButtons[2]->getLocalBounds().getCentre());
    EXPECT_EQ (badge->getWidth(), size + 4);
}

//==============================================================================
TEST (ImageListSource, AMissingArchiveFolderBuildsAnEmptyGridWithTheDragPicture)
{
    KitTestWindow window;
    auto* list = new GenericImageList (false, false, {}, false);
    // An empty database name selects the archive folder as the source instead of a store table. A
    // folder that doesn't exist leaves the list with zero items, and `rebuild()` must still make
    // the closed button.
    list->setSource ("NoSuchThumbnailFolder", {});
    list->popsOut = true;
    list->columns = 3;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (10, 40, 30, 30);
    list->rebuild();

    EXPECT_EQ (list->itemCount, 0);
    EXPECT_TRUE (list->itemButtons.empty());
    ASSERT_NE (list->closedButton, nullptr);
    // `juce::Image` compares the shared pixel data, not the pixel values, so this passes only if
    // the button holds the same image that `getKitImage` returns.
    EXPECT_EQ (list->closedButton->getNormalImage(), getKitImage (uiImageDragImageHereSmaller));
    delete list;
}

// Covers a store table as the source: its keys become the item names, its thumbnails go through
// the image cache, and names that are refused give an empty list without creating files.
TEST (ImageListSource, StoreTablesListTheirKeysAndRefusedNamesTouchNothing)
{
    KitTestWindow window;
    const juce::String database = "imageListTest.db";
    ASSERT_TRUE (writeImageStoreImage (solidImage (20, 10, 0x102030FF), "first", "Swatches", database).wasOk());
    ASSERT_TRUE (writeImageStoreImage (solidImage (20, 10, 0x405060FF), "second", "Swatches", database).wasOk());

    GenericImageList list (false, false, {}, false);
    list.setSource ("Swatches", database);
    EXPECT_EQ (list.itemCount, 2);
    ASSERT_EQ (list.itemNames.size(), 2u);
    EXPECT_EQ (list.itemNames[1], "second");

    // thumbnails are decoded once and then found under source name + item name
    window.app->addAndMakeVisible (list);
    list.setBounds (0, 0, 200, 200);
    list.rebuild();
    EXPECT_TRUE (juce::ImageCache::getFromKey ("Swatchessecond").isValid());
    // Comparing the pixel data pointers proves that the list hands out the cached image itself. A
    // second decode would give equal pixels at a different address.
    EXPECT_EQ (list.getItemImage (1, true).getPixelData(), juce::ImageCache::getFromKey ("Swatchessecond").getPixelData());

    const auto folder = juce::File (getImageStorePath (database)).getParentDirectory();
    // Counts files and folders recursively, so a database file or a subfolder created by the
    // refused names below would change the number.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    // One bad table name with a good database, then two database names that contain a path. Each
    // must leave the list empty, just as a source without items would.
    for (const auto& [table, db] : { std::pair<juce::String, juce::String> { "x; DROP TABLE Swatches", database },
                                     { "Swatches", "../escape.db" },
                                     { "Swatches", "sub/dir.db" } })
    {
        GenericImageList refused (false, false, {}, false);
        refused.setSource (table, db);
        EXPECT_EQ (refused.itemCount, 0) << table << " " << db;
        EXPECT_TRUE (refused.itemNames.empty());
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    // A file made from "../escape.db" would land one level above the folder counted above, so that
    // count can't reveal it and it needs its own check.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escape.db").exists());
    // Both rows are still there, so the table name with SQL in it was never run as a statement.
    EXPECT_EQ (countImageStoreKeys ("Swatches", database), 2);
}

TEST (ImageListSource, FolderImagesMatchJpgInAnyCase)
{
    // The random suffix keeps the folder apart from one left behind by an earlier run. It is
    // created next to the test executable, which is where `findFolderImages` looks up a plain
    // folder name.
    const auto folderName = "imageListFolder" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile (folderName);
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory().wasOk());

    // The files hold a single letter and aren't images, so only the name can decide. The subfolder
    // is searched too; "e.jpeg" has a different extension, and "fjpg" lacks the dot.
    for (const auto* name : { "a.jpg", "b.JPG", "sub/c.Jpg", "d.png", "e.jpeg", "fjpg" })
        folder.getChildFile (name).replaceWithText ("x");

    auto found = GenericImageList::findFolderImages (folderName);
    juce::StringArray names;

    for (const auto& f : found)
        names.add (f.getFileName());

    // Directory order differs between file systems, so the names are sorted before they are
    // compared.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString (","), "a.jpg,b.JPG,c.Jpg");
    folder.deleteRecursively();
}

//==============================================================================
TEST (ImageListSelection, NamesAreComparedWithoutFolderAndExtension)
{
    // `store` selects how names are compared. Without it, folder and extension are dropped and an
    // unknown name falls back to item 0. With it, the whole name must match and an unknown name
    // gives -1, meaning nothing is selected.
    struct Case
    {
        const char* name;
        bool store;
        int expected;
    };

    const Case cases[] = {
        { "C:\\Textures\\Item2.jpg", false, 2 },
        { "/home/user/textures/Item1.png", false, 1 },
        { "Item3", false, 3 },
        { "Nothing", false, 0 },
        { "Item2", true, 2 },
        { "/x/Item2.jpg", true, -1 },
        { "Nothing", true, -1 },
    };

    KitTestWindow window;
    EmbeddedItems items (4);

    for (const auto& c : cases)
    {
        GenericImageList list (false, false, {}, false);
        items.fill (list);
        list.columns = 2;

        // Set after the items are filled in, so the list keeps its embedded items and only the
        // rule for comparing names changes.
        if (c.store)
            list.databaseName = "unused.db"; // a store list compares whole names

        window.app->addAndMakeVisible (list);
        list.setBounds (0, 0, 216, 300);
        list.rebuild();
        list.selectItemNamed (c.name);

        EXPECT_EQ (list.selectedIndex, c.expected) << c.name;

        // The frame sits 3 px up and left of the selected thumbnail. With index -1 it is parked at
        // (-200, -200), outside the visible grid, instead of being removed.
        if (c.expected >= 0)
            EXPECT_EQ (list.selectionFrame->getPosition(), list.itemButtons[(size_t) c.expected]->getPosition() - juce::Point<int> (3, 3)) << c.name;
        else
            EXPECT_EQ (list.selectionFrame->getPosition(), juce::Point<int> (-200, -200)) << c.name;
    }
}

TEST (ImageListSelection, SetSelectedIndexShowsTheItemOnTheClosedButtonWithoutAReport)
{
    KitTestWindow window;
    EmbeddedItems items (9);
    ReportLog log;
    auto* list = addPopOutList (window, items, &log);

    list->setSelectedIndex (7);
    // A report could be sent through the message queue, so the queue is run for a moment before
    // the log is checked. An empty log right after the call would prove little.
    pumpMessages (50);
    EXPECT_TRUE (log.reports.empty());
    EXPECT_EQ (colourOfImage (list->closedButton->getNormalImage()), items.colours[7]);

    // item 7 sits in the third row at y = 5 + 2 x 80 = 165; the view opens 67 / 2 + 67 above it
    EXPECT_EQ (list->savedViewPosition, juce::Point<int> (0, 165 - (33 + 67)));
    // Item 1 is in the first row at y = 5, and 5 - 100 would be negative, so the view position is
    // held at 0.
    list->setSelectedIndex (1);
    EXPECT_EQ (list->savedViewPosition, juce::Point<int> (0, 0));
    delete list;
}

//==============================================================================
TEST (ImageListPopOut, APickClosesThePopOutAndReportsOnceAfterTheSlide)
{
    KitTestWindow window;
    setAutoClose (window, true);
    EmbeddedItems items (5);
    ReportLog log;
    auto* list = addPopOutList (window, items, &log);

    openList (window, *list);
    ASSERT_TRUE (list->isOpen());
    EXPECT_EQ (list->popOut->getParentComponent(), window.app);
    // The pop-out is 306 px wide but starts only 256 px from the right edge, so its last 50 px lie
    // outside the window. It leaves the top 33 px free.
    EXPECT_EQ (list->popOut->getBounds(), juce::Rectangle<int> (window.app->getWidth() - 256, 33, 306, window.app->getHeight() - 33));
    EXPECT_EQ (list->closedButton->getName(), "ImageButtonOpened");
    EXPECT_TRUE (list->popOut->isCurrentlyModal (false));
    EXPECT_TRUE (list->autoCloseCheckbox->isChecked());

    // Taken before the click, so a slow machine can only lengthen the measured delay and can't
    // make the lower bound below fail.
    const auto clickedAtMs = juce::Time::getMillisecondCounterHiRes();
    clickItem (window, *list, 4);
    // The list counts as closed as soon as the pick is made, while the pop-out is still sliding
    // out. Its removal from the window and the report both come later.
    EXPECT_FALSE (list->isOpen());
    EXPECT_EQ (colourOfImage (list->closedButton->getNormalImage()), items.colours[4]);

    ASSERT_TRUE (pumpUntil ([&]
                            { return ! log.reports.empty(); }));
    // The report waits for the slide-out: the pop-out has gone when it arrives.
    EXPECT_TRUE (log.popOutGoneAtReport.front());
    EXPECT_GE (log.reportedAtMs.front() - clickedAtMs, 340.0);
    // Keeps the queue running after the first report, so that a second one for the same pick would
    // show up in the log.
    pumpMessages (400);
    EXPECT_EQ (log.reports, std::vector<int> { 4 });
    EXPECT_EQ (list->popOut->getParentComponent(), nullptr);
    EXPECT_FALSE (list->popOut->isCurrentlyModal (false));
    EXPECT_EQ (list->closedButton->getName(), "ImageButtonClosed");

    // picking the same item again is no news for the owner
    openList (window, *list);
    ASSERT_TRUE (list->isOpen());
    clickItem (window, *list, 4);
    // Long enough for the slide-out and the delayed report, so the unchanged log means that no
    // report was sent, not that it was still on its way.
    pumpMessages (800);
    EXPECT_EQ (log.reports, std::vector<int> { 4 });
    delete list;
}

// Goes through the three ways to leave an open pop-out without choosing. Each must close the list
// and take the pop-out off the window, and none may report. The swatch lists further down differ
// here: they do report a dismissal.
TEST (ImageListPopOut, OpeningAndClosingWithoutAPickReportsNothing)
{
    for (const auto* how : { "outside", "escape", "close button" })
    {
        KitTestWindow window;
        EmbeddedItems items (3);
        ReportLog log;
        auto* list = addPopOutList (window, items, &log);
        // Gives the list a real selection first, so that closing it would have an index to report
        // if it wrongly did so.
        list->setSelectedIndex (1);

        openList (window, *list);
        ASSERT_TRUE (list->isOpen()) << how;

        if (juce::String (how) == "outside")
            window.click ({ 20.0f, 300.0f });
        else if (juce::String (how) == "escape")
            window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            window.click (window.positionOf (*list->cancelButton, { 46, 15 }));

        EXPECT_FALSE (list->isOpen()) << how;
        pumpMessages (800);
        EXPECT_EQ (list->popOut->getParentComponent(), nullptr) << how;
        EXPECT_TRUE (log.reports.empty()) << how;
        delete list;
    }
}

// With auto-close off there is no slide-out to wait for, so the report arrives within 30 ms and
// the pop-out stays attached for further picks. The closed button already shows the picked item.
TEST (ImageListPopOut, WithoutAutoCloseAPickReportsAtOnceAndThePopOutStays)
{
    KitTestWindow window;
    setAutoClose (window, false);
    EmbeddedItems items (5);
    ReportLog log;
    auto* list = addPopOutList (window, items, &log);

    openList (window, *list);
    EXPECT_FALSE (list->autoCloseCheckbox->isChecked());
    clickItem (window, *list, 2);
    pumpMessages (30);
    EXPECT_EQ (log.reports, std::vector<int> { 2 });
    EXPECT_TRUE (list->isOpen());
    EXPECT_EQ (list->popOut->getParentComponent(), window.app);
    EXPECT_EQ (colourOfImage (list->closedButton->getNormalImage()), items.colours[2]);

    // the check box writes the setting at once
    window.click (window.positionOf (*list->autoCloseCheckbox, { 7, 7 }));
    EXPECT_TRUE (list->autoCloseCheckbox->isChecked());
    // The default passed here is false, so the result can be true only if the click on the check
    // box stored it.
    EXPECT_TRUE (window.app->getUserSettings()->getBoolValue ("shouldCloseImageList", false));
    delete list;
}

// Calls `open()` and `close()` directly to reach the time during which the pop-out is moving. Both
// are ignored until the slide ends, so a second click can neither restart nor reverse it.
TEST (ImageListPopOut, ClicksOnTheClosedButtonWhileSlidingDoNothing)
{
    KitTestWindow window;
    EmbeddedItems items (3);
    ReportLog log;
    auto* list = addPopOutList (window, items, &log);

    list->open();
    ASSERT_TRUE (list->animator.isAnimating (list->popOut));
    list->open(); // the same click while it slides
    list->close();
    EXPECT_TRUE (list->isOpen());
    pumpUntil ([&]
               { return ! list->animator.isAnimating (list->popOut); });
    // The pop-out has come to rest at its open position, which shows that the ignored calls didn't
    // change the target of the slide either.
    EXPECT_EQ (list->popOut->getX(), window.app->getWidth() - 256);
    delete list;
}

// A framed list doesn't close itself. The close button and Escape are passed to `cancelListener`,
// and the list stays open until its owner acts. Without a listener, Escape has no effect.
TEST (ImageListPopOut, AFramedListsCloseButtonAndEscapeGoToTheCancelListener)
{
    struct Listener : SxControlChangedCallback
    {
        void controlChanged (juce::Component* c) override { names.add (c->getName()); }
        juce::StringArray names;
    };

    KitTestWindow window;
    EmbeddedItems items (3);
    auto* list = new GenericImageList (false, false, {}, true);
    items.fill (*list);
    list->popsOut = true;
    list->columns = 3;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (10, 40, 30, 30);
    list->rebuild();
    openList (window, *list);

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // no listener: ignored
    EXPECT_TRUE (list->isOpen());

    Listener listener;
    // The list is given the address of a local object, so it must be deleted before `listener`
    // goes out of scope, as happens at the end of the test.
    list->cancelListener = &listener;
    window.click (window.positionOf (*list->cancelButton, { 46, 15 }));
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (listener.names.joinIntoString (","), "ImageListCancel,ImageListCancel");
    EXPECT_TRUE (list->isOpen());
    delete list;
}

// With `buildItemsOnOpen`, `rebuild()` makes no pop-out and no thumbnails. Opening creates them
// and closing destroys them, so pointers to the pop-out or its buttons mustn't be kept from one
// opening to the next.
TEST (ImageListPopOut, ItemsBuiltOnOpenExistOnlyWhileOpen)
{
    KitTestWindow window;
    EmbeddedItems items (4);
    ReportLog log;
    auto* list = new GenericImageList (true, false, {}, false);
    items.fill (*list);
    list->popsOut = true;
    list->buildItemsOnOpen = true;
    list->columns = 2;
    list->callback = &log;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (10, 40, 30, 30);
    list->rebuild();
    EXPECT_TRUE (list->itemButtons.empty());
    EXPECT_EQ (list->popOut, nullptr);

    openList (window, *list);
    ASSERT_EQ (list->itemButtons.size(), 4u);
    EXPECT_EQ (list->popOut->getBounds(), window.app->getLocalBounds()); // full window, no slide time
    EXPECT_EQ (list->autoCloseCheckbox, nullptr);

    clickItem (window, *list, 3);
    // Waits for the pop-out to be destroyed before looking at the buttons. The report is awaited
    // separately because it may come after that, and it must still carry index 3 although the
    // button that was clicked is gone.
    pumpUntil ([&]
               { return list->popOut == nullptr; });
    EXPECT_TRUE (list->itemButtons.empty());
    pumpUntil ([&]
               { return ! log.reports.empty(); });
    EXPECT_EQ (log.reports, std::vector<int> { 3 });
    delete list;
}

//==============================================================================
TEST (ImageListCallOut, APickInTheCallOutPanelReportsAndDismissesIt)
{
    KitTestWindow window;
    EmbeddedItems items (4);
    ReportLog log;
    window.loadPhoto();
    // The third argument is the panel's rectangle as text. The scroller starts 27 px down and is
    // 300 - 41 = 259 high, which leaves 14 px free at the bottom.
    auto* list = new GenericImageList (false, true, "0, 0, 280, 300", false);
    items.fill (*list);
    list->popsOut = true;
    list->columns = 3;
    list->title = "Papers";
    list->callback = &log;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (10, 40, 30, 30);
    list->rebuild();
    EXPECT_FALSE (list->framedPanel);
    EXPECT_EQ (list->panel->getBounds(), juce::Rectangle<int> (0, 0, 280, 300));
    EXPECT_EQ (list->scroller->getBounds(), juce::Rectangle<int> (0, 27, 280, 300 - 41));
    EXPECT_EQ (list->cancelButton, nullptr);

    window.click (window.positionOf (*list->closedButton, { 15, 15 }));
    ASSERT_NE (list->callOutBox.getComponent(), nullptr);
    EXPECT_TRUE (list->callOutBox->isShowing());
    // `isOpen()` stands for the sliding pop-out only. A list in a call-out panel stays false here
    // even while its box is showing, so look at `callOutBox` instead.
    EXPECT_FALSE (list->isOpen());

    clickItem (window, *list, 1);
    // Dismissing hides the box but doesn't delete it at once, so the pointer can still be read
    // here.
    EXPECT_TRUE (list->callOutBox->dismissed);
    EXPECT_FALSE (list->callOutBox->isVisible());
    pumpUntil ([&]
               { return ! log.reports.empty(); });
    EXPECT_EQ (log.reports, std::vector<int> { 1 });

    // opening again replaces the old box
    window.click (window.positionOf (*list->closedButton, { 15, 15 }));
    EXPECT_TRUE (list->callOutBox->isShowing());
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (100);
    // The second opening ended with Escape and no pick, so the log still holds only the first
    // report.
    EXPECT_EQ (log.reports, std::vector<int> { 1 });
    delete list;
}

//==============================================================================
TEST (ImageListHover, OnePreviewShowsAtATimeAndDismissedPreviewsAreDeleted)
{
    KitTestWindow window;
    EmbeddedItems items (3);
    auto* list = new GenericImageList (false, false, {}, false);
    items.fill (*list);
    list->hoverPreviews = true;
    list->columns = 3;
    window.app->addAndMakeVisible (list);
    list->setBounds (40, 200, 256, 120);
    list->rebuild();

    auto* first = dynamic_cast<ImageListButton*> (list->itemButtons[0]);
    auto* second = dynamic_cast<ImageListButton*> (list->itemButtons[1]);
    ASSERT_NE (first, nullptr);

    // A SafePointer becomes null when its component is deleted, which lets the test tell a deleted
    // preview from one that is merely hidden.
    juce::Component::SafePointer<juce::Component> firstBox;
    // A release with no press before it acts as the mouse resting over the thumbnail with no
    // button held, and that is what brings up the preview.
    window.release (window.positionOf (*first, { 30, 30 }));
    ASSERT_NE (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
    firstBox = ImageListButton::activeHoverCallOut.getComponent();
    EXPECT_EQ (first->hoverComponent->getBounds().getWidth(), 300);

    window.release (window.positionOf (*second, { 30, 30 }));
    window.release (window.positionOf (*second, { 31, 30 })); // the mouse moves on over it
    EXPECT_EQ (firstBox.getComponent(), nullptr); // deleted, not just hidden
    ASSERT_NE (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
    EXPECT_NE (second->hoverComponent, nullptr);
    EXPECT_EQ (first->hoverComponent, nullptr);

    int boxes = 0;

    // Counts the call-out boxes attached to the window. The shared pointer could be right while an
    // older box was still on screen, so the children are checked as well.
    for (auto* c : window.app->getChildren())
        boxes += dynamic_cast<SxCallOutBox*> (c) != nullptr ? 1 : 0;

    EXPECT_EQ (boxes, 1);

    // leaving the grid removes it; deleting the list while a preview shows removes it too
    window.release ({ 600.0f, 20.0f });
    EXPECT_EQ (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
    window.release (window.positionOf (*second, { 30, 30 }));
    ASSERT_NE (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
    delete list;
    EXPECT_EQ (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
}

//==============================================================================
TEST (MultiSelectionList, ClicksToggleNamesInTheOrderChosen)
{
    KitTestWindow window;
    EmbeddedItems items (4);
    ReportLog log;
    auto* list = new MultiSelectionImageList ("unused", false, false, {});
    items.fill (*list);
    list->columns = 4;
    list->callback = &log;
    window.app->addAndMakeVisible (list);
    list->setBounds (10, 10, 300, 120);
    list->rebuild();
    EXPECT_EQ (list->getName(), "ImageListMainComponent");

    const auto framePosition = list->selectionFrame->getPosition();

    // Traced by index, the selection goes 0; 0,1; 0,1,2; then 1,2 when item 0 is clicked again;
    // 1,2,3; and back to 1,2. An item that is removed and chosen again would go to the end.
    for (int i : { 0, 1, 2, 0, 3, 3 })
        clickItem (window, *list, i);

    pumpMessages (50);
    EXPECT_EQ (juce::StringArray (list->selectedNames.data(), (int) list->selectedNames.size()).joinIntoString (","), "Item1,Item2");
    // Toggling neither reports to the callback nor moves the selection frame. The owner reads
    // `selectedNames` instead.
    EXPECT_TRUE (log.reports.empty());
    EXPECT_EQ (list->selectionFrame->getPosition(), framePosition);
    delete list;
}

//==============================================================================
TEST (HorizontalMobileList, AStripOfComposedThumbnailsAlongTheBottom)
{
    KitTestWindow window;
    window.loadPhoto();
    setAutoClose (window, true);
    EmbeddedItems items (4);
    ReportLog log;

    // inline: one row; thumbnails scroller height - 20, 15 apart, each 8 larger for the shadow
    auto* strip = new SxHorizontalMobileImageList ("unused");
    items.fill (*strip);
    window.app->addAndMakeVisible (strip);
    strip->setBounds (10, 10, 300, 120);
    strip->rebuild();
    EXPECT_EQ (strip->rows, 1);
    // The size comes from the list's height of 120: 120 - 20 = 100. The scroller ends up 145 high,
    // so taking the size from its final height would give 125 instead.
    EXPECT_EQ (strip->thumbnailSize, 100);
    ASSERT_EQ (strip->itemButtons.size(), 4u);
    // Thumbnails advance by 100 + 15 = 115 from a start of 15, so the second is at 130. The extra
    // 8 px for the shadow enlarge the button but not the step.
    EXPECT_EQ (strip->itemButtons[1]->getBounds(), juce::Rectangle<int> (15 + 115, 5, 108, 108));
    EXPECT_EQ (strip->insideComponent->getWidth(), 4 * 115 + 15);
    EXPECT_EQ (strip->scroller->getHeight(), 115 + 30);
    EXPECT_TRUE (strip->scroller->horizontalDrag);
    EXPECT_EQ (strip->cancelButton, nullptr);
    EXPECT_EQ (strip->autoCloseCheckbox, nullptr);
    // the composed picture carries the item (drawn at twice the size)
    const auto composed = dynamic_cast<juce::ImageButton*> (strip->itemButtons[2])->getNormalImage();
    EXPECT_EQ (composed.getWidth(), 216);
    // The picture is 2 x 108 = 216 px wide, so pixel (60, 60) is the point (30, 30) on the button:
    // inside the thumbnail, and away from the badge in the middle.
    EXPECT_EQ (composed.getPixelAt (60, 60).getRed(), items.colours[2].getRed()); // off the badge
    delete strip;

    // pop-out: appears at once along the bottom, a pick closes it and reports
    auto* list = new SxHorizontalMobileImageList ("unused");
    items.fill (*list);
    list->popsOut = true;
    list->callback = &log;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (10, 40, 30, 30);
    list->rebuild();
    EXPECT_EQ (list->popOut->getParentComponent(), nullptr);

    window.click (window.positionOf (*list->closedButton, { 10, 10 }));
    ASSERT_TRUE (list->isOpen());
    // The strip spans the window's width, is 120 px high and leaves 10 px free below it. There is
    // no slide, so after a pick it is detached immediately, though the report still has to be
    // waited for.
    EXPECT_EQ (list->popOut->getBounds(), juce::Rectangle<int> (0, window.app->getHeight() - 130, window.app->getWidth(), 120));
    clickItem (window, *list, 3);
    EXPECT_EQ (list->popOut->getParentComponent(), nullptr);
    EXPECT_FALSE (list->isOpen());
    pumpUntil ([&]
               { return ! log.reports.empty(); });
    EXPECT_EQ (log.reports, std::vector<int> { 3 });
    EXPECT_EQ (colourOfImage (list->closedButton->getNormalImage()), items.colours[3]);
    delete list;
}

//==============================================================================
TEST (ColourSwatchList, TheColourRowSitsAboveTheGridAndEveryDismissalReportsTheIndex)
{
    KitTestWindow window;
    window.loadPhoto();
    setAutoClose (window, true);
    RowItems items (4);
    // The row is given the address of this variable and writes picked colours straight into it, so
    // the variable must outlive the row.
    uint32_t colour = 0x204080ffu;
    ReportLog log;
    auto* row = new SxLabelImageListWithColorPickerInImageList ("unused", "Fill", "Fill Colour", &colour, items.get(), "Swatches", false, false, {});
    window.app->effectControlComponent->addAndMakeVisible (row);
    row->setBounds ("0, 100, left + 256, top + 60");
    // The row holds this list and the test deletes only the row, so the list mustn't be deleted
    // separately.
    auto* list = row->imageList;
    list->callback = &log;

    EXPECT_EQ (row->captionLabel->getBounds(), juce::Rectangle<int> (256 - 220, 25, 150, 23));
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (256 - 55, 10, 50, 50));
    EXPECT_TRUE (list->showItemNumbers);
    EXPECT_TRUE (list->showMarker);
    list->setSelectedIndex (1);

    openList (window, *list);
    ASSERT_TRUE (list->isOpen());
    ASSERT_NE (list->pickerRow, nullptr);
    EXPECT_EQ (list->pickerRow->getParentComponent(), list->popOut);
    // a 306-px sliding pop-out: right edges are relative to the left ones (left + width - n)
    EXPECT_EQ (list->pickerRow->getBounds(), juce::Rectangle<int> (10, 35, 306 - 75, 35));
    EXPECT_EQ (list->scroller->getBounds(), juce::Rectangle<int> (2, 70, 306 - 52, list->popOut->getHeight() - 71 - 70));

    // the colour row writes the bound value; a click outside then reports the unchanged index
    list->pickerRow->colorPicked (list->pickerRow->picker, 0xff0000ffu);
    EXPECT_EQ (colour, 0xff0000ffu);
    const auto clickedAtMs = juce::Time::getMillisecondCounterHiRes();
    window.click ({ 20.0f, 300.0f });
    EXPECT_FALSE (list->isOpen());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! log.reports.empty(); }));
    // 350 ms after the dismissal, once the pop-out has slid away (timed from before the
    // click: a busy machine only makes the report look later).
    EXPECT_TRUE (log.popOutGoneAtReport.front());
    EXPECT_GE (log.reportedAtMs.front() - clickedAtMs, 340.0);
    pumpMessages (400);
    EXPECT_EQ (log.reports, std::vector<int> { 1 });

    // a pick of another swatch reports that index
    openList (window, *list);
    ASSERT_TRUE (list->isOpen());
    clickItem (window, *list, 3);
    ASSERT_TRUE (pumpUntil ([&]
                            { return log.reports.size() > 1; }));
    // Picking also closes the list, so the wait makes sure that the closing doesn't add a
    // dismissal report to the one for the pick.
    pumpMessages (400);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ (log.reports, (std::vector<int> { 1, 3 }));
    delete row;
}

namespace
{
/** A built swatch list in the effect panel, with index selected: a call-out panel of
    280 x 300 at (10, 40) or a sliding pop-out at (100, 100).
*/
SxColorPickerImageList* addSwatchList (KitTestWindow& window, EmbeddedItems& items, uint32_t* colour, ReportLog* log, bool callOutPanel, int index)
{
    auto* list = new SxColorPickerImageList ({}, "Fill Colour", colour, false, callOutPanel, callOutPanel ? "0, 0, 280, 300" : "");
    items.fill (*list);
    list->popsOut = true;
    list->columns = 3;
    list->callback = log;
    window.app->effectControlComponent->addAndMakeVisible (list);
    list->setBounds (callOutPanel ? juce::Rectangle<int> (10, 40, 30, 30) : juce::Rectangle<int> (100, 100, 30, 30));
    list->rebuild();
    // Has to follow `rebuild()`, since selecting places the frame by the thumbnail buttons. It
    // sends no report, so tests start with an empty log.
    list->setSelectedIndex (index);
    return list;
}

/** The first channel slider (red) of a kit colour selector. */
juce::Slider* redSliderOf (juce::Component& selector)
{
    // Relies on the order of the children: the first slider found is taken as red. The result is
    // null if the selector has no slider, so the caller checks it.
    for (auto* child : selector.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            return slider;

    return nullptr;
}
} // namespace

TEST (ColourSwatchList, InTheCallOutPanelADragInTheSelectorSetsTheColourAndTheDismissalReports)
{
    KitTestWindow window (1000, 700);
    window.loadPhoto();
    EmbeddedItems items (4);
    uint32_t colour = 0x204080ffu;
    ReportLog log;
    auto* list = addSwatchList (window, items, &colour, &log, true, 2);

    ASSERT_NE (list->panel, nullptr);
    ASSERT_NE (list->pickerRow, nullptr);
    EXPECT_EQ (list->pickerRow->getParentComponent(), list->panel);
    EXPECT_EQ (list->pickerRow->getBounds(), juce::Rectangle<int> (10, 35, 280 - 25, 35));
    // The colour row pushes the grid down by 35 px, from 27 to 62, and its height shrinks by the
    // same amount, from 259 to 224. The bottom edge stays at 286, as in a call-out panel without
    // the row.
    EXPECT_EQ (list->scroller->getBounds(), juce::Rectangle<int> (0, 62, 280, 300 - 76));

    window.click (window.positionOf (*list->closedButton, { 15, 15 }));
    ASSERT_NE (list->callOutBox.getComponent(), nullptr);
    EXPECT_TRUE (list->callOutBox->isShowing());

    // The row's swatch opens its selector; dragging its red slider to the end gives red
    // 255 when the mouse is released.
    auto* picker = list->pickerRow->picker;
    window.waitPastDoubleClick();
    window.click (window.positionOf (*picker, picker->getLocalBounds().getCentre()));
    ASSERT_TRUE (picker->isPopupOpen());
    auto* red = redSliderOf (picker->getSelector());
    ASSERT_NE (red, nullptr);
    const auto start = window.positionOf (*red, red->getLocalBounds().getCentre());
    window.waitPastDoubleClick();
    window.press (start);
    window.dragTo (start.translated (20.0f, 0.0f));
    // Moves far past the end of the slider, which stops at its maximum, so the result doesn't
    // depend on the slider's exact width.
    window.dragTo (start.translated (400.0f, 0.0f));
    window.release (start.translated (400.0f, 0.0f));
    pumpMessages (50);
    // Red is the third byte of the packed value: 0x80 becomes 0xff and the other three bytes stay
    // as they were.
    EXPECT_EQ (colour, 0x2040ffffu);
    EXPECT_EQ (picker->getPackedColour(), 0x2040ffffu);
    EXPECT_TRUE (log.reports.empty()); // the colour alone is no pick

    // Closing the selector leaves the list open; the list's dismissal then reports the
    // unchanged index once, so the owner reads the new colour.
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    ASSERT_FALSE (picker->isPopupOpen());
    ASSERT_TRUE (list->callOutBox->isShowing());
    // Dismisses the box directly, so the outcome doesn't depend on where a click outside it would
    // land.
    list->callOutBox->inputCompletedWhenModal();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! log.reports.empty(); }));
    pumpMessages (100);
    EXPECT_EQ (log.reports, std::vector<int> { 2 });
    delete list;
}

// Closing by the button must report just like a click outside, and only once, even though the
// pop-out also goes away as a result. The index is unchanged because the owner needs the report to
// read the colour again.
TEST (ColourSwatchList, CloseInTheSlidingPopOutReportsTheUnchangedIndexOnce)
{
    KitTestWindow window;
    window.loadPhoto();
    setAutoClose (window, true);
    EmbeddedItems items (4);
    uint32_t colour = 0x204080ffu;
    ReportLog log;
    auto* list = addSwatchList (window, items, &colour, &log, false, 1);

    openList (window, *list);
    ASSERT_TRUE (list->isOpen());
    ASSERT_NE (list->cancelButton, nullptr);
    window.waitPastDoubleClick();
    window.click (window.positionOf (*list->cancelButton, list->cancelButton->getLocalBounds().getCentre()));
    EXPECT_FALSE (list->isOpen());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! log.reports.empty(); }));
    pumpMessages (500); // also past the delay of a dismissal's report
    EXPECT_EQ (log.reports, std::vector<int> { 1 });
    delete list;
}
