#pragma once

#include "widgets/controls/EditableNumber.h"
#include "widgets/controls/SxBrushSizeSliders.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxSlider.h"

class SxLabel;

//==============================================================================
/**
    The effect panels' slider row: a caption, the kit slider and an editable number, all
    34 pixels high. The number shows the value as a whole number (times 100 for ranges up
    to 1); typing one and pressing Return moves the slider. The bound model value follows
    every change; the owner's listener hears once per gesture: at the end of a drag and
    for each committed typed number. Message thread only.
*/
class SxLabelSliderPro : public SxSlider,
                         public EditableNumberCallback
{
public:
    SxLabelSliderPro (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxLabelSliderPro() override;

    /** Stores the one owner listener (null: none); the inner slider reports only to the row. */
    void addSliderListener (juce::Slider::Listener* listener) override { ownerListener = listener; }

    /** Sets the slider's value with that notification and shows it in the number. */
    virtual void setValue (double value, juce::NotificationType notification);

    /** The slider's range and interval; percent mode for ranges ending at 1 or below. */
    virtual void setRange (double minimum, double maximum, double interval);

    /** Stores percent mode; the number field's range becomes the range (times 100 to the
        nearest integer in percent mode); the slider takes the range with interval 0.
    */
    virtual void setNumberRange (double minimum, double maximum, bool percent);

    /** Writes the slider value (times 100 rounded, in percent mode) as a whole number. */
    virtual void refreshNumber();

    /** The bound value without notification, then the number. */
    void update() override;

    /** Hover anywhere on the row lights the caption and shows the number's field. */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void numberChanged (juce::String text, int value) override;
    void numberCommitted (juce::String text, int value) override;

    SxLabel* label;
    EditableNumber* number;
    int numberMinimum = 0, numberMaximum = 1;
    bool percentMode = true;
    juce::Slider::Listener* ownerListener = nullptr;
};

//==============================================================================
/** A white disc as large as the brush is on the zoomed picture: size x zoom x 0.9 - 2. */
class SxBrushSizeComponent : public SxBrushPreviewBox
{
public:
    using SxBrushPreviewBox::SxBrushPreviewBox;

    void paint (juce::Graphics& g) override;
};

/** The pro row for brush sizes: while the value changes a call-out beside the row shows
    the brush disc at the picture's zoom, closed one second after the last change.
*/
class SxProBrushSizeSlider : public SxLabelSliderPro,
                             public juce::MultiTimer
{
public:
    SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);

    /** Closes an open preview (and frees it) first. */
    ~SxProBrushSizeSlider() override;

    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerId) override;

    SxHorizontalCallOutBox* getCallOut() const noexcept { return popover.callOut.getComponent(); }
    SxBrushSizeComponent* getSizePreview() const noexcept { return sizePreview; }

    static constexpr int closeTimerId = 1000;

private:
    SxBrushPreviewPopover popover;
    SxBrushSizeComponent* sizePreview = nullptr;
};
