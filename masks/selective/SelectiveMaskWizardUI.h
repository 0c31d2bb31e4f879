#pragma once

#include "widgets/base/SxComponent.h"

class SxBrushSizeLabelSlider;
class SxImageButton;
class SxImageComponent;
class SxScroller;

//==============================================================================
/** The control strip of the selective-mask wizard, 253 x 456: a vertically scrolling
    column with two divider strips (the wizard puts its keep and drop brushes on the
    first), the brush-size slider and the reset, info, invert and randomise buttons. It
    does nothing by itself: the slider and the buttons go to callback as uiControlChanged
    with the control, and the wizard tells them apart by their names. The owner sets
    callback before the panel shows. Message thread.
*/
class SelectiveMaskWizardUI : public SxUIComponent,
                              public juce::Slider::Listener,
                              public juce::Button::Listener
{
public:
    SelectiveMaskWizardUI();
    ~SelectiveMaskWizardUI() override;

    void paint (juce::Graphics&) override {}

    /** Every child at its fixed place (the strip's bounds expressions are dropped). */
    void resized() override;

    /** The brush-size slider's changes go to callback with the slider. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** "resetButton", "infoButton", "invertButton", "randomizeButton" and
        "autoSelectButton" go to callback; other buttons are ignored. */
    void buttonClicked (juce::Button* button) override;

    /** Where the strips and their buttons sit in the scrolled column. Both strips have
        three slots whose centres line up; the wizard puts its two brushes in the first
        row's first two.
    */
    struct Places
    {
        static inline const juce::Rectangle<int> firstStrip { 6, 7, 235, 47 }, secondStrip { 6, 56, 235, 47 };
        static inline const juce::Rectangle<int> keepBrush { 50, 10, 50, 27 }, dropBrush { 100, 10, 50, 27 };
        static inline const juce::Rectangle<int> reset { 161, 11, 24, 24 };
        static inline const juce::Rectangle<int> randomize { 62, 58, 27, 27 }, invert { 113, 60, 24, 24 }, info { 161, 60, 24, 24 };
    };

    juce::Component* mainTab = nullptr; // children, deleted with the panel
    SxComponent* scrollerInside = nullptr; // owned by scroller
    SxScroller* scroller = nullptr;
    SxImageComponent* toolHolder = nullptr;
    SxImageComponent* toolHolder2 = nullptr;
    SxBrushSizeLabelSlider* brushSizeSlider = nullptr;
    SxImageButton* resetButton = nullptr;
    SxImageButton* infoButton = nullptr;
    SxImageButton* invertButton = nullptr;
    SxImageButton* randomizeButton = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectiveMaskWizardUI)
};
