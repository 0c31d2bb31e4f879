/*
 * Draws tooltips, pop-up menu items, alerts and file-chooser parts in the kit's style, and adapts
 * them for the main window. Tooltips are measured and painted through one shared text layout, so
 * the box fits its text. Both classes send menu items to drawKitMenuItem, where a flag picks the
 * light or the dark variant. Dialog colours are stored in the look-and-feel at construction, and
 * the drawing code reads the alert's back through findColour. The main-window class returns to
 * JUCE's own tooltips and alert sound, bypassing its direct parent.
 */
#include "widgets/lookandfeel/SxMainLookAndFeel.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxSharedInstance.h"
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"

namespace
{
// Shared by getTooltipSize and drawTooltip, so the line breaks that are measured are the ones
// painted. A change of font or of the 300-pixel limit belongs here, where it reaches both.
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, juce::Font (13.0f, juce::Font::bold), colour);
    juce::TextLayout layout;
    layout.createLayout (s, 300.0f);
    return layout;
}

// Text colour of the dark menu items and of the enabled menu bar.
const juce::Colour whiteSmoke (245, 245, 245);

// The library's alerts and file choosers, on the kit's dark greys.
const juce::Colour dialogBackground = kitComboBackground;
const juce::Colour dialogFieldBackground (42, 42, 42);
// layoutFileBrowserComponent also gives this grey to the path box's arrow button, so it matches
// the text buttons.
const juce::Colour dialogButton (88, 88, 88);

/** The library sets these colours for its alerts, choosers and the parts only they use
    (text buttons and list boxes appear nowhere else in the program).
*/
void setDialogColours (juce::LookAndFeel& lf)
{
    using namespace juce;
    // These become defaults of the look-and-feel: a component with its own colour set for an id
    // still wins. A further library colour needs just one more row.
    const std::pair<int, Colour> colours[] = {
        { AlertWindow::backgroundColourId, dialogBackground },
        { AlertWindow::textColourId, kitCaptionColour },
        { AlertWindow::outlineColourId, kitMenuHighlight },
        { TextButton::buttonColourId, dialogButton },
        { TextButton::buttonOnColourId, kitCyanDisabled },
        { TextButton::textColourOffId, kitCaptionColour },
        { TextButton::textColourOnId, kitCaptionColour },
        { ListBox::backgroundColourId, dialogFieldBackground },
        { ListBox::outlineColourId, kitMenuHighlight },
        { ListBox::textColourId, kitCaptionColour },
        { DirectoryContentsDisplayComponent::highlightColourId, kitCyanDisabled },
        { DirectoryContentsDisplayComponent::textColourId, kitCaptionColour },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, Colours::white },
        { FileChooserDialogBox::titleTextColourId, kitCaptionColour },
        { FileBrowserComponent::currentPathBoxBackgroundColourId, dialogFieldBackground },
        { FileBrowserComponent::currentPathBoxTextColourId, kitCaptionColour },
        { FileBrowserComponent::currentPathBoxArrowColourId, kitComboArrow },
        { FileBrowserComponent::filenameBoxBackgroundColourId, dialogFieldBackground },
        { FileBrowserComponent::filenameBoxTextColourId, kitCaptionColour },
    };

    for (const auto& [id, colour] : colours)
        lf.setColour (id, colour);
}

/** The alert's symbol: a ring with "i", "?" or "!" in the kit's accent, or warm for a
    warning.
*/
void drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<int> area)
{
    // Every type other than a warning or an information gets the question mark, NoIcon included,
    // so the caller must leave NoIcon out, as drawAlertBox does.
    const bool warning = type == juce::MessageBoxIconType::WarningIcon;
    const auto colour = warning ? juce::Colour (230, 140, 60) : kitCyan;
    // The ring is three pixels thick and centred on its path, so an inset of 1.5 puts its outer
    // edge on the area's edge: a 56-pixel area gives a 53-pixel ellipse.
    const auto r = area.toFloat().reduced (1.5f);
    g.setColour (colour);
    g.drawEllipse (r, 3.0f);

    const char* symbol = warning ? "!" : type == juce::MessageBoxIconType::InfoIcon ? "i"
                                                                                    : "?";
    g.setFont (juce::Font (r.getHeight() * 0.62f, juce::Font::bold));
    g.drawText (symbol, r, juce::Justification::centred, false);
}

} // namespace

SxMainWindowLookAndFeel& getMainWindowLookAndFeel()
{
    return getSharedInstanceDeletedAtShutdown<SxMainWindowLookAndFeel>();
}

