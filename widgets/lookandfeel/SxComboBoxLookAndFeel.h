#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Draws the kit's speech bubble: the body shrunk by half a pixel with corner size 5,
    pointing at tip with an arrow base of min(15, 0.2 x body width, 0.2 x body height),
    filled and stroked two pixels wide in white at alpha 0.8. An empty body becomes a
    1 x 1 square at the tip.
*/
void drawKitBubble (juce::Graphics& g, juce::Point<float> tip, const juce::Rectangle<float>& body, juce::Colour fill);

/** The width of a kit bubble's arrow where it meets the body: min(15, 0.2 x body width,
    0.2 x body height).
*/
float getKitBubbleArrowBase (const juce::Rectangle<float>& body) noexcept;

/** The combo boxes' and their menus' dark look; with previewFonts each menu entry shows
    in the typeface it names.
*/
class SxComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxComboBoxLookAndFeel();
    ~SxComboBoxLookAndFeel() override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    juce::Colour getComboBoxTextColour (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;

    bool previewFonts = false;
};

/** Whether an installed typeface has exactly this name (the list is read once). Message
    thread.
*/
bool isInstalledTypefaceName (const juce::String& name);
