// The preferences sheet: its settings, the location pair, the tooltip switch and the
// application's opening and "Done" road.

#include "app/GenericAppComponent.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/dialogs/SxPreferenceComponent.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

namespace
{
// Drives the preferences sheet inside a test window: clicks and key presses enter at the window,
// and the results are read from the sheet's controls, the application and its stored settings.
// Those settings are the shared state, so the tests that depend on them remove the sheet's keys
// before they start and again at the end. The sheet is opened through the application and given
// time to finish its slide before its bounds are checked or clicks are aimed at it. Closing
// deletes the sheet, so its end is watched through a safe pointer.
void clearPreferenceSettings (juce::PropertiesFile& settings)
{
    for (auto* key : { "useImageLocation", "showToolTips", "backgroundColor.red", "backgroundColor.green", "backgroundColor.blue", "backgroundColor.alpha" })
        settings.removeValue (key);
}

// Returns null when the application has no sheet or one of another type. The wait's condition can
// then never hold, and the caller's ASSERT_NE ends the test.
SxPreferenceComponent* openSheet (KitTestWindow& window)
{
    window.app->showPreferences();
    auto* sheet = dynamic_cast<SxPreferenceComponent*> (window.app->getPreferencesSheet());
    // Slid down until all but its top 25 pixels show.
    pumpUntil ([&]
               { return sheet != nullptr && ! window.app->animator.isAnimating (sheet); });
    return sheet;
}
} // namespace

TEST (PreferenceSheet, EmptySettingsGiveTheDefaultsAndTheLocationChoiceSurvivesReopening)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    clearPreferenceSettings (*settings);

    auto* sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (sheet->getName(), "preferenceDialog");
    // x is half the application's width less 225, half of the sheet's own 450, which centres it. y
    // works out at -26, the resting place after the slide.
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> ((window.app->getWidth() / 2) - 225, -236 + 235 - 25, 450, 235));
    EXPECT_TRUE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (sheet->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->showTooltipsCheckbox->isChecked());
    EXPECT_EQ (sheet->backgroundColour, 0xFFFFFF00u); // white, alpha 0
    EXPECT_EQ (sheet->colourRow->picker->getPackedColour(), 0xFFFFFF00u);
    // the chip at (290 - 24, 52), its whole caption left of it inside the row
    EXPECT_EQ (sheet->colourRow->picker->getBounds().translated (sheet->colourRow->getX(), sheet->colourRow->getY()), juce::Rectangle<int> (290 - 24, 52, 23, 23));
    const auto* caption = sheet->colourRow->label;
    // The right edge less the right border and the text width is where a caption ending at that
    // border begins. A negative result would mean its first letters are cut off by the row's left
    // edge.
    EXPECT_GE (caption->getRight() - caption->getBorderSize().getRight() - caption->getFont().getStringWidth (caption->getText()), 0);

    // One click has to flip both boxes, since the pair stands for a single choice stored under
    // useImageLocation.
    window.clickWithPointer (window.positionOf (*sheet->useSaveLocationCheckbox, { 6, 7 }));
    EXPECT_FALSE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (settings->containsKey ("useImageLocation"));
    // The fallback differs from the expected text, so a missing key cannot pass for a stored one.
    EXPECT_EQ (settings->getValue ("useImageLocation", "unset"), "");
    EXPECT_FALSE (window.app->useImageLocation);

    // Once Done has deleted the sheet the plain pointer dangles. The safe pointer turns null at
    // that moment, which gives the wait something it may test.
    juce::Component::SafePointer<juce::Component> alive (sheet);
    // Two clicks in quick succession could count as a double click, so the press on Done waits
    // that interval out.
    window.waitPastDoubleClick();
    window.clickWithPointer (window.positionOf (*sheet->doneButton, { 46, 11 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    EXPECT_EQ (window.app->getPreferencesSheet(), nullptr);

    // The first sheet is gone, so this is a new object, and its boxes can only show a choice that
    // was kept outside the sheet.
    sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    EXPECT_FALSE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->useSaveLocationCheckbox->isChecked());
    clearPreferenceSettings (*settings);
}

TEST (PreferenceSheet, DoneHasTheKeysTabStaysInsideAndEscapeOrReturnClosesTheSheet)
{
    const juce::KeyPress tab (juce::KeyPress::tabKey), backTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    // Either key ends the sheet, so each round builds its own window and sheet.
    for (const auto& closing : { juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey) })
    {
        KitTestWindow window;
        // The window needs the keyboard first; without it the Done button could not receive focus
        // when the sheet opens.
        ASSERT_TRUE (takeKeyboardFocus (window, *window.app));
        auto* sheet = openSheet (window);
        ASSERT_NE (sheet, nullptr);
        juce::Component::SafePointer<juce::Component> alive (sheet);
        EXPECT_TRUE (sheet->doneButton->hasKeyboardFocus (false));

        window.pressKey (tab);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // isParentOf is false for null and for the sheet itself, so this also fails when Tab drops
        // the focus or leaves it on no particular control.
        EXPECT_TRUE (sheet->isParentOf (focused) && focused != sheet->doneButton);
        window.pressKey (backTab);
        EXPECT_TRUE (sheet->doneButton->hasKeyboardFocus (false));

        window.pressKey (closing);
        EXPECT_TRUE (pumpUntil ([&]
                                { return alive == nullptr; }))
            << closing.getTextDescription();
        EXPECT_EQ (window.app->getPreferencesSheet(), nullptr);
    }
}

