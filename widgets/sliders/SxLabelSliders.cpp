/*
 * Builds slider rows: captions, one to three sliders and, in some rows, buttons, laid out with
 * JUCE bounds expressions. The four parts of such a string are the left, top, right and bottom
 * edges, so "5, 10, left + parent.width - 5, top + 34" in a row 200 wide spans 5 to 200 across and
 * 10 to 44 down. The first slider comes from the SxSlider base, further ones from addExtraSlider.
 * An expression can name a sibling by its component ID, so an ID and the strings using it must
 * change together. Button clicks are passed on to buttonCallback.
 */
#include "widgets/sliders/SxLabelSliders.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/painted/SxLabel.h"

namespace
{
// Returns the caption with its own type, so that a caller can go on to move it or ask an SxLabel
// for its text width. Until then it sits at the row's top left corner with the size set by
// addRowCaption.
template <typename LabelType>
LabelType* makeRowCaption (juce::Component& row, const juce::String& name, const juce::String& text)
{
    auto* label = new LabelType (name, text);
    addRowCaption (row, *label);
    return label;
}

// A null listener adds nothing. The sliders keep the raw pointer, so a listener must outlive them
// or remove itself first.
void addListenerTo (std::initializer_list<juce::Slider*> sliders, juce::Slider::Listener* listener)
{
    if (listener == nullptr)
        return;

    for (auto* s : sliders)
        s->addListener (listener);
}

// The bubble shows while dragging (true) but not on hovering (false). Without an app the slider
// keeps the bubble settings it had.
void showBubbleInApp (juce::Slider& slider)
{
    if (auto* app = getAppComponentAccess())
        slider.setPopupDisplayEnabled (true, false, &app->getAppContainer());
}

// The three-argument Colour has full alpha, so the packed value is opaque.
uint32_t packedOpaque (uint8_t r, uint8_t g, uint8_t b)
{
    return packedKitFromColour (juce::Colour (r, g, b));
}
} // namespace

void addRowCaption (juce::Component& row, juce::Label& label)
{
    label.setFont (juce::Font (kitCaptionFontHeight, juce::Font::plain));
    label.setColour (juce::Label::textColourId, kitCaptionColour);
    label.setSize (190, 23);
    label.setTopLeftPosition (0, 0);
    label.setJustificationType (juce::Justification::left);
    // In many rows the caption reaches down to y = 23 while the slider starts at y = 10. The
    // caption must let the mouse through, or it could take presses meant for the slider.
    label.setInterceptsMouseClicks (false, false);
    row.addAndMakeVisible (label);
}

// Adds a slider with the range 0 to 1 in steps of 0.01 to the row. It has no bounds yet; the
// caller places it and binds its value.
SxSliderBase* addExtraSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent)
{
    auto* extra = new SxSliderBase (name);
    row.addAndMakeVisible (extra);
    extra->setRange (0.0, 1.0, 0.01);
    // The starting value is set silently, so it does not reach listeners as a change.
    extra->setValue (0.5, juce::dontSendNotification);
    extra->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    extra->setPopupDisplayEnabled (true, false, popupParent);
    // Listeners hear one change when the mouse is released instead of a stream of them during the
    // drag.
    extra->setChangeNotificationOnlyOnRelease (true);
    return extra;
}

