// Reading saved palettes and the list that offers them.

#include "core/properties/SxPropertySet.h"
#include "extras/colour/SxColorPaletteList.h"
#include "extras/colour/SxColourSelectorBase.h"
#include "tests/widgets/AlertTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/layout/SxScroller.h"

#include <gtest/gtest.h>

namespace
{
// Pairs go in unescaped, so keys and values must be free of markup characters.
juce::String plist (const juce::String& pairs)
{
    return "<plist><dict>" + pairs + "</dict></plist>";
}

// Writes numbers as string elements too, so each case also goes through the parser's conversion
// from text.
juce::String pair (const juce::String& key, const juce::String& value)
{
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// Alpha sits in the lowest byte, then red, green and blue: packed (1, 2, 3, 0) is 0x03020100.
// Nothing is masked, so an argument above 255 would spill into the next channel.
uint32_t packed (uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// Saves a palette through the same writer the application code offers. The ASSERT lines return
// from this helper only, so a failed save is reported but the calling test runs on.
void savePalette (const juce::String& name, const std::vector<uint32_t>& colours, bool withSwatch)
{
    SxPropertySet set;
    set.setValue ("totalColors", (int) colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
    {
        const juce::String n ((int) i);
        // The shifts undo packed(): for (255, 128, 0, 255), which is 0x0080FFFF, they give red
        // 255, green 128, blue 0 and alpha 255.
        set.setValue ("ColorRed" + n, (int) ((colours[i] >> 8) & 0xff));
        set.setValue ("ColorGreen" + n, (int) ((colours[i] >> 16) & 0xff));
        set.setValue ("ColorBlue" + n, (int) ((colours[i] >> 24) & 0xff));
        set.setValue ("ColorAlpha" + n, (int) (colours[i] & 0xff));
    }
    const auto files = resolvePaletteFiles (name);
    ASSERT_TRUE (files.has_value());
    ASSERT_TRUE (writeColourPalette (*files, set, colours));
    // Only the picture goes. The palette's other file stays, so its name is still found in the
    // folder but there is nothing to show for it.
    if (! withSwatch)
        files->swatch.deleteFile();
}

// Records each choice, with names[i] and lists[i] belonging to the same call. The list reports a
// click long after show() has returned, so this object must outlive the open list. Repeats are
// kept, so a choice reported twice fails the comparisons.
struct Chosen : SxColorPaletteListCallback
{
    void paletteChosen (const juce::String& name, std::vector<uint32_t> colours) override
    {
        names.add (name);
        lists.push_back (colours);
    }
    juce::StringArray names;
    std::vector<std::vector<uint32_t>> lists;
};
} // namespace

TEST (ColourPaletteFile, ReadsColoursWithTheirDefaultsAndLimits)
{
    struct Case
    {
        const char* what;
        juce::String text;
        std::vector<uint32_t> expected;
    };

    // Each channel is cut to its low byte: 300 is 256 + 44 and gives 44, and -1 gives 255. A count
    // of zero or less is a valid, empty palette rather than a failure.
    const std::vector<Case> cases {
        { "two colours", plist (pair ("totalColors", "2") + pair ("ColorRed0", "16") + pair ("ColorGreen0", "32") + pair ("ColorBlue0", "48") + pair ("ColorAlpha0", "255") + pair ("ColorRed1", "1") + pair ("ColorGreen1", "2") + pair ("ColorBlue1", "3") + pair ("ColorAlpha1", "0")), { packed (16, 32, 48, 255), packed (1, 2, 3, 0) } },
        { "missing keys are 255", plist (pair ("totalColors", "1") + pair ("ColorRed0", "0")), { packed (0, 255, 255, 255) } },
        { "only the low byte", plist (pair ("totalColors", "1") + pair ("ColorRed0", "300") + pair ("ColorGreen0", "-1") + pair ("ColorBlue0", "0") + pair ("ColorAlpha0", "255")), { packed (44, 255, 0, 255) } },
        { "zero count", plist (pair ("totalColors", "0")), {} },
        { "negative count", plist (pair ("totalColors", "-4")), {} },
    };

    for (const auto& c : cases)
    {
        const auto colours = parseColourPalette (c.text);
        ASSERT_TRUE (colours.has_value()) << c.what;
        EXPECT_EQ (*colours, c.expected) << c.what;
    }

    // A missing count differs from a count of zero: it gives 27 entries, and as each of their
    // channels is missing too, each is opaque white.
    const auto noCount = parseColourPalette (plist ({}));
    ASSERT_TRUE (noCount.has_value());
    EXPECT_EQ (*noCount, std::vector<uint32_t> (27, 0xFFFFFFFFu));

    // The count in the text is capped, so a short file can't ask for a list of two billion
    // colours.
    const auto huge = parseColourPalette (plist (pair ("totalColors", "2000000000")));
    ASSERT_TRUE (huge.has_value());
    EXPECT_EQ (huge->size(), (size_t) maxPaletteColours);

    // Failure is an empty optional, which callers can tell from a palette that holds no colours.
    EXPECT_FALSE (parseColourPalette ("not a palette").has_value());
    // The same empty dictionary parses without the DOCTYPE, as the noCount case shows, so the
    // declaration alone causes the refusal, even though its entity is never used.
    EXPECT_FALSE (parseColourPalette ("<!DOCTYPE p [<!ENTITY e \"x\">]><plist><dict></dict></plist>").has_value());
}

TEST (ColourPaletteList, ShowsPalettesWithSwatchesAndHandsTheChosenOneOver)
{
    KitTestWindow window (1000, 700); // installs the swatch painter
    // The tests share this one folder, so each clears it first; a palette left by an earlier run
    // would shift names, indices and positions.
    getColourPaletteFolder().deleteRecursively();
    savePalette ("Cool", { packed (0, 0, 255, 255) }, true);
    savePalette ("Hidden", { packed (1, 1, 1, 255) }, false); // no swatch: not listed
    savePalette ("Warm", { packed (255, 0, 0, 255), packed (255, 128, 0, 255) }, true);

    Chosen chosen;
    auto* list = new SxColorPaletteList();
    // Nothing here deletes the list: it goes by itself after closing. The safe pointer turns null
    // at that moment, which is how the test sees it.
    juce::Component::SafePointer<juce::Component> alive (list);
    list->show (chosen);

    // paletteNames also holds palettes without a swatch, while items holds only those shown.
    // Positions in the two can differ: Warm is name 2 but item 1.
    EXPECT_EQ (list->paletteNames, juce::StringArray ("Cool", "Hidden", "Warm"));
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (1000, 0, 256, 700)); // outside the effect panel's right edge
    // The list slides left by its own width, 1000 - 256 = 744. Waiting for the animator as well
    // keeps later clicks from aiming at a moving target.
    ASSERT_TRUE (pumpUntil ([&]
                            { return list->getX() == 744 && ! list->animator.isAnimating (list); }));
    EXPECT_TRUE (list->isCurrentlyModal (false));

    EXPECT_EQ (list->itemSize, 105);
    ASSERT_EQ (list->items.size(), 2u);
    EXPECT_EQ (list->items[0]->getBounds(), juce::Rectangle<int> (13, 10, 105, 105));
    // Columns are 105 + 13 = 118 apart, so the second starts at 13 + 118 = 131.
    EXPECT_EQ (list->items[1]->getBounds(), juce::Rectangle<int> (131, 10, 105, 105));
    EXPECT_EQ (list->items[1]->getName(), "2"); // the index in the file list

    // The swatch shows the palette: red on the left half of the Warm thumbnail.
    const auto shot = list->items[1]->createComponentSnapshot (list->items[1]->getLocalBounds());
    // Limits rather than exact values, because the swatch is stored as a .jpg, whose compression
    // changes colours slightly.
    EXPECT_GT (shot.getPixelAt (20, 50).getRed(), 200);
    EXPECT_LT (shot.getPixelAt (20, 50).getBlue(), 60);

    window.click (window.positionOf (*list->items[1], { 50, 50 }));
    EXPECT_EQ (chosen.names, juce::StringArray ("Warm"));
    ASSERT_EQ (chosen.lists.size(), 1u);
    // The colours match exactly, so they come from the palette's data and not from the lossy
    // swatch.
    EXPECT_EQ (chosen.lists[0], (std::vector<uint32_t> { packed (255, 0, 0, 255), packed (255, 128, 0, 255) }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // A modal component left behind would keep taking the input of whatever opens next.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    getColourPaletteFolder().deleteRecursively();
}

TEST (ColourPaletteList, AnEmptyFolderGivesOnlyClose)
{
    getColourPaletteFolder().deleteRecursively();
    KitTestWindow window (1000, 700);
    Chosen chosen;
    auto* list = new SxColorPaletteList();
    juce::Component::SafePointer<juce::Component> alive (list);
    list->show (chosen);
    EXPECT_TRUE (list->items.empty());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list->animator.isAnimating (list) && list->getX() == 744; }));
    juce::Component* closeButton = nullptr;
    // The button is found by its component name among the direct children; the loop leaves the
    // pointer null when there is none, hence the check before it is used.
    for (auto* c : list->getChildren())
        if (c->getName() == "closeButton")
            closeButton = c;
    ASSERT_NE (closeButton, nullptr);
    window.click (window.positionOf (*closeButton, { 50, 10 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // Closing without a choice must not reach the callback at all, not even with an empty name.
    EXPECT_TRUE (chosen.names.isEmpty());
}

namespace
{
/** The list shown and slid in over the effect panel of a 1000-wide window. */
SxColorPaletteList* openList (Chosen& chosen)
{
    auto* list = new SxColorPaletteList();
    list->show (chosen);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns a pointer.
    EXPECT_TRUE (pumpUntil ([&]
                            { return list->getX() == 744 && ! list->animator.isAnimating (list); }));
    return list;
}

// Clicks the middle of the 23 x 23 mark. The index isn't checked here, so callers first make sure
// that deleteButtons is long enough.
void clickCloseMark (KitTestWindow& window, SxColorPaletteList& list, int item)
{
    window.clickWithPointer (window.positionOf (*list.deleteButtons[(size_t) item], { 11, 11 }));
}

// True while either file is left. A false result therefore proves that both are gone, but a true
// one proves only that at least one remains.
bool paletteExists (const juce::String& name)
{
    return getColourPaletteFolder().getChildFile (name + ".opl").existsAsFile() || getColourPaletteFolder().getChildFile (name + ".jpg").existsAsFile();
}
} // namespace

TEST (ColourPaletteList, AConfirmedCloseMarkDeletesBothFilesAndRebuildsAtTheSameScroll)
{
    getColourPaletteFolder().deleteRecursively();
    // The low window makes the rows taller than the view, so that there is a scroll position to
    // keep.
    KitTestWindow window (1000, 400);
    const juce::StringArray names { "A", "B", "C", "D", "E", "F", "G" };

    for (const auto& name : names)
        savePalette (name, { packed (10, 20, 30, 255) }, true);

    Chosen chosen;
    auto* list = openList (chosen);
    ASSERT_EQ (list->deleteButtons.size(), 7u);
    // The bounds are relative to the thumbnail, which is the mark's parent, so the mark sits in
    // its top left corner and scrolls along with it.
    EXPECT_EQ (list->deleteButtons[2]->getBounds(), juce::Rectangle<int> (0, 0, 23, 23));
    EXPECT_EQ (list->deleteButtons[2]->getParentComponent(), list->items[2]);
    EXPECT_EQ (list->deleteButtons[2]->getName(), "2");

    // Seven thumbnails in four rows (10, 143, 276, 409) of 105 + 13 + 15: 542 high, in a
    // view of 400 - 33 - 27 - 5 = 335.
    ASSERT_EQ (list->scroller->getViewedComponent()->getHeight(), 542);
    // 50 is in range both before the deletion (542 - 335 = 207 at most) and after it (409 - 335 =
    // 74), so the rebuild can restore it unchanged.
    list->scroller->setViewPosition (0, 50);

    // With two thumbnails in a row, item 2 begins the second row at 143, which shows at 93 after
    // the scroll and so can be clicked.
    clickCloseMark (window, *list, 2);
    ASSERT_TRUE (answerAlert ("Delete Palette?", true));
    EXPECT_FALSE (paletteExists ("C"));
    EXPECT_TRUE (paletteExists ("B") && paletteExists ("D"));
    EXPECT_TRUE (chosen.names.isEmpty()); // the thumbnail under the mark heard nothing
    EXPECT_EQ (list->items.size(), 7u); // not yet: 300 ms later
    EXPECT_TRUE (list->isTimerRunning (SxColorPaletteList::rebuildTimer));

    ASSERT_TRUE (pumpUntil ([&]
                            { return list->items.size() == 6u; }));
    EXPECT_EQ (list->paletteNames, juce::StringArray ("A", "B", "D", "E", "F", "G"));
    // Six thumbnails need three rows: 10 + 3 x 133 = 409.
    EXPECT_EQ (list->scroller->getViewedComponent()->getHeight(), 409);
    EXPECT_EQ (list->scroller->getViewPositionY(), 50);
    EXPECT_TRUE (list->isCurrentlyModal (false)); // still open

    // A click on a rebuilt thumbnail still chooses its palette.
    window.clickWithPointer (window.positionOf (*list->items[2], { 60, 60 }));
    // Item 2 was C before the rebuild and is D now, so a click goes by the fresh indices.
    EXPECT_EQ (chosen.names, juce::StringArray ("D"));
    getColourPaletteFolder().deleteRecursively();
}

TEST (ColourPaletteList, TheClickedPaletteGoesEvenWhenAnotherWasSavedMeanwhileAndCancelKeepsAll)
{
    getColourPaletteFolder().deleteRecursively();
    KitTestWindow window (1000, 700);

    for (const auto* name : { "A", "C", "E" })
        savePalette (name, { packed (10, 20, 30, 255) }, true);

    // Opened by its real requester, a colour row with history.
    ColorHistoryAddon& store = *window.app;
    uint32_t colour = 0xFF0000FFu;
    // The row points at colour and sits in the window's panel. Declared after both, it is
    // destroyed before them.
    std::unique_ptr<SxLabelColorPickerWithColorHistory> row (new SxLabelColorPickerWithColorHistory ("brushColor", "Brush Color", &store, &colour, false, false));
    window.app->getEffectControlComponent()->addAndMakeVisible (*row);
    row->openPaletteList();
    SxColorPaletteList* list = nullptr;
    // The row creates the list itself and hands no pointer back, so the test looks for it among
    // the application's children.
    for (auto* c : window.app->getChildren())
        if (auto* l = dynamic_cast<SxColorPaletteList*> (c))
            list = l;
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return list->getX() == 744 && ! list->animator.isAnimating (list); }));
    juce::Component::SafePointer<juce::Component> alive (list);
    ASSERT_EQ (list->deleteButtons.size(), 3u);

    // Cancel: nothing deleted, nothing rebuilt.
    clickCloseMark (window, *list, 1);
    ASSERT_TRUE (answerAlert ("Delete Palette?", false));
    EXPECT_TRUE (paletteExists ("C"));
    EXPECT_FALSE (list->isTimerRunning (SxColorPaletteList::rebuildTimer));

    // "B" now sorts where "C" was read; the thumbnail of "C" still deletes "C".
    savePalette ("B", { packed (1, 2, 3, 255) }, true);
    // The open list still holds A, C, E while the folder now holds A, B, C, E. Looking index 1 up
    // in the folder again would delete B.
    clickCloseMark (window, *list, 1);
    ASSERT_TRUE (answerAlert ("Delete Palette?", true));
    EXPECT_FALSE (paletteExists ("C"));
    EXPECT_TRUE (paletteExists ("A") && paletteExists ("B") && paletteExists ("E"));
    // The rebuild reads the folder anew, so B appears in the same step in which C disappears.
    ASSERT_TRUE (pumpUntil ([&]
                            { return list->paletteNames == juce::StringArray ("A", "B", "E"); }));
    EXPECT_EQ (list->items.size(), 3u);

    // An index that is no longer listed deletes nothing.
    list->deletePalette (7);
    EXPECT_TRUE (paletteExists ("A") && paletteExists ("B") && paletteExists ("E"));

    list->inputCompletedWhenModal();
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    getColourPaletteFolder().deleteRecursively();
}

namespace
{
// Counts delivered callbacks, not sends. Change messages are posted, so the count is meaningful
// only after messages have been pumped.
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Leaves out showAlphaChannel, so three sliders take up room and colours stay opaque.
constexpr int colourSpaceAndSliders = SxColourSelectorBase::showColourspace | SxColourSelectorBase::showSliders | SxColourSelectorBase::showColourAtTop;

// Allows one step per channel for rounding between hue, saturation, brightness and bytes. Alpha is
// not compared.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1 && std::abs (a.getBlue() - b.getBlue()) <= 1;
}
} // namespace

