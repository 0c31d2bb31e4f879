/*
 * Assembles slider rows that carry one or two 50 x 50 closed image lists, and keeps the controls
 * in step with values the owner binds. The constructors turn embedded items or a named source into
 * a fill function, so the layout code does not depend on where items come from. Lists then pass
 * through setUpList, which fills, configures, sizes, rebuilds and places them in that order.
 * Later, update pulls bound values into the controls, while selectImage and selectSecondImage push
 * choices into the lists. Rows that return early on an empty caption keep null pointers, which
 * their later calls test for.
 */
#include "widgets/imagelists/SxImageListSliders.h"

#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/sliders/SxLabelSliders.h"

namespace
{
// Passed as the list bounds by the dual, two-slider and chip rows, whose constructors take no
// bounds argument. In these expressions the third and fourth values are the right and bottom
// edges, not a width and a height.
constexpr const char* fullParent = "0, 0, left + parent.width, top + parent.height";

// The item struct is captured by value, so the returned function does not refer back to the
// constructor's argument. The name table it points to is not copied here; applyTo reads it when
// the function runs.
std::function<void (GenericImageList&)> fromItems (const SxEmbeddedImageItems& items)
{
    return [items] (GenericImageList& list)
    { items.applyTo (list); };
}

std::function<void (GenericImageList&)> fromSource (const juce::String& source)
{
    return [source] (GenericImageList& list)
    {
        // The count and size table are reset before the source is set, so no earlier values of
        // theirs are in place when setItemSource runs.
        list.itemCount = 0;
        list.itemDataSizes = nullptr;
        list.setItemSource (source, {});
    };
}

/** Adds a named caption as the slider rows carry them, at (x, y). */
juce::Label* addCaption (juce::Component& row, const juce::String& name, const juce::String& text, int x, int y)
{
    auto* label = new SxLabel (name, text);
    addRowCaption (row, *label);
    // Only the position is set. The size stays as the label and addRowCaption left it, and callers
    // that need a fixed size set it afterwards.
    label->setTopLeftPosition (x, y);
    return label;
}

/** The set-up every list of these rows gets: named when asked, items, the row settings,
    50 x 50, built, then placed.
*/
void setUpList (juce::Component& row, GenericImageList& list, const juce::String* name, const std::function<void (GenericImageList&)>& fill, const juce::String& title, const juce::String& bounds)
{
    // A null name leaves the list's name untouched, which is what the dual and chip rows ask for.
    // The pointer is used only during this call, so the address of a caller's local string is
    // enough.
    if (name != nullptr)
        list.setName (*name);

    // The list joins the row before it is placed, because "parent" in the bounds expression means
    // the row.
    row.addAndMakeVisible (list);
    // Filling and configuring both come before rebuild, so the list is built from its final items,
    // columns, cell size and title. Flags such as showItemNumbers must likewise be set before
    // setUpList is called.
    fill (list);
    configureRowImageList (list, title);
    // Gives the list a real size before rebuild, independent of the row's width. The bounds passed
    // in by the rows also span 50 each way, so the placement afterwards moves the list without
    // resizing it.
    list.setSize (50, 50);
    list.rebuild();
    list.setBounds (bounds);
}
/** The 60-pixel form of the single-list rows: caption at (0, 5), slider to 55 pixels short
    of the right edge, the named list 1 pixel from it.
*/
juce::Label* buildSingleListRow (SxSlider& row, const juce::String& caption, GenericImageList& list, bool numbers, bool marker, const std::function<void (GenericImageList&)>& fill, const juce::String& title)
{
    row.setBounds ("0, 0, left + parent.width, top + 60");
    auto* label = addCaption (row, "SxLabelImageListSliderLabel", caption, 0, 5);
    // In a row 300 wide the slider runs from 5 to 5 + 300 - 60 = 245 and the list from 249 to 299,
    // leaving 4 pixels between them. A different list width or right margin needs a matching
    // change in this expression.
    row.slider->setBounds ("5, 18, left + parent.width - 50 - 10, top + 34");
    list.showItemNumbers = numbers;
    list.showMarker = marker;
    // A local copy gives setUpList an address that stays valid for the whole call.
    const auto name = row.getName();
    setUpList (row, list, &name, fill, title, "parent.width - 50 - 1, 10, left + 50, top + 50");
    return label;
}

/** The list's own update (when the row has a list), then the slider from its bound value. */
void updateListThenSlider (GenericImageList* list, SxSlider& row)
{
    if (list != nullptr)
        list->update();

    // The qualified name bypasses virtual dispatch. The rows call this helper from their own
    // update overrides, so a plain row.update() would come straight back here and recurse without
    // end.
    row.SxSlider::update();
}

/** The list's selection by name, when the row has a list. */
void selectOnList (GenericImageList* list, const juce::String& name)
{
    if (list != nullptr)
        list->selectItemByName (name);
}
} // namespace