// Beside: the slider runs from the end of the caption's text to the row's right edge, as "left"
// cancels out; a text 60 wide in a row of 200 gives 60 to 200. Otherwise the slider lies below the
// caption, from 5 to the right edge.
void placeLabelledSlider (SxLabel& label, juce::Slider& slider, bool beside)
{
    label.setTopLeftPosition (0, beside ? 5 : 0);

    // The text width goes into the string as a plain number. The slider follows later changes of
    // the row's width, but not of the caption's text.
    if (beside)
        slider.setBounds (juce::String (label.getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        slider.setBounds ("5, 10, left + parent.width - 5, top + 34");
}

//==============================================================================
SxLabelSlider::SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool beside)
    : SxSlider (name, popupParent), labelBeside (beside)
{
    setBounds (beside ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44");
    label = makeRowCaption<SxLabel> (*this, "SxLabelSliderLabel", caption);
    placeLabelledSlider (*label, *slider, beside);
}

// Moves the existing caption and slider without rebuilding them. The text width is measured again,
// so a call with the same value also fits the slider to a changed caption.
void SxLabelSlider::setLabelBeside (bool beside)
{
    labelBeside = beside;
    placeLabelledSlider (*label, *slider, beside);
}

//==============================================================================
SxLabelRoundSlider::SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width - 5, top + 37");
    makeRowCaption<SxLabel> (*this, "SxLabelSliderLabel", caption);
    slider->setRange (0.0, 1.0, 0.01);
    slider->setValue (0.5, juce::dontSendNotification);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setPopupDisplayEnabled (true, false, popupParent);
    slider->setChangeNotificationOnlyOnRelease (true);
    slider->setSliderStyle (juce::Slider::Rotary);
    slider->setBounds ("5, 0, left + parent.width - 5, top + 40");
}

//==============================================================================
juce::Image SxNegativeToOneLabelSlider::makeCentreMarkImage()
{
    // The image is not cleared on creation (false), which works because the loop writes both
    // columns of all 35 lines.
    juce::Image mark (juce::Image::ARGB, 2, 35, false);

    for (int y = 0; y < 35; ++y)
    {
        // greyLevel takes 0 to 1, hence the division; the left column is the darker one.
        mark.setPixelAt (0, y, juce::Colour::greyLevel (144.0f / 255.0f));
        mark.setPixelAt (1, y, juce::Colour::greyLevel (228.0f / 255.0f));
    }

    return mark;
}

SxNegativeToOneLabelSlider::SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width - 5, top + 44");
    makeRowCaption<SxLabel> (*this, "SxNegativeToOneLabelSliderLabel", caption);

    // The second caption is optional: an empty text makes no label. Otherwise it starts 53 pixels
    // before the right edge, and the part of its 190 pixels beyond the row is clipped.
    if (secondCaption.isNotEmpty())
        makeRowCaption<SxLabel> (*this, "SxNegativeToOneLabelSliderLabel2", secondCaption)->setBounds ("parent.width - 53, 0, left + 190, top + 23");

    // The range is symmetric, so the value 0 lies in the middle of the track, where the mark goes.
    slider->setRange (-1.0, 1.0, 0.01);
    slider->setValue (0.0, juce::dontSendNotification);
    slider->setComponentID ("sliderControlComponent");
    slider->setBounds ("5, 10, left + parent.width - 5, top + 34");

    // The mark of the value 0, behind the track's middle.
    auto* mark = new SxImageComponent ({});
    mark->setImage (makeCentreMarkImage());
    // The picture is 35 pixels high and the mark 18, so it is squeezed vertically; at 2 pixels
    // wide its columns keep their width.
    mark->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    mark->setSize (2, 20);
    addAndMakeVisible (mark);
    // The 3 pixels make up for the slider starting at 5. In a row 200 wide the slider spans 5 to
    // 200 with its middle at 102.5, and the mark spans 102 to 104.
    mark->setBounds ("(parent.width / 2) - (width / 2) + 3, 26, left + 2, top + 18");
    // The mark was added after the slider and would otherwise lie on top of it.
    mark->toBehind (slider);
}

