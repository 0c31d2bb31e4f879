/*
 * Draws clickable colour swatches and runs the pop-up in which a user chooses a colour. A click on
 * a picker reaches buttonClicked, which puts the picker's selector in a modal call-out or a dialog
 * panel; selector changes come back through changeListenerCallback, which updates the swatch and
 * passes the colour on. Closing goes through closePopup or, when the call-out dismisses itself,
 * controlChanged, and both end in deleteDialogPanel. The selector outlives the pop-up, so it is
 * detached before a panel is deleted. doneButton, callOutBox and interceptSet record what is open
 * and must be reset with it.
 */
#include "widgets/colour/SxColorPicker.h"

#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

namespace
{
const juce::Colour disabledSwatchGrey (105, 105, 105);

// Selector options: colour at the top, sliders, colour space; 1 adds the alpha slider.
constexpr int selectorOptionsOpaque = 14;
constexpr int selectorOptionsWithAlpha = 15;

} // namespace

// Tests each kit bit by itself, so the two numberings never mix: 14 is 2 + 4 + 8 and gives colour
// at top, sliders and colour space, and 15 adds the alpha channel. Bits above 8 are ignored.
int juceColourSelectorFlags (int kitOptions) noexcept
{
    // The kit numbers the selector's parts as the older library did: 1 alpha, 2 the colour
    // at the top, 4 the sliders, 8 the colour space (the field and its hue strip). JUCE 7
    // put "editable colour" at 4 and moved the others up, so passed on unchanged the kit's
    // 14 would lose the colour space.
    using CS = juce::ColourSelector;
    int flags = 0;

    if ((kitOptions & 1) != 0)
        flags |= CS::showAlphaChannel;
    if ((kitOptions & 2) != 0)
        flags |= CS::showColourAtTop;
    if ((kitOptions & 4) != 0)
        flags |= CS::showSliders;
    if ((kitOptions & 8) != 0)
        flags |= CS::showColourspace;

    return flags;
}

namespace
{
std::unique_ptr<SxColorSelector> makeSelector (bool withAlpha)
{
    auto selector = std::make_unique<SxColorSelector> (juceColourSelectorFlags (withAlpha ? selectorOptionsWithAlpha : selectorOptionsOpaque), 4, 7);
    selector->setLookAndFeel (getSharedSliderLookAndFeel());
    return selector;
}

// Pressed wins over hovered. Both layers are translucent, so the swatch colour stays visible
// beneath, and callers draw the frame afterwards to keep it untinted.
void fillPickerOverlay (juce::Graphics& g, bool over, bool down)
{
    if (down)
        g.fillAll (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
    else if (over)
        g.fillAll (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));
}

// The black ring sits one pixel inside the outer one, so the frame stands out against light and
// dark fills alike.
void drawDoubleFrame (juce::Graphics& g, int w, int h, juce::Colour outer)
{
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 1);
    g.setColour (outer);
    g.drawRect (0, 0, w, h, 1);
}

void drawPickerFrame (juce::Graphics& g, int w, int h, juce::Colour outline)
{
    // With a black outline the double frame would become one black band two pixels thick, so a
    // single line is drawn instead.
    if (outline == juce::Colours::black)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (0, 0, w, h, 1);
    }
    else
    {
        drawDoubleFrame (g, w, h, outline);
    }
}

// Moves a channel far enough to be seen without leaving the byte range. Pressed: 50 becomes 140,
// 120 stays, 200 becomes 110, so results lie in 90 to 179. Hovered: 30 becomes 120, 100 drops to
// 60 and then rises to 150, 200 becomes 160, so results lie in 90 to 215.
uint8_t shiftChannel (uint8_t c, bool down)
{
    int v = c;

    if (down)
        v = v < 90 ? v + 90 : (v < 180 ? v : v - 90);
    else
    {
        v = v <= 40 ? v : v - 40;
        v = v < 90 ? v + 90 : v;
    }

    return (uint8_t) v;
}

/** The pop-up panel: it gives the picker's selector back before it deletes its children,
    also when the application deletes it while it is open.
*/
class PickerDialogPanel : public SxDialogPanelComponent
{
public:
    explicit PickerDialogPanel (juce::Component& selectorToKeep)
        : selector (selectorToKeep) {}
    // Detaching here covers the case where deleteDialogPanel has not run. After it has run, the
    // selector is no longer a child and the call does nothing.
    ~PickerDialogPanel() override { removeChildComponent (&selector); }

private:
    // Not owned: the selector must outlive the panel, which is why the picker closes its pop-up
    // before replacing the selector.
    juce::Component& selector;
};

