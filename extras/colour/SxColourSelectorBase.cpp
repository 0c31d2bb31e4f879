/*
 * Runs a colour chooser that keeps its colour twice: as a packed colour and as hue, saturation and
 * brightness in h, s and v. The square and the strip write h, s and v and derive the colour from
 * them; the sliders and swatches set the colour and derive h, s and v from it. Both ways end in
 * update, which brings sliders, markers and preview in line and then broadcasts if asked. Drags
 * pass notify as false and the release calls update (true), so listeners hear once per gesture
 * unless alwaysNotify is set.
 */
#include "extras/colour/SxColourSelectorBase.h"

namespace
{
// A channel slider: 0..255 in whole steps, shown and typed as a decimal integer.
class ColourComponentSlider : public juce::Slider
{
public:
    explicit ColourComponentSlider (const juce::String& name)
        : juce::Slider (name)
    {
        // Whole steps from 0 to 255 keep each value within a juce::uint8, which sliderValueChanged
        // relies on when it casts.
        setRange (0.0, 255.0, 1.0);
    }

    juce::String getTextFromValue (double value) override { return juce::String ((int) value); }
    // Text without a leading number reads as 0, and the slider brings a number outside its range
    // back into it: "300" becomes 255.
    double getValueFromText (const juce::String& text) override { return (double) text.trim().getIntValue(); }
};

// The markers of the square and the strip grow with the gap around them.
int markerSizeFor (int gap) noexcept
{
    // At least 14 pixels, so that a marker stays visible beside a small gap: a gap of 4 gives 14,
    // a gap of 10 gives 20.
    return juce::jmax (14, gap * 2);
}

// Where a fraction (0..1) of an inner length lies along it.
float fractionAlong (int position, int gap, int length) noexcept
{
    // With a gap of 5 and a length of 110 the inner length is 100, so position 30 gives 0.25. A
    // position in the gap or outside the component gives less than 0 or more than 1; setHue and
    // setSV limit it.
    const int inner = length - gap * 2;
    return inner > 0 ? (float) (position - gap) / (float) inner : 0.0f;
}

/** A ring around the chosen point of the square: a dark and a light circle. */
class ColourSpaceMarker : public juce::Component
{
public:
    // Clicks pass through to the square, so a press on the ring still starts a drag.
    ColourSpaceMarker() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        // The inset keeps the outline within the bounds. The dark and the light ring lie side by
        // side, so one of them stands out whatever the colour below.
        const auto outer = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (juce::Colour::greyLevel (0.1f));
        g.drawEllipse (outer, 1.0f);
        g.setColour (juce::Colour::greyLevel (0.9f));
        g.drawEllipse (outer.reduced (1.0f), 1.0f);
    }
};

/** Two arrows at the sides of the hue strip, pointing at the chosen hue. */
class HueSelectorMarker : public juce::Component
{
public:
    HueSelectorMarker() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth(), ht = (float) getHeight();
        juce::Path arrows;
        // Each triangle has its base at one side and its tip 30% of the width inwards, which
        // leaves the middle of the strip uncovered: in a marker 40 wide the tips lie at 12 and 28.
        arrows.addTriangle (1.0f, 1.0f, w * 0.3f, ht * 0.5f, 1.0f, ht - 1.0f);
        arrows.addTriangle (w - 1.0f, 1.0f, w * 0.7f, ht * 0.5f, w - 1.0f, ht - 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.fillPath (arrows);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.strokePath (arrows, juce::PathStrokeType (1.2f));
    }
};
} // namespace

//==============================================================================
/** The saturation (across) and brightness (downwards) square for the current hue. A press
    or drag moves the colour without a broadcast; the release broadcasts once.
*/
class SxColourSelectorBase::ColourSpaceView : public juce::Component
{
public:
    ColourSpaceView (SxColourSelectorBase& selector, int gap)
        : owner (selector), edge (gap)
    {
        addAndMakeVisible (marker);
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().reduced (edge);

        // A component no larger than its gaps leaves no room, and an image needs a width and a
        // height above 0.
        if (area.isEmpty())
            return;

        // The picture depends on the hue only: it is made again when the hue changes.
        if (! picture.isValid() || picture.getBounds() != area.withZeroOrigin())
            picture = makePicture (area.getWidth(), area.getHeight());

        g.drawImageAt (picture, area.getX(), area.getY());
    }