//==============================================================================
SxLabelTwoSliders::SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width, top + 44");
    label = makeRowCaption<SxLabel> (*this, "SxLabelTwoSlidersLabel", caption);
    secondaryLabel = makeRowCaption<SxLabel> (*this, "SxLabelTwoSlidersLabelSecondary", secondCaption);
    // Starts 5 pixels left of the second slider, just as the first caption at 0 does for the first
    // slider at 5.
    secondaryLabel->setBounds ("(parent.width / 2) - 5, 0, left + 190, top + 23");
    // The two sliders meet at the middle: in a row 200 wide they span 5 to 100 and 100 to 200.
    slider->setBounds ("5, 10, left + (parent.width / 2) - 5, top + 34");
    secondSlider = addExtraSlider (*this, name, popupParent);
    secondSlider->setBounds ("(parent.width / 2), 10, left + (parent.width / 2), top + 34");
}

void SxLabelTwoSliders::setEnabledAndRestyle (bool enabled)
{
    slider->setEnabledAndRestyle (enabled);
    secondSlider->setEnabledAndRestyle (enabled);
}

void SxLabelTwoSliders::update()
{
    slider->updateFromBoundValue();
    secondSlider->updateFromBoundValue();
}

void SxLabelTwoSliders::setSecondValuePointer (float* pointer)
{
    secondSlider->setFloatValuePointer (pointer);
}

// One listener serves both sliders, so it has to tell them apart by the slider pointer it is
// given.
void SxLabelTwoSliders::addLayerListener (juce::Slider::Listener* layer)
{
    addListenerTo ({ slider, secondSlider }, layer);
}

