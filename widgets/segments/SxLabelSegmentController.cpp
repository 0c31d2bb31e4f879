/*
 * Ties a captioned segment bar to an int that belongs to someone else. Values travel both ways:
 * update copies the int to the bar, and segmentChanged copies the user's choice to the int and
 * then tells changeCallback. The int must outlive the row or be replaced through setValuePointer.
 * Added items need a buildButtons call afterwards, which setItemsFromText makes itself.
 */
#include "widgets/segments/SxLabelSegmentController.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/painted/SxLabel.h"

SxLabelSegmentController::SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* pointer, bool beside, bool compact)
    : SxComponent ({}), labelBeside (beside), indexPointer (pointer)
{
    setName (name);

    label = new SxLabel ("SxLabelSegmentControllerLabel", caption);
    label->setFont (juce::Font (kitCaptionFontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    addAndMakeVisible (label);
    label->setBounds (0, 0, 190, 20);
    label->setJustificationType (juce::Justification::centredLeft);
    // The label stays 190 wide however short its text is, so beside the bar it can reach into the
    // bar's area; it must not take clicks there.
    label->setInterceptsMouseClicks (false, false);

    const juce::String height = compact ? "22" : "27";
    segmentController = new SegmentController (true);
    addAndMakeVisible (segmentController);
    segmentController->setName ("presetSegmentController");
    segmentController->setBounds ("8, 20, left + parent.width - 8, top + " + height);
    segmentController->callback = this;

    if (labelBeside)
    {
        label->setTopLeftPosition (0, 3);
        const juce::String w (label->getTextWidth());
        // Replaces the bounds set above. With a caption text 60 wide in a row of 300, the bar runs
        // from 65 to 300.
        segmentController->setBounds (w + " + 5, 0, left + parent.width - " + w + " - 5, top + " + height);
    }
}

SxLabelSegmentController::~SxLabelSegmentController() = default;

// Only swaps the pointer; the bar shows the new int's value after the next update.
void SxLabelSegmentController::setValuePointer (int* pointer) { indexPointer = pointer; }
void SxLabelSegmentController::addItem (const juce::String& text) { segmentController->addItems (text, 1); }
void SxLabelSegmentController::addItems (const juce::String& text, int count) { segmentController->addItems (text, count); }
void SxLabelSegmentController::clearItems() { segmentController->clearItems(); }
void SxLabelSegmentController::buildButtons() { segmentController->buildButtons(); }
// Neither selectedIndex nor the bound int is written here.
void SxLabelSegmentController::setSelectedIndex (int index) { segmentController->setSelectedIndex (index); }
void SxLabelSegmentController::setTooltip (const juce::String& text) { segmentController->commonTooltip = text; }
void SxLabelSegmentController::setFontSize (int height) { segmentController->fontSize = height; }

void SxLabelSegmentController::setItemsFromText (const juce::String& text)
{
    juce::StringArray items;
    auto rest = text;

    while (rest.isNotEmpty())
    {
        const auto item = rest.upToFirstOccurrenceOf (",", false, false);
        items.add (item);
        // The rest now starts with a comma or is empty, and the trim below removes the whole run.
        // "A,,B" gives "A" and "B"; ",A" gives an empty item and "A"; "A," gives just "A", which
        // then gets the two blanks.
        rest = rest.substring (item.length());

        if (rest.isNotEmpty())
            rest = rest.trimCharactersAtStart (",");
    }

    segmentController->clearItems();

    if (items.size() < 2)
    {
        items.add (" ");
        items.add (" ");
    }

    for (const auto& item : items)
        segmentController->addItems (item, 1);

    segmentController->buildButtons();
}

juce::String SxLabelSegmentController::getItemsText() const
{
    juce::String result;

    for (const auto& text : segmentController->itemTexts)
        result += (result.isEmpty() ? "" : ",") + text;

    return result;
}

void SxLabelSegmentController::update()
{
    // Without an int the bar itself is left as it is.
    if (indexPointer == nullptr)
    {
        selectedIndex = 0;
        return;
    }

    selectedIndex = *indexPointer;
    segmentController->setSelectedIndex (selectedIndex);
}

void SxLabelSegmentController::segmentChanged (int index, juce::Component*)
{
    selectedIndex = index;

    // Written before the callback, so a receiver that reads the int sees the new choice.
    if (indexPointer != nullptr)
        *indexPointer = index;

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}
