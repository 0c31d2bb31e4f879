#pragma once

#include "core/resources/SxUiImageNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SegmentController;

//==============================================================================
/** Told which segment the user chose. */
class SegmentControllerCallback
{
public:
    virtual ~SegmentControllerCallback() = default;

    /** The user chose segment index of the controller. Message thread. */
    virtual void segmentChanged (int index, juce::Component* controller) = 0;
};

//==============================================================================
/** The pictures of one segment: edges and centre, at rest and active (selected or down). */
struct SxSegmentImages
{
    const SxUiImageName *left, *centre, *right, *leftActive, *centreActive, *rightActive;
};

/** One segment of a bar, drawn from the catalogue's segment pictures: the tall set from 27
    pixels up, the small set below; dimmed to 0.4 while its controller (or a parent of it) is
    disabled. Deletes its children (the caption).
*/
class SxSegmentButton : public juce::Button
{
public:
    explicit SxSegmentButton (const juce::String& name);
    ~SxSegmentButton() override;

    /** The picture set for a button of the given height. */
    virtual const SxSegmentImages& imagesForHeight (int height) const = 0;

    /** Edges 6 pixels wide, the centre stretched between them. */
    void paintButton (juce::Graphics&, bool over, bool down) override;

    bool selected = false;
    juce::Component* owner = nullptr;
};

/** The first segment of a bar (rounded on the left). */
class SxSegmentLeftButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    const SxSegmentImages& imagesForHeight (int height) const override;
};

/** A segment between two others. */
class SxSegmentCenterButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    const SxSegmentImages& imagesForHeight (int height) const override;
};

/** The last segment of a bar (rounded on the right). */
class SxSegmentRightButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    const SxSegmentImages& imagesForHeight (int height) const override;
};

//==============================================================================
/** A bar of joined segments sharing its width, exactly one selected; a user's choice goes
    to callback. setEnabled only stops the clicks (the bar dims with a disabled parent).
    Message thread only.
*/
class SegmentController : public juce::Component,
                          private juce::Button::Listener
{
public:
    /** fitWidth: segments share the whole width, else 10 pixels less (the last segment
        still reaches the right edge).
    */
    explicit SegmentController (bool fitWidth);
    ~SegmentController() override;

    /** Appends count texts; an empty text becomes the running number (texts so far + 1). */
    void addItems (const juce::String& text, int count);

    /** Appends one segment's own tooltip. */
    void addTooltip (const juce::String& text);

    /** Replaces one text (nothing for an index that names no text) and builds the buttons
        again; segment 0 is selected afterwards.
    */
    void setItemText (int index, const juce::String& text);

    /** Forgets the texts and deletes the buttons. */
    void clearItems();

    /** Builds one button per text across the current width and selects segment 0 silently.
        Nothing without texts.
    */
    void buildButtons();

    /** Selects the segment silently; a negative index or one past the last selects the
        last. Nothing without buttons.
    */
    void setSelectedIndex (int index);

    /** The first selected segment, or -1. */
    int getSelectedIndex() const;

    /** Takes clicks or ignores them; the bar's own enablement stays as it is. */
    void setEnabled (bool shouldTakeClicks) override;

    /** Widths are fixed by buildButtons. */
    void resized() override;

    std::unique_ptr<juce::Component> buttonsHolder;
    bool fitWidth;
    std::vector<SxSegmentButton*> segmentButtons;
    std::vector<juce::String> itemTexts, itemTooltips;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::String commonTooltip;
    int fontSize = 12;
    bool clicksEnabled = true;

private:
    void buttonClicked (juce::Button*) override;
    void deleteButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentController)
};

/** Makes the segment button of position i of n (left, centre or right) named with i and
    captioned with text in the kit's caption style at the given font height.
*/
SxSegmentButton* makeSegmentButton (int i, int n, const juce::String& text, int width, int fontHeight);

/** Selects chosen and unselects the segment selectedButton names (repainting both), then
    remembers chosen there; nothing when chosen is already selected.
*/
void moveSegmentSelection (SxSegmentButton*& selectedButton, SxSegmentButton* chosen);

/** The index of the first selected segment of the list, or -1. */
int findSelectedSegment (const std::vector<SxSegmentButton*>& buttons);
