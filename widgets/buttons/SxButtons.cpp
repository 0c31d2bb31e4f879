/*
 * Implements the kit's buttons: a drawn round rectangle, picture buttons, a button put together
 * from three slices, one that reports the stages of a press, one whose picture can cover it and
 * that takes dropped files, and a frame holding one or two tools. Captions are child labels made
 * by addCaption and deleted in the buttons' destructors. Picture settings pass through
 * setKitImages, which keeps the values SxScaleToFillImageButton later paints with.
 * SxOriginalButton sends its reports to the application component.
 */
#include "widgets/buttons/SxButtons.h"

#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"

#include <cmath>

namespace
{
/** The caption every kit button carries: named after the button, 12-point, light grey,
    centred over the whole button and transparent to clicks.
*/
juce::Label* addCaption (juce::Component& button, const juce::String& text)
{
    // A button without text gets no label, so callers that use the returned pointer must check it
    // for null.
    if (text.isEmpty())
        return nullptr;

    auto* label = new juce::Label (button.getName() + "label", text);
    styleKitCaption (*label, juce::Justification::centred);
    button.addAndMakeVisible (label);
    // The bounds are an expression of left, top, right and bottom, which JUCE evaluates again when
    // the button is resized; the caption needs no resized() code.
    label->setBounds ("0, 0, left + parent.width, top + parent.height");
    return label;
}

} // namespace

//==============================================================================
SxRoundRectangleButton::SxRoundRectangleButton (const juce::String& name, const juce::String& text, const juce::String& tooltip, int corner, uint32_t outline, uint32_t pressedOutline, uint32_t fill, uint32_t pressedFill)
    : juce::Button (name), cornerSize (corner), outlineColor (outline), pressedOutlineColor (pressedOutline), fillColor (fill), pressedFillColor (pressedFill), labelText (text)
{
    setComponentID (name);
    setName (name);
    setTooltip (tooltip);
    label = addCaption (*this, text);
}

SxRoundRectangleButton::~SxRoundRectangleButton()
{
    // JUCE does not delete child components by itself, and the caption was made with new. Any
    // other child still attached at this point is deleted too, so it must be on the heap and have
    // no other owner.
    deleteAllChildren();
}

void SxRoundRectangleButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.setOpacity (1.0f);
    const auto area = getLocalBounds().toFloat();
    // The packed colour carries its own alpha. Only the pressed state changes the look; hovering
    // and disabling do not.
    g.setColour (colourFromPackedKit (down ? pressedFillColor : fillColor));
    g.fillRoundedRectangle (area, (float) cornerSize);
    g.setColour (colourFromPackedKit (down ? pressedOutlineColor : outlineColor));
    g.drawRoundedRectangle (area, (float) cornerSize, down ? 1.5f : 1.0f);
}

//==============================================================================
SxImageButton::SxImageButton (const juce::String& name)
{
    setName (name);
}

SxImageButton::~SxImageButton()
{
    deleteAllChildren();
}

void SxImageButton::setNormalImageName (const juce::String& name)
{
    normalImageName = name;
    reloadImages();
}

void SxImageButton::setOverImageName (const juce::String& name)
{
    overImageName = name;
    reloadImages();
}

void SxImageButton::reloadImages()
{
    // The two names arrive through separate setters in either order, so nothing is loaded until
    // both are set.
    if (normalImageName.isEmpty() || overImageName.isEmpty())
        return;

    const auto normal = loadKitJuceImage (normalImageName);
    const auto over = loadKitJuceImage (overImageName);

    // If either picture is missing, the button keeps the images it had before.
    if (normal.isNull() || over.isNull())
        return;

    const auto clear = juce::Colours::transparentBlack;
    // The over picture serves as the down picture too. The button keeps its size and the pictures
    // stretch to it; the transparent overlays leave their colours alone, and the hit-test
    // threshold of 0 makes the whole rectangle clickable, see-through pixels included.
    setKitImages (false, true, false, normal, 1.0f, clear, over, 1.0f, clear, over, 1.0f, clear, 0.0f);
}