//==============================================================================
SxLabelThreeSliders::SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const juce::String& thirdCaption)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width, top + 44");
    // The IDs are what the caption expressions below look up; renaming one here means renaming it
    // there.
    slider->setComponentID ("firstSlider");
    slider->setBounds ("5, 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    secondSlider = addExtraSlider (*this, name, popupParent);
    secondSlider->setComponentID ("secondSlider");
    // The sliders join without gaps: in a row 300 wide they span 5 to 105, 105 to 200 and 200 to
    // 300.
    secondSlider->setBounds ("5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    thirdSlider = addExtraSlider (*this, name, popupParent);
    thirdSlider->setComponentID ("thirdSlider");
    thirdSlider->setBounds ("(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");

    label = makeRowCaption<SxLabel> (*this, "buttonLabel", caption);
    // Each caption hangs on its slider's left edge, so it moves along when the row's width
    // changes: 0, 100 and 195 in a row 300 wide.
    label->setBounds ("firstSlider.left-5, 0, left + 190, top + 23");
    secondaryLabel = makeRowCaption<SxLabel> (*this, "secondaryButtonLabel", secondCaption);
    secondaryLabel->setBounds ("secondSlider.left-5, 0, left + 190, top + 23");
    thirdLabel = makeRowCaption<SxLabel> (*this, "thirdButtonLabel", thirdCaption);
    thirdLabel->setBounds ("thirdSlider.left-5, 0, left + 190, top + 23");
}

void SxLabelThreeSliders::setEnabledAndRestyle (bool enabled)
{
    for (auto* s : { slider, secondSlider, thirdSlider })
        s->setEnabledAndRestyle (enabled);
}

void SxLabelThreeSliders::update()
{
    for (auto* s : { slider, secondSlider, thirdSlider })
        s->updateFromBoundValue();
}

void SxLabelThreeSliders::setSecondValuePointer (float* pointer)
{
    secondSlider->setFloatValuePointer (pointer);
}

void SxLabelThreeSliders::setThirdValuePointer (float* pointer)
{
    thirdSlider->setFloatValuePointer (pointer);
}

void SxLabelThreeSliders::addLayerListener (juce::Slider::Listener* layer)
{
    addListenerTo ({ slider, secondSlider, thirdSlider }, layer);
}

//==============================================================================
SxRGBSlider::SxRGBSlider (const juce::String& name, juce::Component* popupParent, const juce::String&, bool compact)
    : SxSlider (name, popupParent)
{
    greenSlider = addExtraSlider (*this, name + "Green", popupParent);
    blueSlider = addExtraSlider (*this, name + "Blue", popupParent);

    const char* const tooltips[] = { "Red Filter Strength.", "Green Filter Strength.", "Blue Filter Strength." };
    const char* const ids[] = { "SxRGBSliderRedSlider", "SxRGBSliderGreenSlider", "SxRGBSliderBlueSlider" };
    const char* const labelNames[] = { "SxRGBSliderRedLabel", "SxRGBSliderGreenLabel", "SxRGBSliderBlueLabel" };
    const char* const letters[] = { "R", "G", "B" };
    const char* const words[] = { "Red", "Green", "Blue" };
    // The arrays here run in the order red, green, blue and are read with the same index, so their
    // entries must stay in step. Red is the slider of the base.
    SxSliderBase* const sliders[] = { slider, greenSlider, blueSlider };

    // Compact sliders chain on the one before, leaving 30 pixels for the next letter. In a row 300
    // wide they span 15 to 90, 120 to 195 and 225 to 300.
    const char* const compactBounds[] = { "15, 0, left + (parent.width / 3 - 25), top + 34",
                                          "SxRGBSliderRedSlider.right + 30, 0, left + (parent.width / 3) - 25, top +\t34",
                                          "SxRGBSliderGreenSlider.right + 30, 0, left + (parent.width / 3) - 25, top + 34" };
    const char* const wideBounds[] = { "5, 10, left + parent.width - (parent.width / 3 * 2), top + 34",
                                       "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34",
                                       "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34" };

    for (int i = 0; i < 3; ++i)
    {
        auto* s = sliders[i];
        // Replaces the bubble parent given to addExtraSlider by the app's container, if there is
        // an app.
        showBubbleInApp (*s);
        s->setTooltip (tooltips[i]);
        s->setComponentID (ids[i]);
        s->setBounds (compact ? compactBounds[i] : wideBounds[i]);
    }

    // A second loop, so that the IDs named in the caption expressions are already set on the
    // sliders.
    for (int i = 0; i < 3; ++i)
    {
        auto* caption = makeRowCaption<juce::Label> (*this, labelNames[i], compact ? letters[i] : words[i]);
        caption->setJustificationType (juce::Justification::centred);
        const juce::String id (ids[i]);

        if (compact)
        {
            caption->setSize (23, 23);
            // The letter lies 15 pixels left of its slider and overlaps it by 5: for a slider at
            // 120 it spans 105 to 125.
            caption->setBounds (id + ".left - 15, 5, left + 20, top + 23");
        }
        else
        {
            // Centres the 190 wide caption on its slider: a slider from 5 to 105 gives 50 + 5 - 95
            // = -40, so the caption spans -40 to 150, and both have their middle at 55.
            caption->setBounds ("(" + id + ".width / 2) + " + id + ".left - 95, 0, left + 190, top + 23");
        }
    }
}

void SxRGBSlider::update()
{
    for (auto* s : { slider, greenSlider, blueSlider })
        s->updateFromBoundValue();
}

void SxRGBSlider::setRedValuePointer (float* pointer)
{
    slider->setFloatValuePointer (pointer);
}

void SxRGBSlider::setGreenValuePointer (float* pointer)
{
    greenSlider->setFloatValuePointer (pointer);
}

void SxRGBSlider::setBlueValuePointer (float* pointer)
{
    blueSlider->setFloatValuePointer (pointer);
}

void SxRGBSlider::addLayerListener (juce::Slider::Listener* layer)
{
    addListenerTo ({ slider, greenSlider, blueSlider }, layer);
}

//==============================================================================
SxHueSelectionSlider::SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent), hueLookAndFeel (std::make_unique<SxHueSelectSliderLookAndFeel>())
{
    setBounds ("10, 0, left + parent.width, top + 67");
    makeRowCaption<SxLabel> (*this, "SxHueSelectionSliderLabel", caption);
    // The strip takes the rest of the row below y = 19, which is 48 of its 67 pixels.
    slider->setBounds ("0, 19, left + parent.width, top + parent.height - 19");
    // The look is held in two places, the slider's own lookAndFeel field and JUCE's setting. Both
    // are set here and both must be undone in the destructor.
    slider->lookAndFeel = hueLookAndFeel.get();
    slider->setLookAndFeel (hueLookAndFeel.get());
}

