/*
 * Supplies what alerts and modal sheets share: picture buttons, their captions and a sheet's
 * keyboard handling. A sheet calls setUpKitSheetFocus once its controls exist and passes its key
 * presses to handleKitSheetKey, which moves the focus or calls the sheet's button listener.
 */
#include "widgets/dialogs/SxDialogButtons.h"

#include "widgets/base/SxKeyboardFocusOutline.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"

juce::ImageButton* makeKitDialogImageButton (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& down, juce::Button::Listener* listener)
{
    const auto normalImage = getKitImage (normal);
    const auto downImage = getKitImage (down);
    auto* button = new SxImageButton (name); // deletes its caption with it
    button->setSize (normalImage.getWidth() / 2, normalImage.getHeight() / 2);
    // The first argument stops setImages from resizing the button to the full picture, so the half
    // size set above stands.
    button->setImages (false, true, true, normalImage, 0.9f, {}, normalImage, 1.0f, {}, downImage, 1.0f, {}, 0.0f);

    if (listener != nullptr)
        button->addListener (listener);

    return button;
}

juce::Label* addKitButtonCaption (juce::Component& button, const juce::String& labelName, const juce::String& text)
{
    auto* label = new juce::Label (labelName, text);
    label->setFont (juce::Font (kitCaptionFontHeight));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    button.addAndMakeVisible (label);
    label->setSize (190, 23);
    // The label is centred by its current size, so setSize comes first. On a button 40 high its
    // centre lies at y = 18, slightly above the middle.
    label->setCentreRelative (0.5f, 0.45f);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}

bool handleKitSheetKey (const juce::KeyPress& key, juce::Component& sheet, juce::Button::Listener& listener, juce::Button* confirm, juce::Button* cancel)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::tabKey && ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        // Inside the sheet, a focus container, the move wraps round; from outside it the
        // focus enters at the sheet's first control.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused != nullptr && sheet.isParentOf (focused))
            focused->moveKeyboardFocusToSibling (! mods.isShiftDown());
        else
            sheet.grabKeyboardFocus();

        SxKeyboardFocusOutline::keyboardMovedFocus();
        return true;
    }

    // Tab with Ctrl, Alt or Command was not taken above and is turned away here too.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (code != juce::KeyPress::escapeKey && code != juce::KeyPress::returnKey)
        return false;

    // The listener is called directly, not through the button, so it has finished before this
    // returns. Nothing touches the sheet afterwards, since the listener may close it.
    if (auto* button = code == juce::KeyPress::escapeKey ? cancel : confirm)
        listener.buttonClicked (button);

    return true;
}

void setUpKitSheetFocus (juce::Component& sheet, juce::Component* firstFocus)
{
    sheet.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // An explicit order comes before every position in the sheet's focus order.
    if (firstFocus != nullptr)
        firstFocus->setExplicitFocusOrder (1);
}