    void resized() override
    {
        // The next paint makes a picture of the new size.
        picture = {};
        placeMarker();
    }

    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The vertical fraction is turned round because brightness is 1 at the top and 0 at the
        // bottom. The marker is not moved here: setSV calls update, which calls refresh.
        owner.setSV (fractionAlong (e.x, edge, getWidth()), 1.0f - fractionAlong (e.y, edge, getHeight()), false);
    }

    // The drag has already stored the colour, so only the broadcast is left to do. It goes out
    // even when the press changed nothing.
    void mouseUp (const juce::MouseEvent&) override { owner.update (true); }

    /** A new hue redraws the square; the marker follows saturation and brightness. */
    void refresh()
    {
        // shownHue starts at -1, which no hue in 0..1 equals, so the first refresh always takes
        // over the owner's hue. A change of saturation or brightness alone keeps the picture,
        // which spares computing every pixel during a drag in the square.
        if (shownHue != owner.h)
        {
            shownHue = owner.h;
            picture = {};
            repaint();
        }

        placeMarker();
    }

private:
    // Computes the square for shownHue, which refresh sets before it drops the old picture.
    // Saturation runs from 0 in the first column to 1 in the last: in a picture 101 wide, column
    // 25 has 0.25.
    juce::Image makePicture (int width, int height) const
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            // Dividing by height - 1 lets the last row reach 0 exactly; a single row would divide
            // by zero and takes full brightness instead.
            const float brightness = height > 1 ? 1.0f - (float) y / (float) (height - 1) : 1.0f;

            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour (shownHue, width > 1 ? (float) x / (float) (width - 1) : 0.0f, brightness, 1.0f));
        }

        return image;
    }

    void placeMarker()
    {
        const int size = markerSizeFor (edge);
        // The reverse of fractionAlong: s and 1 - v become a point of the area inside the gap. At
        // the edges the ring reaches into the gap; with a gap of 10 it is 20 wide and just fits.
        marker.setBounds (juce::Rectangle<int> (size, size).withCentre (getLocalBounds().reduced (edge).getRelativePoint (owner.s, 1.0f - owner.v)));
    }

    SxColourSelectorBase& owner;
    const int edge;
    float shownHue = -1.0f;
    juce::Image picture;
    ColourSpaceMarker marker;
};

//==============================================================================
/** The vertical hue strip (red at the top, through the hues, red again at the bottom).
    A press or drag moves the hue without a broadcast; the release broadcasts once.
*/
class SxColourSelectorBase::HueSelectorComp : public juce::Component
{
public:
    HueSelectorComp (SxColourSelectorBase& selector, int gap)
        : owner (selector), edge (gap)
    {
        addAndMakeVisible (marker);
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().reduced (edge).toFloat();
        juce::ColourGradient hues (juce::Colour (0.0f, 1.0f, 1.0f, 1.0f), 0.0f, area.getY(), juce::Colour (1.0f, 1.0f, 1.0f, 1.0f), 0.0f, area.getBottom(), false);

        // Five stops between the two reds. Neighbouring stops, such as red and yellow, differ in
        // only one of red, green and blue, so the gradient's straight mixing passes through the
        // true hues between them.
        for (int i = 1; i < 6; ++i)
            hues.addColour (i / 6.0, juce::Colour ((float) i / 6.0f, 1.0f, 1.0f, 1.0f));

        g.setGradientFill (hues);
        g.fillRect (area);
    }

    void resized() override { placeMarker(); }

    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }
    void mouseDrag (const juce::MouseEvent& e) override { owner.setHue (fractionAlong (e.y, edge, getHeight()), false); }
    void mouseUp (const juce::MouseEvent&) override { owner.update (true); }

    void placeMarker()
    {
        // The height follows h and not the colour, so a hue of 1 keeps the marker at the bottom
        // although its red is the same as that of 0.
        marker.setBounds (juce::Rectangle<int> (getWidth(), markerSizeFor (edge)).withCentre (getLocalBounds().reduced (edge).getRelativePoint (0.5f, owner.h)));
    }

