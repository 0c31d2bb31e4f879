#pragma once

#include "widgets/base/SxComponent.h"

#include <cstdint>

class SxPaintComponent;

//==============================================================================
/** Paints an SxPaintComponent for its owner. */
class SxPaintComponentCallback
{
public:
    virtual ~SxPaintComponentCallback() = default;

    /** Draws the component. Message thread. */
    virtual void paintComponent (SxPaintComponent& component, juce::Graphics& g) = 0;
};

/** A component whose drawing is its owner's: paint calls the callback and draws nothing
    itself. The callback must outlive the component.
*/
class SxPaintComponent : public SxComponent
{
public:
    SxPaintComponent (const juce::String& name, SxPaintComponentCallback* callback);

    void paint (juce::Graphics& g) override;

    SxPaintComponentCallback* paintCallback;
};

//==============================================================================
/** The kit's rounded panel (about box and similar boxes): a grey rounded shape with a
    white outline, optionally a title bar, a bottom band, square bottom corners and a soft
    drop shadow around it.
*/
class SxRoundedComponent : public SxComponent
{
public:
    SxRoundedComponent (const juce::String& name, float styleValue, bool showTitleBar, bool squareBottomCorners, bool dropShadow, bool showBottomBand);
    ~SxRoundedComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Rebuilds the outline, title-bar and band paths for the current size (the shadow
        image is made once, on the first call that finds the component non-empty).
    */
    virtual void updateShape();

    float outlineThickness = 3.0f;
    int bottomBandHeight = 30;
    int styleValue;
    bool showTitleBar, squareBottomCorners, showBottomBand, dropShadow;
    juce::Path outlinePath, titleBarPath, bottomBandPath;
    juce::Image shadowImage;
};

//==============================================================================
/** Fills itself with one packed kit colour (alpha in the lowest byte; opaque white by
    default). The application's right-hand panel is one, in 0x343434FF.
*/
class SxColorComponent : public SxComponent
{
public:
    SxColorComponent();

    void paint (juce::Graphics& g) override;

    /** Stores the packed colour; the caller repaints. */
    virtual void setColor (uint32_t packedColour);

    uint32_t color = 0xFFFFFFFF;
};

/** A black inner and a coloured outer one-pixel frame. */
class SxBorderComponent : public SxComponent
{
public:
    explicit SxBorderComponent (juce::Colour borderColour);

    void paint (juce::Graphics& g) override;

    juce::Colour borderColour;
};

/** A one-pixel vertical hairline in a packed colour. */
class ScColorVerticalBar : public SxColorComponent
{
public:
    ScColorVerticalBar();

    void paint (juce::Graphics& g) override;
};

/** A red notification badge that reads "13+". */
class SxNotificationCircleComponent : public SxColorComponent
{
public:
    SxNotificationCircleComponent();

    void paint (juce::Graphics& g) override;
};
