#include "widgets/lookandfeel/SxMainLookAndFeel.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxSharedInstance.h"
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"

namespace
{
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, juce::Font (13.0f, juce::Font::bold), colour);
    juce::TextLayout layout;
    layout.createLayout (s, 300.0f);
    return layout;
}

const juce::Colour whiteSmoke (245, 245, 245);

} // namespace

SxMainWindowLookAndFeel& getMainWindowLookAndFeel()
{
    return getSharedInstanceDeletedAtShutdown<SxMainWindowLookAndFeel>();
}

//==============================================================================
SxMainLookAndFeel::SxMainLookAndFeel() = default;
SxMainLookAndFeel::~SxMainLookAndFeel() = default;

void SxMainLookAndFeel::playAlertSound()
{
    if (auto* app = getAppComponentAccess(); app != nullptr && app->isAlertSoundAllowed())
        juce::LookAndFeel_V2::playAlertSound();
}

juce::Point<int> SxMainLookAndFeel::getTooltipSize (const juce::String& text)
{
    const auto layout = layoutTooltip (text, juce::Colours::white);
    return getTooltipSizeForTextSize (layout.getWidth(), layout.getHeight());
}

juce::Point<int> SxMainLookAndFeel::getTooltipSizeForTextSize (float textWidth, float textHeight) noexcept
{
    return { (int) textWidth + 8, (int) textHeight + 8 };
}

juce::Rectangle<int> SxMainLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto size = getTooltipSize (tipText);
    const int w = size.x, h = size.y;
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
    layoutTooltip (text, juce::Colours::white).draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) width, (float) height));
}

void SxMainLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    drawKitMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour, false);
}

void SxMainLookAndFeel::drawKitMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColourToUse, bool darkVariant)
{
    const int w = area.getWidth(), h = area.getHeight();
    const float halfH = (float) h * 0.5f;
    const juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());

    if (isSeparator)
    {
        g.setColour (juce::Colour (0x33000000));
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

    if (darkVariant)
        colour = whiteSmoke;

    g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.3f));

    auto font = getPopupMenuFont();

    if (font.getHeight() > (float) h / 1.3f)
        font.setHeight ((float) h / 1.3f);

    g.setFont (font);
    const int leftBorder = getMenuItemLeftBorder (h);

    if (icon != nullptr)
    {
        const auto iconArea = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmin (w - 2, (h - 2) * 5 / 4), (float) (h - 2)).reduced (3.0f);
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto a = font.getAscent();
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (juce::Rectangle<float> (2.0f, halfH - a / 2.0f, (float) leftBorder - 4.0f, a), true));
    }

    g.drawFittedText (text, leftBorder, 0, w - leftBorder - 4, h, juce::Justification::centredLeft, 1, 0.7f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, leftBorder, 0, w - leftBorder - 8, h, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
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
    juce::LookAndFeel_V2::playAlertSound();
}

juce::Rectangle<int> SxMainWindowLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    return juce::LookAndFeel_V2::getTooltipBounds (tipText, screenPos, parentArea);
}

void SxMainWindowLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    juce::LookAndFeel_V2::drawTooltip (g, text, width, height);
}

void SxMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    drawKitBubble (g, tip, body, juce::Colour (58, 58, 58));
}

void SxMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (64, 64, 64));
}

void SxMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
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
        if (isMenuOpen || isMouseOverItem)
        {
            g.setColour (juce::Colour (64, 64, 64));
            g.fillRect (0, 0, width, height);
        }

        g.setColour (whiteSmoke);
    }

    g.setFont (getMenuBarFont (menuBar, 0, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}
