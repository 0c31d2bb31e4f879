#pragma once

#include "core/resources/SxUiImageNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The kit's picture button of the dialogs and alerts: sized to half its normal picture,
    normal picture at opacity 0.9 and over at 1.0, the down picture at 1.0, no overlays,
    rescaled with proportions kept, hit-test threshold 0, the listener attached. The
    caller adds and places it. Message thread.
*/
juce::ImageButton* makeKitDialogImageButton (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& down, juce::Button::Listener* listener);

/** Puts the kit's caption on a sized button: a 190 x 23 label in font height 12 and the
    caption colour, centred at 0.5 x 0.45 of the button, not taking clicks. Returns it.
*/
juce::Label* addKitButtonCaption (juce::Component& button, const juce::String& labelName, const juce::String& text);

//==============================================================================
/** The kit's keys of a modal sheet: Escape acts as a click on cancel and Return as a click
    on confirm, when no Shift, Ctrl or Alt is held (a null button is skipped, the key still
    taken); Tab and Shift+Tab move the focus to the sheet's next or previous control, so
    they never reach the application's commands behind the sheet. True when the key was
    one of these. Message thread.
*/
bool handleKitSheetKey (const juce::KeyPress& key, juce::Component& sheet, juce::Button::Listener& listener, juce::Button* confirm, juce::Button* cancel);

/** Readies a modal sheet for the keyboard: Tab and Shift+Tab move among the sheet's own
    controls and wrap round inside it, and firstFocus (when given) is the control that takes
    the focus when the sheet is given it. Message thread.
*/
void setUpKitSheetFocus (juce::Component& sheet, juce::Component* firstFocus);
