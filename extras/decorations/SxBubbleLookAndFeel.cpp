/*
 * Finds the system's fonts once and draws the font menu so that an entry naming one of them
 * appears in that font. drawPopupMenuItem stores the entry's font and raises a flag, and the base
 * class's drawing then gets the font back through the overridden getPopupMenuFont. Both members
 * are state for the length of one draw call only.
 */
#include "extras/decorations/SxBubbleLookAndFeel.h"

#include "widgets/base/SxKitColours.h"

const juce::Array<juce::Font>& getBubbleFonts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static const juce::Array<juce::Font> fonts = []
    {
        juce::Array<juce::Font> list;
        juce::Font::findFonts (list);
        return list;
    }();
    return fonts;
}

// A linear search with an exact, case-sensitive comparison.
int findBubbleFontIndex (const juce::String& typefaceName)
{
    const auto& fonts = getBubbleFonts();

    for (int i = 0; i < fonts.size(); ++i)
        if (fonts.getReference (i).getTypefaceName() == typefaceName)
            return i;

    return -1;
}

SxBubbleLookAndFeel::SxBubbleLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, kitComboBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kitMenuHighlight);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, kitComboArrow);
}

void SxBubbleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V2::drawPopupMenuBackground (g, width, height);
}

void SxBubbleLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    juce::LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

juce::Font SxBubbleLookAndFeel::getPopupMenuFont()
{
    return drawingEntry ? entryFont : SxComboBoxLookAndFeel::getPopupMenuFont();
}

juce::Font SxBubbleLookAndFeel::getEntryFont (const juce::String& text, int entryHeight)
{
    const int index = findBubbleFontIndex (text);

    // Text that names no listed font gets the kit's menu font, called by its qualified name so
    // that it bypasses the override and the flag.
    if (index < 0)
        return SxComboBoxLookAndFeel::getPopupMenuFont();

    auto font = getBubbleFonts().getReference (index).withHeight (15.0f);

    // An entry 20 high allows 15.4, so the font stays at 15; one 13 high brings it down to 10.
    if (font.getHeight() > (float) entryHeight / 1.3f)
        font.setHeight ((float) entryHeight / 1.3f);

    return font;
}

void SxBubbleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    // LookAndFeel_V2 takes the entry's font from getPopupMenuFont: that answers the entry's
    // own font while this entry is drawn.
    entryFont = getEntryFont (text, area.getHeight());
    // The setter restores the flag on leaving the scope, so calls outside the drawing get the
    // kit's font again.
    const juce::ScopedValueSetter<bool> drawing (drawingEntry, true);
    juce::LookAndFeel_V2::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
}
