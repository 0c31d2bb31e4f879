/*
 * Paints combo boxes, their pop-up menus and the kit's speech bubble. A menu row is measured by
 * getIdealPopupMenuItemSize and painted by drawPopupMenuItem, and both start from
 * getPopupMenuFont. positionComboBoxText splits a box between its text and its arrows, which
 * drawComboBox then fits into the button area it receives. The previewFonts flag changes a row's
 * font at paint time, after a check against the installed typeface names.
 */
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"

void drawKitBubble (juce::Graphics& g, juce::Point<float> tip, const juce::Rectangle<float>& body, juce::Colour fill)
{
    // The tip gets a box with some area because getUnion ignores empty rectangles, and addBubble
    // draws its arrow when the tip lies inside the limit.
    const auto tipBox = juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f);
    const auto limit = body.isEmpty() ? tipBox : body.getUnion (tipBox);
    const float arrowBase = getKitBubbleArrowBase (body);

    juce::Path bubble;
    // Half of the two-pixel stroke falls outside the path, so with this shrink it reaches half a
    // pixel past the body.
    bubble.addBubble (body.reduced (0.5f), limit, tip, 5.0f, arrowBase);
    g.setColour (fill);
    g.fillPath (bubble);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (bubble, juce::PathStrokeType (2.0f));
}

float getKitBubbleArrowBase (const juce::Rectangle<float>& body) noexcept
{
    // A 100 x 30 body gives min(15, 20, 6) = 6; a 200 x 100 body reaches the cap of 15.
    return juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);
}

bool isInstalledTypefaceName (const juce::String& name)
{
    // Kept from the first call, so painting a row needs no new font scan; a typeface installed
    // later stays unknown until a restart. The match is case-sensitive.
    static const juce::StringArray names = juce::Font::findAllTypefaceNames();
    return names.contains (name);
}

SxComboBoxLookAndFeel::SxComboBoxLookAndFeel() = default;
SxComboBoxLookAndFeel::~SxComboBoxLookAndFeel() = default;

void SxComboBoxLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    drawKitBubble (g, tip, body, bubble.findColour (juce::BubbleComponent::backgroundColourId));
}

void SxComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);

    if (! box.isEnabled())
        return;

    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // A 20 x 20 button at (80, 0) puts the upper triangle's point at (90, 5) and its base at y 9;
    // the lower one mirrors it from 11 to 15.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);
}

juce::Font SxComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (13.0f);
}

juce::Font SxComboBoxLookAndFeel::getPopupMenuFont()
{
    return juce::Font (13.0f);
}

juce::Label* SxComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    return new juce::Label();
}

juce::Colour SxComboBoxLookAndFeel::getComboBoxTextColour (juce::ComboBox& box)
{
    return box.findColour (juce::ComboBox::textColourId);
}

void SxComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A 100 x 20 box gets a label 83 wide, ending at x 84; JUCE's combo box hands the remaining 16
    // pixels to drawComboBox as the button.
    label.setBounds (1, 1, box.getWidth() - box.getHeight() + 3, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void SxComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void SxComboBoxLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const float w = (float) width, h = (float) height;
    // y1 is the flat side and y2 the point: at height 20 the up arrow has its base at 12 and its
    // point at 6.
    const float y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h, y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;
    juce::Path arrow;
    arrow.addTriangle (w / 2 - 0.3f * h, y1, w / 2 + 0.3f * h, y1, w / 2, y2);
    g.setColour (juce::Colour (0, 255, 255));
    g.fillPath (arrow);
}

void SxComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // Without a standard height the row follows the font: 13 x 1.3 = 16.9, rounded to 17.
    if (standardMenuItemHeight < 1)
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    else
    {
        idealHeight = standardMenuItemHeight;

        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);
    }

    // Two extra heights leave room for the icon column and a submenu arrow: a 60-pixel text in a
    // 17-pixel row asks for 94.
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void SxComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String&, const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        const int y = area.getY() + area.getHeight() / 2 - 1;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.fillRect (area.getX() + 5, y, area.getWidth() - 10, 1);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.fillRect (area.getX() + 5, y + 1, area.getWidth() - 10, 1);
        return;
    }

    auto r = area.reduced (1);
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // The highlight colour replaces even a colour passed in by the caller.
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.3f));

    auto font = getPopupMenuFont();

    if (previewFonts)
    {
        // The row's text doubles as the typeface name; a text that names no installed typeface is
        // shown in the default font.
        font = isInstalledTypefaceName (text) ? juce::Font (text, 15.0f, juce::Font::plain) : juce::Font (15.0f);

        if (font.getHeight() > (float) r.getHeight() / 1.3f)
            font.setHeight ((float) r.getHeight() / 1.3f);
    }

    g.setFont (font);
    // This column leaves r even with no icon or tick, so the texts line up: an r 15 high gives up
    // 18 pixels.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4)).toFloat();

    if (icon != nullptr)
        icon->drawWithin (g, iconArea.reduced (3.0f), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
        g.fillPath (getTickShape (1.0f), getTickShape (1.0f).getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0).reduced (3.0f), true));

    if (hasSubMenu)
    {
        const float arrowH = 0.6f * font.getAscent();
        // The strip is cut from r before the text is drawn, which keeps the text clear of the
        // arrow.
        const float x = (float) r.removeFromRight ((int) arrowH).getX();
        const float halfH = (float) r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, halfH - arrowH / 2, x, halfH + arrowH / 2, x + arrowH * 0.6f, halfH);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.7f);
}