TEST (PreferenceSheet, TooltipsOffRemovesTheWindowAtOnce)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    clearPreferenceSettings (*settings);
    // A tooltip window has to exist before the switch is clicked, or the null check at the end
    // would pass without anything being removed.
    window.app->showTooltipWindow();
    ASSERT_NE (window.app->getTooltipWindow(), nullptr);

    auto* sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    window.clickWithPointer (window.positionOf (*sheet->showTooltipsCheckbox, { 6, 7 }));
    EXPECT_FALSE (sheet->showTooltipsCheckbox->isChecked());
    // With true as the fallback, false can only come from a value the click has stored.
    EXPECT_FALSE (settings->getBoolValue ("showToolTips", true));
    EXPECT_EQ (window.app->getTooltipWindow(), nullptr);
    clearPreferenceSettings (*settings);
}

TEST (PreferenceSheet, BackgroundColourChannelsAreReadAndWrittenUnderTheirOwnKeys)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);

    // stored red, green, blue, alpha -> the packed colour (alpha lowest, then red, green,
    // blue); a stored value keeps only its low byte
    struct Case
    {
        int red, green, blue, alpha;
        uint32_t expected;
    };
    // In the last case 263 keeps 7 and 512 keeps 0, so blue 00, green FF, red 07 and alpha 00 pack
    // to 0x00FF0700.
    const Case cases[] = { { 1, 2, 3, 4, 0x03020104u }, { 200, 100, 50, 255, 0x3264C8FFu }, { 256 + 7, 255, 0, 512, 0x00FF0700u } };

    for (const auto& c : cases)
    {
        clearPreferenceSettings (*settings);
        settings->setValue ("backgroundColor.red", c.red);
        settings->setValue ("backgroundColor.green", c.green);
        settings->setValue ("backgroundColor.blue", c.blue);
        settings->setValue ("backgroundColor.alpha", c.alpha);
        // Built directly rather than opened through the application, so construction alone must
        // read the channels just stored.
        const SxPreferenceComponent sheet;
        EXPECT_EQ (sheet.backgroundColour, c.expected) << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
        EXPECT_EQ (sheet.colourRow->picker->getPackedColour(), c.expected);
    }

    // A picked colour writes all four keys, each from its own byte.
    clearPreferenceSettings (*settings);
    auto* sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    // The handler is called without the picker's own interface. The four bytes all differ, so two
    // swapped channels would show up below.
    sheet->colourRow->colorPicked (sheet->colourRow->picker, 40u | (10u << 8) | (20u << 16) | (30u << 24));
    EXPECT_EQ (settings->getIntValue ("backgroundColor.red", -1), 10);
    EXPECT_EQ (settings->getIntValue ("backgroundColor.green", -1), 20);
    EXPECT_EQ (settings->getIntValue ("backgroundColor.blue", -1), 30);
    EXPECT_EQ (settings->getIntValue ("backgroundColor.alpha", -1), 40);
    clearPreferenceSettings (*settings);
}

TEST (PreferenceSheet, TheRebuildButtonAsksTheApplicationToRebuildThePresets)
{
    struct CountingApp : GenericAppComponent
    {
        void rebuildDefaultPresets() override { ++rebuilds; }
        int rebuilds = 0;
    };

    // The plain pointer is kept for reading the counter after the window has been given the
    // component; the test itself never deletes it.
    auto* app = new CountingApp();
    KitTestWindow window (900, 600, app);
    auto* sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);

    // half of the 386 x 62 face, centred, its top 72 pixels above the bottom
    EXPECT_EQ (sheet->rebuildButton->getBounds(), juce::Rectangle<int> ((450 - 193) / 2, 235 - 72, 193, 31));
    window.clickWithPointer (window.positionOf (*sheet->rebuildButton, { 96, 15 }));
    EXPECT_EQ (app->rebuilds, 1);
    EXPECT_NE (window.app->getPreferencesSheet(), nullptr); // the sheet stays open
}