TEST (ColourSelectorBase, StoresOnlyChangesAndForcesAlphaWithoutTheAlphaChannel)
{
    SxColourSelectorBase opaque (SxColourSelectorBase::showSliders | SxColourSelectorBase::showColourAtTop, 4, 4);
    Counter counter;
    opaque.addChangeListener (&counter);
    EXPECT_EQ (opaque.getCurrentColour(), juce::Colour (0xFFFFFFFF));

    opaque.setCurrentColour (juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 100), true);
    EXPECT_EQ (opaque.getCurrentColour(), juce::Colour (10, 20, 30));
    EXPECT_EQ (opaque.getSlider (0)->getValue(), 10.0);
    // The fourth slider exists even without the alpha channel; it is only hidden, so getSlider (3)
    // can still be used.
    EXPECT_FALSE (opaque.getSlider (3)->isVisible());
    pumpMessages();
    EXPECT_EQ (counter.count, 1);

    opaque.setCurrentColour (juce::Colour (10, 20, 30), true); // equal: nothing
    pumpMessages();
    EXPECT_EQ (counter.count, 1);

    opaque.getSlider (0)->setValue (128.0); // a slider move alone broadcasts nothing
    pumpMessages();
    EXPECT_EQ (opaque.getCurrentColour(), juce::Colour (128, 20, 30));
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (opaque.getSlider (0)->getTextFromValue (128.0), "128");

    // The flag turns the silent slider move above into one that broadcasts.
    opaque.alwaysNotify = true;
    opaque.getSlider (1)->setValue (50.0);
    pumpMessages();
    EXPECT_EQ (counter.count, 2);
    // The counter is declared after the selector and so dies first; removing it keeps the selector
    // from holding a pointer to a dead listener.
    opaque.removeChangeListener (&counter);

    SxColourSelectorBase withAlpha (SxColourSelectorBase::showSliders | SxColourSelectorBase::showAlphaChannel, 4, 4);
    withAlpha.setCurrentColour (juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 100), false);
    EXPECT_EQ (withAlpha.getCurrentColour().getAlpha(), 100);
    EXPECT_TRUE (withAlpha.getSlider (3)->isVisible());
}

