#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/segments/SxSegmentController.h"

class SxLabel;

//==============================================================================
/** A settings row: a caption and a segment bar bound to a model int. A user's choice is
    written to the model and reported to changeCallback; update shows the model's value
    silently. Message thread only.
*/
class SxLabelSegmentController : public SxComponent,
                                 public SegmentControllerCallback
{
public:
    /** The caption above the bar, or left of it when labelBeside; compact makes the bar 22
        pixels high instead of 27. The owner places the row.
    */
    SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* indexPointer, bool labelBeside, bool compact);
    ~SxLabelSegmentController() override;

    void setValuePointer (int* pointer);
    void addItem (const juce::String& text);
    void addItems (const juce::String& text, int count);
    void clearItems();
    void buildButtons();
    void setSelectedIndex (int index);

    /** The segments' common tooltip, from the next buildButtons on. */
    void setTooltip (const juce::String& text);

    /** The segment captions' font height, from the next buildButtons on. */
    void setFontSize (int height);

    /** Replaces the segments by the comma-separated items of the text (runs of commas count
        as one; an empty first item becomes its running number; fewer than two items get
        two blank ones added) and builds the buttons.
    */
    void setItemsFromText (const juce::String& text);

    /** The segment texts joined with ",". */
    juce::String getItemsText() const;

    /** Shows the model's index (without reporting); without a model selectedIndex is 0. */
    void update() override;

    /** Stores the choice in the model and tells changeCallback. */
    void segmentChanged (int index, juce::Component* controller) override;

    using juce::Component::setSize;

    SegmentController* segmentController = nullptr; // child
    SxControlChangedCallback* changeCallback = nullptr;
    bool labelBeside;
    int* indexPointer;
    int selectedIndex = 0;
    SxLabel* label = nullptr; // child
};
