// The colour row with history and palettes: choosing, adding, saving (and replacing)
// palette files, refusing names that are not palette names, resetting and loading.

#include "core/properties/SxPropertySet.h"
#include "extras/colour/SxColorPaletteList.h"
#include "tests/widgets/AlertTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
// Alpha sits in the lowest byte, then red, green and blue, so these are 0x0000FFFF, 0x00C800FF and
// 0xFF0000FF. Green uses 200 rather than 255, which the later colour checks depend on.
constexpr uint32_t red = 0xFFu | (255u << 8);
constexpr uint32_t green = 0xFFu | (200u << 16);
constexpr uint32_t blue = 0xFFu | (255u << 24);

std::vector<uint32_t> readPalette (const juce::File& file)
{
    // When the text does not parse, the result is a one-entry list that matches none of the
    // palettes used here. The comparison then fails with a readable difference instead of
    // dereferencing an empty optional.
    return parseColourPalette (file.loadFileAsString()).value_or (std::vector<uint32_t> { 0xDEADu });
}

struct OwnerLog : SxControlChangedCallback
{
    void controlChanged (juce::Component*) override { ++reports; }
    int reports = 0;
};

// The member order matters. The store is a reference into the window's app component, so the
// window has to be built first. The row is given the addresses of the colour and the owner, and
// the destructor body deletes it while both still exist.
struct RowFixture
{
    KitTestWindow window { 1000, 700 };
    ColorHistoryAddon& store;
    uint32_t colour = red;
    OwnerLog owner;
    SxLabelColorPickerWithColorHistory* row = nullptr;

    RowFixture()
        : store (*window.app)
    {
        // Palette files outlive a test run. A leftover Warm palette would bring up the replace
        // question during the first save and upset the file counts.
        getColourPaletteFolder().deleteRecursively();
        // Clearing leaves 27 zero entries, so each test starts with empty places whatever the
        // application component loaded at its start.
        store.clearColors();
        row = new SxLabelColorPickerWithColorHistory ("brushColor", "Brush Color", &store, &colour, false, false);
        window.app->getEffectControlComponent()->addAndMakeVisible (row);
        row->owner = &owner;
        pumpMessages();
    }

    ~RowFixture()
    {
        delete row;
        getColourPaletteFolder().deleteRecursively();
    }

