/*
 * Implements top-bar icon buttons, a variant with a count badge, and a check box made of a mark
 * button and a label. Much of the visible state lives in the pictures: the face's opacity at rest
 * shows the highlight, and the picture set as normal decides whether a box is checked. Icon
 * buttons report to the application component, the check box to the callback it was given; both
 * pass only their own pointer, so state is updated before the call for the receiver to read. In
 * the check box, mouse clicks on the box and clicks reported by the mark meet in buttonClicked,
 * the one place that toggles and reports.
 */
#include "widgets/topbar/SxTopBarButtons.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"

#include <cmath>

//==============================================================================
SxMainMenuButton::SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxImageButton ({}), face (getKitImage (uiImageButnTool)), faceDown (getKitImage (uiImageButnToolDown))
{
    // The button is half the size of its picture. This comes first because centring the icon below
    // reads the button's size.
    setSize (face.getWidth() / 2, face.getHeight() / 2);
    setName (name);
    applyFaces();
    setTooltip (tooltip);

    auto* iconImage = new SxImageComponent ({});
    iconImage->setImage (icon);
    addAndMakeVisible (iconImage);
    iconImage->setSize (icon.getWidth() / 2, icon.getHeight() / 2);
    iconImage->setCentrePosition (getWidth() / 2, getHeight() / 2);
    // Lets presses on the icon reach the button underneath.
    iconImage->setInterceptsMouseClicks (false, false);
    iconComponent = iconImage;
}

void SxMainMenuButton::enablementChanged()
{
    SxImageButton::enablementChanged();

    // The icon is a child, which the button's own disabled drawing does not reach.
    if (iconComponent != nullptr)
        iconComponent->setAlpha (isEnabled() ? 1.0f : disabledIconAlpha);
}

SxMainMenuButton::~SxMainMenuButton()
{
    // The destructor of juce::Component only detaches children, so the icon and a subclass's badge
    // are deleted here.
    deleteAllChildren();
}

void SxMainMenuButton::applyFaces()
{
    const auto clear = juce::Colours::transparentBlack;
    // Opacity 0 hides the face at rest unless highlighted; the over and down pictures stay at full
    // opacity either way.
    setKitImages (false, true, true, face, highlighted ? 1.0f : 0.0f, clear, face, 1.0f, clear, faceDown, 1.0f, clear, 0.0f);
}

void SxMainMenuButton::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    applyFaces();
}

void SxMainMenuButton::report()
{
    // With no application component the report is dropped.
    if (auto* app = getAppComponentAccess())
        app->controlChanged (this);
}

void SxMainMenuButton::mouseDown (const juce::MouseEvent& e)
{
    SxImageButton::mouseDown (e);

    if (forwardsPressAndRelease && isEnabled())
    {
        // Set before the report so that the receiver already sees it.
        pressed = true;
        report();
    }
}

void SxMainMenuButton::mouseUp (const juce::MouseEvent& e)
{
    SxImageButton::mouseUp (e);

    // pressed stays true after the release, so a press, a release and then leaving the button give
    // three reports.
    if (forwardsPressAndRelease && isEnabled())
        report();
}

void SxMainMenuButton::mouseExit (const juce::MouseEvent& e)
{
    SxImageButton::mouseExit (e);

    if (forwardsPressAndRelease && pressed && isEnabled())
    {
        // Clearing the flag limits this to one report per press; passing over the button without
        // pressing reports nothing.
        pressed = false;
        report();
    }
}

//==============================================================================
SxNotifyButton::SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxMainMenuButton (name, icon, tooltip)
{
    badge = new juce::ImageComponent (juce::String());
    badge->setImage (getKitImage (uiImageNotifyNumberCircle), juce::RectanglePlacement::stretchToFit);
    // The badge and its label start hidden, which matches the initial count of 0.
    addChildComponent (badge);
    // On a 51 x 30 button this puts the 16 x 16 badge at 35, 14, and it follows later size
    // changes.
    badge->setBounds ("parent.width - 16, parent.height - 16, left + 16, top + 16");
    badge->setInterceptsMouseClicks (false, false);

    numberLabel = new juce::Label ("numberLabel", "0");
    numberLabel->setFont (juce::Font (13.0f));
    numberLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    badge->addChildComponent (numberLabel);
    numberLabel->setBounds ("0,0,left+parent.width, top+parent.height");
    numberLabel->setMinimumHorizontalScale (0.65f);
    numberLabel->setInterceptsMouseClicks (false, false);
    numberLabel->setJustificationType (juce::Justification::centred);
}

SxNotifyButton::~SxNotifyButton()
{
    delete numberLabel;
}

void SxNotifyButton::setCount (int newCount)
{
    // A count of 12 shows as 9, and -3 becomes 0, which hides the badge.
    count = juce::jlimit (0, 9, newCount);
    numberLabel->setText (juce::String (count), juce::dontSendNotification);
    badge->setVisible (count != 0);
    numberLabel->setVisible (count != 0);
    repaint();
}

//==============================================================================
SxCheckboxImageButton::SxCheckboxImageButton (const juce::String& name)
    : SxImageButton (name)
{
}

void SxCheckboxImageButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    // A disabled mark ignores the mouse but still shows its toggle state.
    if (! isEnabled())
        over = down = false;

    const bool active = down || getToggleState();
    const auto image = active ? getDownImage() : (over ? getOverImage() : getNormalImage());

    if (! image.isValid())
        return;

    const int W = getWidth(), H = getHeight(), iw = image.getWidth(), ih = image.getHeight();
    int x = 0, y = 0, w = W, h = H;

    if (! scaleImages)
    {
        x = (W - iw) / 2;
        y = (H - ih) / 2;
        w = iw;
        h = ih;
    }
    else if (keepProportions)
    {
        const double r = (double) ih / (double) iw;

        // An image proportionally taller than the button is limited by the height, any other by
        // the width. A square image in a 190 x 31 button has r = 1 against about 0.16, so it
        // becomes 31 x 31.
        if (r > (double) H / (double) W)
        {
            w = juce::roundToInt (H / r);
            h = H;
        }
        else
        {
            w = W;
            h = juce::roundToInt (W * r);
        }

        x = 0; // at the left edge, before the caption
        y = (H - h) / 2;
    }

    // The mark is 65 % of the fitted size, centred within it: 31 x 31 gives a 20 x 20 mark at 6,
    // 6. hitTest relies on this stored rectangle, so it must match what is drawn.
    const int markW = juce::roundToInt (w * 0.65);
    const int markH = juce::roundToInt (h * 0.65);
    markBounds = { x + juce::roundToInt ((w - markW) * 0.5), y + juce::roundToInt ((h - markH) * 0.5), markW, markH };

    const auto& look = active ? downLook : ((over && isEnabled()) ? overLook : normalLook);
    getLookAndFeel().drawImageButton (g, const_cast<juce::Image*> (&image), markBounds.getX(), markBounds.getY(), markBounds.getWidth(), markBounds.getHeight(), look.overlay, look.opacity, *this);
}

bool SxCheckboxImageButton::hitTest (int x, int y)
{
    // Until the first paint there is no rectangle, so the image button's own test decides.
    return markBounds.isEmpty() ? juce::ImageButton::hitTest (x, y) : markBounds.contains (x, y);
}

//==============================================================================
SxCheckbox::SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* changeCallback)
    : SxComponent ({}), uncheckedImage (getKitImage (uiImageCheckBoxSquareInactive)), checkedImage (getKitImage (uiImageCheckBoxSquareActive)), callback (changeCallback)
{
    setName (name);
    setBounds (0, 0, 190, 31);

    checkButton = new SxCheckboxImageButton (name);
    addAndMakeVisible (checkButton);
    checkButton->setBounds ("0,0, parent.width, parent.height");
    checkButton->setName (name);
    // Sets the pictures that isChecked compares, so the box has a defined state before any click
    // can arrive.
    setChecked (false);
    checkButton->addListener (this);

    captionLabel = new juce::Label ("SxPanelComponentTitleLabel", caption);
    captionLabel->setColour (juce::Label::textColourId, juce::Colour (240, 240, 240));
    addAndMakeVisible (captionLabel);
    const float fontHeight = 11.0f;
    captionLabel->setFont (juce::Font (fontHeight, juce::Font::plain));
    captionLabel->setSize (getWidth(), 23);
    // At height 31 the caption starts at 31 * 0.65 + 6 = 26.15, just right of the mark, which ends
    // at 26. Its top is 14.5 - (31 - 5) / 2 = 1.5, and its right and bottom edges are the box's
    // own.
    captionLabel->setBounds ("parent.height * 0.65 + 6, (parent.height/2-1) - (parent.height - " + juce::String ((int) (fontHeight / 2)) + ")/2 , parent.width, parent.height");
    captionLabel->setJustificationType (juce::Justification::centredLeft);
    captionLabel->setInterceptsMouseClicks (false, false);
    checkButton->toFront (true);
    // The box itself receives the mouse and its children do not, so mouseUp has to pass clicks on
    // to the mark.
    setInterceptsMouseClicks (true, false);
}

SxCheckbox::~SxCheckbox()
{
    // The children go in the base's destructor, after this object: a mark that still has the
    // keyboard focus then reports its state change, which must not reach us.
    checkButton->removeListener (this);
}

bool SxCheckbox::isChecked() const
{
    // Image equality compares the shared pixel data, not the contents. Giving the mark another
    // normal image, or replacing checkedImage without calling setChecked, therefore changes the
    // answer.
    return checkButton->getNormalImage() == checkedImage;
}

void SxCheckbox::setChecked (bool shouldBeChecked)
{
    const auto clear = juce::Colours::transparentBlack;
    const auto& shown = shouldBeChecked ? checkedImage : uncheckedImage;
    // The opposite state's picture serves as the pressed one, so pressing the mark previews the
    // toggle.
    const auto& other = shouldBeChecked ? uncheckedImage : checkedImage;
    checkButton->setKitImages (false, true, true, shown, 1.0f, clear, shown, 1.0f, clear, other, 1.0f, clear, 0.0f);
}

void SxCheckbox::fitWidthToText()
{
    // At height 31 the font is capped at 15, so a text measuring 80 gives 24 + 80 + 8 = 112. The
    // measuring font is separate from the caption's own, which has a height of 11.
    const juce::Font font (juce::jmin (0.6f * (float) getHeight(), 15.0f));
    setSize (juce::jmin (getHeight(), 24) + font.getStringWidth (captionLabel->getText()) + 8, getHeight());
}

// Nothing happens on the press; the toggle waits for the release.
void SxCheckbox::mouseDown (const juce::MouseEvent&)
{
}

void SxCheckbox::mouseUp (const juce::MouseEvent& e)
{
    // The box takes the clicks of its mark and caption itself, so a click anywhere on it
    // counts as a click on the mark.
    if (isEnabled() && getLocalBounds().contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown())
        buttonClicked (checkButton);
}

void SxCheckbox::buttonClicked (juce::Button*)
{
    // Toggles before the callback, so isChecked already returns the new state there.
    setChecked (! isChecked());

    if (callback != nullptr)
        callback->controlChanged (this);
}
