#pragma once

#include "widgets/lookandfeel/SxMainLookAndFeel.h"

//==============================================================================
/** The main look, except that a disabled label draws exactly like an enabled one (its
    text and outline keep their full colour). The pop-over combo box's caption uses it.
*/
class SxNoDisableButton : public SxMainLookAndFeel
{
public:
    /** The background, then (unless being edited) the text fitted into the label's
        borders at the text colour, whatever the enablement, then the outline.
    */
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** The one shared instance (created on first use, deleted at shut-down). Message thread. */
SxNoDisableButton& getSharedNoDisableLookAndFeel();
