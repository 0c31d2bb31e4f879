/*
 * Builds the 60-pixel rows that pair captions with 50 x 50 closed image lists, and holds the item
 * and list set-up that the slider rows also use. A constructor wraps its embedded items or folder
 * name in a fill function and hands it to build, so both kinds get the same layout. A list is
 * created, added to the row, filled and configured, and only then rebuilt and placed by
 * finishRowImageList. The two-list rows share buildDualRowStart for everything up to the second
 * list. No build method exits early, so the select methods can rely on their list pointers after
 * construction.
 */
#include "widgets/imagelists/SxLabelImageLists.h"

#include "widgets/colour/SxColorRows.h"
#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/painted/SxLabel.h"

// Points the list at embedded items and replaces its names. The name table may be null, which
// leaves the list without names; otherwise it must hold at least count entries. Names are
// converted to strings here, whereas data and sizes are assigned as they stand.
void SxEmbeddedImageItems::applyTo (GenericImageList& list) const
{
    list.itemCount = count;
    list.itemImageData = data;
    list.itemImageSizes = sizes;
    list.itemNames.clear();

    // A null entry becomes an empty string instead of being skipped, so that names keep the same
    // index as their images. With count 3 and the names "A", null, "C" the list gets "A", "" and
    // "C". A count of zero or less adds nothing.
    for (int i = 0; names != nullptr && i < count; ++i)
        list.itemNames.emplace_back (names[i] != nullptr ? juce::String::fromUTF8 (names[i]) : juce::String());
}

// Applies the settings the row lists have in common. It has to run before rebuild, and it
// overwrites the title given to a list's constructor, which is why the colour lists in this file
// can be constructed with an empty one.
void configureRowImageList (GenericImageList& list, const juce::String& title)
{
    list.columns = 3;
    list.cellSize = 65;
    list.collapsed = true;
    list.title = title;
}

namespace
{
void finishRowImageList (GenericImageList& list, const juce::String& bounds)
{
    // The size is set before rebuild so the list is built at its closed size. The bounds passed in
    // by the rows keep 50 x 50 and only move it.
    list.setSize (50, 50);
    list.rebuild();
    list.setBounds (bounds);
}

/** What the two-list rows share: their captions and their first list. */
struct DualRowStart
{
    // These point to components already added to the row; the caller copies them into its own
    // members.
    SxLabel* firstCaption;
    SxLabel* secondCaption;
    GenericImageList* firstList;
};

/** The 60-pixel two-list row up to its second list: the left caption, the right caption
    and the first list 20 pixels right of the left caption's text.
*/
DualRowStart buildDualRowStart (SxComponent& row, const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstTitle, const juce::String& secondCaption, bool fullWindow, bool callOut, const juce::String& layout, const std::function<void (GenericImageList&)>& fillFirst)
{
    row.setBounds ("0, 0, left + parent.width, top + 60");

    // Kept as an SxLabel, not a plain juce::Label, because the list's position further down needs
    // getTextWidth.
    auto* first = new SxLabel ("SxLabelSliderLabel", firstCaption);
    styleKitCaption (*first, juce::Justification::centredLeft);
    row.addAndMakeVisible (first);
    // The label is 190 wide however short its text is, so it can reach beneath the first list. The
    // list is added later and therefore lies in front, where it receives the clicks. In the
    // 60-pixel row the label's top is 60 / 2 - 5 = 25.
    first->setBounds ("2, (parent.height / 2) - 5, left + 190, top + 23");

    auto* second = new SxLabel ("SxLabelSliderLabel", secondCaption);
    styleKitCaption (*second, juce::Justification::centredRight);
    row.addAndMakeVisible (second);
    // In a row 300 wide this caption covers 170 to 238. Its text is right-aligned, so it ends next
    // to the second list, which the callers place at 249 or 245.
    second->setBounds ("parent.width - 50 - 80, (parent.height / 2) - 5, left + 68, top + 23");

    auto* list = new GenericImageList (fullWindow, callOut, layout, false);
    list->setName (firstListName);
    row.addAndMakeVisible (list);
    // The items go in before the settings and the rebuild, so the list is built from its complete
    // contents.
    fillFirst (*list);
    configureRowImageList (*list, firstTitle);
    // The text width is inserted as a plain number: a width of 84 gives "84 + 20, 10, left + 50,
    // top + 50", so the list covers 104 to 154. It is measured once, after the caption has been
    // styled, so changing the caption's text or font later does not move the list.
    finishRowImageList (*list, juce::String ("%d + 20, 10, left + 50, top + 50").replace ("%d", juce::String (first->getTextWidth())));
    return { first, second, list };
}

// Captures a copy of the item struct, so the function does not depend on the lifetime of the
// constructor's argument.
std::function<void (GenericImageList&)> fromItems (const SxEmbeddedImageItems& items)
{
    return [items] (GenericImageList& list)
    { items.applyTo (list); };
}

// The folder name is captured by value for the same reason; the list is given it when build calls
// the function.
std::function<void (GenericImageList&)> fromFolder (const juce::String& folder)
{
    return [folder] (GenericImageList& list)
    { list.setItemSource (folder, {}); };
}
} // namespace