void SxImageButton::setKitImages (bool resizeNow, bool rescale, bool preserveProportions, const juce::Image& normal, float normalOpacity, juce::Colour normalOverlay, const juce::Image& over, float overOpacity, juce::Colour overOverlay, const juce::Image& down, float downOpacity, juce::Colour downOverlay, float hitTestAlphaThreshold)
{
    setImages (resizeNow, rescale, preserveProportions, normal, normalOpacity, normalOverlay, over, overOpacity, overOverlay, down, downOpacity, downOverlay, hitTestAlphaThreshold);
    // juce::ImageButton keeps these values private, so copies are held for
    // SxScaleToFillImageButton::paintButton. Images set by calling setImages directly would leave
    // the copies out of date.
    normalLook = { normalOpacity, normalOverlay };
    overLook = { overOpacity, overOverlay };
    downLook = { downOpacity, downOverlay };
    scaleImages = rescale;
    keepProportions = preserveProportions;
}

//==============================================================================
SxThreeImageButton::SxThreeImageButton (const juce::String& name, const juce::String& text, bool useActive)
    : juce::Button (name), useActiveImages (useActive), labelText (text)
{
    setName (name);
    loadImages();
    label = addCaption (*this, text);
    repaint();
}

SxThreeImageButton::~SxThreeImageButton()
{
    deleteAllChildren();
}

void SxThreeImageButton::loadImages()
{
    // Both sets are fetched again on each call, because the block below overwrites the normal
    // slices and they must come back when the button is disabled.
    leftImage = getKitImage (uiImageButtonCyanLeft);
    centreImage = getKitImage (uiImageButtonCyanCenter);
    rightImage = getKitImage (uiImageButtonCyanRight);
    activeLeftImage = getKitImage (uiImageButtonCyanLeftActive);
    activeCentreImage = getKitImage (uiImageButtonCyanCenterActive);
    activeRightImage = getKitImage (uiImageButtonCyanRightActive);

    // A disabled button always shows the dark set.
    if (useActiveImages && isEnabled())
    {
        leftImage = activeLeftImage;
        centreImage = activeCentreImage;
        rightImage = activeRightImage;
    }
}

void SxThreeImageButton::setEnabled (bool shouldBeEnabled)
{
    // The base call comes first because loadImages chooses the slices by isEnabled().
    juce::Button::setEnabled (shouldBeEnabled);
    loadImages();
    repaint();
}

void SxThreeImageButton::paintSlices (juce::Graphics& g, bool over, bool down)
{
    // Four looks result: highlighted gives the active slices at opacity 1; pressed but not
    // highlighted, the active ones at 0.9; hovered only, the normal ones at 1; idle, the normal
    // ones at 0.9.
    bool active = highlighted;
    float opacity = 1.0f;

    if (down)
    {
        active = true;
        opacity = highlighted ? 1.0f : 0.9f;
    }
    else if (! over && ! highlighted)
    {
        opacity = 0.9f;
    }

    const auto& left = active ? activeLeftImage : leftImage;
    const auto& centre = active ? activeCentreImage : centreImage;
    const auto& right = active ? activeRightImage : rightImage;
    const int h = getHeight(), w = getWidth();
    // The end slices are drawn at half their pixel width, and at the full height of the button.
    const int leftWidth = left.getWidth() / 2, rightWidth = right.getWidth() / 2;

    g.setOpacity (opacity);
    g.drawImage (left, 0, 0, leftWidth, h, 0, 0, left.getWidth(), left.getHeight());
    // The 12 is the width both ends take together. With end pictures 12 pixels wide, a 100-pixel
    // button has its left end at 0 to 6, the centre at 6 to 94 and the right end at 94 to 100; end
    // pictures of another width need another number here.
    g.drawImage (centre, leftWidth, 0, w - 12, h, 0, 0, centre.getWidth(), centre.getHeight());
    g.drawImage (right, w - rightWidth, 0, rightWidth, h, 0, 0, right.getWidth(), right.getHeight());
}

void SxThreeImageButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    paintSlices (g, over, down);
}

//==============================================================================
SxRightArrowThreeImageButton::SxRightArrowThreeImageButton (const juce::String& name, const juce::String& text)
    : SxThreeImageButton (name, text, false)
{
    arrowImage = getKitImage (uiImageButtonArrowR);
    arrowDownImage = getKitImage (uiImageButtonArrowRDown);

    if (label != nullptr)
    {
        label->setColour (juce::Label::textColourId, juce::Colour::fromFloatRGBA (0.95f, 0.81f, 0.3f, 1.0f));
        // The caption stops half the arrow picture's width short of the right edge, 10 pixels for
        // a 20-pixel picture, so the centred text shifts left, away from the arrow.
        label->setBounds ("0, 0, left + parent.width - " + juce::String (arrowImage.getWidth() / 2) + ", top + parent.height - 2");
    }
}

SxRightArrowThreeImageButton::~SxRightArrowThreeImageButton() = default;

void SxRightArrowThreeImageButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    paintSlices (g, over, down);

    const auto& arrow = (down || highlighted) ? arrowDownImage : arrowImage;
    const int aw = arrow.getWidth() / 2, ah = arrow.getHeight() / 2;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    // The arrow is drawn at half size, 5 pixels from the right edge and centred vertically: a 16
    // by 16 picture on a 100 by 24 button lands at (87, 8), 8 by 8. Disabling dims only the arrow
    // here.
    g.drawImage (arrow, getWidth() - aw - 5, (getHeight() - ah) / 2, aw, ah, 0, 0, arrow.getWidth(), arrow.getHeight());
}

//==============================================================================
SxOriginalButton::SxOriginalButton (const juce::String& name)
{
    setName (name);
}

SxOriginalButton::~SxOriginalButton()
{
    deleteAllChildren();
}

// Does nothing while there is no application component. The receiver gets the same call for each
// stage of a press, and isPressed already holds the new state when the call is made.
void SxOriginalButton::report()
{
    if (auto* app = getAppComponentAccess())
        app->controlChanged (this);
}

void SxOriginalButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseEnter (e);
    pointerInside = true;
}

void SxOriginalButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDrag (e);
    const bool inside = getLocalBounds().contains (e.getPosition());

    // Reports once as the held pointer crosses the edge outwards. Coming back in is recorded
    // silently, so leaving again reports again.
    if (pointerInside && ! inside && isPressed && isEnabled())
        report();

    pointerInside = inside;
}

void SxOriginalButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDown (e);
    pointerInside = true;

    if (isEnabled())
    {
        isPressed = true;
        report();
    }
}

void SxOriginalButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class runs the click listeners inside this call, so they must not delete the
    // button: the lines below still use it.
    juce::ImageButton::mouseUp (e);

    if (isEnabled())
    {
        // A release is reported wherever the pointer is. Press, drag out and release therefore
        // make three reports, the first two with isPressed true and the last with it false.
        isPressed = false;
        report();
    }
}

void SxOriginalButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);

    // A drag that has already left cleared pointerInside, so the same exit is not reported twice.
    if (isPressed && pointerInside && isEnabled())
        report();

    pointerInside = false;
}

//==============================================================================
SxScaleToFillImageButton::SxScaleToFillImageButton (const juce::String& name)
    : SxImageButton (name)
{
}

void SxScaleToFillImageButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    // A toggled-on button keeps the pressed look even while disabled, whereas holding it down
    // counts only when it is enabled.
    const bool pressedLook = (down && isEnabled()) || getToggleState();
    const bool overLookNow = ! pressedLook && over && isEnabled();
    auto image = pressedLook ? getDownImage() : (overLookNow ? getOverImage() : getNormalImage());

    if (image.isNull())
        image = getNormalImage();

    const int iw = image.getWidth(), ih = image.getHeight(), w = getWidth(), h = getHeight();

    // An empty picture (or button) has nothing to cover.
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0)
        return;

    juce::Rectangle<int> drawn (0, 0, w, h);

    if (scaleImages && keepProportions)
    {
        // The picture covers the button and the overflow is cut off evenly on both sides. A 200 by
        // 100 picture on a 100 by 100 button (1 > 0.5) takes the button's height and becomes (-50,
        // 0, 200, 100).
        if ((double) h / w > (double) ih / iw)
        {
            const int dw = juce::roundToInt ((double) h * iw / ih);
            drawn = { (w - dw) / 2, 0, dw, h };
        }
        else
        {
            // The button is relatively wider here, so the width is matched: a 100 by 200 picture
            // on a 100 by 100 button becomes (0, -50, 100, 200).
            const int dh = juce::roundToInt ((double) w * ih / iw);
            drawn = { 0, (h - dh) / 2, w, dh };
        }
    }
    else if (! scaleImages)
    {
        drawn = { (w - iw) / 2, (h - ih) / 2, w, h };
    }

    // Can reach beyond the button when the picture covers it, and keeps its former value when
    // painting returns early above.
    drawnImageBounds = drawn;
    const auto& look = pressedLook ? downLook : (overLookNow ? overLook : normalLook);
    getLookAndFeel().drawImageButton (g, &image, drawn.getX(), drawn.getY(), drawn.getWidth(), drawn.getHeight(), look.overlay, look.opacity, *this);
}

bool SxScaleToFillImageButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! acceptsFileDrop)
        return false;

    for (const auto& file : files)
        for (auto* extension : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
            if (file.endsWithIgnoreCase (extension))
                return true;

    return false;
}

void SxScaleToFillImageButton::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first path is passed on; a drop of three files makes one call.
    if (fileDropCallback != nullptr && ! files.isEmpty())
        fileDropCallback->fileDropped (juce::File (files[0]));
}

//==============================================================================
SxToolHoldingComponent::SxToolHoldingComponent (const juce::String& name, const juce::String& labelText, juce::Component* first, juce::Component* second)
    : SxComponent (name)
{
    // Without a first tool the component stays empty and without bounds, even if a second one was
    // given.
    if (first == nullptr)
        return;

    setBounds ("0, 0, left + parent.width, top + 50");
    heldComponents.push_back (first);

    if (second != nullptr)
        heldComponents.push_back (second);

    auto* label = new juce::Label ("SxLabelSliderLabel", labelText);
    styleKitCaption (*label, juce::Justification::centredLeft);
    label->setBounds (0, 0, 190, 23);
    addAndMakeVisible (label);

    auto* background = new SxImageComponent ({});
    background->setImage (getKitImage (second != nullptr ? uiImageToolDivider2or4 : uiImageToolDivider1), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (background);
    background->setBounds ("5, 15, left + 251, top + 47");

    if (second == nullptr)
    {
        // Adding a tool here takes it out of any parent it had, and its bounds now count from the
        // frame. At 100 and 50 wide, it is centred on 125 of the frame's 251 pixels.
        background->addAndMakeVisible (first);
        first->setBounds ("100, 0, left + 50, top + 30");
    }
    else
    {
        background->addAndMakeVisible (first);
        // parent is the frame, 251 pixels wide, and 50 / 2 centres each tool on its fraction: the
        // first starts near 72 and the second near 128, leaving about 6 pixels between them.
        first->setBounds ("parent.width * 0.385 - (50 / 2), 0, left + 50, top + 30");
        background->addAndMakeVisible (second);
        second->setBounds ("parent.width * 0.61 - (50 / 2), 0, left + 50, top + 30");
    }

    // The frame starts 15 pixels down, inside the caption's line: the caption stays in
    // front so its descenders are not cut off.
    label->toFront (false);
}

SxToolHoldingComponent::~SxToolHoldingComponent()
{
    // Empties the list of pointers without deleting the tools they point to.
    heldComponents.clear();
}