private:
    SxColourSelectorBase& owner;
    const int edge;
    HueSelectorMarker marker;
};

//==============================================================================
/** One swatch: its colour over a checkerboard. A press offers to take its colour or to
    store the current colour in it; the answer counts only while the swatch exists.
*/
class SxColourSelectorBase::SwatchComponent : public juce::Component
{
public:
    SwatchComponent (SxColourSelectorBase& o, int i)
        : owner (o), index (i)
    {
    }

    void paint (juce::Graphics& g) override
    {
        const auto c = owner.getSwatchColour (index);
        // Both kinds of check have the swatch's colour laid over them: an opaque colour hides the
        // pattern, a transparent one lets it show.
        g.fillCheckerBoard (getLocalBounds().toFloat(), 6.0f, 6.0f, juce::Colour (0xFFDDDDDD).overlaidWith (c), juce::Colour (0xFFFFFFFF).overlaidWith (c));
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Use this swatch as the current colour");
        menu.addSeparator();
        menu.addItem (2, "Set this swatch to the current colour");
        // The call returns at once and the answer comes later. forComponent watches the swatch and
        // passes null when it was deleted meanwhile, as happens when a resize finds another number
        // of swatches.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

    void choose (int result)
    {
        // A menu closed without a choice gives 0, which matches neither branch.
        if (result == 1)
        {
            owner.setCurrentColour (owner.getSwatchColour (index), false);
        }
        else if (result == 2 && owner.getSwatchColour (index) != owner.getCurrentColour())
        {
            owner.setSwatchColour (index, owner.getCurrentColour());
            repaint();
        }
    }

private:
    static void menuChosen (int result, SwatchComponent* swatch)
    {
        if (swatch != nullptr)
            swatch->choose (result);
    }

    SxColourSelectorBase& owner;
    const int index;
};

//==============================================================================
SxColourSelectorBase::SxColourSelectorBase (int sectionsToShow, int gap, int gapAroundColourSpace)
    : flags (sectionsToShow), edgeGap (gap)
{
    updateHSV();

    if ((flags & showSliders) != 0)
    {
        const char* names[] = { "red", "green", "blue", "alpha" };

        // All four sliders are made, the alpha slider too, which is merely hidden when not wanted.
        // update and sliderValueChanged test only sliders[0] and then use all four.
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            sliders[i] = std::make_unique<ColourComponentSlider> (names[i]);
            addAndMakeVisible (*sliders[i]);
            sliders[i]->addListener (this);
        }

        sliders[3]->setVisible ((flags & showAlphaChannel) != 0);
    }

    if ((flags & showColourspace) != 0)
    {
        // Always made together: update and resized test colourSpace alone and then use hueSelector
        // as well.
        colourSpace = std::make_unique<ColourSpaceView> (*this, gapAroundColourSpace);
        hueSelector = std::make_unique<HueSelectorComp> (*this, gapAroundColourSpace);
        addAndMakeVisible (*colourSpace);
        addAndMakeVisible (*hueSelector);
    }

    // Comes after the parts are made, so that they show the starting colour and the square learns
    // its first hue.
    update (false);
}

SxColourSelectorBase::~SxColourSelectorBase()
{
    // The swatches and the listener links refer back to this object, so both are undone while its
    // members still exist.
    swatchComponents.clear();

    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->removeListener (this);
}

juce::Slider* SxColourSelectorBase::getSlider (int index) const
{
    return juce::isPositiveAndBelow (index, 4) ? sliders[(size_t) index].get() : nullptr;
}

juce::Colour SxColourSelectorBase::getCurrentColour() const
{
    return (flags & showAlphaChannel) != 0 ? colour : colour.withAlpha ((juce::uint8) 255);
}

juce::Component* SxColourSelectorBase::getColourSpace() const noexcept
{
    return colourSpace.get();
}

juce::Component* SxColourSelectorBase::getHueSelector() const noexcept
{
    return hueSelector.get();
}

