#pragma once

// What the picture generators of the user interface share: the kit's dark palette (greys
// 32 to 65 for surfaces, a light grey for symbols, the cyan accent for active and pressed
// states), an empty picture, and the plain bar the panels' button rows sit on.

#include <juce_graphics/juce_graphics.h>

namespace genkit
{
inline const juce::Colour surfaceDeep (32, 32, 32);
inline const juce::Colour surface (44, 44, 44);
inline const juce::Colour surfaceRaised (52, 52, 52);
inline const juce::Colour surfaceTop (65, 65, 65);
inline const juce::Colour edge (96, 96, 96);
inline const juce::Colour symbol (205, 205, 205);
inline const juce::Colour symbolHover (245, 245, 245);
inline const juce::Colour symbolDisabled (120, 120, 120);
inline const juce::Colour cyan (79, 195, 212);
inline const juce::Colour cyanLight (128, 218, 230);
inline const juce::Colour cyanDark (42, 140, 156);

/** A transparent ARGB picture in memory. */
inline juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

/** A w x h bar: lighter at the top with a highlight line, a dark line at the bottom. */
inline juce::Image bar (int w, int h, int bottomLine)
{
    auto image = blank (w, h);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (surfaceTop, 0.0f, 0.0f, surface, 0.0f, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (0, 0, w, 2);
    g.setColour (surfaceDeep);
    g.fillRect (0, h - bottomLine, w, bottomLine);
    return image;
}
} // namespace genkit
