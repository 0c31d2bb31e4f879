/*
 * Draws and runs a bar of joined buttons of which one is selected. The texts collected by addItems
 * turn into buttons when buildButtons runs, so the bar needs its texts and its width before that
 * call. A click arrives in buttonClicked, which reads the segment's position from the button's
 * name, moves the selection and then tells the callback. The selected flag on a button and the
 * controller's selectedButton describe the same choice and must change together, which
 * moveSegmentSelection does for a pointer passed in by the caller.
 */
#include "widgets/segments/SxSegmentController.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"

namespace
{
// clang-format off
const SxSegmentImages leftPhone  { &uiImageSegPhoneLLeft, &uiImageSegPhoneCenter, &uiImageSegPhoneLRight, &uiImageSegPhoneLLeftActive, &uiImageSegPhoneCenterActive, &uiImageSegPhoneLRightActive };
const SxSegmentImages leftSmall  { &uiImageSegSmallLLeft, &uiImageSegSmallCenter, &uiImageSegSmallLRight, &uiImageSegSmallLLeftActive, &uiImageSegSmallCenterActive, &uiImageSegSmallLRightActive };
// The three sets of one height share their centre pictures and differ in the edges.
const SxSegmentImages centrePhone { &uiImageSegPhoneCLeft, &uiImageSegPhoneCenter, &uiImageSegPhoneCRight, &uiImageSegPhoneCLeftActive, &uiImageSegPhoneCenterActive, &uiImageSegPhoneCRightActive };
const SxSegmentImages centreSmall { &uiImageSegSmallCLeft, &uiImageSegSmallCenter, &uiImageSegSmallCRight, &uiImageSegSmallCLeftActive, &uiImageSegSmallCenterActive, &uiImageSegSmallCRightActive };
const SxSegmentImages rightPhone { &uiImageSegPhoneRLeft, &uiImageSegPhoneCenter, &uiImageSegPhoneRRight, &uiImageSegPhoneRLeftActive, &uiImageSegPhoneCenterActive, &uiImageSegPhoneRRightActive };
const SxSegmentImages rightSmall { &uiImageSegSmallRLeft, &uiImageSegSmallCenter, &uiImageSegSmallRRight, &uiImageSegSmallRLeftActive, &uiImageSegSmallCenterActive, &uiImageSegSmallRRightActive };
// clang-format on

constexpr int tallSegmentHeight = 27;
} // namespace

//==============================================================================
SxSegmentButton::SxSegmentButton (const juce::String& name)
    : juce::Button (name)
{
    setName (name);
    repaint();
}

SxSegmentButton::~SxSegmentButton()
{
    // A JUCE component does not delete its children, so the label made with new in
    // makeSegmentButton is deleted here.
    deleteAllChildren();
}

void SxSegmentButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto& set = imagesForHeight (getHeight());
    // A segment held down looks selected at once, before the click has moved the selection.
    const bool active = down || selected;
    const float opacity = (owner != nullptr && ! owner->isEnabled()) ? 0.4f : 1.0f;
    const int w = getWidth(), h = getHeight();

    g.setOpacity (opacity);
    const auto draw = [&g] (const SxUiImageName* name, int x, int width, int height)
    {
        const auto image = getKitImage (*name);

        // The two edges use up 12 pixels: at w = 10 the centre would be -2 wide, so it is skipped.
        if (image.isValid() && width > 0)
            g.drawImage (image, x, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    };

    draw (active ? set.leftActive : set.left, 0, 6, h);
    draw (active ? set.centreActive : set.centre, 6, w - 12, h);
    draw (active ? set.rightActive : set.right, w - 6, 6, h);
}

const SxSegmentImages& SxSegmentLeftButton::imagesForHeight (int height) const
{
    return height >= tallSegmentHeight ? leftPhone : leftSmall;
}

const SxSegmentImages& SxSegmentCenterButton::imagesForHeight (int height) const
{
    return height >= tallSegmentHeight ? centrePhone : centreSmall;
}

const SxSegmentImages& SxSegmentRightButton::imagesForHeight (int height) const
{
    return height >= tallSegmentHeight ? rightPhone : rightSmall;
}

// The returned button has no parent and no bounds yet; the caller places it and must see to its
// deletion. With n = 1 the left kind is made, because i == 0 is tested first.
SxSegmentButton* makeSegmentButton (int i, int n, const juce::String& text, int width, int fontHeight)
{
    SxSegmentButton* button = nullptr;
    const auto name = juce::String (i);

    if (i == 0)
        button = new SxSegmentLeftButton (name);
    else if (i == n - 1)
        button = new SxSegmentRightButton (name);
    else
        button = new SxSegmentCenterButton (name);

    auto* label = new juce::Label ("SxSegmentButtonsLabel", text);
    label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    label->setJustificationType (juce::Justification::centred);
    // The caption covers most of a normal segment, so it lets the mouse through; otherwise a press
    // on the text would not reach the button.
    label->setInterceptsMouseClicks (false, false);
    // A segment narrower than 5 pixels would give a negative width.
    label->setSize (juce::jmax (0, width - 5), 23);
    button->addAndMakeVisible (label);
    return button;
}