juce::Component* SxColourSelectorBase::getSwatchComponent (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) swatchComponents.size()) ? swatchComponents[(size_t) index].get() : nullptr;
}

void SxColourSelectorBase::setCurrentColour (juce::Colour newColour, bool notify)
{
    if (newColour == colour)
        return;

    colour = (flags & showAlphaChannel) != 0 ? newColour : newColour.withAlpha ((juce::uint8) 255);
    // Must follow the new colour and come before update, which places the markers by h, s and v.
    updateHSV();
    update (notify);
}

void SxColourSelectorBase::updateHSV()
{
    // A grey has no hue and black has no saturation either, and these come back as 0. Moving the
    // sliders to a grey therefore sends the strip's marker to the top.
    colour.getHSB (h, s, v);
}

void SxColourSelectorBase::setHue (float newHue, bool notify)
{
    newHue = juce::jlimit (0.0f, 1.0f, newHue);

    // A drag that goes on past the end of the strip gives the same limited hue again and stops
    // here without a redraw.
    if (newHue == h)
        return;

    h = newHue;
    setColourFromHSV (notify);
}

void SxColourSelectorBase::setSV (float newSaturation, float newBrightness, bool notify)
{
    newSaturation = juce::jlimit (0.0f, 1.0f, newSaturation);
    newBrightness = juce::jlimit (0.0f, 1.0f, newBrightness);

    if (newSaturation == s && newBrightness == v)
        return;

    s = newSaturation;
    v = newBrightness;
    setColourFromHSV (notify);
}

// Derives the colour from h, s and v and on purpose leaves these as they are. Reading them back
// from the 8 bit channels would round them and lose the hue at saturation or brightness 0; this
// way a blue dragged to the grey edge of the square and back is still blue.
void SxColourSelectorBase::setColourFromHSV (bool notify)
{
    colour = juce::Colour (h, s, v, colour.getFloatAlpha());
    update (notify);
}

// Brings the visible parts in line with colour, h, s and v, so callers change those fields first.
// Nothing here alters them.
void SxColourSelectorBase::update (bool notify)
{
    if (sliders[0] != nullptr)
    {
        // While this is set sliderValueChanged does nothing, so no mixed colour, with red already
        // new and green still old, can be read back from the sliders.
        const juce::ScopedValueSetter<bool> guard (updating, true);
        sliders[0]->setValue (colour.getRed(), juce::dontSendNotification);
        sliders[1]->setValue (colour.getGreen(), juce::dontSendNotification);
        sliders[2]->setValue (colour.getBlue(), juce::dontSendNotification);
        sliders[3]->setValue (colour.getAlpha(), juce::dontSendNotification);
    }

    if (colourSpace != nullptr)
    {
        colourSpace->refresh();
        // The strip's gradient is the same for every hue, so only its marker has to move.
        hueSelector->placeMarker();
    }

    if ((flags & showColourAtTop) != 0)
        repaint (previewArea);

    if (notify || alwaysNotify)
        sendChangeMessage();
}

void SxColourSelectorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (52, 52, 52));

    // Without the square a low component may leave the preview no height: at a height of 50 and a
    // gap of 8, topSpace is 10 and the preview would get 10 - 16 = -6.
    if ((flags & showColourAtTop) != 0 && ! previewArea.isEmpty())
    {
        const auto shown = getCurrentColour();
        g.fillCheckerBoard (previewArea.toFloat(), 10.0f, 10.0f, juce::Colour (0xFFDDDDDD).overlaidWith (shown), juce::Colours::white.overlaidWith (shown));
    }

    if ((flags & showSliders) != 0)
    {
        g.setColour (findColour (juce::ColourSelector::labelTextColourId));
        g.setFont (11.0f);

        for (int i = 3; i >= 0; --i)
        {
            auto& slider = *sliders[(size_t) i];

            // The text ends 8 pixels before the slider, within the fifth of the width that resized
            // leaves free on the left.
            if (slider.isVisible())
                g.drawText (slider.getName() + ":", 0, slider.getY(), slider.getX() - 8, slider.getHeight(), juce::Justification::centredRight, false);
        }
    }
}