TEST (ColourSelectorBase, TheSquareAndTheHueStripStandAtFixedPlacesWhateverTheGap)
{
    for (int gap : { 2, 10 })
    {
        SxColourSelectorBase selector (colourSpaceAndSliders, 4, gap);
        selector.setSize (300, 300);
        ASSERT_NE (selector.getColourSpace(), nullptr);
        EXPECT_EQ (selector.getColourSpace()->getBounds(), juce::Rectangle<int> (35, 0, 153, 158)) << gap;
        EXPECT_EQ (selector.getHueSelector()->getBounds(), juce::Rectangle<int> (260, 0, 40, 158)) << gap;

        // three sliders under them: space min(3 x 22 + 4, 0.3 x 300) = 70 from 300 - 4 - 70
        EXPECT_EQ (selector.getSlider (0)->getBounds(), juce::Rectangle<int> (60, 226, 216, 21)) << gap;
        // Each slider row takes a third of 70, cut to 23, so the third row starts 2 x 23 = 46
        // below the first.
        EXPECT_EQ (selector.getSlider (2)->getY(), 226 + 46) << gap;
    }

    // without the colour space the sliders start under the preview (30 + 2 x 4 = 38)
    SxColourSelectorBase plain (SxColourSelectorBase::showSliders | SxColourSelectorBase::showColourAtTop, 4, 4);
    plain.setSize (300, 300);
    EXPECT_EQ (plain.getColourSpace(), nullptr);
    EXPECT_EQ (plain.getSlider (0)->getY(), 38);

    SxColourSelectorBase limits (colourSpaceAndSliders, 4, 4);
    // Hue is clamped like the other two and does not wrap: 1.5 gives 1.0, not 0.5.
    limits.setHue (1.5f, false);
    EXPECT_EQ (limits.getHue(), 1.0f);
    limits.setSV (-0.2f, 2.0f, false);
    EXPECT_EQ (limits.getSaturation(), 0.0f);
    EXPECT_EQ (limits.getBrightness(), 1.0f);
}

