#pragma once

#include "widgets/layout/SxScroller.h"
#include "widgets/segments/SxSegmentController.h"

#include <vector>

class SxComponent;

//==============================================================================
/** A row of fixed-width segments in a horizontally scrolling strip between two arrow
    buttons, exactly one selected; every click on a segment goes to callback, the selected
    one included. An arrow scrolls the strip by one segment. setEnabled only stops the
    segment clicks. Message thread only.
*/
class SxScrollingSegmentController : public juce::Component,
                                     public juce::Button::Listener,
                                     public SxScrollerCallback
{
public:
    /** centreStrip: the strip is exactly as wide as its segments and centred. */
    explicit SxScrollingSegmentController (bool centreStrip);

    /** Deletes the strip, its segments and the arrows. */
    ~SxScrollingSegmentController() override;

    /** Appends one segment text. */
    void addItem (const juce::String& text);

    /** Forgets the texts and deletes the segments. */
    void clearItems();

    /** Builds the strip, shadows, arrows and one segment per text at the current height,
        and selects segment 0 silently.
    */
    void buildButtons();

    /** Selects the segment silently; an index that names no segment changes nothing. */
    void setSelectedIndex (int index);

    /** The first selected segment, or -1. */
    int getSelectedIndex() const;

    /** Takes segment clicks or ignores them; the component's enablement stays. */
    void setEnabled (bool shouldTakeClicks) override;

    /** Centres a strip narrower than the room (arrows hidden); otherwise the strip fills
        the room between the arrows.
    */
    void resized() override;

    /** Shows each arrow while there is more strip on its side. */
    void visibleAreaChanged (SxScroller*, const juce::Rectangle<int>& visibleArea) override;

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override {}

    bool centreStrip;
    int segmentWidth = 50;
    std::vector<SxSegmentButton*> segmentButtons; // inside stripContent
    std::vector<juce::String> itemTexts;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::Component* stripContent = nullptr; // owned by strip
    SxComponent* holder = nullptr; // a child, owned
    SxScroller* strip = nullptr; // inside holder
    juce::ImageButton* leftArrowButton = nullptr; // inside holder
    juce::ImageButton* rightArrowButton = nullptr; // inside holder
    bool clicksEnabled = true;

private:
    void updateArrows (const juce::Rectangle<int>& visibleArea);
    juce::ImageButton* makeArrow (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& over, const SxUiImageName& down, const juce::String& bounds);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScrollingSegmentController)
};
