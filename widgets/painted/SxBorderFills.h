#pragma once

#include "widgets/base/SxComponent.h"

//==============================================================================
/** Fills its bounds with one colour (transparent black until the owner sets it). */
class ColorComponent : public SxComponent
{
public:
    ColorComponent();
    ~ColorComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Colour colour;
};

/** The frame of a selected image-list item: a one-pixel white ring with a one-pixel
    turquoise (78, 191, 208) ring inside it; the centre stays transparent.
*/
class WhiteTurquoiseBorderComponent : public SxComponent
{
public:
    explicit WhiteTurquoiseBorderComponent (const juce::String& name);

    void paint (juce::Graphics& g) override;
};

/** The same frame two pixels wide (around a selected preset thumbnail). */
class WhiteTurquoiseThickBorderComponent : public SxComponent
{
public:
    explicit WhiteTurquoiseThickBorderComponent (const juce::String& name);

    void paint (juce::Graphics& g) override;
};