TEST (ColourSelectorBase, PressesAndDragsInTheSquareAndTheStripBroadcastOnRelease)
{
    GuiTestWindow window (400, 320);
    SxColourSelectorBase selector (colourSpaceAndSliders, 4, 4);
    window.addAndMakeVisible (selector);
    selector.setBounds (0, 0, 300, 300);
    Counter counter;
    selector.addChangeListener (&counter);
    auto& square = *selector.getColourSpace();
    auto& strip = *selector.getHueSelector();

    // white: no saturation. The top right of the inner square (145 x 150 inside a 4-px
    // gap) is full saturation and brightness at hue 0: red; its bottom is black.
    window.press (window.positionOf (square, { 4 + 145, 4 }));
    pumpMessages();
    EXPECT_TRUE (near (selector.getCurrentColour(), juce::Colours::red));
    window.dragTo (window.positionOf (square, { 4 + 145, 4 + 150 }));
    pumpMessages();
    // Exact equality works here, since zero brightness makes each channel 0 whatever the hue and
    // saturation.
    EXPECT_EQ (selector.getCurrentColour(), juce::Colours::black);
    EXPECT_EQ (counter.count, 0);
    window.release (window.positionOf (square, { 4 + 145, 4 + 150 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return counter.count == 1; }));
    EXPECT_EQ (selector.getSlider (1)->getValue(), 0.0);

    // a third of the way down the strip is green at full saturation and brightness
    selector.setSV (1.0f, 1.0f, false);
    // Without the wait, this press could count as the second half of a double click.
    window.waitPastDoubleClick();
    window.press (window.positionOf (strip, { 20, 4 + 50 }));
    pumpMessages();
    EXPECT_NEAR (selector.getHue(), 1.0f / 3.0f, 1.0e-6f);
    // This needs the setSV call above: the drag had left brightness at 0, where each hue is the
    // same black.
    EXPECT_TRUE (near (selector.getCurrentColour(), juce::Colour (0, 255, 0)));
    EXPECT_EQ (counter.count, 1);
    window.release (window.positionOf (strip, { 20, 4 + 50 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return counter.count == 2; }));

    // with alwaysNotify every step of a drag broadcasts. Change messages are posted and
    // coalesce, so each one is awaited before the next step.
    selector.alwaysNotify = true;
    window.waitPastDoubleClick();
    window.press (window.positionOf (square, { 40, 40 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return counter.count == 3; }));
    window.dragTo (window.positionOf (square, { 60, 40 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return counter.count == 4; }));
    window.dragTo (window.positionOf (square, { 80, 40 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return counter.count == 5; }));
    window.release (window.positionOf (square, { 80, 40 }));
    // Lets anything the release posted arrive while the counter is still attached; the count is
    // not checked again.
    pumpMessages();
    selector.removeChangeListener (&counter);
}
