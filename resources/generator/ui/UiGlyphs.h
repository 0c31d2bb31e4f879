#pragma once
// Line-art symbols of the catalogue's icons, drawn from paths into a square box.

#include <juce_graphics/juce_graphics.h>

/** Draws the symbol that suits the picture's name (a bulb for "light", a cross for
    "close", ...) into box in colour. Returns false when no symbol matches the name.
*/
bool drawUiGlyph (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> box, juce::Colour colour);

/** A digit 0..9 as strokes (the catalogue draws no text with system fonts). */
void drawUiDigit (juce::Graphics& g, int digit, juce::Rectangle<float> box, juce::Colour colour, float lineWidth);