//==============================================================================
SxMainLookAndFeel::SxMainLookAndFeel()
{
    // Runs in the base constructor, so the derived looks carry the dialog colours too.
    setDialogColours (*this);
}
SxMainLookAndFeel::~SxMainLookAndFeel() = default;

void SxMainLookAndFeel::playAlertSound()
{
    // With no application component there is nobody to ask, and the alert stays silent.
    if (auto* app = getAppComponentAccess(); app != nullptr && app->isAlertSoundAllowed())
        juce::LookAndFeel_V2::playAlertSound();
}

juce::Point<int> SxMainLookAndFeel::getTooltipSize (const juce::String& text)
{
    // The colour has no effect on the size; white just fills the parameter.
    const auto layout = layoutTooltip (text, juce::Colours::white);
    return getTooltipSizeForTextSize (layout.getWidth(), layout.getHeight());
}

juce::Point<int> SxMainLookAndFeel::getTooltipSizeForTextSize (float textWidth, float textHeight) noexcept
{
    // A text of 120.7 x 15.9 gives 128 x 23: the fraction is dropped before the padding is added.
    return { (int) textWidth + 8, (int) textHeight + 8 };
}

juce::Rectangle<int> SxMainLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto size = getTooltipSize (tipText);
    const int w = size.x, h = size.y;
    // The tooltip opens towards the middle of the parent area. In a 1000 x 800 area at the origin,
    // a 100 x 23 tip for a pointer at (900, 100) lands at x 900 - 112 = 788 and y 106. A pointer
    // exactly on a centre line takes the right or lower side. The final constraint moves a box
    // that would stick out back inside.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w,
                                 h)
        .constrainedWithin (parentArea);
}

void SxMainLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (juce::Colour (66, 66, 66));
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, width, height, 1);
    // The layout is built again from the text, as nothing is kept from the measuring step.
    layoutTooltip (text, juce::Colours::white).draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) width, (float) height));
}

void SxMainLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    drawKitMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour, false);
}

// Paints one row in the order highlight, icon or tick, text, shortcut, submenu arrow. The dark
// variant fills the whole row when highlighted and fixes the text colour; the light one insets the
// highlight by a pixel and takes its colours from the look-and-feel.
void SxMainLookAndFeel::drawKitMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColourToUse, bool darkVariant)
{
    const int w = area.getWidth(), h = area.getHeight();
    const float halfH = (float) h * 0.5f;
    // Restores the origin, font and colour on each way out, the separator's early return included.
    // After setOrigin the coordinates below count from the row's own corner.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());

    if (isSeparator)
    {
        g.setColour (juce::Colour (0x33000000));
        // The two lines form a groove, dark above light. In a row 9 high the centre is 4.5, so the
        // dark line fills pixel row 4 and the light one row 5.
        g.drawLine (5.5f, halfH, (float) w - 5.5f, halfH, 1.0f);
        g.setColour (juce::Colour (0x66ffffff));
        g.drawLine (5.5f, halfH + 1.0f, (float) w - 5.5f, halfH + 1.0f, 1.0f);
        return;
    }

    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        if (darkVariant)
        {
            g.setColour (juce::Colour (94, 94, 94));
            g.fillRect (0, 0, w, h);
        }
        else
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (1, 1, w - 2, h - 2);
            colour = findColour (juce::PopupMenu::highlightedTextColourId);
        }
    }

    // Must follow the highlight step, so that the fixed colour wins over both the caller's colour
    // and the highlighted one.
    if (darkVariant)
        colour = whiteSmoke;

    // This colour carries on to the tick, the text, the shortcut and the arrow, so an inactive row
    // fades as a whole.
    g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.3f));

    auto font = getPopupMenuFont();

    // Keeps the text inside low rows: a row 13 high caps the font at 10.
    if (font.getHeight() > (float) h / 1.3f)
        font.setHeight ((float) h / 1.3f);

    g.setFont (font);
    // Reserved with or without an icon or tick, so the texts of a menu line up; a row 20 high
    // starts its text at 25.
    const int leftBorder = getMenuItemLeftBorder (h);

    if (icon != nullptr)
    {
        // A 200 x 22 row gives a 25 x 20 box, which the 3-pixel margin cuts to 19 x 14. An icon
        // smaller than that is not enlarged, and a row with an icon shows no tick.
        const auto iconArea = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmin (w - 2, (h - 2) * 5 / 4), (float) (h - 2)).reduced (3.0f);
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto a = font.getAscent();
        const auto tick = getTickShape (1.0f);
        // The tick is as tall as the font's ascent at most and keeps its proportions; with a left
        // border of 25 it has 21 pixels of width, from x 2.
        g.fillPath (tick, tick.getTransformToScaleToFit (juce::Rectangle<float> (2.0f, halfH - a / 2.0f, (float) leftBorder - 4.0f, a), true));
    }

    g.drawFittedText (text, leftBorder, 0, w - leftBorder - 4, h, juce::Justification::centredLeft, 1, 0.7f);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy, so the row's font keeps its size: a 16-pixel font gives a 12-pixel
        // shortcut.
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, leftBorder, 0, w - leftBorder - 8, h, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // Measured on the menu font before any shrinking, so the arrow keeps its size in low rows.
        // In a 200 x 20 row its flat side stands at x 188.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const float x0 = (float) w - 0.6f * (float) h;
        juce::Path arrow;
        arrow.addTriangle (x0, halfH - arrowH / 2.0f, x0, halfH + arrowH / 2.0f, x0 + 0.6f * arrowH, halfH);
        g.fillPath (arrow);
    }
}

