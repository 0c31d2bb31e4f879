/*
 * Shows a row of image buttons with one selected, marking the selection by swapping images and
 * label colour, not by a toggle state. Added buttons wait in pendingButtons until layoutButtons
 * moves them into the background child and selects the first. A click then runs from buttonClicked
 * through selectIndex to the callback. The bar must have its height before buttons are added, and
 * selecting has no effect before the layout.
 */
#include "panels/presets/PresetSegmentController.h"

#include "widgets/painted/SxBorderFills.h"

//==============================================================================
PresetSegmentController::PresetSegmentController (bool centre)
    : centred (centre)
{
}

PresetSegmentController::~PresetSegmentController()
{
    // The segments (with their labels) belong to the bar: the background (a kit component
    // that deletes its children) lets go of them first. A kit scroller that views the bar
    // may already have deleted the background and the segments with it.
    if (auto* row = backgroundGuard.getComponent())
    {
        row->removeAllChildren();
        delete row;
    }

    background = nullptr;

    for (size_t i = 0; i < segmentButtons.size(); ++i)
    {
        // Buttons never laid out still belong to their unique_ptr and go with the clear below;
        // deleting them here too would free them twice. A guard is null when the segment is
        // already gone.
        const bool pending = std::any_of (pendingButtons.begin(), pendingButtons.end(), [this, i] (const auto& p)
                                          { return p.get() == segmentButtons[i]; });

        if (! pending)
            delete segmentGuards[i].getComponent();
    }

    pendingButtons.clear();
}

void PresetSegmentController::setSegmentImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    // Images are stretched to the button without keeping proportions, so the segment's bounds
    // decide the drawn size.
    button.setImages (false, true, false, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.5f);
}

juce::Label* PresetSegmentController::findLabel (juce::Component& segment)
{
    for (auto* child : segment.getChildren())
        if (child->getComponentID() == "SxTiledButtonsLabel")
            return dynamic_cast<juce::Label*> (child);

    return nullptr;
}

void PresetSegmentController::addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& label)
{
    auto button = std::make_unique<PresetPlainImageButton> ("newButton");
    setSegmentImages (*button, normal, over, down);
    // Buttons, guards and labels are appended together, so one index fits all three; ownership
    // stays with pendingButtons until the layout.
    segmentButtons.push_back (button.get());
    segmentGuards.emplace_back (button.get());
    pendingButtons.push_back (std::move (button));
    segmentLabels.add (label);

    // A first image 180 pixels wide gives every segment a width of 90. The height is the bar's at
    // the latest addition.
    segmentWidth = segmentButtons.front()->getNormalImage().getWidth() / 2;
    segmentHeight = getHeight();
}

void PresetSegmentController::layoutButtons()
{
    // Without a segment there is no row and nothing to select.
    if (segmentButtons.empty() || background != nullptr)
        return;

    const int n = (int) segmentButtons.size();
    const auto rowWidth = juce::String (n * segmentWidth);

    background = new ColorComponent();
    backgroundGuard = background;
    background->colour = juce::Colours::transparentBlack;
    addAndMakeVisible (background);
    background->setBounds ("0, 0, left + " + rowWidth + ", top + parent.height");

    int x = 0;

    for (int i = 0; i < n; ++i)
    {
        auto* segment = segmentButtons[(size_t) i];
        // buttonClicked reads the index back from this name.
        segment->setName (juce::String (i));
        segment->setBounds (x, 0, segmentWidth, segmentHeight);
        segment->addListener (this);
        background->addAndMakeVisible (segment);
        segment->toFront (false);

        // The segment (a kit button) owns its label and deletes it with itself.
        auto* label = new juce::Label ("SxTiledButtonsLabel", segmentLabels[i]);
        label->setComponentID ("SxTiledButtonsLabel");
        label->setFont (juce::Font (14.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, normalLabelColour);
        label->setJustificationType (juce::Justification::centred);
        // Lets clicks on the text reach the segment underneath.
        label->setInterceptsMouseClicks (false, false);
        segment->addAndMakeVisible (label);
        label->setSize (190, 23);
        label->setCentreRelative (0.5f, 0.5f);

        x += segmentWidth;
    }

    // The background holds the segments from now on; the bar deletes them with it.
    for (auto& pending : pendingButtons)
        pending.release();

    pendingButtons.clear();

    // A row of 360 in a bar of 800 starts at 400 - 180 = 220.
    if (centred)
        background->setBounds ("(parent.width / 2) - (width / 2), 0, left + " + rowWidth + ", top + parent.height");

    selectIndex (0);
}

void PresetSegmentController::selectIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) segmentButtons.size()) || background == nullptr)
        return;

    // The old segment must be restored before the new images are saved. When the same index is
    // selected again, the down image would otherwise be saved as its normal image and the original
    // lost.
    if (selectedButton != nullptr)
    {
        setSegmentImages (*selectedButton, savedNormalImage, savedOverImage, savedDownImage);
        selectedButton->addListener (this);

        if (auto* label = findLabel (*selectedButton))
            label->setColour (juce::Label::textColourId, normalLabelColour);
    }

    auto* segment = segmentButtons[(size_t) index];
    savedNormalImage = segment->getNormalImage();
    savedOverImage = segment->getOverImage();
    savedDownImage = segment->getDownImage();

    setSegmentImages (*segment, savedDownImage, savedDownImage, savedDownImage);

    if (auto* label = findLabel (*segment))
        label->setColour (juce::Label::textColourId, selectedLabelColour);

    // The selected segment has no listener, so clicking it again reports nothing; the next
    // selection adds the listener back.
    segment->removeListener (this);
    selectedButton = segment;
}

int PresetSegmentController::getSelectedIndex() const
{
    // Before the layout selectedButton is null and matches no segment, which gives -1.
    for (size_t i = 0; i < segmentButtons.size(); ++i)
        if (segmentButtons[i] == selectedButton)
            return (int) i;

    return -1;
}

void PresetSegmentController::setEnabled (bool shouldBeEnabled)
{
    juce::Component::setEnabled (shouldBeEnabled);
    // Blocks clicks only; selectIndex still works on a disabled bar.
    acceptsClicks = shouldBeEnabled;
}

void PresetSegmentController::buttonClicked (juce::Button* segment)
{
    if (! acceptsClicks || segment == nullptr)
        return;

    const int index = segment->getName().getIntValue();

    if (! juce::isPositiveAndBelow (index, (int) segmentButtons.size()))
        return;

    // Selects first, so the callback already gets the new index from getSelectedIndex.
    selectIndex (index);

    if (callback != nullptr)
        callback->segmentSelected (index, this, segment);
}
