#pragma once

#include "widgets/colourhistory/SxColourPalettes.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <vector>

//==============================================================================
/** The program's own colour chooser on a dark ground: an optional saturation and
    brightness square with a hue strip beside it (at fixed places), red, green, blue and
    alpha sliders (0..255 in whole steps, decimal text) and an optional preview. It
    broadcasts a change message at the end of a gesture (a slider drag, a press or drag in
    the square or the strip), when the owner asks for one, or on every update while
    alwaysNotify is set. Message thread only.
*/
class SxColourSelectorBase : public SxColourSelectorAccess,
                             public juce::Slider::Listener
{
public:
    enum Options
    {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        showSliders = 4,
        showColourspace = 8
    };

    /** sectionsToShow combines Options; the colour starts opaque white; nothing is
        broadcast.
    */
    SxColourSelectorBase (int sectionsToShow, int edgeGap, int gapAroundColourSpace);
    ~SxColourSelectorBase() override;

    /** The colour, with alpha 255 unless the alpha channel is shown. */
    juce::Colour getCurrentColour() const override;

    /** Stores the colour (alpha forced to 255 unless the alpha channel is shown) when it
        differs from the current one, then updates and, with notify, broadcasts; an equal
        colour changes nothing and broadcasts nothing.
    */
    void setCurrentColour (juce::Colour newColour, bool notify) override;

    /** Swatches are offered by subclasses (which override all three); none here. A row of
        up to eight swatches per line lies below the sliders; a press on one offers "Use
        this swatch as the current colour" (no broadcast) and "Set this swatch to the
        current colour" (only when they differ).
    */
    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour (int) const { return juce::Colour (0xFF000000); }
    virtual void setSwatchColour (int, const juce::Colour&) {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** The channel sliders (red, green, blue, alpha), or null without sliders. */
    juce::Slider* getSlider (int index) const;

    /** Sets the hue (limited to 0..1) when it differs, keeping saturation, brightness
        and alpha; then updates and, with notify, broadcasts.
    */
    void setHue (float hue, bool notify);

    /** Sets saturation and brightness (each limited to 0..1) when either differs, keeping
        the hue and alpha; then updates and, with notify, broadcasts.
    */
    void setSV (float saturation, float brightness, bool notify);

    float getHue() const noexcept { return h; }
    float getSaturation() const noexcept { return s; }
    float getBrightness() const noexcept { return v; }

    /** The square and the strip, or null without the colour space. */
    juce::Component* getColourSpace() const noexcept;
    juce::Component* getHueSelector() const noexcept;

    /** The swatch components laid out by the last resize. */
    int getNumSwatchComponents() const noexcept { return (int) swatchComponents.size(); }
    juce::Component* getSwatchComponent (int index) const noexcept;

    /** The room the swatch rows took at the last resize. */
    int getSwatchSpace() const noexcept { return swatchSpace; }

private:
    class ColourSpaceView;
    class HueSelectorComp;
    class SwatchComponent;

    void update (bool notify);
    void updateHSV();
    void layOutSwatches (int numSwatches, int y);
    void setColourFromHSV (bool notify);

    juce::Colour colour { 0xFFFFFFFF };
    float h = 0.0f, s = 0.0f, v = 1.0f;
    std::array<std::unique_ptr<juce::Slider>, 4> sliders;
    std::unique_ptr<ColourSpaceView> colourSpace;
    std::unique_ptr<HueSelectorComp> hueSelector;
    std::vector<std::unique_ptr<SwatchComponent>> swatchComponents;
    int flags, edgeGap, swatchSpace = 0;
    juce::Rectangle<int> previewArea;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColourSelectorBase)
};
