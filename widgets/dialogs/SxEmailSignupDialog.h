#pragma once

#include "widgets/dialogs/SxNamingDialog.h"

//==============================================================================
/** The newsletter sign-up sheet ("EmailSignup", 300 x 200): slides down from the
    application component's top edge with the newsletter's explanation and an address box
    ("presetNameBox", any text); it closes and hands the address on as the naming sheet
    does (Ok or Return after the slide-up, Cancel or Escape without a call, clicks during a
    slide ignored); Return confirms only what looks like an address. Create with new and forget. Needs the application component. Message
    thread only.
*/
class SxEmailSignupDialog : public SxNamingDialog
{
public:
    explicit SxEmailSignupDialog (SxNamingDialogCallback* callback);

    /** An address: no blank inside, a name before the "@" and a dotted domain after it. */
    bool acceptsText (const juce::String& text) const override;

    /** The explanation shown above the address box. */
    static constexpr const char* explanation = "Fill in email address to sign up for Orlomet Newsletters and new product announcements. (You can opt-out at any time)";

    juce::TextEditor* textBlock = nullptr; // child "savePresetLabel"
};
