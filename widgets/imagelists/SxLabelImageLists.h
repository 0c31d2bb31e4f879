#pragma once

#include "widgets/imagelists/GenericImageList.h"

class SxLabel;
class SxColorPickerImageList;

//==============================================================================
/** Items given as embedded data: parallel arrays of encoded pictures, their byte sizes
    and their names (C strings), and the count. The arrays must outlive the list; the
    names are copied.
*/
struct SxEmbeddedImageItems
{
    int count = 0;
    const void* const* data = nullptr;
    const char* const* names = nullptr;
    const int* sizes = nullptr;

    /** Gives the items to the list (names copied, arrays shared). */
    void applyTo (GenericImageList& list) const;
};

/** The settings every labelled row gives its lists: three columns, 65-px cells, shown as
    one closed-state button, the title; then 50 x 50 and built.
*/
void configureRowImageList (GenericImageList& list, const juce::String& title);

//==============================================================================
/** A 60-pixel settings row: a right-aligned caption and a 50 x 50 image list at the
    right edge. The list reports to its own callback. Message thread.
*/
class SxLabelImageList : public SxComponent
{
public:
    /** Items from embedded data. The options and layout expression go to the list. */
    SxLabelImageList (const juce::String& listName, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, bool showItemNumbers, bool showMarker);

    /** Items from a resource-archive folder. */
    SxLabelImageList (const juce::String& listName, const juce::String& caption, const juce::String& folder, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, bool showItemNumbers, bool showMarker);

    /** Forwarded to the list. */
    virtual void setSelectedIndex (int index);
    virtual void selectItemByName (const juce::String& name);

    void update() override {}

    GenericImageList* imageList = nullptr;
    juce::Label* captionLabel = nullptr;

private:
    void build (const juce::String& listName, const juce::String& caption, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, bool showItemNumbers, bool showMarker, const std::function<void (GenericImageList&)>& fill, const juce::String& title);
};

//==============================================================================
/** A 60-pixel row with two captioned image lists: the first 20 pixels right of its
    caption's text, the second at the right edge. Message thread.
*/
class SxLabelDualImageList : public SxComponent
{
public:
    /** textT is the first list's title and the second list's component name. */
    SxLabelDualImageList (const juce::String& firstListName, const juce::String& firstCaption, const SxEmbeddedImageItems& firstItems, const juce::String& textT, const juce::String& secondCaption, const SxEmbeddedImageItems& secondItems, const juce::String& secondTitle, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    SxLabelDualImageList (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstFolder, const juce::String& textT, const juce::String& secondCaption, const juce::String& secondFolder, const juce::String& secondTitle, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    /** selectItemByName on the first list, then the second. */
    virtual void selectItemByName (const juce::String& name);
    virtual void selectSecondItemByName (const juce::String& name);

    void update() override {}

    GenericImageList* imageList = nullptr;
    GenericImageList* secondImageList = nullptr;
    SxLabel* firstCaptionLabel = nullptr;
    SxLabel* secondCaptionLabel = nullptr;

private:
    void build (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& textT, const juce::String& secondCaption, const juce::String& secondTitle, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, const std::function<void (GenericImageList&)>& fillFirst, const std::function<void (GenericImageList&)>& fillSecond);
};

//==============================================================================
/** A 60-pixel row like SxLabelImageList whose list holds colour swatches under a colour
    row bound to a packed colour. The list keeps its own name, numbers and marker.
    Message thread.
*/
class SxLabelImageListWithColorPickerInImageList : public SxComponent
{
public:
    /** Items from embedded data; colorPointer must outlive the row. */
    SxLabelImageListWithColorPickerInImageList (const juce::String& name, const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    /** Items from a resource-archive folder. */
    SxLabelImageListWithColorPickerInImageList (const juce::String& name, const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, const juce::String& folder, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    /** Whether the colour row's picker offers transparency (once the list has built it). */
    virtual void setShowsTransparency (bool shows);

    /** Forwarded to the list. */
    virtual void setSelectedIndex (int index);
    virtual void selectItemByName (const juce::String& name);

    void update() override {}

    SxColorPickerImageList* imageList = nullptr;
    juce::Label* captionLabel = nullptr;

private:
    void build (const juce::String& caption, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, const std::function<void (GenericImageList&)>& fill, const juce::String& title);
};

//==============================================================================
/** A 60-pixel row like SxLabelDualImageList whose second list holds colour swatches under
    a colour row bound to a packed colour; that list stands 5 pixels from the right edge.
    Message thread.
*/
class SxMobileLabelDualImageListColorPicker : public SxComponent
{
public:
    /** Items from embedded data. secondNameAndTitle names the second list and is its
        title; colorPointer must outlive the row.
    */
    SxMobileLabelDualImageListColorPicker (const juce::String& firstListName, const juce::String& firstCaption, const SxEmbeddedImageItems& firstItems, const juce::String& firstTitle, const juce::String& secondCaption, const SxEmbeddedImageItems& secondItems, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    /** Items from resource-archive folders. */
    SxMobileLabelDualImageListColorPicker (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstFolder, const juce::String& firstTitle, const juce::String& secondCaption, const juce::String& secondFolder, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout);

    /** selectItemByName on the first list, then the second. */
    virtual void selectItemByName (const juce::String& name);
    virtual void selectSecondItemByName (const juce::String& name);

    /** The second list's colour row shows the bound colour (once the list has built it). */
    void update() override;

    GenericImageList* imageList = nullptr;
    SxColorPickerImageList* secondImageList = nullptr;
    SxLabel* firstCaptionLabel = nullptr;
    SxLabel* secondCaptionLabel = nullptr;

private:
    void build (const juce::String& firstListName, const juce::String& firstCaption, const juce::String& firstTitle, const juce::String& secondCaption, const juce::String& secondNameAndTitle, const juce::String& colorRowName, uint32_t* colorPointer, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listLayout, const std::function<void (GenericImageList&)>& fillFirst, const std::function<void (GenericImageList&)>& fillSecond);
};
