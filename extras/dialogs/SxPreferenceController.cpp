/*
 * Shows a small settings panel and writes one number, the image quality, to the user settings.
 * buildPanel reads the stored value into imageQuality and hands its address to the segment
 * control; a change there comes back through controlChanged and is saved. Both buttons and Escape
 * meet in buttonClicked and end in close, which saves once more and then tells closeListener.
 * Names set in buildPanel decide which button was pressed, so the strings in both methods must
 * match.
 */
#include "extras/dialogs/SxPreferenceController.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"

namespace
{
constexpr const char* qualityKey = "sxPreferenceControllerImageQuality";

juce::PropertiesFile* userSettings()
{
    auto* app = getAppComponentAccess();
    // Null without an application as well as without settings; callers then keep the default and
    // store nothing.
    return app != nullptr ? app->getUserSettings() : nullptr;
}

ImageListButton* makeImageButton (const juce::String& name, const char* image, const char* downImage)
{
    auto* button = new ImageListButton (name);
    const auto normal = getKitImage (image), down = getKitImage (downImage);
    button->setKitImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f, juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
    return button;
}

/** The caption inside a dialog button: 190 x 23, centred at (0.5, 0.45) of the button. */
void addCaption (juce::Button& button, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    label->setSize (190, 23);
    button.addAndMakeVisible (label);
    // Uses the button's size at this moment, so the button needs its bounds before its caption. In
    // a button of 200 x 30 the centre is (100, 13), the 13.5 being cut, and the label starts at
    // (5, 2).
    label->setCentrePosition ((int) (button.getWidth() * 0.5f), (int) (button.getHeight() * 0.45f));
}
} // namespace

SxPreferenceController::SxPreferenceController()
    : SxComponent (juce::String())
{
}

SxPreferenceController::~SxPreferenceController()
{
    // The children are deleted by the base after this part of the object has gone: they
    // must not call it back.
    if (qualityControl != nullptr)
        qualityControl->changeCallback = nullptr;

    if (panel != nullptr)
        panel->modelInputCallback = nullptr;

    // Both pointers are null if buildPanel never ran.
    for (auto* button : { rebuildButton, closeButton })
        if (button != nullptr)
            button->removeListener (this);

    // The buttons' captions are plain children of theirs, deleted with them.
    for (auto* button : { rebuildButton, closeButton })
        if (button != nullptr)
            for (int i = button->getNumChildComponents(); --i >= 0;)
                if (auto* label = dynamic_cast<juce::Label*> (button->getChildComponent (i)))
                    delete label;
}

void SxPreferenceController::buildPanel()
{
    const int w = getWidth(), h = getHeight();

    panel = new SxPanelComponent (false, false);
    addAndMakeVisible (panel);
    panel->setBounds (0, 0, w, h);
    panel->setName ("preferenceControllerPanelComponent");
    panel->setTitle ("Settings");
    panel->buildPanel();
    panel->modelInputCallback = this;

    // Read before the control is made, so that it starts from the stored choice. Without settings
    // the member keeps its initial 2.
    if (auto* settings = userSettings())
        imageQuality = settings->getIntValue (qualityKey, 2);

    // The control works on the member through this address, and storeQuality saves what the member
    // holds.
    qualityControl = new SxLabelSegmentController ("imageQualitySegmentController", "Image Quality", &imageQuality, false, false);
    addAndMakeVisible (qualityControl);
    qualityControl->setBounds (10, 35, w - 20, 50);
    // The order fixes the stored numbers: Low is 0, Medium 1 and High 2. Reordering the items
    // would change the meaning of values already saved.
    qualityControl->addItem ("Low");
    qualityControl->addItem ("Medium");
    qualityControl->addItem ("High");
    qualityControl->changeCallback = this;
    qualityControl->buildButtons();
    qualityControl->update();

    rebuildButton = makeImageButton ("rebuildButton", "butn_blk-dialog-long", "butn_blk-dialog-long-down");
    addAndMakeVisible (rebuildButton);
    rebuildButton->setBounds (10, 95, w - 20, uiImageButnBlkDialogLong.height / 2);
    rebuildButton->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    rebuildButton->addListener (this);
    addCaption (*rebuildButton, "rebuildLabel", "Rebuild Default Presets");

    const int doneWidth = uiImageButnBluDialogR.width / 2, doneHeight = uiImageButnBluDialogR.height / 2;
    closeButton = makeImageButton ("sxPreferenceControllerCloseButton", "butn_blu-dialog-r", "butn_blu-dialog-r-down");
    addAndMakeVisible (closeButton);
    // The string below uses the button's own width, so it is set first. For a button 92 wide in a
    // panel 300 wide, x is 150 - 46 = 104.
    closeButton->setSize (doneWidth, doneHeight);
    closeButton->setBounds ("(parent.width / 2) - (width / 2), parent.height - " + juce::String (doneHeight) + " - 20, left + " + juce::String (doneWidth) + ", top + " + juce::String (doneHeight));
    closeButton->addListener (this);
    addCaption (*closeButton, "doneLabel", "Done");

    setWantsKeyboardFocus (true);
    // Focus can be taken only while the component is on screen, so the owner adds the panel before
    // calling buildPanel. Escape depends on it.
    grabKeyboardFocus();
}

void SxPreferenceController::storeQuality()
{
    if (auto* settings = userSettings())
    {
        settings->setValue (qualityKey, imageQuality);
        // No null check is needed: userSettings returns a file only if there is an application.
        getAppComponentAccess()->saveUserSettings();
    }
}

void SxPreferenceController::close (juce::Button* button)
{
    // Saved before the listener hears of it, because the owner removes the panel in response; no
    // member is used after that call.
    storeQuality();

    if (closeListener != nullptr)
        closeListener->controlChanged (button);
}

void SxPreferenceController::controlChanged (juce::Component*)
{
    // The argument can be ignored, as the quality control is the one control here that gets this
    // object as its changeCallback.
    storeQuality();
}

void SxPreferenceController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button->getName() == "sxPreferenceControllerCloseButton")
    {
        close (button);
    }
    else if (button->getName() == "rebuildButton")
    {
        if (auto* app = getAppComponentAccess())
            app->rebuildDefaultPresets();

        close (button);
    }
}

bool SxPreferenceController::keyPressed (const juce::KeyPress& key)
{
    // Compares the key code alone, so Escape together with a modifier key closes too.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    // Before buildPanel closeButton is null and buttonClicked ignores it, yet the key still counts
    // as handled.
    buttonClicked (closeButton);
    return true;
}