//==============================================================================
SxLabelImageListSlider::SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindow, bool callOut, const juce::String& listBounds, bool numbers, bool marker)
    : SxSlider (name, popupParent)
{
    // Returning here leaves imageList and label null and sets no bounds. selectOnList and
    // updateListThenSlider accept a null list for this case.
    if (caption.isEmpty())
        return;

    imageList = new GenericImageList (fullWindow, callOut, listBounds, false);
    label = buildSingleListRow (*this, caption, *imageList, numbers, marker, fromItems (items), title);
}

SxLabelImageListSlider::SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& sourceName, const juce::String& title, bool fullWindow, bool callOut, const juce::String& listBounds, bool numbers, bool marker, bool compact)
    : SxSlider (name, popupParent)
{
    if (caption.isEmpty())
        return;

    imageList = new GenericImageList (fullWindow, callOut, listBounds, false);

    if (! compact)
    {
        label = buildSingleListRow (*this, caption, *imageList, numbers, marker, fromSource (sourceName), title);
        return;
    }

    {
        // This branch does not go through buildSingleListRow, so it sets the two flags itself, and
        // does so before setUpList rebuilds the list.
        imageList->showItemNumbers = numbers;
        imageList->showMarker = marker;
        setBounds ("0, 3, left + parent.width, top + 50");
        label = addCaption (*this, "SxLabelImageListSliderLabel", caption, 0, 10);
        label->setSize (95, 23);
        // Here the right edge is measured from the row's left side, not from the slider's. In a
        // row 300 wide the caption covers 0 to 95, the slider 100 to 240 and the list 249 to 299.
        slider->setBounds ("100, 8, parent.width - 50 - 10, top + 34");
        setUpList (*this, *imageList, &name, fromSource (sourceName), title, "parent.width - 50 - 1, 0, left + 50, top + 50");
    }
}

void SxLabelImageListSlider::selectImage (const juce::String& name)
{
    selectOnList (imageList, name);
}

// The selection comes last, so it is applied to a list that has already refreshed itself. The
// bound string is read afresh on each call, so the owner must keep it alive while it is bound; a
// null pointer leaves the selection alone. The call goes through the virtual selectImage, so an
// override in a subclass takes part.
void SxLabelImageListSlider::update()
{
    updateListThenSlider (imageList, *this);

    if (imageList != nullptr && boundImageName != nullptr)
        selectImage (*boundImageName);
}

//==============================================================================
SxLabelMultiSelectionImageListSlider::SxLabelMultiSelectionImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindow, bool callOut, const juce::String& listBounds, bool numbers, bool marker)
    : SxSlider (name, popupParent)
{
    if (caption.isEmpty())
        return;

    // buildSingleListRow receives this list as a plain GenericImageList, so the shared layout
    // needs no knowledge of multiple selection.
    imageList = new MultiSelectionImageList (name, fullWindow, callOut, listBounds);
    label = buildSingleListRow (*this, caption, *imageList, numbers, marker, fromItems (items), title);
}

void SxLabelMultiSelectionImageListSlider::selectImage (const juce::String& name)
{
    selectOnList (imageList, name);
}

// Refreshes the list and the slider but passes on no selection, since this row has no bound item
// name. The owner pushes names through selectImage.
void SxLabelMultiSelectionImageListSlider::update()
{
    updateListThenSlider (imageList, *this);
}

