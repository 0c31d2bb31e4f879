#pragma once

#include "effects/SxCreaseData.h"
#include "effects/SxCreaseHeightField.h"
#include "effects/layers/SxTool.h"
#include "effects/tools/SxToolCallbacks.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/popups/SxCallOutBox.h"

#include <vector>

//==============================================================================
/** The canvas tool that draws and edits the crease lines of a paper effect. A drag on an
    empty part of the picture creates a crease; the selected crease shows handles at both
    ends and in the middle and small buttons above its middle (delete, duplicate, edit);
    dragging a handle moves an end or the whole line; the edit button opens a call-out
    with the crease's style, direction, depth, crinkle and width; a click on an empty part
    hides or shows all creases. It edits the effect's two parallel lists (segments and
    crease records), reached and reported to through SxCreaseToolCallback. Owned by the
    effect. Message thread only.
*/
class SxCreaseTool : public SxTool,
                     public SxControlChangedCallback,
                     public juce::Slider::Listener
{
public:
    /** What the current press grabbed. */
    enum PressAction
    {
        pressFirstEnd = 0,
        pressSecondEnd = 1,
        pressWholeCrease = 2,
        pressDelete = 3,
        pressDuplicate = 4,
        pressEdit = 5,
        pressNothing = 10,
        pressSelected = 12,
        pressNone = -1
    };

    /** The tool with its button images; segments and creaseData come from the callback
        (null lists without one: the tool then edits nothing).
    */
    SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxCreaseToolCallback* callback);

    /** Deletes an open call-out (and the layout it holds) and the tool's children. */
    ~SxCreaseTool() override;

    //==============================================================================
    /** selectedSegment = index, then the callback hears segmentSelected (index). */
    virtual void selectSegment (int index);

    /** The callback hears segmentChanged (selectedSegment). */
    virtual void notifySegmentChanged();

    /** Appends a crease from start to end with a record filled by the callback (when
        set), then selects it (count - 1).
    */
    virtual void addSegment (SxStrokePoint start, SxStrokePoint end);

    /** Removes the crease and its record at index (later ones move down) and repaints the
        view; the selection is left as it is and nobody is told. Nothing for an index
        outside the lists.
    */
    virtual void deleteSegment (int index);

    /** Opens the call-out with the crease's controls below (or above) its midpoint,
        modally through the application. Nothing for an index outside the lists, without a
        view or application, or while one is open.
    */
    virtual void showSegmentCallout (int index);

    /** update on every control of the call-out. */
    virtual void refreshSegmentControls();

    /** Fills calloutLayout with the controls of the crease at index: the call-out form
        when the layout is taller than 149 pixels, the options-bar form otherwise. Nothing
        without a layout; an empty layout for an index outside the lists. While the
        controls already show that record they are only refreshed (a control may be the
        one reporting).
    */
    virtual void buildSegmentControls (int index);

    /** The layout (owned elsewhere, e.g. an options bar) that buildSegmentControls fills. */
    virtual void setOptionsLayout (SxLayoutComponent* layout);

    //==============================================================================
    /** Selected: creases shown, the base selection, then the first crease selected (-1
        when there is none). Deselected: the base only.
    */
    void setSelected (bool shouldBeSelected) override;

    /** The creases as lines over the picture; the selected one with its three handles and
        (when not dragging) its buttons. Nothing while hidden, or during a render when
        drawWhileBusy is false.
    */
    void paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The call-out's dismissal ("SegmentEditCalloutBox") deletes it after the report
        returns; any other component (a control of the call-out) notifies a change.
    */
    void controlChanged (juce::Component* component) override;

    /** A call-out slider committed: notifies a change. */
    void sliderValueChanged (juce::Slider*) override;

    /** Whether selectedSegment names a crease and its record. */
    bool hasValidSelection() const noexcept;

    /** The box of the delete, duplicate or edit button in view coordinates for the
        midpoint m (view coordinates), as drawn (22 x 22); empty when the button is not shown.
    */
    juce::Rectangle<float> getButtonBox (PressAction button, juce::Point<float> m) const;

    //==============================================================================
    bool segmentsHidden = false;
    bool showEditIcon = true;
    bool hideSegmentButtons = false;
    std::vector<SxSegment>* segments = nullptr;
    std::vector<SxCreaseData>* creaseData = nullptr;
    int selectedSegment = -1;
    SxSegment workSegment;
    bool drawWhileBusy = true;
    SxCreaseToolCallback* callback = nullptr;
    int pressAction = pressNothing;
    bool multiTouch = false;
    SxStrokePoint lastDragPoint;
    SxStrokePoint pressPoint;
    bool dragging = false;
    juce::Component::SafePointer<SxCallOutBox> calloutBox; // the open call-out, a child of the application
    juce::Component::SafePointer<SxLayoutComponent> calloutLayout; // the layout the controls go into
    std::vector<juce::Component*> segmentControls; // owned by the layout

private:
    int segmentCount() const noexcept;
    SxStrokePoint toImage (juce::Point<float> viewPoint) const noexcept;
    juce::Point<float> toView (const SxStrokePoint& imagePoint) const noexcept;
    int pressActionForSelection (const SxStrokePoint& press, juce::Point<float> viewPress);
    juce::Rectangle<float> viewBoxOf (const SxStrokePoint& a, const SxStrokePoint& b) const noexcept;
    void releaseAction (const SxStrokePoint& p);
    void duplicateSelected();
    void deleteSelected();
    void closeCalloutNow();

    juce::Image closeImage, cloneImage, editImage;
    juce::Component::SafePointer<SxLayoutComponent> ownedLayout; // the call-out's own layout
    const SxCreaseData* controlsRecord = nullptr; // the record the controls show

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCreaseTool)
};
