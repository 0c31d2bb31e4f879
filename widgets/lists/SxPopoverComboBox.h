#pragma once

#include "widgets/base/SxComponent.h"

#include <memory>
#include <vector>

class SxCallOutBox;
class SxPopoverComboBox;
class SxScroller;

//==============================================================================
/** What a pop-over list reports to its owner. Objects are never deleted through it. */
class SxPopoverComboBoxCallback
{
public:
    /** The item at index was clicked; the list closes right after. The receiver may delete
        the list. Message thread.
    */
    virtual void popoverItemChosen (SxPopoverComboBox*, int /*index*/) {}

    /** The list was dismissed without a choice (a click outside, Escape). */
    virtual void popoverClosed (SxPopoverComboBox*) {}

protected:
    ~SxPopoverComboBoxCallback() = default;
};

//==============================================================================
/** The kit's drop-down menu: text or picture items shown in a call-out as a scrolling
    list next to any component; a click reports the item's index through popoverCallback
    and closes the list. Owners create one with new for every showing and forget it: once
    its call-out has gone (a choice or a dismissal) the list deletes itself, with its
    items. A list that is never shown is deleted by its owner. Message thread only.
*/
class SxPopoverComboBox : public SxComponent,
                          public juce::Button::Listener,
                          public SxControlChangedCallback
{
public:
    SxPopoverComboBox (const juce::String& name, int popoverWidth, int maxPopoverHeight, bool callOutFlag);

    /** Closes an open call-out (no report) and deletes the items and the scroller. */
    ~SxPopoverComboBox() override;

    /** Height of every item button (32 by default). */
    virtual void setItemHeight (int height);

    /** Appends a text item: an invisible highlight that shows while hovered or pressed, the
        caption centred in the given font height and colour.
    */
    virtual void addItem (const juce::String& text, int fontHeight, juce::Colour textColour);

    /** The same item disabled: its caption looks enabled, a click does nothing. */
    virtual void addDisabledItem (const juce::String& text, int fontHeight, juce::Colour textColour);

    /** Appends an item drawn with the picture (opacity 0.9, 1.0 when hovered or pressed)
        under a 14-point caption.
    */
    virtual void addImageItem (const juce::String& text, const juce::Image& image);

    /** Lays the list out (item height + 3 per item, at most maxPopoverHeight high, scrolling
        beyond) and opens it in a call-out pointing at the anchor, inside the main window;
        the call-out is modal through the application component. Needs the application
        component; without one nothing opens.
    */
    virtual void showPopover (juce::Component* anchor);

    /** Enables or disables every item whose text equals the given text. */
    virtual void setItemEnabled (const juce::String& text, bool enabled);

    /** The text of the item at index, or an empty text outside the items. */
    virtual juce::String getItemText (int index) const;

    /** An item button: reports its index (nothing without a callback), then closes. */
    void buttonClicked (juce::Button*) override;

    /** The call-out's dismissal: reports popoverClosed, then the list deletes itself. */
    void controlChanged (juce::Component*) override;

    int getNumItems() const noexcept { return (int) items.size(); }

    struct Item
    {
        juce::String text;
        juce::ImageButton* button = nullptr; // owned by the list until shown, then by listComponent
    };

    int popoverWidth, maxPopoverHeight;
    bool callOutFlag;
    std::vector<std::unique_ptr<Item>> items;
    SxCallOutBox* callOutBox = nullptr; // owned while open
    SxScroller* scroller = nullptr; // owned; the call-out's content while open
    SxComponent* listComponent = nullptr; // viewed by the scroller
    SxPopoverComboBoxCallback* popoverCallback = nullptr; // not owned
    int itemHeight = 32;

private:
    juce::ImageButton* appendItem (const juce::String& text, const juce::Image& normal, float normalOpacity, const juce::Image& highlight, int fontHeight, juce::Colour textColour);
    void closeCallOut();
    void deleteWhenIdle();

    bool deletionPending = false;
};

//==============================================================================
/** A strip of equal picture buttons with captions; clicks have no effect of their own. */
class SxTiledButtons : public SxComponent,
                       public juce::Button::Listener
{
public:
    explicit SxTiledButtons (bool centred);
    ~SxTiledButtons() override;

    /** Appends a button with the three pictures (sized to the normal one) and a caption. */
    void addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& caption);

    /** Keeps an image component showing the picture; it is never shown. */
    void addImage (const juce::Image& image);

    /** Lays the buttons side by side in a strip, each half its picture's size, with its
        caption; centred in the component when asked. Needs at least one button.
    */
    void buildTiles();

    void buttonClicked (juce::Button*) override {}

    bool centred;
    juce::Array<juce::ImageButton*> tileButtons;
    juce::Array<juce::Component*> tileImages;
    juce::StringArray tileLabels;
    SxComponent* strip = nullptr; // child, after buildTiles
};