    // Looks at direct children only and returns null when no name matches. The tests dereference
    // the result at once, so the names they pass must be those the row gives its buttons.
    juce::Component* child (const juce::String& name)
    {
        for (auto* c : row->getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    void click (juce::Component& c) { window.click (window.positionOf (c, c.getLocalBounds().getCentre())); }

    // Dereferences the optional without a check, so it is meant for names that resolve, such as
    // "Warm", and not for the refused ones.
    SxPaletteFiles files (const juce::String& name) { return *resolvePaletteFiles (name); }
};
} // namespace

TEST (PaletteFiles, NamesStayInThePaletteFolder)
{
    const auto folder = getColourPaletteFolder();
    const auto warm = resolvePaletteFiles ("Warm");
    ASSERT_TRUE (warm.has_value());
    EXPECT_EQ (warm->palette, folder.getChildFile ("Warm.opl"));
    EXPECT_EQ (warm->swatch, folder.getChildFile ("Warm.jpg"));

    // A typed extension is dropped, not kept or extended: "Warm.txt" gives the same pair of files
    // as "Warm".
    const auto withExtension = resolvePaletteFiles ("Warm.txt");
    ASSERT_TRUE (withExtension.has_value());
    EXPECT_EQ (withExtension->palette, folder.getChildFile ("Warm.opl"));
    EXPECT_EQ (withExtension->swatch, folder.getChildFile ("Warm.jpg"));

    // Blank names, dot names, both kinds of slash and an absolute path are refused outright. They
    // are not trimmed or repaired into a usable name, so callers must handle an empty result.
    for (const char* refused : { "", "   ", "../x", "..", ".", "a/b", "a\\b", "/etc/passwd" })
        EXPECT_FALSE (resolvePaletteFiles (refused).has_value()) << refused;
}

TEST (ColourHistoryRow, LayoutAndChoosingFromTheHistory)
{
    RowFixture f;
    EXPECT_EQ (f.row->getBounds(), juce::Rectangle<int> (0, 0, 256, 200));
    ASSERT_EQ (f.row->colourButtons.size(), 27u);
    // Nine buttons to a row, 24 apart, with rows 28 apart, starting at (10, 90). Index 10 is row
    // 1, column 1: (34, 118). Index 26 is row 2, column 8: 10 + 192 = 202 and 90 + 56 = 146.
    EXPECT_EQ (f.row->colourButtons[0]->getBounds(), juce::Rectangle<int> (10, 90, 20, 20));
    EXPECT_EQ (f.row->colourButtons[10]->getBounds(), juce::Rectangle<int> (34, 118, 20, 20));
    EXPECT_EQ (f.row->colourButtons[26]->getBounds(), juce::Rectangle<int> (202, 146, 20, 20));
    EXPECT_EQ (f.row->picker->getBounds(), juce::Rectangle<int> (10, 23, 35, 35));
    EXPECT_FALSE (f.row->paletteLabel->isVisible()); // an empty history
    EXPECT_FALSE (f.row->removeButton->isEnabled());

    // Add the bound colour: it is the first entry and the frame sits on its button.
    f.click (*f.child ("addColorButton"));
    EXPECT_EQ (f.store.colors.front(), red);
    // The frame reaches one pixel beyond the button on each side: (10 - 1, 90 - 1), with 20 + 2 as
    // its size.
    EXPECT_EQ (f.row->selectionFrame->getBounds(), juce::Rectangle<int> (9, 89, 22, 22));
    EXPECT_EQ (f.row->selectionFrame->getAlpha(), 1.0f);
    EXPECT_TRUE (f.row->removeButton->isEnabled());
    EXPECT_TRUE (f.row->paletteLabel->isVisible());
    EXPECT_EQ (f.row->colourButtons[0]->colour, juce::Colour (255, 0, 0));

    f.store.setColors ({ red, green, blue });
    // setColors tells no listener, so the row has to be refreshed by hand before its buttons show
    // the new list.
    f.row->update();
    // Counts from here, because the clicks above may already have reported.
    const int before = f.owner.reports;
    f.click (*f.row->colourButtons[2]);
    EXPECT_EQ (f.colour, blue);
    EXPECT_EQ (f.owner.reports, before + 1);
    // Button 2 starts at 10 + 2 * 24 = 58, and the frame begins one pixel before it.
    EXPECT_EQ (f.row->selectionFrame->getPosition(), juce::Point<int> (57, 89));

    f.click (*f.row->colourButtons[5]); // an empty place changes nothing
    EXPECT_EQ (f.colour, blue);
    EXPECT_EQ (f.owner.reports, before + 1);

    // Blue is still the chosen colour, since the click on the empty place did not replace it. Its
    // removal leaves a zero at the end and nothing selected, so the frame turns invisible and the
    // button is disabled.
    f.click (*f.child ("removeColorButton"));
    EXPECT_EQ (f.store.colors, (std::vector<uint32_t> { red, green, 0u }));
    EXPECT_EQ (f.row->selectionFrame->getAlpha(), 0.0f);
    EXPECT_FALSE (f.row->removeButton->isEnabled());
}

TEST (ColourHistoryRow, SavingAPaletteWritesBothFilesAndAsksBeforeReplacing)
{
    RowFixture f;
    f.store.setColors ({ red, green });

    f.click (*f.child ("saveButton"));
    SxNamingDialog* dialog = nullptr;
    // The row gives no handle to the dialog, so it is looked up among the app component's children
    // by name and then checked by type.
    for (auto* c : f.window.app->getChildren())
        if (c->getName() == "saveDialog")
            dialog = dynamic_cast<SxNamingDialog*> (c);
    ASSERT_NE (dialog, nullptr);
    // The dialog moves while it is animated. Typing starts after that, so the positions worked out
    // for the name box still hold.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog->animator.isAnimating (dialog); }));
    typeInto (f.window, *dialog->nameBox, "Warm");
    pressKeyInto (f.window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));

    const auto warm = f.files ("Warm");
    // Waits for both files, because the checks below read the palette and the swatch together.
    ASSERT_TRUE (pumpUntil ([&]
                            { return warm.palette.existsAsFile() && warm.swatch.existsAsFile(); }));
    EXPECT_EQ (warm.palette.getParentDirectory(), getColourPaletteFolder());
    EXPECT_EQ (readPalette (warm.palette), (std::vector<uint32_t> { red, green }));
    const auto swatch = juce::ImageFileFormat::loadFrom (warm.swatch);
    ASSERT_EQ (swatch.getWidth(), 200);
    ASSERT_EQ (swatch.getHeight(), 200);
    // With two colours each takes half of the 200 pixel width, so x 50 lies in the red half and x
    // 150 in the green one. JPEG is lossy, so the limits leave room below 255 and 200.
    EXPECT_GT (swatch.getPixelAt (50, 100).getRed(), 200); // two colours: red left, green right
    EXPECT_GT (swatch.getPixelAt (150, 100).getGreen(), 150);
    EXPECT_EQ (f.row->paletteLabel->getText(), "Color Palette : Warm");
    const int reportsAfterSave = f.owner.reports;
    EXPECT_GE (reportsAfterSave, 1);

