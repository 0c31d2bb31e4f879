/*
 * Draws linear sliders and builds their text boxes, with a second look for picking a hue.
 * drawLinearSlider fills the background and then either finishes a bar style by itself or draws
 * the track and, over it, the thumb. The thumb radius sets the track's overhang. The hue look
 * brings its own radius, a rainbow in place of the track and a pair of triangular marks in place
 * of the thumb image.
 */
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/base/SxSharedInstance.h"

namespace
{
// Shared by the drawing and the text box, since in these styles the value text lies on top of the
// filled bar.
bool isBarStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

/** The track colours are the slider's track colour overlaid with an opaque colour, so the
    opaque colour is what shows.
*/
juce::Colour trackColour (juce::Slider& slider, juce::Colour opaque)
{
    return slider.findColour (juce::Slider::trackColourId).overlaidWith (opaque);
}

} // namespace

SxSliderLookAndFeel* getSharedSliderLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return &getSharedInstanceDeletedAtShutdown<SxSliderLookAndFeel>();
}

//==============================================================================
SxSliderLabelComp::SxSliderLabelComp() = default;

SxSliderLookAndFeel::SxSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

SxSliderLookAndFeel::~SxSliderLookAndFeel() = default;

void SxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (isBarStyle (style))
    {
        // A disabled slider does not react to the mouse.
        const bool active = slider.isEnabled() && (slider.isMouseOverOrDragging() || slider.isMouseButtonDown());
        // The factors multiply: 0.9 of the thumb colour's saturation when enabled, 0.45 when
        // disabled.
        auto fill = slider.findColour (juce::Slider::thumbColourId).withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f).withMultipliedSaturation (0.9f);

        if (active)
            fill = fill.contrasting (0.2f);

        g.setColour (fill);

        // sliderPos is a pixel position, not a value. A horizontal bar grows from the left; a
        // vertical one fills from sliderPos down to the bottom, so position 30 in a height of 100
        // fills 70.
        if (style == juce::Slider::LinearBar)
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height));
        else
            g.fillRect (juce::Rectangle<float> ((float) x, sliderPos, (float) width, (float) (y + height) - sliderPos));

        return;
    }

    // The track has to come first, as the thumb is painted over it.
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SxSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float r = (float) getSliderThumbRadius (slider);
    // The overhang of the track at each end: a thumb radius of 10 gives 4.
    const float u = (r - 2.0f) / 2.0f;
    const bool enabled = slider.isEnabled();
    const auto value = trackColour (slider, enabled ? kitCyan : kitCyanDisabled);
    const auto rest = trackColour (slider, enabled ? kitTrackRest : kitTrackRestDisabled);

    if (slider.isHorizontal())
    {
        const float top = (float) y + (float) height / 2.0f - 2.0f;
        const float left = (float) x - u, right = (float) (x + width) + u;
        // The whole track is painted in the value colour, then the rest covers the part beyond the
        // thumb. With x 0, width 100, u 4 and sliderPos 40, the track runs from -4 to 104 and the
        // rest from 44 to 104. The jmax keeps the rest's width from going negative near the right
        // end.
        g.setColour (value);
        g.fillRoundedRectangle (left, top, right - left, 2.0f, 1.0f);
        g.setColour (rest);
        g.fillRoundedRectangle (sliderPos + u, top, juce::jmax (0.0f, right - (sliderPos + u)), 2.0f, 1.0f);
    }
    else
    {
        // The vertical track has one colour along its full length, with the same overhang at both
        // ends: height + r - 2 equals height + 2u.
        const float barWidth = r - 2.0f;
        g.setColour (value);
        g.fillRoundedRectangle ((float) x + (float) width / 2.0f - barWidth / 2.0f, (float) y - u, barWidth, (float) height + r - 2.0f, 2.0f);
    }
}

void SxSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Styles with two or three values get a track but no thumb image.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
        return;

    const auto thumb = getKitImage (uiImageUiSliderThumbPhone);
    // The image is drawn at half its pixel size, so a 40 x 40 one covers 20 x 20. The offset comes
    // from the height and serves both axes, which centres a square image.
    const float w = (float) (thumb.getWidth() / 2), h = (float) (thumb.getHeight() / 2);
    const float offset = h / 2.0f;
    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);

    if (style == juce::Slider::LinearHorizontal)
        g.drawImage (thumb, juce::Rectangle<float> (sliderPos - offset, (float) y + (float) height / 2.0f - offset, w, h));
    else
        g.drawImage (thumb, juce::Rectangle<float> ((float) x + (float) width / 2.0f - offset, sliderPos - offset, w, h));

    // Undoes the dimming, so that later drawing on the same context is not faded.
    g.setOpacity (1.0f);
}

juce::Label* SxSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asked for the box takes ownership of it.
    auto* box = new SxSliderLabelComp();
    box->setFont (juce::Font (11.0f));
    box->setJustificationType (juce::Justification::centred);
    const bool bar = isBarStyle (slider.getSliderStyle());
    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // On a bar the label is see-through so that the fill shows behind the value; the editor's
    // background there is 0.7 opaque, which keeps typed text readable.
    box->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    box->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::TextEditor::backgroundColourId, slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    box->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return box;
}

int SxSliderLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left | juce::BubbleComponent::right;
}

//==============================================================================
SxHueSelectSliderLookAndFeel::SxHueSelectSliderLookAndFeel() = default;

int SxHueSelectSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // The same 10 as r in drawLinearSliderBackground; the two need to change together.
    return 10;
}

void SxHueSelectSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    constexpr float r = 10.0f;
    juce::ColourGradient rainbow (juce::Colours::red, 0.0f, r, juce::Colours::red, (float) width, (float) height - r, false);
    // Removes the two reds given to the constructor, so the loop alone defines the stops.
    rainbow.clearColours();

    // The 51 stops go once round the hue circle, red at both ends and cyan at i = 25 (0.5). Close
    // stops are needed because a gradient blends straight between neighbouring colours.
    for (int i = 0; i <= 50; ++i)
    {
        const double p = i * 0.02;
        rainbow.addColour (p, juce::Colour::fromHSV ((float) p, 1.0f, 1.0f, 1.0f));
    }

    g.setGradientFill (rainbow);
    // A 100-pixel width leaves 80 of rainbow; below 20 the width becomes zero instead of negative.
    g.fillRect (juce::Rectangle<float> ((float) x + r, (float) y + r, juce::jmax (0.0f, (float) width - 2 * r), juce::jmax (0.0f, (float) height - 2 * r)));
}

void SxHueSelectSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider&)
{
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
        return;

    constexpr float s = 8.0f;
    float left, top;

    if (style == juce::Slider::LinearHorizontal)
    {
        // Whole pixels keep the marks steady: sliderPos 50.7 gives left 42, and the triangles'
        // points at x 50.
        left = (float) (int) (sliderPos - s);
        top = (float) y;
    }
    else
    {
        left = (float) x + (float) width / 2.0f;
        top = sliderPos;
    }

    juce::Path marks;
    marks.addTriangle (left, top, left + s, top + s, left + 2 * s, top);
    // The lower triangle points up at the upper one: with y 0 and height 40 the points lie at 8
    // and 32.
    marks.addTriangle (left, (float) height, left + s, (float) height - s, left + 2 * s, (float) height);
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillPath (marks);
    // A dark edge round the light fill keeps the marks visible on bright and dark hues alike.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (marks, juce::PathStrokeType (1.2f));
}
