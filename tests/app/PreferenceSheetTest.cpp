// The preferences sheet: its settings, the location pair, the tooltip switch and the
// application's opening and "Done" road.

#include "app/GenericAppComponent.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/dialogs/SxPreferenceComponent.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

namespace
{
void clearPreferenceSettings (juce::PropertiesFile& settings)
{
    for (auto* key : { "useImageLocation", "showToolTips", "backgroundColor.red", "backgroundColor.green", "backgroundColor.blue", "backgroundColor.alpha" })
        settings.removeValue (key);
}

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
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> ((window.app->getWidth() / 2) - 225, -236 + 235 - 25, 450, 235));
    EXPECT_TRUE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (sheet->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->showTooltipsCheckbox->isChecked());
    EXPECT_EQ (sheet->backgroundColour, 0xFFFFFF00u); // white, alpha 0
    EXPECT_EQ (sheet->colourRow->picker->getPackedColour(), 0xFFFFFF00u);

    window.clickWithPointer (window.positionOf (*sheet->useSaveLocationCheckbox, { 6, 7 }));
    EXPECT_FALSE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (settings->containsKey ("useImageLocation"));
    EXPECT_EQ (settings->getValue ("useImageLocation", "unset"), "");
    EXPECT_FALSE (window.app->useImageLocation);

    juce::Component::SafePointer<juce::Component> alive (sheet);
    window.waitPastDoubleClick();
    window.clickWithPointer (window.positionOf (*sheet->doneButton, { 46, 11 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    EXPECT_EQ (window.app->getPreferencesSheet(), nullptr);

    sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    EXPECT_FALSE (sheet->useImageLocationCheckbox->isChecked());
    EXPECT_TRUE (sheet->useSaveLocationCheckbox->isChecked());
    clearPreferenceSettings (*settings);
}

TEST (PreferenceSheet, TooltipsOffRemovesTheWindowAtOnce)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    clearPreferenceSettings (*settings);
    window.app->showTooltipWindow();
    ASSERT_NE (window.app->getTooltipWindow(), nullptr);

    auto* sheet = openSheet (window);
    ASSERT_NE (sheet, nullptr);
    window.clickWithPointer (window.positionOf (*sheet->showTooltipsCheckbox, { 6, 7 }));
    EXPECT_FALSE (sheet->showTooltipsCheckbox->isChecked());
    EXPECT_FALSE (settings->getBoolValue ("showToolTips", true));
    EXPECT_EQ (window.app->getTooltipWindow(), nullptr);
    clearPreferenceSettings (*settings);
}
