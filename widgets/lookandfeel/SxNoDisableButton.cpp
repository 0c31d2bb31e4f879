/*
 * Paints a label without consulting its enablement for the text: fill first, outline last, and no
 * text while an editor stands in for it.
 */
#include "widgets/lookandfeel/SxNoDisableButton.h"

#include "widgets/base/SxSharedInstance.h"

void SxNoDisableButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (font);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Uses as many lines as fit whole: an area 30 high with a 13-pixel font gives 2, and a
        // very low one still gets 1.
        const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
        g.drawFittedText (label.getText(), area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

SxNoDisableButton& getSharedNoDisableLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return getSharedInstanceDeletedAtShutdown<SxNoDisableButton>();
}
