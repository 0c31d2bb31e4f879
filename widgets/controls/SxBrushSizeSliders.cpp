/*
 * Shows a live picture of a brush in a pop-over while its size, or the scale of its texture, is
 * changed on a slider. A value change opens the pop-over if it is closed, passes the new size to
 * the preview box inside, repaints that box and restarts a timer whose callback closes the
 * pop-over. The preview boxes differ in how they paint: a plain disc, a provider's image, or a kit
 * texture clipped to a disc. The pop-over takes ownership of the box, so the slider's previewBox
 * pointer has to be cleared whenever the pop-over is closed.
 */
#include "widgets/controls/SxBrushSizeSliders.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <cmath>

float currentDocumentZoom()
{
    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;
    const float zoom = document != nullptr ? document->getZoom() : 1.0f;
    // A zoom that is not finite also counts as 1, which keeps the diameters computed from it
    // finite.
    return std::isfinite (zoom) ? zoom : 1.0f;
}

//==============================================================================
SxBrushPreviewBox::SxBrushPreviewBox (int size)
    : SxComponent ({}), brushSize (size)
{
    // Empty until the pop-over gives the box its 150 x 150 bounds, so nothing shows at the
    // application's corner in between.
    setBounds (0, 0, 0, 0);
    setInterceptsMouseClicks (false, false);

    if (auto* app = getAppComponentAccess())
        app->getAppContainer().addAndMakeVisible (this);
}

void SxBrushPreviewBox::paintDisc (juce::Graphics& g, int width, int height, float diameter)
{
    // Written as a negated test so that a NaN diameter is turned away along with zero and negative
    // ones.
    if (! (diameter > 0.0f))
        return;

    g.setColour (juce::Colours::white);
    g.fillEllipse ((float) (width / 2) - diameter / 2.0f, (float) (height / 2) - diameter / 2.0f, diameter, diameter);
}

void SxBrushPreviewBox::paint (juce::Graphics& g)
{
    // Brush size 40 gives a disc of 40 x 0.9 - 2 = 34 pixels. Size 2 gives -0.2, so nothing is
    // drawn.
    paintDisc (g, getWidth(), getHeight(), (float) brushSize * 0.9f - 2.0f);
}

SxBrushTexturePreviewBox::SxBrushTexturePreviewBox (int size)
    : SxBrushPreviewBox (size)
{
}

void SxBrushTexturePreviewBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (textureProvider != nullptr && w > 0 && h > 0)
    {
        juce::Image image;

        // The provider is asked again at each paint. A false return or an invalid image falls
        // through to the white disc below.
        if (textureProvider->renderPreview (image, w, h, textureOptionA, textureOptionB) && image.isValid())
        {
            g.drawImageAt (image, 0, 0, false);
            return;
        }
    }

    SxBrushPreviewBox::paint (g);
}

// The second argument, called texture here, is the texture scale that setImageSize changes later.
SxBrushStrokesPreviewBox::SxBrushStrokesPreviewBox (int size, int texture)
    : SxBrushPreviewBox (size), imageSize (texture)
{
}

void SxBrushStrokesPreviewBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float zoom = currentDocumentZoom();

    // Paired with restoreState at the end, so the clip set below does not outlast this paint.
    g.saveState();
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, w, h);

    // Side of the square the texture is stretched to; it grows with the scale but does not depend
    // on the brush. With w 150, scale 10 and zoom 1: (97.5 + 140) x 0.9 - 2 = 211.75, while a
    // brush of 40 cuts a 34 pixel disc out of its middle.
    const float square = zoom * (0.65f * (float) w + 14.0f * (float) imageSize) * 0.9f - 2.0f;
    const float disc = (float) brushSize * zoom * 0.9f - 2.0f;

    if (disc > 0.0f && square > 0.0f)
    {
        juce::Path clip;
        clip.addEllipse ((float) w / 2.0f - disc / 2.0f, (float) h / 2.0f - disc / 2.0f, disc, disc);
        g.reduceClipRegion (clip);
        g.setColour (juce::Colours::white);
        const auto texture = getKitImage (uiImageMultiBrushPreview);
        g.drawImageWithin (texture, (int) ((float) w / 2.0f - square / 2.0f), (int) ((float) h / 2.0f - square / 2.0f), (int) square, (int) square, juce::RectanglePlacement::stretchToFit, false);
    }

    g.restoreState();
}

//==============================================================================
SxBrushPreviewPopover::SxBrushPreviewPopover() = default;

SxBrushPreviewPopover::~SxBrushPreviewPopover()
{
    close();
}