SxHueSelectionSlider::~SxHueSelectionSlider()
{
    // The strip lets go of its look before the look dies (after this body).
    slider->setLookAndFeel (nullptr);
    // The slider belongs to the base part, which is destroyed after hueLookAndFeel, so its field
    // goes back to the shared look and does not point to a deleted one.
    slider->lookAndFeel = getSharedSliderLookAndFeel();
}

void SxHueSelectionSlider::buttonClicked (juce::Button* button)
{
    if (buttonCallback != nullptr)
        buttonCallback->controlChanged (button);
}

//==============================================================================
SxBlackAndWhiteButtonSlider::SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent)
{
    // Without a caption the constructor stops here: no buttons are made, and the row and its
    // slider keep the layout of the base.
    if (caption.isEmpty())
        return;

    setBounds ("0, 0, left + parent.width, top + 44");
    makeRowCaption<SxLabel> (*this, "SxLabelSliderLabel", caption);
    // The slider leaves room for two buttons with gaps of 5 pixels: in a row 300 wide it spans 5
    // to 201, white 206 to 250 and black 255 to 299.
    slider->setBounds ("5, 10, left + parent.width - 104, top + 34");

    whiteButton = new SxColorButton (name + "white", juce::Colours::white, juce::Colours::black, true);
    addAndMakeVisible (whiteButton);
    whiteButton->setBounds ("parent.width - 94, 12, left + 44, top + 23");
    blackButton = new SxColorButton (name + "black", juce::Colours::black, juce::Colours::white, true);
    addAndMakeVisible (blackButton);
    blackButton->setBounds ("parent.width - 45, 12, left + 44, top + 23");
    whiteButton->addListener (this);
    blackButton->addListener (this);
}

SxBlackAndWhiteButtonSlider::~SxBlackAndWhiteButtonSlider()
{
    // The buttons were given this object as a raw listener pointer, so the link is cut while the
    // object is still whole.
    stopListeningTo (this, whiteButton, blackButton);
}

// White and black arrive here alike; the receiver tells them apart by the button pointer. Without
// a callback the click has no effect.
void SxBlackAndWhiteButtonSlider::buttonClicked (juce::Button* button)
{
    if (buttonCallback != nullptr)
        buttonCallback->controlChanged (button);
}

//==============================================================================
SxLabelSliderButton::SxLabelSliderButton (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& buttonText)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width, top + 23");
    label = makeRowCaption<SxLabel> (*this, "SxLabelSliderButton", caption);
    // Narrows the standard 190 pixel caption so that it ends where the slider starts;
    // right-justified, its text stands next to the slider.
    label->setSize (80, 23);
    label->setJustificationType (juce::Justification::right);
    // The third part is a plain right edge here, without "left +": in a row 300 wide the slider
    // spans 80 to 240 and the button 245 to 295.
    slider->setBounds ("80, 2, parent.width - 60, top + 23");

    button = new SxRoundRectangleButton (name + "Button", buttonText, {}, 3, packedOpaque (69, 69, 69), packedOpaque (129, 129, 129), packedOpaque (79, 195, 212), packedOpaque (59, 59, 59));
    addAndMakeVisible (button);
    button->setBounds ("parent.width - 55, 2, left + 50, top + 21");
    button->addListener (this);
}

SxLabelSliderButton::~SxLabelSliderButton()
{
    stopListeningTo (this, button);
}

void SxLabelSliderButton::buttonClicked (juce::Button* clicked)
{
    if (buttonCallback != nullptr)
        buttonCallback->controlChanged (clicked);
}
