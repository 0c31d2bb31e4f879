#pragma once

#include "panels/presets/PresetImageListButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

class ColorComponent;
class PresetSegmentController;

//==============================================================================
/** How a segment bar reports to its owner (the preset strips). Not deleted through this
    interface. Message thread.
*/
class PresetSegmentControllerCallback
{
public:
    /** A segment other than the selected one was clicked while the bar takes clicks:
        its index (from 0, in order of addition), the bar and the segment button.
    */
    virtual void segmentSelected (int /*index*/, PresetSegmentController* /*bar*/, juce::Button* /*segment*/) {}

protected:
    ~PresetSegmentControllerCallback() = default;
};

//==============================================================================
/** A row of tab-like segment buttons of which exactly one shows as selected (its down
    image in every state and a white label); a click on another selects it and reports
    it. The owner adds the bar to its parent and sizes it (its height becomes the
    segments' height), adds the segments, lays them out once, then selects by index
    (unreported) and enables or disables the bar as its own controls. Message thread
    only.
*/
class PresetSegmentController : public juce::Component,
                                public juce::Button::Listener
{
public:
    /** centred: the row of segments sits in the middle of the bar. */
    explicit PresetSegmentController (bool centred);

    /** Deletes the background with the segments and their labels. */
    ~PresetSegmentController() override;

    /** Appends a segment with the three images (drawn at half their pixel size: the first
        segment's normal image sets every segment's width) and its label text. A click
        counts only where the shown image is at least half opaque.
    */
    void addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& label);

    /** Builds the row of the segments added so far (named "0", "1", ...), each with its
        label, and selects segment 0. Nothing without segments.
    */
    void layoutButtons();

    /** Shows segment index as selected, restoring the previous one, without reporting
        it. Nothing for an index outside the bar.
    */
    void selectIndex (int index);

    /** The index of the segment shown as selected, or -1. */
    int getSelectedIndex() const;

    /** Enables or disables the bar (and its segments); a disabled bar ignores clicks. */
    void setEnabled (bool shouldBeEnabled) override;

    void paint (juce::Graphics&) override {}

    /** A click on a segment: selects and reports it (nothing while clicks are refused). */
    void buttonClicked (juce::Button* segment) override;

    /** The segment buttons in order of addition (owned by the bar). */
    const std::vector<PresetPlainImageButton*>& getSegments() const noexcept { return segmentButtons; }

    bool centred;
    int segmentWidth = 0;
    int segmentHeight = 0;
    juce::Colour selectedLabelColour { 255, 255, 255 };
    juce::Colour normalLabelColour { 0, 0, 0 };
    ColorComponent* background = nullptr; // a child; holds the segments
    PresetPlainImageButton* selectedButton = nullptr;
    juce::Image savedNormalImage, savedOverImage, savedDownImage;
    PresetSegmentControllerCallback* callback = nullptr;
    bool acceptsClicks = true;

private:
    static void setSegmentImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    static juce::Label* findLabel (juce::Component& segment);

    std::vector<PresetPlainImageButton*> segmentButtons;
    std::vector<juce::Component::SafePointer<juce::Component>> segmentGuards; // a scroller may delete the row first
    juce::Component::SafePointer<juce::Component> backgroundGuard;
    std::vector<std::unique_ptr<PresetPlainImageButton>> pendingButtons; // added, not yet laid out
    juce::StringArray segmentLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSegmentController)
};
