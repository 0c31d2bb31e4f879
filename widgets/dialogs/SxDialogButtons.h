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
