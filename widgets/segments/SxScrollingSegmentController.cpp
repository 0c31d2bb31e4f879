/*
 * Shows a row of equally wide segment buttons in a strip that scrolls sideways between two arrows.
 * addItem only stores texts; buildButtons throws away the previous holder and makes the strip,
 * arrows and buttons anew, so it has to follow a change of items. An arrow click scrolls the
 * strip, and visibleAreaChanged then updates which arrows are visible. A segment click moves the
 * selection and is reported to callback, while a selection made by buildButtons or through
 * setSelectedIndex does not go through that report.
 */
#include "widgets/segments/SxScrollingSegmentController.h"

#include "widgets/base/SxComponent.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"

SxScrollingSegmentController::SxScrollingSegmentController (bool centre)
    : centreStrip (centre)
{
}

SxScrollingSegmentController::~SxScrollingSegmentController()
{
    // These pointers do not own the buttons, which are deleted along with the holder.
    segmentButtons.clear();
    selectedButton = nullptr;
    delete holder; // the strip with its content and segments, the arrows, the shadows
}

void SxScrollingSegmentController::addItem (const juce::String& text)
{
    itemTexts.push_back (text);
}

void SxScrollingSegmentController::clearItems()
{
    itemTexts.clear();
    // The buttons are deleted below, so the pointers to them go first. The strip and the arrows
    // stay until the next buildButtons.
    segmentButtons.clear();
    selectedButton = nullptr;

    if (stripContent != nullptr)
        stripContent->deleteAllChildren();
}

juce::ImageButton* SxScrollingSegmentController::makeArrow (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& over, const SxUiImageName& down, const juce::String& bounds)
{
    auto* arrow = new juce::ImageButton (name);
    // The flags keep the button's size and scale the image to it in proportion.
    arrow->setImages (false, true, true, getKitImage (normal), 1.0f, {}, getKitImage (over), 1.0f, {}, getKitImage (down), 1.0f, {});
    // Added without being made visible: an arrow appears only once updateArrows finds something to
    // scroll to on its side.
    holder->addChildComponent (arrow);
    arrow->setBounds (bounds);
    arrow->addListener (this);
    return arrow;
}

void SxScrollingSegmentController::buildButtons()
{
    const int height = getHeight();
    const int count = (int) itemTexts.size();

    // Deleting the holder deletes the old buttons, so both kinds of pointer to them are dropped
    // beforehand; setSelectedIndex at the end then has no old button to deselect.
    segmentButtons.clear();
    selectedButton = nullptr;
    delete holder;
    holder = new SxComponent ({});
    addAndMakeVisible (holder);
    holder->setBounds ("0, 0, left + parent.width, top + parent.height");

    const auto decoration = [this] (const SxUiImageName& image, const juce::String& bounds)
    {
        auto* picture = new SxImageComponent ({});
        picture->setImage (getKitImage (image), juce::RectanglePlacement::stretchToFit);
        picture->setInterceptsMouseClicks (false, false);
        holder->addAndMakeVisible (picture);
        picture->setBounds (bounds);
    };
    decoration (uiImageUiButnBarShadowtop, "1, 0, left + parent.width - 2, top + 2");
    decoration (uiImageUiButnBarShadowbottom, "1, 0 + " + juce::String (height) + ", left + parent.width - 2, top + 2");
    decoration (uiImageUiButnBarPreset, "1, 0, left + parent.width - 2, top + " + juce::String (height));

    strip = new SxScroller ("SxScrollingSegementControllerScroller");
    holder->addAndMakeVisible (strip);
    strip->addMouseListener (this, true);
    strip->setComponentID ("PresetScrollerComponent");
    strip->setInterceptsMouseClicks (true, true);
    strip->setBounds ("40, 0, left + parent.width-80, top + parent.height");
    // Horizontal scrolling is on, but with a thickness of 0 the bar takes no room from the
    // segments.
    strip->setScrollBarsShown (false, true);
    strip->setScrollBarThickness (0);
    strip->horizontalDrag = true;
    strip->callback = this;
    strip->setAlwaysOnTop (true);

    stripContent = new juce::Component();
    strip->setViewedComponent (stripContent, true);
    stripContent->setBounds ("0, 0, left + " + juce::String (count * segmentWidth) + ", top + parent.height");
    stripContent->setPositioner (nullptr); // the strip moves it: an expression would pull it back
    // Mouse events go to the segment button under the pointer; listening to nested children lets
    // the strip hear of a drag that starts on a button.
    stripContent->addMouseListener (strip, true);
    stripContent->setVisible (true);

    const auto heightText = juce::String (height);
    leftArrowButton = makeArrow ("leftArrowButton", uiImageToolArrowL, uiImageToolArrowLHover, uiImageToolArrowLDown, "0, 0, left + 30, top + " + heightText);
    rightArrowButton = makeArrow ("rightArrowButton", uiImageToolArrowR, uiImageToolArrowRHover, uiImageToolArrowRDown, "parent.width-30, 0, left + 30, top + " + heightText);

    for (int i = 0, x = 0; i < count; ++i, x += segmentWidth)
    {
        auto* button = makeSegmentButton (i, count, itemTexts[(size_t) i], segmentWidth, 12);
        button->owner = this;
        stripContent->addAndMakeVisible (button);
        button->setBounds (x, 0, segmentWidth, height);
        button->addListener (this);
        button->toFront (false);
        segmentButtons.push_back (button);

        if (auto* label = button->getChildComponent (0))
            label->setCentrePosition (button->getLocalBounds().getCentre());
    }

    if (centreStrip)
    {
        const double total = (double) count * segmentWidth;
        // For 4 segments of width 70 the total is 280, so in a parent 400 wide the strip runs from
        // 60 to 340.
        strip->setBounds (juce::String::formatted ("(parent.width / 2) - %f, 0, left + %f, top + parent.height", total / 2.0, total));
    }

    // With no items the range check in setSelectedIndex turns this into a no-op.
    setSelectedIndex (0);
}