// Null when there is no application component or it has no document; callers then leave the
// picture view alone.
SxAppDocumentAccess* documentAccess()
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? app->getDocumentAccess() : nullptr;
}
} // namespace

//==============================================================================
SxColorButton::SxColorButton (const juce::String& name, juce::Colour c, juce::Colour outline, bool shouldDrawOutline)
    : juce::Button (name), colour (c), outlineColour (outline), drawOutline (shouldDrawOutline)
{
    setName (name);
    repaint();
}

// For example, opaque (135, 206, 250) becomes (95, 166, 210) when hovered and (135, 116, 160) when
// pressed.
juce::Colour SxColorButton::shiftedColour (juce::Colour c, bool down)
{
    const auto alpha = c.getAlpha() == 0 ? (uint8_t) 40 : c.getAlpha();
    return juce::Colour (shiftChannel (c.getRed(), down), shiftChannel (c.getGreen(), down), shiftChannel (c.getBlue(), down), alpha);
}

void SxColorButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const int w = getWidth(), h = getHeight();
    const bool outlineVisible = outlineColour.getAlpha() != 0;

    if (! over && ! down)
    {
        g.fillAll (colour);

        // The outline colour only selects a style here: black gives the single black line, and
        // other visible colours give a white and black double frame.
        if (drawOutline && outlineVisible)
            drawPickerFrame (g, w, h, outlineColour == juce::Colours::black ? juce::Colours::black : juce::Colours::white);

        return;
    }

    // A swatch with a transparent outline (an empty place) does not react visibly.
    if (! outlineVisible)
        return;

    g.fillAll (shiftedColour (colour, down));

    if (drawOutline)
        drawDoubleFrame (g, w, h, juce::Colours::white);
}

//==============================================================================
SxTransparencyColorButton::SxTransparencyColorButton (const juce::String& name)
    : juce::Button (name)
{
    setName (name);
    repaint();
}

void SxTransparencyColorButton::setFlag (bool value)
{
    flag = value;
    repaint();
}

void SxTransparencyColorButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const int w = getWidth(), h = getHeight();
    // Cells are half the size, rounded down. At 23 pixels a cell is 11 wide, which leaves a
    // one-pixel third column at the edge; the frame drawn last covers it.
    g.fillCheckerBoard (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), (float) (int) ((float) w * 0.5f), (float) (int) ((float) h * 0.5f), juce::Colours::white, juce::Colours::black);
    fillPickerOverlay (g, over, down);
    drawDoubleFrame (g, w, h, juce::Colours::white);
}

//==============================================================================
SxColorPicker::SxColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outline, bool flag, bool dialogPanelForm)
    : juce::Button (name), usesDialogPanel (dialogPanelForm), shownColour (colour), outlineColour (outline), unusedFlag (flag)
{
    setName (name);
    // The picker listens to itself, so clicks on the swatch and on Done arrive at the same
    // buttonClicked.
    addListener (this);
    selector = makeSelector (false);
    repaint();
}

SxColorPicker::~SxColorPicker()
{
    // A picker that dies with its pop-up open closes it and leaves the picture view, so the
    // next release on the picture reaches no deleted object.
    closePopup();
    removeListener (this);
    // Pairs with the addChangeListener in buttonClicked; it does nothing when the pop-up was never
    // opened.
    selector->removeChangeListener (this);
}

void SxColorPicker::setColour (uint32_t packed)
{
    if (! pickerEnabled)
        return;

    const auto colour = colourFromPackedKit (packed);
    // Silent on purpose: a notification would come back through changeListenerCallback and report
    // a colour that the program itself had set. The swatch is set alongside because painting reads
    // shownColour while the packed getters read the selector.
    selector->setCurrentColour (colour, juce::dontSendNotification);
    shownColour = colour;
    repaint();
}

uint32_t SxColorPicker::getPackedColour() const
{
    return packedKitFromColour (selector->getCurrentColour());
}

uint32_t SxColorPicker::getReportValue() const
{
    const auto c = selector->getCurrentColour();
    return packedKitFromColour (showsTransparency ? c : c.withAlpha ((uint8_t) 255));
}

void SxColorPicker::setPickerEnabled (bool enabled)
{
    pickerEnabled = enabled;
    repaint();
}

void SxColorPicker::setShowsTransparency (bool shows)
{
    showsTransparency = shows;

    // The selector's options are fixed when it is built: build one with (or without) the
    // alpha slider, keeping the colour. An open pop-up is closed first.
    const auto colour = selector->getCurrentColour();
    // Must come before the selector is replaced, since an open panel or call-out still refers to
    // the old one.
    closePopup();
    selector->removeChangeListener (this);
    // The new selector has no listener yet; the next click that opens the pop-up adds it.
    selector = makeSelector (shows);
    selector->setCurrentColour (colour, juce::dontSendNotification);
}