//==============================================================================
SxLabelImageListSliderWithColorPickerInImageList::SxLabelImageListSliderWithColorPickerInImageList (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& pickerName, uint32_t* colorPointer, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindow, bool callOut, const juce::String& listBounds)
    : SxSlider (name, popupParent)
{
    if (caption.isEmpty())
        return;

    setBounds ("0, 0, left + parent.width-5, top + 60");
    label = addCaption (*this, "SxLabelImageListSliderWithColorPickerInImageListLabel", caption, 0, 5);
    // The widths here are those of the row, which is already 5 narrower than its parent. With a
    // parent of 305 the row is 300, the slider ends at 5 + 300 - 65 = 240 and the list covers 245
    // to 295.
    slider->setBounds ("5, 18, left + parent.width - 50 - 15, top + 34");
    imageList = new SxColorPickerImageList (title, pickerName, colorPointer, fullWindow, callOut, listBounds);
    setUpList (*this, *imageList, &name, fromItems (items), title, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

void SxLabelImageListSliderWithColorPickerInImageList::selectImage (const juce::String&)
{
}

void SxLabelImageListSliderWithColorPickerInImageList::selectSecondImage (const juce::String& name)
{
    selectOnList (imageList, name);
}

void SxLabelImageListSliderWithColorPickerInImageList::update()
{
    updateListThenSlider (imageList, *this);
}

//==============================================================================
SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& firstItems, const juce::String& firstTitle, const SxEmbeddedImageItems& secondItems, const juce::String& secondTitle, bool optionFlag)
    : SxSlider (name, popupParent)
{
    build (caption, optionFlag, fromItems (firstItems), firstTitle, fromItems (secondItems), secondTitle);
}

SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& firstSource, const juce::String& firstTitle, const juce::String& secondSource, const juce::String& secondTitle, bool optionFlag)
    : SxSlider (name, popupParent)
{
    build (caption, optionFlag, fromSource (firstSource), firstTitle, fromSource (secondSource), secondTitle);
}

// There is no caption check here, so an empty caption still gets a label and both lists. That is
// why selectImage and selectSecondImage can use their pointers without a null test.
void SxLabelDualImageListSlider::build (const juce::String& caption, bool optionFlag, const std::function<void (GenericImageList&)>& fillFirst, const juce::String& firstTitle, const std::function<void (GenericImageList&)>& fillSecond, const juce::String& secondTitle)
{
    setBounds ("0, 0, left + parent.width, top + 60");
    label = addCaption (*this, "SxLabelSliderLabel", caption, 0, 10);
    // In a row 300 wide the slider ends at 5 + 300 - 132 = 173, the first list covers 185 to 235
    // and the second 245 to 295.
    slider->setBounds ("5, 20, left + parent.width - 10 - 60 - 60 - 2, top + 34");
    // optionFlag fills the constructor argument that the single-list rows fill with fullWindow,
    // and both lists get the same value. The call-out argument is fixed to false.
    imageList = new GenericImageList (optionFlag, false, fullParent, false);
    setUpList (*this, *imageList, nullptr, fillFirst, firstTitle, "parent.width - 50 - 65, 10, left + 50, top + 50");
    secondImageList = new GenericImageList (optionFlag, false, fullParent, false);
    setUpList (*this, *secondImageList, nullptr, fillSecond, secondTitle, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

void SxLabelDualImageListSlider::selectImage (const juce::String& name)
{
    imageList->selectItemByName (name);
}

void SxLabelDualImageListSlider::selectSecondImage (const juce::String& name)
{
    secondImageList->selectItemByName (name);
}

void SxLabelDualImageListSlider::update()
{
    SxSlider::update();
}

//==============================================================================
SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const SxEmbeddedImageItems& items, const juce::String& title, bool optionFlag)
    : SxSlider (name, popupParent)
{
    build (popupParent, caption, secondCaption, optionFlag, fromItems (items), title);
}

SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const juce::String& sourceName, const juce::String& title, bool optionFlag)
    : SxSlider (name, popupParent)
{
    build (popupParent, caption, secondCaption, optionFlag, fromSource (sourceName), title);
}

void SxLabelImageListTwoSliders::build (juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, bool optionFlag, const std::function<void (GenericImageList&)>& fill, const juce::String& title)
{
    // Returning here leaves secondSlider null as well as the list and labels, which is why the
    // methods below test it before each use.
    if (caption.isEmpty())
        return;

    setBounds ("0, 0, left + parent.width - 5, top + 60");
    label = addCaption (*this, "SxLabelImageListTwoSlidersLabel", caption, 0, 5);
    secondaryLabel = addCaption (*this, "SxLabelImageListTwoSlidersLabelSecondary", secondCaption, 0, 5);
    // Replaces the position addCaption gave. The second caption starts 9 pixels left of the second
    // slider: at 115 against 124 in a row 300 wide.
    secondaryLabel->setBounds ("(parent.width / 2) - 30 - 5, 5, left + 190, top + 23");
    // In a row 300 wide this slider runs from 5 to 124, the second from 124 to 248 and the list
    // from 249 to 299. The two sliders touch, so widening either one makes it overlap its
    // neighbour.
    slider->setBounds ("5, 22, left + (parent.width / 2) - 26 - 5, top + 30");
    secondSlider = addExtraSlider (*this, getName(), popupParent);
    secondSlider->setBounds ("(parent.width / 2) - 26, 22, left + (parent.width/2) - 26, top + 30");
    imageList = new GenericImageList (optionFlag, false, fullParent, false);
    const auto name = getName();
    setUpList (*this, *imageList, &name, fill, title, "parent.width - 50 - 1, 7, left + 50, top + 50");
}

