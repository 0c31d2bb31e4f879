/*
 * Builds a sheet of preference controls from the user settings and writes changes straight back.
 * The constructor reads the settings once; after that, changes come in through controlChanged,
 * which stores the value, tells the application about those that act at once, then saves and
 * repaints. Button clicks take another path, through buttonClicked to the application, which does
 * the work. Settings and application may both be absent: the constructor then falls back to
 * defaults and the handlers do less or nothing.
 */
#include "widgets/dialogs/SxPreferenceComponent.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/dialogs/SxDialogButtons.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/topbar/SxTopBarButtons.h"

namespace
{
juce::PropertiesFile* settings()
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? app->getUserSettings() : nullptr;
}

// The parent's child list keeps the fill alive until the destructor's deleteAllChildren frees it.
// The fill is added before its bounds are set because the bounds text refers to the parent's size.
SxColorComponent* addFill (juce::Component& parent, uint32_t packed, const char* bounds)
{
    auto* fill = new SxColorComponent();
    fill->setColor (packed);
    parent.addAndMakeVisible (fill);
    fill->setBounds (bounds);
    return fill;
}

// A stored channel keeps only its low byte.
uint32_t channelAt (juce::PropertiesFile* s, const char* key, int fallback, int shift)
{
    // Masking comes before the shift so a value out of range cannot spill into a neighbouring
    // channel: 300 is 0x12C, keeps 0x2C, and at shift 8 gives 0x2C00.
    const int value = s != nullptr ? s->getIntValue (key, fallback) : fallback;
    return ((uint32_t) value & 0xffu) << shift;
}
} // namespace

SxPreferenceComponent::SxPreferenceComponent()
    : SxComponent ({})
{
    auto* s = settings();

    // The two fills go in first so that they lie behind the controls; the second leaves 4 px of
    // the first showing at the left, right and bottom.
    addFill (*this, packedKitFromColour (juce::Colour (45, 45, 45)), "0, 0, left + parent.width, top + parent.height");
    addFill (*this, packedKitFromColour (juce::Colour (65, 65, 65)), "4, 0, left + parent.width - 8, top + parent.height - 4");

    auto* heading = new juce::Label ("SxPreferenceComponentLabel", "Save Info:");
    heading->setFont (juce::Font (kitCaptionFontHeight));
    heading->setColour (juce::Label::textColourId, kitCaptionColour);
    heading->setJustificationType (juce::Justification::left);
    addAndMakeVisible (heading);
    heading->setSize (190, 23);
    heading->setBounds ("5, 30, left + 190, top + 23");

    const bool useImageLocation =
        s == nullptr || s->getBoolValue ("useImageLocation", true);
    useImageLocationCheckbox =
        new SxCheckbox ("useImageLocationCheckbox", "Use Image Location", this);
    addAndMakeVisible (useImageLocationCheckbox);
    useImageLocationCheckbox->setBounds (25, 55, 180, 15);
    useSaveLocationCheckbox =
        new SxCheckbox ("useSaveLocationCheckbox", "Last Saved Location", this);
    addAndMakeVisible (useSaveLocationCheckbox);
    useSaveLocationCheckbox->setBounds (25, 73, 180, 15);
    (useImageLocation ? useImageLocationCheckbox : useSaveLocationCheckbox)
        ->setChecked (true);

    showTooltipsCheckbox = new SxCheckbox ("showTooltips", "Show Tooltips", this);
    addAndMakeVisible (showTooltipsCheckbox);
    showTooltipsCheckbox->setBounds (25, 100, 180, 15);
    showTooltipsCheckbox->setChecked (s == nullptr || s->getBoolValue ("showToolTips", true));

    // Packs blue, green, red and alpha from the top byte down, the order controlChanged takes
    // apart again. With nothing stored the result is 0xFFFFFF00: white with alpha 0.
    backgroundColour = channelAt (s, "backgroundColor.red", 255, 8) | channelAt (s, "backgroundColor.green", 255, 16) | channelAt (s, "backgroundColor.blue", 255, 24) | channelAt (s, "backgroundColor.alpha", 0, 0);

    // The row gets the address of backgroundColour, and controlChanged reads the new colour from
    // that member, not from the control.
    colourRow = new SxLabelColorPicker ("backgroundColorChip", "Background Color", &backgroundColour, false, false);
    colourRow->picker->setShowsTransparency (true);
    colourRow->setPositioner (nullptr);
    // The chip ends at x 290 as designed; the row starts 10 px further left than the
    // design's 120-px row, whose right-aligned caption would lose its first letter.
    colourRow->setBounds (160, 52, 130, 35);
    addAndMakeVisible (colourRow);
    colourRow->changeCallback = this;
    colourRow->update();

    rebuildButton = makeKitDialogImageButton ({}, uiImageButnBlkDialogLong, uiImageButnBlkDialogLongDown, this);
    rebuildButton->setName ("rebuildButton");
    addAndMakeVisible (rebuildButton);
    // The size the button was made with goes into the text as fixed numbers, while the position
    // stays relative to the sheet: at a height of 235 the top lies at 163.
    rebuildButton->setBounds (
        "(parent.width / 2) - (width / 2), parent.height - 72, left + " + juce::String (rebuildButton->getWidth()) + ", top + " + juce::String (rebuildButton->getHeight()));
    rebuildButton->setTooltip (
        "Click to rebuild the default presets, will not overwrite custom ones.");
    addKitButtonCaption (*rebuildButton, "rebuildLabel", "Rebuild Default Presets");

    doneButton =
        new SxThreeImageButton ("savePreferenceDoneButton", "Done", false);
    addAndMakeVisible (doneButton);
    doneButton->setBounds ("(parent.width / 2) - (width / 2), parent.height - 33, "
                           "left + 92, top + 23");
    doneButton->addListener (this);
    setUpKitSheetFocus (*this, doneButton);
}