void SxScrollingSegmentController::setSelectedIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) segmentButtons.size()))
        return;

    moveSegmentSelection (selectedButton, segmentButtons[(size_t) index]);
}

int SxScrollingSegmentController::getSelectedIndex() const
{
    return findSelectedSegment (segmentButtons);
}

// Sets a flag that buttonClicked tests after handling the arrows, so scrolling still works while
// segments ignore clicks. The component's own enabled state is not changed.
void SxScrollingSegmentController::setEnabled (bool shouldTakeClicks)
{
    clicksEnabled = shouldTakeClicks;
}

void SxScrollingSegmentController::resized()
{
    if (stripContent == nullptr || strip == nullptr)
        return;

    const auto stripHeight = juce::String (strip->getHeight());

    // The 60 is the room for two arrows of 30. At a width of 400, content 280 wide is under 340
    // and is centred without arrows; content 350 wide gets the strip from 30 to 370 and arrows as
    // needed.
    if (stripContent->getWidth() < getWidth() - 60)
    {
        leftArrowButton->setVisible (false);
        rightArrowButton->setVisible (false);
        const int contentWidth = stripContent->getWidth();
        strip->setBounds (juce::String::formatted ("(parent.width / 2) - (%d / 2), 0, left + %d, top + ", contentWidth, contentWidth) + stripHeight);
        return;
    }

    updateArrows (strip->getViewArea());
    strip->setBounds ("30, 0, left + parent.width-60, top + " + stripHeight);
}

void SxScrollingSegmentController::updateArrows (const juce::Rectangle<int>& visibleArea)
{
    if (stripContent == nullptr || leftArrowButton == nullptr)
        return;

    // For content 420 wide in a view of 340: at x 0 only the right arrow shows, at 70 both do, and
    // at 80 the view's right edge reaches 420 and only the left one remains.
    rightArrowButton->setVisible (visibleArea.getRight() < stripContent->getWidth());
    leftArrowButton->setVisible (visibleArea.getX() != 0);
}

void SxScrollingSegmentController::visibleAreaChanged (SxScroller*, const juce::Rectangle<int>& visibleArea)
{
    updateArrows (visibleArea);
}

void SxScrollingSegmentController::buttonClicked (juce::Button* button)
{
    // The arrows carry no segment index: they only move the strip by one segment.
    if (button == leftArrowButton || button == rightArrowButton)
    {
        if (strip != nullptr)
        {
            const int step = button == leftArrowButton ? -segmentWidth : segmentWidth;
            strip->smoothScrollTo ({ strip->getViewPositionX() + step, 0 }, false, true);
        }

        return;
    }

    if (! clicksEnabled || button == nullptr)
        return;

    // The index is read back from the button's name, so makeSegmentButton has to give each button
    // a name that starts with its index.
    const int index = button->getName().getIntValue();
    setSelectedIndex (index);

    // Called after the selection has moved, and also when the clicked segment was already
    // selected.
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}