void SxLabelImageListTwoSliders::selectImage (const juce::String& name)
{
    selectOnList (imageList, name);
}

// Refreshes the inherited slider first and then the second one. The image list is not touched, so
// a changed item has to be passed to selectImage separately.
void SxLabelImageListTwoSliders::update()
{
    SxSlider::update();

    if (secondSlider != nullptr)
        secondSlider->updateFromBoundValue();
}

// The state is passed on explicitly so that both sliders are enabled or disabled together.
void SxLabelImageListTwoSliders::setEnabledAndRestyle (bool enabled)
{
    SxSlider::setEnabledAndRestyle (enabled);

    if (secondSlider != nullptr)
        secondSlider->setEnabledAndRestyle (enabled);
}

// Without a second slider the pointer is dropped, not kept for later.
void SxLabelImageListTwoSliders::setSecondValuePointer (float* pointer)
{
    if (secondSlider != nullptr)
        secondSlider->setFloatValuePointer (pointer);
}

// Both sliders report to the same listener, which can tell them apart by the slider pointer JUCE
// passes to its callbacks. The null test covers the direct addListener call, because JUCE listener
// lists do not take null entries.
void SxLabelImageListTwoSliders::addLayerListener (juce::Slider::Listener* listener)
{
    addSliderListener (listener);

    if (secondSlider != nullptr && listener != nullptr)
        secondSlider->addListener (listener);
}

//==============================================================================
SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colour, const SxEmbeddedImageItems& items, const juce::String& title, bool optionFlag)
    : SxSlider (name, popupParent), colorPointer (colour)
{
    build (name, caption, optionFlag, fromItems (items), title);
}

SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colour, const juce::String& sourceName, const juce::String& title, bool optionFlag)
    : SxSlider (name, popupParent), colorPointer (colour)
{
    build (name, caption, optionFlag, fromSource (sourceName), title);
}

// Builds every part whatever the caption holds, so the other methods use picker and imageList
// without null tests. The bound colour is not read here.
void SxColorChipImageListSlider::build (const juce::String& name, const juce::String& caption, bool optionFlag, const std::function<void (GenericImageList&)>& fill, const juce::String& title)
{
    setBounds ("0, 0, left + parent.width, top + 60");
    label = addCaption (*this, "SxLabelSliderLabel", caption, 0, 10);
    // In a row 300 wide the slider ends at 5 + 300 - 122 = 183, the chip covers 195 to 239 and the
    // list 245 to 295.
    slider->setBounds ("5, 20, left + parent.width - 10 - 50 - 60 - 2, top + 34");

    // The chip starts out white and takes on the bound colour when update runs.
    picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, optionFlag);
    addAndMakeVisible (picker);
    picker->setBounds ("parent.width - 50 - 55, 25, left + 44, top + 23");
    // Picks come back to this row through colorPicked, which stores them and informs the owner.
    picker->colorPickerCallback = this;

    imageList = new GenericImageList (optionFlag, false, fullParent, false);
    setUpList (*this, *imageList, nullptr, fill, title, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

void SxColorChipImageListSlider::selectImage (const juce::String& name)
{
    imageList->selectItemByName (name);
}

void SxColorChipImageListSlider::update()
{
    SxSlider::update();
    jassert (colorPointer != nullptr); // bind the colour before the row is refreshed

    // With no pointer bound, a debug build stops at the assertion above, while a release build
    // keeps the chip's present colour and still repaints it.
    if (colorPointer != nullptr)
        picker->setColour (*colorPointer);

    picker->repaint();
}

// The colour is stored before the callback runs, so the owner already finds the new value behind
// colorPointer. The refresh comes last, so the chip also shows any change the owner made to that
// value during the callback.
void SxColorChipImageListSlider::colorPicked (juce::Component*, uint32_t colour)
{
    jassert (colorPointer != nullptr);

    if (colorPointer != nullptr)
        *colorPointer = colour;

    if (changeCallback != nullptr)
        changeCallback->controlChanged (picker);

    update();
}

// Registers for slider movement only; colour picks reach the owner through changeCallback instead.
void SxColorChipImageListSlider::addLayerListener (juce::Slider::Listener* listener)
{
    addSliderListener (listener);
}