void SxColourSelectorBase::resized()
{
    const int numSliders = (flags & showAlphaChannel) != 0 ? 4 : 3;
    const int numSwatches = juce::jmax (0, getNumSwatches());
    // Rows hold eight swatches and are rounded up: 9 swatches with a gap of 4 take 4 + 22 * 2 = 48
    // pixels.
    swatchSpace = numSwatches > 0 ? edgeGap + 22 * ((numSwatches + 7) / 8) : 0;
    // At a height of 300 and a gap of 4, four sliders ask for 92 pixels but get at most 30% of the
    // height, 90. Each row is then 90 / 4 = 22 high, 2 of them left empty.
    const int sliderSpace = (flags & showSliders) != 0 ? juce::jmin (22 * numSliders + edgeGap, proportionOfHeight (0.3f)) : 0;
    const int topSpace = (flags & showColourAtTop) != 0 ? juce::jmin (30 + edgeGap * 2, proportionOfHeight (0.2f)) : edgeGap;

    previewArea.setBounds (edgeGap, edgeGap, getWidth() - edgeGap * 2, topSpace - edgeGap * 2);
    int y = topSpace;

    // The square and the strip keep their places whatever the size; the preview becomes
    // a strip left of the square.
    if (colourSpace != nullptr)
    {
        constexpr int squareHeight = 158;
        colourSpace->setBounds (35, 0, 153, squareHeight);
        hueSelector->setBounds (getWidth() - 40, 0, 40, squareHeight);
        previewArea.setBounds (0, 7, 30, squareHeight - 14);
        // Measured from the bottom edge, so the sliders and swatches stay at the lower end and
        // extra height opens up between them and the square.
        y = getHeight() - edgeGap - sliderSpace - swatchSpace;
    }

    if ((flags & showSliders) != 0)
    {
        // The lower limit of 4 keeps the slider's own height, 2 less, above 0.
        const int sliderHeight = juce::jmax (4, sliderSpace / numSliders);

        for (int i = 0; i < numSliders; ++i)
        {
            sliders[(size_t) i]->setBounds (proportionOfWidth (0.2f), y, proportionOfWidth (0.72f), sliderHeight - 2);
            y += sliderHeight;
        }
    }

    layOutSwatches (numSwatches, y);
}

void SxColourSelectorBase::layOutSwatches (int numSwatches, int y)
{
    if (numSwatches <= 0)
    {
        swatchComponents.clear();
        return;
    }

    y += edgeGap;
    // Eight pixels stay free at each side: at a width of 216 a column is 25 wide and the swatch in
    // it 21.
    const int swatchWidth = (getWidth() - 16) / 8;

    // The same number of swatches keeps the components, and with them an open menu's target; only
    // their bounds are set again.
    if ((int) swatchComponents.size() != numSwatches)
    {
        swatchComponents.clear();

        for (int i = 0; i < numSwatches; ++i)
        {
            swatchComponents.push_back (std::make_unique<SwatchComponent> (*this, i));
            addAndMakeVisible (*swatchComponents.back());
        }
    }

    int x = 8;

    for (int i = 0; i < numSwatches; ++i)
    {
        swatchComponents[(size_t) i]->setBounds (x + 2, y + 2, swatchWidth - 4, 18);

        if (((i + 1) % 8) == 0)
        {
            x = 8;
            y += 22;
        }
        else
        {
            x += swatchWidth;
        }
    }
}

void SxColourSelectorBase::sliderValueChanged (juce::Slider*)
{
    if (updating || sliders[0] == nullptr)
        return;

    // Reads all four sliders whichever one moved. The others still hold the present channels
    // because update wrote them there.
    setCurrentColour (juce::Colour ((juce::uint8) sliders[0]->getValue(), (juce::uint8) sliders[1]->getValue(), (juce::uint8) sliders[2]->getValue(), (juce::uint8) sliders[3]->getValue()),
                      false);
}

void SxColourSelectorBase::sliderDragEnded (juce::Slider*)
{
    // The changes during the drag were stored without a broadcast; this sends the one for the
    // whole gesture.
    update (true);
}