void SxColorPicker::update()
{
    if (colorPointer != nullptr)
        setColour (*colorPointer);
}

void SxColorPicker::paintButton (juce::Graphics& g, bool over, bool down)
{
    const int w = getWidth(), h = getHeight();
    // Without transparency the fill is forced opaque, so the checkerboard can appear only when
    // transparency is shown and alpha is exactly 0. Alpha from 1 to 254 is blended over whatever
    // lies behind the swatch.
    auto fill = showsTransparency ? shownColour : shownColour.withAlpha ((uint8_t) 255);

    if (fill.getAlpha() != 0 || ! showsTransparency)
    {
        // Grey replaces solid fills only; a disabled picker showing a fully transparent colour
        // keeps its checkerboard.
        if (! pickerEnabled)
            fill = disabledSwatchGrey;

        g.fillAll (fill);
    }
    else
    {
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f), 2.0f, 2.0f, juce::Colours::white, juce::Colours::black);
    }

    fillPickerOverlay (g, over, down);
    drawPickerFrame (g, w, h, outlineColour);
}

// Handles both buttons. While doneButton is set a panel is open, so only Done has an effect and
// another click on the swatch is ignored; otherwise the click opens a pop-up unless a call-out is
// already there.
void SxColorPicker::buttonClicked (juce::Button* button)
{
    if (! pickerEnabled)
        return;

    if (doneButton != nullptr)
    {
        if (button == doneButton)
            closeWithDone (showsTransparency || alphaAlways);

        return;
    }

    if (callOutBox != nullptr || getAppComponentAccess() == nullptr)
        return;

    // Registering again at each opening is harmless, because a change broadcaster holds a listener
    // once.
    selector->addChangeListener (this);

    if (usesDialogPanel)
    {
        openDialogPanel (alphaAlways);
        return;
    }

    selector->setBounds (0, 0, 300, 300);
    openCallOut (*selector, true);
}

void SxColorPicker::openCallOut (juce::Component& content, bool documentInput)
{
    auto* app = getAppComponentAccess();
    auto& container = app->getAppContainer();
    // getBounds is relative to the parent, so the conversion starts from the parent and not from
    // the picker itself.
    const auto area = container.getLocalArea (getParentComponent(), getBounds());

    callOutBox = new SxCallOutBox (content, area, &container, false);
    callOutBox->allowDocumentInput = documentInput;
    callOutBox->setDismissCallback (this);

    if (documentInput)
    {
        if (auto* document = app->getDocumentAccess())
        {
            // From here the view's mouse-up goes to pictureMouseUp. interceptSet notes that this
            // picker installed the callback, so that closing knows there is one to take back; with
            // no document it stays false.
            document->setMouseInterceptCallback (this);
            interceptSet = true;
        }
    }

    app->enterModalComponent (callOutBox, 0);
}