    // Again with another history: Cancel keeps both files, OK replaces both.
    f.store.setColors ({ blue });
    // Calls the dialog's callback directly and so skips the typing. As Warm.opl now exists, the
    // row asks before it writes.
    f.row->nameEntered ("Warm", nullptr);
    ASSERT_TRUE (answerAlert ("Replace Palette?", false));
    EXPECT_EQ (readPalette (warm.palette), (std::vector<uint32_t> { red, green }));
    // The swatch is checked along with the palette, so that a refusal cannot leave the old colours
    // beside a new picture.
    EXPECT_GT (juce::ImageFileFormat::loadFrom (warm.swatch).getPixelAt (50, 100).getRed(), 200);

    f.row->nameEntered ("Warm", nullptr);
    ASSERT_TRUE (answerAlert ("Replace Palette?", true));
    EXPECT_EQ (readPalette (warm.palette), (std::vector<uint32_t> { blue }));
    // One colour fills the whole swatch, so the point that was red before must now be blue.
    EXPECT_GT (juce::ImageFileFormat::loadFrom (warm.swatch).getPixelAt (50, 100).getBlue(), 200);
    // Still one palette and one swatch: replacing overwrites the files and adds no numbered
    // copies.
    EXPECT_EQ (getColourPaletteFolder().getNumberOfChildFiles (juce::File::findFiles), 2);