SxPreferenceComponent::~SxPreferenceComponent() { deleteAllChildren(); }

void SxPreferenceComponent::buttonClicked (juce::Button* button)
{
    auto* app = getAppComponentAccess();

    if (app == nullptr)
        return;

    const auto name = button->getName();

    if (name == "savePreferenceDoneButton" || name == "cancelPreferenceButton")
        app->controlChanged (button);
    else if (name == "rebuildButton")
        app->rebuildDefaultPresets();
}

bool SxPreferenceComponent::keyPressed (const juce::KeyPress& key)
{
    return handleKitSheetKey (key, *this, *this, doneButton, doneButton);
}

void SxPreferenceComponent::controlChanged (juce::Component* control)
{
    auto* app = getAppComponentAccess();
    auto* s = settings();

    // Without settings or application nothing is stored, but the save and repaint below still run
    // if the application is there.
    if (control != nullptr && s != nullptr && app != nullptr)
    {
        if (control->getName() == "showTooltips")
        {
            s->setValue ("showToolTips", showTooltipsCheckbox->isChecked());

            if (s->getBoolValue ("showToolTips", true))
                app->showTooltipWindow();
            else
                app->hideTooltipWindow();
        }
        else if (control == useImageLocationCheckbox)
        {
            // The two location boxes work as a pair: choosing one clears the other here, then the
            // application and the stored setting follow.
            useSaveLocationCheckbox->setChecked (false);
            app->setUseImageLocation (true);
            s->setValue ("useImageLocation", true);
        }
        else if (control == useSaveLocationCheckbox)
        {
            useImageLocationCheckbox->setChecked (false);
            app->setUseImageLocation (false);
            s->setValue ("useImageLocation", juce::String());
        }
        else if (control->getName() == "backgroundColorChip")
        {
            // Undoes the packing done in the constructor: 0x1E140AFF gives red 10, blue 30, green
            // 20 and alpha 255.
            s->setValue ("backgroundColor.red", (int) ((backgroundColour >> 8) & 0xff));
            s->setValue ("backgroundColor.blue",
                         (int) ((backgroundColour >> 24) & 0xff));
            s->setValue ("backgroundColor.green",
                         (int) ((backgroundColour >> 16) & 0xff));
            s->setValue ("backgroundColor.alpha", (int) (backgroundColour & 0xff));
        }
    }

    // Runs for a control that matched no branch too; the repaint lets views that use a changed
    // setting draw again.
    if (app != nullptr)
    {
        app->saveUserSettings();
        app->getAppContainer().repaint();
    }
}