// Builds the panel in one of three forms: filling the application, over a narrow application, or
// in a call-out. An 800 pixel wide container gets a 320 x 405 panel in a call-out; one 320 wide
// gets a panel of the container's own size.
void SxColorPicker::openDialogPanel (bool alwaysFullWindow)
{
    auto* app = getAppComponentAccess();
    auto& container = app->getAppContainer();
    int w = container.getWidth(), h = container.getHeight();
    panelInCallOut = ! alwaysFullWindow && w > 320;

    if (panelInCallOut)
    {
        w = 320;
        h = 405;
    }

    dialogPanel = new PickerDialogPanel (*selector);

    // For the call-out form the panel is handed to openCallOut as content at the end, so it must
    // not be put in the container here.
    if (! panelInCallOut)
        container.addAndMakeVisible (dialogPanel);

    dialogPanel->setBounds (0, 0, w, h);

    if (alwaysFullWindow)
        dialogPanel->setBounds ("0, 0, left + parent.width, top + parent.height");

    dialogPanel->setTitle ("Select Color");
    dialogPanel->buildPanel();
    // The selector becomes a child of the panel but still belongs to the picker.
    dialogPanel->addAndMakeVisible (selector.get());

    // The heights leave room for what lies below. In a 320 x 480 container the last form gives a
    // selector 290 x 340, ending at 385, and Done starts at 480 - 31 - 36 = 413. The call-out form
    // hides Done and keeps more height: 405 - 85 = 320.
    if (alwaysFullWindow)
        selector->setBounds ("0, 0, left + parent.width, top + parent.height - 100");
    else if (panelInCallOut)
        selector->setBounds ("15, 45, left + parent.width - 30, top + parent.height - 85");
    else
        selector->setBounds ("15, 45, left + parent.width - 30, top + parent.height - 140");

    // The Done button: 194 x 62 pictures shown at half size, centred near the bottom.
    auto* done = new juce::ImageButton();
    dialogPanel->addAndMakeVisible (done);
    const auto normal = getKitImage (uiImageButnBluDialogR);
    const auto pressed = getKitImage (uiImageButnBluDialogRDown);
    const int halfW = uiImageButnBluDialogR.width / 2, halfH = uiImageButnBluDialogR.height / 2;
    done->setSize (halfW, halfH);
    done->setName ("sxAlertDoneButton");
    // The first false keeps the half size set above instead of growing to the picture. Normal is
    // drawn at 0.9 opacity and hover at full, and the last 0 makes transparent parts of the
    // picture clickable too.
    done->setImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f, juce::Colours::transparentBlack, pressed, 1.0f, juce::Colours::transparentBlack, 0.0f);

    if (alwaysFullWindow)
        done->setCentreRelative (0.5f, 0.9f);
    else
        done->setBounds ("(parent.width / 2) - (width / 2), parent.height - " + juce::String (halfH) + " - 36, left + " + juce::String (halfW) + ", top + " + juce::String (halfH));

    done->addListener (this);
    doneButton = done;

    doneLabel = std::make_unique<juce::Label> ("doneLabel", "Done");
    doneLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    doneLabel->setColour (juce::Label::textColourId, kitCaptionColour);
    done->addAndMakeVisible (doneLabel.get());
    doneLabel->setSize (190, 23);
    // Needs the parent and the size already set, since both enter the calculation.
    doneLabel->setCentreRelative (0.5f, alwaysFullWindow ? 0.45f : 0.47f);
    doneLabel->setJustificationType (juce::Justification::centred);
    // Clicks on the text must fall through to the button beneath.
    doneLabel->setInterceptsMouseClicks (false, false);

    if (alwaysFullWindow)
        return;

    if (! panelInCallOut)
    {
        // Escape pressed in the panel reaches the two-argument keyPressed, which needs the panel
        // to hold the keyboard focus.
        dialogPanel->addKeyListener (this);
        dialogPanel->setWantsKeyboardFocus (true);
        dialogPanel->grabKeyboardFocus();
        return;
    }

    // Dismissing the call-out closes this form, so Done is hidden but kept: doneButton still marks
    // the panel as open.
    doneLabel->setVisible (false);
    done->setVisible (false);
    openCallOut (*dialogPanel, false);
}

// Closes whatever is open without reporting, and does nothing when nothing is. The mouse intercept
// goes first, then the call-out, then the panel that may have been its content.
void SxColorPicker::closePopup()
{
    if (interceptSet)
    {
        // Clears the callback only while it is still this picker, as another object may have taken
        // the view over since.
        if (auto* document = documentAccess(); document != nullptr && document->getMouseInterceptCallback() == this)
            document->setMouseInterceptCallback (nullptr);

        interceptSet = false;
    }

    if (callOutBox != nullptr)
    {
        // Take the box out of modal state before it goes; a dismissal must not call back.
        callOutBox->setDismissCallback (nullptr);

        // Passing false counts the box as modal even when another modal component lies on top of
        // it.
        if (auto* app = getAppComponentAccess(); app != nullptr && callOutBox->isCurrentlyModal (false))
            app->exitModalComponent (callOutBox);

        delete callOutBox.getComponent();
    }

    callOutBox = nullptr;
    deleteDialogPanel();
}

// Also runs when no panel exists or the application has already deleted it; the safe pointer is
// then null and only the label and pointers are cleared.
void SxColorPicker::deleteDialogPanel()
{
    if (auto* panel = dialogPanel.getComponent())
    {
        panel->removeKeyListener (this);
        // Must precede the delete, or the panel would destroy a selector that the unique_ptr also
        // owns.
        panel->removeChildComponent (selector.get());
        delete panel;
    }

    // The Done button went with the panel (or with the application before it).
    if (doneLabel != nullptr && doneLabel->getParentComponent() != nullptr)
        doneLabel->getParentComponent()->removeChildComponent (doneLabel.get());

    dialogPanel = nullptr;
    // A stale pointer here would make buttonClicked treat the panel as open and refuse to open
    // another.
    doneButton = nullptr;
    doneLabel.reset();
}