//==============================================================================
SxLabelImageList::SxLabelImageList (const juce::String& listName, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindow, bool callOut, const juce::String& layout, bool numbers, bool marker)
    : SxComponent ({})
{
    // listName goes to the image list inside the row; the row's own base class gets an empty
    // argument.
    build (listName, caption, fullWindow, callOut, layout, numbers, marker, fromItems (items), title);
}

SxLabelImageList::SxLabelImageList (const juce::String& listName, const juce::String& caption, const juce::String& folder, const juce::String& title, bool fullWindow, bool callOut, const juce::String& layout, bool numbers, bool marker)
    : SxComponent ({})
{
    build (listName, caption, fullWindow, callOut, layout, numbers, marker, fromFolder (folder), title);
}

// Creates the caption first and the list second, then sets the list up completely before
// returning. Both constructors end here, so a layout change applies to embedded and folder items
// alike.
void SxLabelImageList::build (const juce::String& listName, const juce::String& caption, bool fullWindow, bool callOut, const juce::String& layout, bool numbers, bool marker, const std::function<void (GenericImageList&)>& fill, const juce::String& title)
{
    setBounds ("0, 0, left + parent.width, top + 60");

    captionLabel = new juce::Label ("SxLabelSliderLabel", caption);
    styleKitCaption (*captionLabel, juce::Justification::centredRight);
    addAndMakeVisible (captionLabel);
    // In a row 300 wide the caption covers 80 to 230 and the list 245 to 295. The right-aligned
    // text therefore ends 15 pixels or slightly more before the list.
    captionLabel->setBounds ("parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    imageList = new GenericImageList (fullWindow, callOut, layout, false);
    imageList->setName (listName);
    addAndMakeVisible (imageList);
    fill (*imageList);
    configureRowImageList (*imageList, title);
    // The two flags are set before finishRowImageList because that call rebuilds the list.
    imageList->showItemNumbers = numbers;
    imageList->showMarker = marker;
    finishRowImageList (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

// Passes the index on unchanged; any range handling is left to the list.
void SxLabelImageList::setSelectedIndex (int index)
{
    imageList->setSelectedIndex (index);
}

void SxLabelImageList::selectItemByName (const juce::String& name)
{
    imageList->selectItemByName (name);
}

//==============================================================================
SxLabelDualImageList::SxLabelDualImageList (const juce::String& firstListName, const juce::String& firstCaption, const SxEmbeddedImageItems& firstItems, const juce::String& textT, const juce::String& secondCaption, const SxEmbeddedImageItems& secondItems, const juce::String& secondTitle, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (firstListName, firstCaption, textT, secondCaption, secondTitle, fullWindow, callOut, layout, fromItems (firstItems), fromItems (secondItems));
}

SxLabelDualImageList::SxLabelDualImageList (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstFolder, const juce::String& textT, const juce::String& secondCaption, const juce::String& secondFolder, const juce::String& secondTitle, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (firstListName, firstCaption, textT, secondCaption, secondTitle, fullWindow, callOut, layout, fromFolder (firstFolder), fromFolder (secondFolder));
}

// Takes the captions and first list from buildDualRowStart and adds the second list itself. Both
// lists receive the same fullWindow, callOut and layout values.
void SxLabelDualImageList::build (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& textT, const juce::String& secondCaption, const juce::String& secondTitle, bool fullWindow, bool callOut, const juce::String& layout, const std::function<void (GenericImageList&)>& fillFirst, const std::function<void (GenericImageList&)>& fillSecond)
{
    // textT serves twice: here as the title of the first list, and below as the component name of
    // the second. Changing the text therefore affects both lists.
    const auto parts = buildDualRowStart (*this, firstListName, firstCaption, textT, secondCaption, fullWindow, callOut, layout, fillFirst);
    firstCaptionLabel = parts.firstCaption;
    secondCaptionLabel = parts.secondCaption;
    imageList = parts.firstList;

    secondImageList = new GenericImageList (fullWindow, callOut, layout, false);
    secondImageList->setName (textT);
    addAndMakeVisible (secondImageList);
    fillSecond (*secondImageList);
    configureRowImageList (*secondImageList, secondTitle);
    // The second list ends 1 pixel from the right edge, so in a row 300 wide it covers 249 to 299,
    // 11 pixels after the right caption.
    finishRowImageList (*secondImageList, "parent.width - 50 - 1, 10, left + 50, top + 50");
}

// Acts on the first list only; selectSecondItemByName is its counterpart for the other one.
void SxLabelDualImageList::selectItemByName (const juce::String& name)
{
    imageList->selectItemByName (name);
}

void SxLabelDualImageList::selectSecondItemByName (const juce::String& name)
{
    secondImageList->selectItemByName (name);
}

//==============================================================================
SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (const juce::String&, const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (caption, colorRowName, colorPointer, fullWindow, callOut, layout, fromItems (items), title);
}

SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (const juce::String&, const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, const juce::String& folder, const juce::String& title, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (caption, colorRowName, colorPointer, fullWindow, callOut, layout, fromFolder (folder), title);
}

// Lays the row out like SxLabelImageList, but with a list that also holds a colour row.
// colorPointer is handed to that list and not read here, so it must stay valid for as long as the
// list uses it.
void SxLabelImageListWithColorPickerInImageList::build (const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindow, bool callOut, const juce::String& layout, const std::function<void (GenericImageList&)>& fill, const juce::String& title)
{
    setBounds ("0, 0, left + parent.width, top + 60");

    captionLabel = new juce::Label ("SxLabelSliderLabel", caption);
    styleKitCaption (*captionLabel, juce::Justification::centredRight);
    addAndMakeVisible (captionLabel);
    captionLabel->setBounds ("parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    // The title is left empty at this point because configureRowImageList supplies it before the
    // rebuild.
    imageList = new SxColorPickerImageList ({}, colorRowName, colorPointer, fullWindow, callOut, layout);
    addAndMakeVisible (imageList);
    fill (*imageList);
    configureRowImageList (*imageList, title);
    finishRowImageList (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

// Reaches through the list to the picker in its colour row, and does nothing if either is absent.
// The setting is not remembered here, so a call made before the picker exists has no later effect.
void SxLabelImageListWithColorPickerInImageList::setShowsTransparency (bool shows)
{
    if (imageList->pickerRow != nullptr && imageList->pickerRow->picker != nullptr)
        imageList->pickerRow->picker->setShowsTransparency (shows);
}

void SxLabelImageListWithColorPickerInImageList::setSelectedIndex (int index)
{
    imageList->setSelectedIndex (index);
}

void SxLabelImageListWithColorPickerInImageList::selectItemByName (const juce::String& name)
{
    imageList->selectItemByName (name);
}

//==============================================================================
SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (const juce::String& firstListName, const juce::String& firstCaption, const SxEmbeddedImageItems& firstItems, const juce::String& firstTitle, const juce::String& secondCaption, const SxEmbeddedImageItems& secondItems, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (firstListName, firstCaption, firstTitle, secondCaption, secondNameAndTitle, colorRowName, colorPointer, fullWindow, callOut, layout, fromItems (firstItems), fromItems (secondItems));
}

SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstFolder, const juce::String& firstTitle, const juce::String& secondCaption, const juce::String& secondFolder, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindow, bool callOut, const juce::String& layout)
    : SxComponent ({})
{
    build (firstListName, firstCaption, firstTitle, secondCaption, secondNameAndTitle, colorRowName, colorPointer, fullWindow, callOut, layout, fromFolder (firstFolder), fromFolder (secondFolder));
}

// Starts like the other two-list row, but the second list carries a colour row bound to
// colorPointer. The first list is a plain GenericImageList and has no part in the colour.
void SxMobileLabelDualImageListColorPicker::build (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstTitle, const juce::String& secondCaption, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindow, bool callOut, const juce::String& layout, const std::function<void (GenericImageList&)>& fillFirst, const std::function<void (GenericImageList&)>& fillSecond)
{
    const auto parts = buildDualRowStart (*this, firstListName, firstCaption, firstTitle, secondCaption, fullWindow, callOut, layout, fillFirst);
    firstCaptionLabel = parts.firstCaption;
    secondCaptionLabel = parts.secondCaption;
    imageList = parts.firstList;

    secondImageList = new SxColorPickerImageList ({}, colorRowName, colorPointer, fullWindow, callOut, layout);
    // One text serves as both the component name and, through configureRowImageList below, the
    // visible title of this list. Rewording the title therefore also changes the name that a
    // lookup would have to use.
    secondImageList->setName (secondNameAndTitle);
    addAndMakeVisible (secondImageList);
    fillSecond (*secondImageList);
    configureRowImageList (*secondImageList, secondNameAndTitle);
    // In a row 300 wide this list covers 245 to 295, so 7 pixels separate it from the right
    // caption's end at 238.
    finishRowImageList (*secondImageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

void SxMobileLabelDualImageListColorPicker::selectItemByName (const juce::String& name)
{
    imageList->selectItemByName (name);
}

// Selects an item in the list that holds the colour row; the colour itself is not passed along
// here.
void SxMobileLabelDualImageListColorPicker::selectSecondItemByName (const juce::String& name)
{
    secondImageList->selectItemByName (name);
}

// Refreshes only the colour row inside the second list, and does nothing when that list has none.
// The selections in both lists stay as they are, so the owner sets them through the two select
// methods.
void SxMobileLabelDualImageListColorPicker::update()
{
    if (secondImageList->pickerRow != nullptr)
        secondImageList->pickerRow->update();
}
