#pragma once

#include "widgets/sliders/SxSlider.h"

#include <memory>

class SxLabel;
class SxColorButton;
class SxRoundRectangleButton;
class SxHueSelectSliderLookAndFeel;

//==============================================================================
// The captioned slider rows that panels stack: a caption above (or beside) one, two or
// three kit sliders, sometimes with a centre mark or push buttons. Every row is an
// SxSlider: its first slider is the inner slider, named after the row, and it binds,
// commits on release, shows its bubble and refreshes as every kit slider does. Extra
// sliders carry the row's name too; listeners tell them apart by pointer or component ID.
// Message thread only.

/** Styles a caption label as the rows carry them (font 12, 250 grey, 190 x 23 at (0, 0),
    left, not taking clicks) and adds it to the row.
*/
void addRowCaption (juce::Component& row, juce::Label& label);

/** A further kit slider of a row: range 0..1 in steps of 0.01 at 0.5, no text box, its
    bubble in popupParent (null: a window of its own), committing on release. Added to the
    row, which owns it.
*/
SxSliderBase* addExtraSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent);

/** A row with a caption above its slider (44 high), or beside it (34 high). */
class SxLabelSlider : public SxSlider
{
public:
    SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool labelBeside);

    /** Moves the caption and the slider for the other form; the row keeps its own bounds. */
    void setLabelBeside (bool beside);

    SxLabel* label;
    bool labelBeside;
};

/** Places a caption and an inner slider in the above or beside form of a labelled row. */
void placeLabelledSlider (SxLabel& label, juce::Slider& slider, bool beside);

/** A captioned rotary knob. */
class SxLabelRoundSlider : public SxSlider
{
public:
    SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
};

/** A row from -1 to 1 with a mark at 0 and an optional second caption at the right. */
class SxNegativeToOneLabelSlider : public SxSlider
{
public:
    SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption);

    /** The 2 x 35 mark picture: a grey 144 column beside a grey 228 one. */
    static juce::Image makeCentreMarkImage();
};

/** Two sliders side by side under two captions. */
class SxLabelTwoSliders : public SxSlider
{
public:
    SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption);

    void setEnabledAndRestyle (bool enabled) override;
    void update() override;

    void setSecondValuePointer (float* pointer);

    /** Registers a layer's slider listener with both sliders (null registers nothing). */
    void addLayerListener (juce::Slider::Listener* layer);

    SxSliderBase* secondSlider;
    juce::Label* label;
    juce::Label* secondaryLabel;
};

/** Three sliders in thirds of the row, each under its own caption. */
class SxLabelThreeSliders : public SxSlider
{
public:
    SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const juce::String& thirdCaption);

    void setEnabledAndRestyle (bool enabled) override;
    void update() override;

    void setSecondValuePointer (float* pointer);
    void setThirdValuePointer (float* pointer);
    void addLayerListener (juce::Slider::Listener* layer);

    SxSliderBase* secondSlider;
    SxSliderBase* thirdSlider;
    juce::Label* label;
    juce::Label* secondaryLabel;
    juce::Label* thirdLabel;
};

/** Red, green and blue sliders; compact: letters R, G, B beside narrow sliders. The owner
    sets the row's bounds.
*/
class SxRGBSlider : public SxSlider
{
public:
    SxRGBSlider (const juce::String& name, juce::Component* popupParent, const juce::String& unusedText, bool compact);

    void update() override;

    void setRedValuePointer (float* pointer);
    void setGreenValuePointer (float* pointer);
    void setBlueValuePointer (float* pointer);
    void addLayerListener (juce::Slider::Listener* layer);

    SxSliderBase* blueSlider;
    SxSliderBase* greenSlider;
};

/** A captioned hue strip; owns the strip's look-and-feel. Its buttonClicked forwards to
    buttonCallback.
*/
class SxHueSelectionSlider : public SxSlider,
                             public juce::Button::Listener,
                             public SxControlChangedCallback
{
public:
    SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);

    /** Lets go of the strip's look-and-feel before deleting it. */
    ~SxHueSelectionSlider() override;

    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component*) override {}

    SxControlChangedCallback* buttonCallback = nullptr;

private:
    std::unique_ptr<SxHueSelectSliderLookAndFeel> hueLookAndFeel;
};

/** A captioned slider with a white and a black swatch button at its right. With an empty
    caption it is a bare SxSlider.
*/
class SxBlackAndWhiteButtonSlider : public SxSlider,
                                    public juce::Button::Listener
{
public:
    SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxBlackAndWhiteButtonSlider() override;

    /** Tells buttonCallback (when set) with the clicked button (named the row's name plus
        "white" or "black").
    */
    void buttonClicked (juce::Button* button) override;

    SxColorButton* whiteButton = nullptr;
    SxColorButton* blackButton = nullptr;
    SxControlChangedCallback* buttonCallback = nullptr;
};

/** A one-line row: caption right-aligned in 80 pixels, the slider, a push button. */
class SxLabelSliderButton : public SxSlider,
                            public juce::Button::Listener
{
public:
    SxLabelSliderButton (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& buttonText);
    ~SxLabelSliderButton() override;

    /** Tells buttonCallback (when set) with the push button. */
    void buttonClicked (juce::Button* button) override;

    SxLabel* label = nullptr;
    SxRoundRectangleButton* button = nullptr;
    SxControlChangedCallback* buttonCallback = nullptr;
};