//==============================================================================
SegmentController::SegmentController (bool fit)
    : fitWidth (fit)
{
}

SegmentController::~SegmentController()
{
    deleteButtons();
}

// The holder does not own the buttons, so they are deleted one by one; each detaches itself from
// the holder as it dies.
void SegmentController::deleteButtons()
{
    for (auto* b : segmentButtons)
        delete b;

    segmentButtons.clear();
    // moveSegmentSelection writes to the old selection, so a pointer kept here would reach a
    // deleted button at the next setSelectedIndex.
    selectedButton = nullptr;
    buttonsHolder.reset();
}

void SegmentController::addItems (const juce::String& text, int count)
{
    // The size is read anew in each pass: three empty texts added after two existing ones become
    // 3, 4 and 5.
    for (int i = 0; i < count; ++i)
        itemTexts.push_back (text.isEmpty() ? juce::String ((int) itemTexts.size() + 1) : text);
}

void SegmentController::addTooltip (const juce::String& text)
{
    itemTooltips.push_back (text);
}

void SegmentController::setItemText (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, (int) itemTexts.size()))
        return;

    itemTexts[(size_t) index] = text;
    deleteButtons();
    buildButtons();
}

void SegmentController::clearItems()
{
    itemTexts.clear();
    deleteButtons();
}

void SegmentController::buildButtons()
{
    if (itemTexts.empty())
        return;

    deleteButtons();
    const int total = getWidth();
    const int n = (int) itemTexts.size();
    // The division rounds down and the last segment takes what is left: 100 pixels and 3 texts
    // give 33, 33, 34 with fitWidth and 30, 30, 40 without.
    const int w = fitWidth ? total / n : (total - 10) / n;

    buttonsHolder = std::make_unique<juce::Component>();
    addAndMakeVisible (buttonsHolder.get());
    // The holder keeps following the bar's size through this expression, while the buttons inside
    // keep the pixel bounds given below.
    buttonsHolder->setBounds ("0, 0, parent.width, parent.height");

    int x = 0;

    for (int i = 0; i < n; ++i)
    {
        const bool last = i == n - 1;
        const int width = (last && x + w < total) ? total - x : w;
        auto* button = makeSegmentButton (i, n, itemTexts[(size_t) i], width, fontSize);
        button->owner = this;
        button->setTooltip (i < (int) itemTooltips.size() ? itemTooltips[(size_t) i] : commonTooltip);
        buttonsHolder->addAndMakeVisible (button);
        button->setBounds (x, 0, width, getHeight());
        button->addListener (this);
        button->toFront (false);
        segmentButtons.push_back (button);

        // Centring has to wait until here, since the button had no size in makeSegmentButton.
        if (auto* label = button->getChildComponent (0))
            label->setCentrePosition (button->getLocalBounds().getCentre());

        x += width;
    }

    setSelectedIndex (0);
}

void SegmentController::setSelectedIndex (int index)
{
    if (segmentButtons.empty())
        return;

    const int last = (int) segmentButtons.size() - 1;

    if (index < 0 || index > last)
        index = last;

    moveSegmentSelection (selectedButton, segmentButtons[(size_t) index]);
}

int SegmentController::getSelectedIndex() const
{
    return findSelectedSegment (segmentButtons);
}

void moveSegmentSelection (SxSegmentButton*& selectedButton, SxSegmentButton* chosen)
{
    if (chosen == nullptr || chosen->selected)
        return;

    if (selectedButton != nullptr)
    {
        selectedButton->selected = false;
        selectedButton->repaint();
    }

    chosen->selected = true;
    chosen->repaint();
    selectedButton = chosen;
}

int findSelectedSegment (const std::vector<SxSegmentButton*>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->selected)
            return (int) i;

    return -1;
}

void SegmentController::setEnabled (bool shouldTakeClicks)
{
    clicksEnabled = shouldTakeClicks;
}

void SegmentController::resized()
{
}

void SegmentController::buttonClicked (juce::Button* button)
{
    if (! clicksEnabled || button == selectedButton)
        return;

    const int index = button->getName().getIntValue();
    // The selection moves before the callback runs, so getSelectedIndex already gives the new
    // index there.
    setSelectedIndex (index);

    if (callback != nullptr)
        callback->segmentChanged (index, this);
}