//==============================================================================
void SxMainWindowLookAndFeel::playAlertSound()
{
    // Calls JUCE's class directly; going through SxMainLookAndFeel would bring back the
    // application's permission check.
    juce::LookAndFeel_V2::playAlertSound();
}

juce::Rectangle<int> SxMainWindowLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // Goes together with drawTooltip below: JUCE's box size belongs to JUCE's text layout, so
    // overriding one without the other would put text in a box measured for a different font.
    return juce::LookAndFeel_V2::getTooltipBounds (tipText, screenPos, parentArea);
}

void SxMainWindowLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    juce::LookAndFeel_V2::drawTooltip (g, text, width, height);
}

void SxMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // The fill is fixed here, so the bubble component's own background colour plays no part.
    drawKitBubble (g, tip, body, juce::Colour (58, 58, 58));
}

void SxMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (64, 64, 64));
}

void SxMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The final true selects the dark variant, which ignores textColour.
    drawKitMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour, true);
}

void SxMainWindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (juce::Colour (40, 40, 40));
}

void SxMainWindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    if (! menuBar.isEnabled())
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else
    {
        // An open menu keeps its title lit after the mouse moves off it. The grey is the one
        // drawPopupMenuBackground uses, so title and menu look joined.
        if (isMenuOpen || isMouseOverItem)
        {
            g.setColour (juce::Colour (64, 64, 64));
            g.fillRect (0, 0, width, height);
        }

        g.setColour (whiteSmoke);
    }

    // Index 0 is passed for each title, so a menu bar font that varied by index would not show
    // here.
    g.setFont (getMenuBarFont (menuBar, 0, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
void SxMainLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // The library leaves 80 pixels left of the text for the icon: it sits whole inside
    // them (the classic look pushes it past the top-left corner).
    int iconSpace = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The icon covers 6 to 62 pixels from the text area's left edge, which leaves 18 free
        // before the text starts at 80.
        drawAlertIcon (g, alert.getAlertType(), getAlertIconArea (textArea));
        iconSpace = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // Drawn last so that the background fill cannot cover it.
    g.drawRect (alert.getLocalBounds());
}

void SxMainLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOverButton, bool isButtonDown)
{
    // Pressed takes precedence over hovered. The disabled fade below is applied to whichever fill
    // was picked.
    auto fill = isButtonDown ? kitCyanDisabled : isMouseOverButton ? backgroundColour.brighter (0.25f)
                                                                   : backgroundColour;

    if (! button.isEnabled())
        fill = fill.withMultipliedAlpha (0.5f);

    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps its straight
    // sides sharp.
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (button.hasKeyboardFocus (false) ? kitCyan : kitMenuHighlight);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

juce::Button* SxMainLookAndFeel::createFileBrowserGoUpButton()
{
    auto* goUp = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrow;
    // The line runs from y 100 to y 0, so the arrow points up: a shaft 40 thick with a head 100
    // wide and 50 long.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath image;
    image.setFill (kitCaptionColour.withAlpha (0.8f));
    image.setPath (arrow);
    // DrawableButton makes its own copy of the image, so the local one may go out of scope. The
    // caller takes ownership of the returned button.
    goUp->setImages (&image);
    return goUp;
}

void SxMainLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list, juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The library places the parts first, then the colours follow. This runs again at each new
    // layout, which just sets the same colours once more.
    juce::LookAndFeel_V2::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);

    // The path box's arrow button and the "file:" caption take no colour of the chooser's.
    if (currentPathBox != nullptr)
        currentPathBox->setColour (juce::ComboBox::buttonColourId, dialogButton);

    // The "file:" caption is a plain label the library colours nowhere.
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, kitCaptionColour);
}