// Reports even when the colour was not changed. The pop-up is gone before the receiver runs, and
// no member is used after the call.
void SxColorPicker::closeWithDone (bool reportAlpha)
{
    closePopup();

    if (colorPickerCallback != nullptr)
    {
        const auto c = selector->getCurrentColour();
        colorPickerCallback->colorPicked (this, packedKitFromColour (reportAlpha ? c : c.withAlpha ((uint8_t) 255)));
    }
}

void SxColorPicker::reportColour (uint32_t value)
{
    if (colorPickerCallback != nullptr)
        colorPickerCallback->colorPicked (this, value);
}

void SxColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! pickerEnabled)
        return;

    const auto c = selector->getCurrentColour();
    shownColour = c;
    repaint();

    // Written before the report, so a receiver that reads the bound colour sees the new value. It
    // keeps the selector's alpha, while the report may be forced opaque by getReportValue.
    if (colorPointer != nullptr)
        *colorPointer = packedKitFromColour (c);

    if (notifyOnChange)
        reportColour (getReportValue());
}

void SxColorPicker::controlChanged (juce::Component* component)
{
    // Dismissals of other components are ignored, as is a null one, which would otherwise match an
    // empty safe pointer.
    if (component == nullptr || component != callOutBox.getComponent())
        return;

    if (interceptSet)
    {
        if (auto* document = documentAccess(); document != nullptr && document->getMouseInterceptCallback() == this)
            document->setMouseInterceptCallback (nullptr);

        interceptSet = false;
    }

    if (notifyOnClose)
        reportColour (getReportValue());

    // The box has left modal state itself; it returns straight after telling us.
    delete callOutBox.getComponent();
    callOutBox = nullptr;
    deleteDialogPanel();
}

bool SxColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && doneButton != nullptr)
    {
        // Taking the same route as a click gives Escape the same closing and the same report.
        buttonClicked (doneButton);
        return true;
    }

    return false;
}

void SxColorPicker::pictureMouseUp (const juce::MouseEvent& e)
{
    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;

    if (document == nullptr)
        return;

    const float x = e.position.x, y = e.position.y;
    const auto imagePoint = document->viewToImagePosition (x, y);
    const auto* rendered = app->getLastRenderedImage();
    // The valid range is 0 up to but not including the size: with a width of 640, x 639.5 is
    // inside and 640 is beside. Writing the upper tests as "not less than" makes a NaN position
    // count as beside.
    const bool beside = rendered == nullptr || imagePoint.x < 0.0f || imagePoint.y < 0.0f || ! (imagePoint.x < (float) rendered->width) || ! (imagePoint.y < (float) rendered->height);

    if (beside)
    {
        // Nothing rendered yet counts as a click beside the picture too.
        if (callOutBox != nullptr)
            callOutBox->inputCompletedWhenModal();

        return;
    }

    const uint32_t pixel = document->getImagePixelAtViewPoint (x, y);
    const uint32_t alpha = pixel & 0xffu;

    // A fully transparent pixel leaves the colour and the call-out as they are. Others notify, so
    // a picked pixel takes the same path as a slider move.
    if (alpha != 0)
        selector->setCurrentColour (colourFromPackedKit (pixel), juce::sendNotification);
}

//==============================================================================
SxTransparentColorPicker::SxTransparentColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outline, bool flag, bool dialogPanelForm)
    : SxColorPicker (name, colour, outline, flag, dialogPanelForm)
{
    // Read by buttonClicked, where it selects the full-window panel and makes Done report alpha.
    alphaAlways = true;
    // Replaces the opaque selector built by the base constructor; nothing listens to it or shows
    // it yet.
    selector = makeSelector (true);
    repaint();
}

uint32_t SxTransparentColorPicker::getReportValue() const
{
    return packedKitFromColour (selector->getCurrentColour());
}

void SxTransparentColorPicker::paintButton (juce::Graphics& g, bool over, bool down)
{
    const int w = getWidth(), h = getHeight();

    if (shownColour.getAlpha() != 0)
        g.fillAll (pickerEnabled ? shownColour : disabledSwatchGrey);
    else
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f), 2.0f, 2.0f, juce::Colours::white, juce::Colours::black);

    fillPickerOverlay (g, over, down);
    // Unlike the base class, a black outline gets the double frame too.
    drawDoubleFrame (g, w, h, outlineColour);
}

bool SxTransparentColorPicker::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        buttonClicked (doneButton);
        return true;
    }

    return false;
}

void SxTransparentColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! pickerEnabled)
        return;

    shownColour = selector->getCurrentColour();
    repaint();
    // Sent for every change while enabled, without consulting notifyOnChange.
    reportColour (getReportValue());
}
