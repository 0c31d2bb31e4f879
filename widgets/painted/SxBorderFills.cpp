/*
 * Paints a flat colour fill and a two-ring frame in two widths. Both frame classes pass themselves
 * and a line width to one helper, so a change there alters both.
 */
#include "widgets/painted/SxBorderFills.h"

#include "widgets/base/SxKitColours.h"

ColorComponent::ColorComponent()
    : SxComponent ({})
{
}

ColorComponent::~ColorComponent() = default;

void ColorComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillAll();
}

namespace
{
void paintTwoColourFrame (juce::Component& c, juce::Graphics& g, int lineWidth)
{
    const juce::Graphics::ScopedSaveState state (g);
    const auto w = c.getWidth(), h = c.getHeight();
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, w, h, lineWidth);
    g.setColour (kitTurquoise);
    // Starting one line width in makes the rings touch without overlapping: at 100 by 60 with
    // width 2, this ring starts at 2, 2 and measures 96 by 56.
    g.drawRect (lineWidth, lineWidth, w - 2 * lineWidth, h - 2 * lineWidth, lineWidth);
}
} // namespace

WhiteTurquoiseBorderComponent::WhiteTurquoiseBorderComponent (const juce::String& name)
    : SxComponent (name)
{
}

void WhiteTurquoiseBorderComponent::paint (juce::Graphics& g)
{
    paintTwoColourFrame (*this, g, 1);
}

WhiteTurquoiseThickBorderComponent::WhiteTurquoiseThickBorderComponent (const juce::String& name)
    : SxComponent (name)
{
}

void WhiteTurquoiseThickBorderComponent::paint (juce::Graphics& g)
{
    paintTwoColourFrame (*this, g, 2);
}
