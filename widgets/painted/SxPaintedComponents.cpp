/*
 * Draws the kit's small painted components: owner-drawn areas, rounded panels, flat fills, frames
 * and a badge. The rounded panel works in two stages: updateShape prepares paths and a shadow
 * image at construction and on resize, and paint reads them. The packed-colour classes share one
 * stored colour, which is converted at paint time.
 */
#include "widgets/painted/SxPaintedComponents.h"

#include "widgets/base/SxKitColours.h"

SxPaintComponent::SxPaintComponent (const juce::String& name, SxPaintComponentCallback* callback)
    : SxComponent (name), paintCallback (callback)
{
    jassert (callback != nullptr);
}

void SxPaintComponent::paint (juce::Graphics& g)
{
    // The constructor's jassert does nothing in release builds, so a null callback must be caught
    // here; the component then draws nothing.
    if (paintCallback != nullptr)
        paintCallback->paintComponent (*this, g);
}

//==============================================================================
SxRoundedComponent::SxRoundedComponent (const juce::String& name, float style, bool titleBar, bool squareBottom, bool shadow, bool bottomBand)
    : SxComponent (name), styleValue ((int) style), showTitleBar (titleBar), squareBottomCorners (squareBottom), showBottomBand (bottomBand), dropShadow (shadow)
{
    // A virtual call in a constructor runs this class's version, so a subclass's override first
    // takes effect on a later call, such as the next resize.
    updateShape();
}

SxRoundedComponent::~SxRoundedComponent()
{
    // Children must be heap objects that nobody else owns, because they are deleted here.
    deleteAllChildren();
}

void SxRoundedComponent::resized()
{
    updateShape();
}

void SxRoundedComponent::updateShape()
{
    repaint();
    outlinePath.clear();
    titleBarPath.clear();
    bottomBandPath.clear();

    // With a shadow, 30 pixels leave room for its radius of 25. Without one, 2 pixels hold the
    // outer half of the outline, 1.5 at the default thickness of 3; a thicker outline than 4 would
    // be cut off.
    const float inset = dropShadow ? 30.0f : 2.0f;
    const auto panel = getLocalBounds().toFloat().reduced (inset).withPosition (inset, inset);
    // A 300 by 200 component with a shadow gets a 240 by 140 shape at 30, 30. The clamp keeps a
    // component smaller than both insets from producing a negative size.
    const auto w = juce::jmax (0.0f, (float) getWidth() - 2 * inset), h = juce::jmax (0.0f, (float) getHeight() - 2 * inset);
    const auto area = juce::Rectangle<float> (panel.getX(), panel.getY(), w, h);

    if (squareBottomCorners)
        outlinePath.addRoundedRectangle (area.getX(), area.getY(), w, h, 10.0f, 10.0f, true, true, false, false);
    else
        outlinePath.addRoundedRectangle (area, 10.0f);

    // The corner radius matches the outline's, so the bar fills its top corners exactly; the
    // height limit stops the bar from hanging below a panel shorter than 25 pixels.
    titleBarPath.addRoundedRectangle (area.getX(), area.getY(), w, juce::jmin (25.0f, h), 10.0f, 10.0f, true, true, false, false);
    // Uses fixed margins, not the inset. At 300 by 200 with a shadow the band spans x 25 to 275
    // and y 140 to 170, 5 pixels wider than the shape on either side; the clip in paint trims
    // that.
    bottomBandPath.addRectangle (25.0f, (float) (getHeight() - 30 - bottomBandHeight), (float) getWidth() - 50.0f, (float) bottomBandHeight);

    // The size test matters because an image needs at least one pixel each way, and this can run
    // before the component has a size.
    if (dropShadow && getWidth() >= 1 && getHeight() >= 1 && shadowImage.isNull())
    {
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (shadowImage);
        juce::DropShadow (juce::Colours::black, 25, {}).drawForPath (g, outlinePath);
    }
}

void SxRoundedComponent::paint (juce::Graphics& g)
{
    if (dropShadow && shadowImage.isValid())
        g.drawImage (shadowImage, getLocalBounds().toFloat());

    g.setColour (juce::Colour::greyLevel (0.21f));
    g.fillPath (outlinePath);

    if (showBottomBand)
    {
        g.saveState();
        // The clip must end with restoreState, or the outline stroke below would lose the half
        // that lies outside the path.
        g.reduceClipRegion (outlinePath);
        g.setColour (juce::Colour::greyLevel (0.24f));
        g.fillPath (bottomBandPath);
        g.restoreState();
    }

    if (showTitleBar)
    {
        g.setColour (juce::Colour (77, 77, 77));
        g.fillPath (titleBarPath);
    }

    // Stroked last so that the title bar and the band do not cover the inner half of the line.
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (outlinePath, juce::PathStrokeType (outlineThickness));
}

//==============================================================================
SxColorComponent::SxColorComponent()
    : SxComponent ({})
{
}

void SxColorComponent::paint (juce::Graphics& g)
{
    g.fillAll (colourFromPackedKit (color));
}

void SxColorComponent::setColor (uint32_t packedColour)
{
    color = packedColour;
}

//==============================================================================
SxBorderComponent::SxBorderComponent (juce::Colour colour)
    : SxComponent ({}), borderColour (colour)
{
}

void SxBorderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    g.setColour (borderColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}

//==============================================================================
ScColorVerticalBar::ScColorVerticalBar() = default;

void ScColorVerticalBar::paint (juce::Graphics& g)
{
    g.setColour (colourFromPackedKit (color));
    g.drawLine (0.0f, 0.0f, 1.0f, (float) getHeight());
}

//==============================================================================
SxNotificationCircleComponent::SxNotificationCircleComponent() = default;

void SxNotificationCircleComponent::paint (juce::Graphics& g)
{
    g.fillAll (colourFromPackedKit (color));
    g.setColour (juce::Colour (255, 0, 0));
    g.fillEllipse (getLocalBounds().toFloat());

    // Largest font that fits 95 % of a box of 90 % of the component, searched downwards.
    const juce::String text ("13+");
    const auto box = juce::Rectangle<float> ((float) getWidth() * 0.9f, (float) getHeight() * 0.9f);
    float height = 3550.0f;
    juce::GlyphArrangement glyphs;

    for (;;)
    {
        glyphs.clear();
        glyphs.addLineOfText (juce::Font (height), text, 0.0f, 0.0f);
        const auto bounds = glyphs.getBoundingBox (0, -1, true);

        // Each round takes 5 percent off the height: 3550, 3372.5 and so on. The second test ends
        // the loop before the height falls to 7 or below, so on a tiny badge the text can be
        // larger than the box.
        if ((bounds.getWidth() < box.getWidth() * 0.95f && bounds.getHeight() < box.getHeight() * 0.95f) || height * 0.95f <= 7.0f)
            break;

        height *= 0.95f;
    }

    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred);
    // The box starts at 0, 0 and covers 90 percent of the component, so a shift of 5 percent
    // centres it: at 100 wide, 0 to 90 becomes 5 to 95.
    glyphs.moveRangeOfGlyphs (0, -1, (float) getWidth() * 0.05f, (float) getHeight() * 0.05f);
    g.setColour (juce::Colours::white);
    glyphs.draw (g);
}
