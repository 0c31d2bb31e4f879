#pragma once

#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"

//==============================================================================
/** The fonts of the system (juce::Font::findFonts), one list per process, built on first
    use and shared by every speech bubble and its font menu. Call it from the message
    thread, after the start-up's font scan (the application waits for that scan before
    any window exists).
*/
const juce::Array<juce::Font>& getBubbleFonts();

/** The index of the first font of the shared list whose typeface name is name, or -1. */
int findBubbleFontIndex (const juce::String& typefaceName);

//==============================================================================
/**
    The look of a speech bubble's font menu: the kit's combo box, and a pop-up menu drawn
    as juce::LookAndFeel_V2 draws it in the kit's colours, except that an entry naming a
    font of the shared list is written in that font (height 15, at most the entry's
    height / 1.3). Message thread.
*/
class SxBubbleLookAndFeel : public SxComboBoxLookAndFeel
{
public:
    SxBubbleLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** While an entry is drawn: that entry's font; otherwise the kit's menu font. */
    juce::Font getPopupMenuFont() override;

    /** The font an entry's text is drawn in, for an entry of the given height. */
    juce::Font getEntryFont (const juce::String& text, int entryHeight);

private:
    juce::Font entryFont;
    bool drawingEntry = false;
};
