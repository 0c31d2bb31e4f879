#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The application's look-and-feel (the main component's and the desktop default): JUCE's
    classic look, except that the alert beep sounds only while the application allows it,
    pop-up menu items are laid out the kit's way and tooltips are dark boxes with white
    text.
*/
class SxMainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxMainLookAndFeel();
    ~SxMainLookAndFeel() override;

    /** Beeps only while the application component allows the alert sound. */
    void playAlertSound() override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** The laid-out text (bold 13, at most 300 wide) plus 8 pixels each way. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;

    /** Grey 66 with a one-pixel white border and the text in white at (4, 3). */
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The tooltip's size for a text (what getTooltipBounds uses): the text laid out
        left-aligned in a bold 13-point font, lines at most 300 pixels wide, plus 8 pixels
        each way.
    */
    static juce::Point<int> getTooltipSize (const juce::String& text);

    /** The tooltip's size for a laid-out text size: each side truncated, plus 8. */
    static juce::Point<int> getTooltipSizeForTextSize (float textWidth, float textHeight) noexcept;

    //==============================================================================
    // Alerts and file choosers (the library's own windows) in the kit's dark colours.

    /** The kit's alert: dark fill, caption-coloured text, the icon whole inside the box. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** Flat rounded kit buttons: grey, lighter under the mouse, cyan-dark when pressed. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isMouseOverButton, bool isButtonDown) override;

    /** The library's up-arrow button with a light arrow for the dark chooser. */
    juce::Button* createFileBrowserGoUpButton() override;

    /** The library's chooser layout; its captions in the kit's caption colour. */
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*, juce::FilePreviewComponent*, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    /** Where an alert's icon sits: whole, inside its text area's top-left corner. */
    static juce::Rectangle<int> getAlertIconArea (juce::Rectangle<int> textArea) noexcept { return { textArea.getX() + 6, textArea.getY() + 6, 56, 56 }; }

    /** Where a pop-up menu item's text starts: 5/4 of the item height (whole pixels). */
    static int getMenuItemLeftBorder (int itemHeight) noexcept { return itemHeight * 5 / 4; }

protected:
    /** The kit's pop-up item layout; highlightWholeItem and fixedTextColour give the window's
        dark variant.
    */
    void drawKitMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour, bool darkVariant);
};

/** The main window's look: a dark menu bar, dark menus and dark bubbles. */
class SxMainWindowLookAndFeel : public SxMainLookAndFeel
{
public:
    void playAlertSound() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
};

/** The main window's look-and-feel: one for the process, deleted when JUCE shuts down
    (after the window). Message thread.
*/
SxMainWindowLookAndFeel& getMainWindowLookAndFeel();