void SxBrushPreviewPopover::open (juce::Component& target, juce::Component* newPreview)
{
    auto* app = getAppComponentAccess();

    if (app == nullptr || target.getParentComponent() == nullptr)
    {
        // The preview belongs to this call from the start, so it is freed even when nothing opens.
        // The caller must then check isOpen before using its pointer again.
        delete newPreview;
        return;
    }

    background = std::make_unique<SxColorComponent>();
    background->setBounds ("0,0, 150, 150");
    background->setColor (0x000000FF); // opaque black
    preview = newPreview;
    preview->setBounds ("0,0, 150, 150");
    background->addAndMakeVisible (preview);

    auto& container = app->getAppContainer();
    // The target's bounds are relative to its parent, so the parent is the source of the
    // conversion; that is why a target without one is refused above.
    const auto area = container.getLocalArea (target.getParentComponent(), target.getBounds());
    callOut = new SxHorizontalCallOutBox (*background, area, &container);
    callOut->setArrowSize (0.0f);
    callOut->refreshPosition();
}

void SxBrushPreviewPopover::close()
{
    // The box was never modal: it is simply deleted, not left hidden in the application.
    delete callOut.getComponent();
    // The SafePointer is cleared by the deletion too; isOpen reads it, so from here the pop-over
    // counts as closed.
    callOut = nullptr;

    background.reset(); // the preview goes with it
    preview = nullptr;
}

//==============================================================================
SxBrushSizeSlider::SxBrushSizeSlider (const juce::String& name)
    : SxSlider (name, nullptr)
{
    // A starting range. The preview cuts the value to an integer, and the 0 or 1 that results is
    // too small for a white disc to show until a wider range is set.
    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setChangeNotificationOnlyOnRelease (false);

    if (auto* app = getAppComponentAccess())
        slider->setPopupDisplayEnabled (true, false, &app->getAppContainer());
}

SxBrushSizeSlider::~SxBrushSizeSlider()
{
    popover.close();
    previewBox = nullptr;
    stopTimer (closeTimerId);
}

SxBrushPreviewBox* SxBrushSizeSlider::createPreviewBox (int size)
{
    if (textureProvider == nullptr)
        return new SxBrushPreviewBox (size);

    // Provider and options are copied once, when the box is made. If they change while the
    // pop-over is open, the slider passes them on the next time it opens one.
    auto* box = new SxBrushTexturePreviewBox (size);
    box->textureProvider = textureProvider;
    box->textureOptionA = textureOptionA;
    box->textureOptionB = textureOptionB;
    return box;
}

void SxBrushSizeSlider::openPreview (SxBrushPreviewBox* box)
{
    popover.open (*this, box);
    // When opening failed the box has already been deleted, so the pointer is kept only if the
    // pop-over is open.
    previewBox = popover.isOpen() ? box : nullptr;
}

void SxBrushSizeSlider::sliderValueChanged (juce::Slider*)
{
    const int size = (int) slider->getValue();

    // If the application has deleted the call-out itself, isOpen is false here and previewBox is
    // replaced before it is used below.
    if (! popover.isOpen())
        openPreview (createPreviewBox (size));

    if (previewBox != nullptr)
    {
        previewBox->setBrushSize (size);
        previewBox->repaint();
    }

    // Starting a running timer again resets its countdown: changes at 0 and 400 ms close the
    // pop-over at 1400 ms.
    startTimer (closeTimerId, 1000);
}

void SxBrushSizeSlider::timerCallback (int timerId)
{
    // Timers repeat until stopped, so this one is stopped first to make it fire once per pause.
    stopTimer (timerId);

    if (timerId == closeTimerId)
    {
        popover.close();
        previewBox = nullptr;
    }
}

//==============================================================================
SxBrushSizeLabelSlider::SxBrushSizeLabelSlider (const juce::String& name, juce::Component*, const juce::String& caption, bool beside)
    : SxBrushSizeSlider (name), labelBeside (beside)
{
    setBounds (beside ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44");
    label = new SxLabel ("SxLabelSliderLabel", caption);
    addRowCaption (*this, *label);
    placeLabelledSlider (*label, *slider, beside);
}

// Places caption and slider with the same helper as the constructor; the row's own bounds are not
// set here.
void SxBrushSizeLabelSlider::setLabelBeside (bool beside)
{
    labelBeside = beside;
    placeLabelledSlider (*label, *slider, beside);
}

//==============================================================================
SxBrushImageSizeSlider::SxBrushImageSizeSlider (const juce::String& name)
    : SxBrushSizeSlider (name)
{
}

void SxBrushImageSizeSlider::sliderValueChanged (juce::Slider*)
{
    // The slider's value is the texture scale, while the disc keeps the brushSize set by the
    // owner. Closing and the timer callback are inherited from the base slider.
    const int value = (int) slider->getValue();

    if (! popover.isOpen())
        openPreview (new SxBrushStrokesPreviewBox (brushSize, value));

    // The cast yields null both for no preview and for a box of another kind, and the update is
    // then skipped.
    if (auto* strokes = dynamic_cast<SxBrushStrokesPreviewBox*> (previewBox))
    {
        strokes->setImageSize (value);
        strokes->setBrushSize (brushSize);
        strokes->repaint();
    }

    startTimer (closeTimerId, 1000);
}