    // Names that are no palette names write nothing and ask nothing.
    for (const char* refused : { "../x", "   " })
    {
        f.row->nameEntered (refused, nullptr);
        // Gives a posted alert time to appear. Checked at once, the absence of a modal component
        // would prove little.
        pumpMessages (50);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << refused;
    }
    EXPECT_EQ (getColourPaletteFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
    // This is where "../x" would have ended up, one level above the palette folder. The file count
    // above would not notice it there.
    EXPECT_FALSE (getColourPaletteFolder().getSiblingFile ("x.opl").exists());
}

TEST (ColourHistoryRow, ResetAfterConfirmationEmptiesTheHistory)
{
    RowFixture f;
    f.store.setColors ({ red, green });
    f.row->update();
    EXPECT_TRUE (f.row->paletteLabel->isVisible());

    // The first round answers Cancel and must leave the history as it was; the second confirms.
    f.click (*f.child ("resetToolButton"));
    ASSERT_TRUE (answerAlert ("Reset Color Palettes?", false));
    EXPECT_EQ (f.store.colors, (std::vector<uint32_t> { red, green }));

    f.click (*f.child ("resetToolButton"));
    ASSERT_TRUE (answerAlert ("Reset Color Palettes?", true));
    // The reset leaves 27 zero entries, not an empty list, so each button keeps a place behind it.
    EXPECT_EQ (f.store.colors, std::vector<uint32_t> (27, 0u));
    EXPECT_FALSE (f.row->paletteLabel->isVisible());
    // In this row an empty place has no outline, so after the reset the buttons vanish completely.
    for (auto* button : f.row->colourButtons)
        EXPECT_EQ (button->outlineColour, juce::Colours::transparentBlack);
}

TEST (ColourHistoryRow, ChoosingAPaletteReplacesTheHistoryAndNamesIt)
{
    RowFixture f;
    f.store.setColors ({ red, green, blue });
    f.row->savePalette ("Cool");
    ASSERT_TRUE (f.files ("Cool").palette.existsAsFile());
    // Changes the history after saving; otherwise loading the palette would leave the same list
    // and prove nothing.
    f.store.setColors ({ red });

    f.click (*f.child ("loadButton"));
    SxColorPaletteList* list = nullptr;
    for (auto* c : f.window.app->getChildren())
        if (auto* l = dynamic_cast<SxColorPaletteList*> (c))
            list = l;
    ASSERT_NE (list, nullptr);
    // The list slides in and rests at x 744, which is 1000 - 256. Position is tested too, because
    // an animation that has not yet begun also counts as not animating. A click on a moving item
    // could miss.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list->animator.isAnimating (list) && list->getX() == 744; }));
    ASSERT_EQ (list->items.size(), 1u);
    f.click (*list->items[0]);

    // The palette's three entries replace the list as they are, without being filled up to 27
    // places.
    EXPECT_EQ (f.store.colors, (std::vector<uint32_t> { red, green, blue }));
    EXPECT_EQ (f.row->paletteLabel->getText(), "Color Palette : Cool");
    EXPECT_EQ (f.row->colourButtons[2]->colour, juce::Colour (0, 0, 255));
    // Checked straight after the click with no messages pumped in between, since the fade needs
    // them to go on. The wait that follows then confirms that it ends fully opaque.
    EXPECT_LT (f.row->buttonContainer->getAlpha(), 1.0f); // fading in
    EXPECT_TRUE (pumpUntil ([&]
                            { return f.row->buttonContainer->getAlpha() == 1.0f; }));
}

TEST (ColourHistoryRow, ADeletedRowIsNoLongerTheStoresListener)
{
    KitTestWindow window;
    ColorHistoryAddon& store = *window.app;
    uint32_t colour = red;
    // Built without the fixture, because the row must be deleted in the middle of the test while
    // the store lives on. Its constructor registers it as the listener and its destructor has to
    // undo that.
    auto* row = new SxLabelColorPickerWithColorHistory ("brushColor", "Brush Color", &store, &colour, false, false);
    EXPECT_EQ (store.listener, row);
    delete row;
    EXPECT_EQ (store.listener, nullptr);
    store.addColor (green); // would reach the deleted row
    store.clearColors();
}

TEST (ColorHistoryPanel, ButtonsReportToTheOwnerAndThePaletteMenuOpens)
{
    // Records the names of the calls in order, so that the final comparison also catches calls
    // that should not have been made.
    struct Owner : ColorHistoryComponentCallback
    {
        void addColorRequested() override { calls.add ("add"); }
        void removeColorRequested() override { calls.add ("remove"); }
        void colorChosen (uint32_t c) override
        {
            calls.add ("chosen");
            chosen = c;
        }
        juce::StringArray calls;
        uint32_t chosen = 0;
    };

    KitTestWindow window (1000, 700);
    ColorHistoryAddon& store = *window.app;
    store.setColors ({ red, green });
    Owner owner;
    auto* panel = new ColorHistoryComponent ("history", &store, &owner);
    window.app->getEffectControlComponent()->addAndMakeVisible (panel);
    pumpMessages();
    EXPECT_EQ (panel->getHeight(), 198);
    ASSERT_EQ (panel->colourButtons.size(), 14u);
    // Seven buttons to a row, 26 apart, with rows 28 apart. Index 8 is row 1, column 1, hence (26,
    // 28).
    EXPECT_EQ (panel->colourButtons[8]->getBounds(), juce::Rectangle<int> (26, 28, 23, 23));
    EXPECT_EQ (panel->colourButtons[1]->colour, juce::Colour (0, 200, 0));

    // Unlike the colour row, this panel outlines empty places in opaque black too.
    EXPECT_EQ (panel->colourButtons[5]->colour, juce::Colours::transparentBlack);
    EXPECT_EQ (panel->colourButtons[5]->outlineColour, juce::Colours::black);
    EXPECT_EQ (KitTestWindow::pixelOf (*panel->colourButtons[5], 0, 0), juce::Colours::black);
    EXPECT_EQ (KitTestWindow::pixelOf (*panel->colourButtons[5], 11, 11).getAlpha(), 0);

    // The owner receives the packed value from the store, not the JUCE colour shown on the button.
    window.click (window.positionOf (*panel->colourButtons[1], { 10, 10 }));
    EXPECT_EQ (owner.chosen, green);
    EXPECT_TRUE (panel->removeButton->isEnabled());

    window.click (window.positionOf (*panel->loadButton, { 17, 22 }));
    auto* box = dynamic_cast<SxCallOutBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    // Ends the call-out box without choosing from it, and the pump lets it finish before the panel
    // is deleted.
    box->inputCompletedWhenModal();
    pumpMessages();
    // Opening and closing the palette menu reaches the owner through none of its three callbacks;
    // the earlier colour click is the one entry.
    EXPECT_EQ (owner.calls, juce::StringArray ("chosen"));
    delete panel;
}
