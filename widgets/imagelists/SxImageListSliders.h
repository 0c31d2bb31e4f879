#pragma once

#include "widgets/colour/SxColorPicker.h"
#include "widgets/imagelists/SxLabelImageLists.h"
#include "widgets/sliders/SxSlider.h"

class MultiSelectionImageList;
class SxColorPickerImageList;

//==============================================================================
// Rows that pair a captioned kit slider with a picture choice: a 50 x 50 closed-state
// image list at the right of the row. Slider changes reach the owner through its slider
// listeners, item choices through the list's own callback, which the owner sets on
// imageList. Rows marked "caption required" are a bare slider when built without a caption;
// their list operations then do nothing. Message thread only.

/** A captioned slider with one image list; boundImageName (set by the owner) names the
    chosen item in the owner's model, and update selects it. Caption required.
*/
class SxLabelImageListSlider : public SxSlider
{
public:
    SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listBounds, bool showItemNumbers, bool showMarker);

    /** Items from a resource-archive folder; compact makes a 50-pixel row with the caption
        beside the slider.
    */
    SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& sourceName, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listBounds, bool showItemNumbers, bool showMarker, bool compact);

    /** The list's selectItemByName. */
    virtual void selectImage (const juce::String& name);

    /** The slider from its bound value, then the item boundImageName names. */
    void update() override;

    /** Registers the listener (a layer) with the slider. */
    void addLayerListener (juce::Slider::Listener* listener) { addSliderListener (listener); }

    GenericImageList* imageList = nullptr;
    juce::String* boundImageName = nullptr;
    juce::Label* label = nullptr;
};

/** A captioned slider with a list that toggles several items. Caption required. */
class SxLabelMultiSelectionImageListSlider : public SxSlider
{
public:
    SxLabelMultiSelectionImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listBounds, bool showItemNumbers, bool showMarker);

    virtual void selectImage (const juce::String& name);
    void update() override;

    /** Registers the listener (a layer) with the slider. */
    void addLayerListener (juce::Slider::Listener* listener) { addSliderListener (listener); }

    MultiSelectionImageList* imageList = nullptr;
    juce::Label* label = nullptr;
};

/** A captioned slider with a list of colour swatches under a colour row bound to a packed
    colour; the row is 5 pixels narrower than its parent. Caption required.
*/
class SxLabelImageListSliderWithColorPickerInImageList : public SxSlider
{
public:
    /** colorPointer must outlive the row; pickerName captions the colour row. */
    SxLabelImageListSliderWithColorPickerInImageList (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& pickerName, uint32_t* colorPointer, const SxEmbeddedImageItems& items, const juce::String& title, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& listBounds);

    /** Does nothing: this row selects through selectSecondImage. */
    virtual void selectImage (const juce::String& name);

    /** The list's selectItemByName. */
    virtual void selectSecondImage (const juce::String& name);

    /** The list, then the slider from its bound value. */
    void update() override;

    /** Registers the listener (a layer) with the slider. */
    void addLayerListener (juce::Slider::Listener* listener) { addSliderListener (listener); }

    SxColorPickerImageList* imageList = nullptr;
    juce::Label* label = nullptr;
};

/** A captioned slider with two image lists (65 and 5 pixels from the right edge). */
class SxLabelDualImageListSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxEmbeddedImageItems& firstItems, const juce::String& firstTitle, const SxEmbeddedImageItems& secondItems, const juce::String& secondTitle, bool optionFlag);

    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& firstSource, const juce::String& firstTitle, const juce::String& secondSource, const juce::String& secondTitle, bool optionFlag);

    virtual void selectImage (const juce::String& name);
    virtual void selectSecondImage (const juce::String& name);

    /** The slider only. */
    void update() override;
    void colorPicked (juce::Component*, uint32_t) override {}

    /** Registers the listener (a layer) with the slider. */
    void addLayerListener (juce::Slider::Listener* listener) { addSliderListener (listener); }

    GenericImageList* imageList = nullptr;
    GenericImageList* secondImageList = nullptr;
    juce::Label* label = nullptr;
    SxControlChangedCallback* changeCallback = nullptr;

private:
    void build (const juce::String& caption, bool optionFlag, const std::function<void (GenericImageList&)>& fillFirst, const juce::String& firstTitle, const std::function<void (GenericImageList&)>& fillSecond, const juce::String& secondTitle);
};

/** Two captioned sliders side by side and an image list. Caption required. */
class SxLabelImageListTwoSliders : public SxSlider
{
public:
    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const SxEmbeddedImageItems& items, const juce::String& title, bool optionFlag);

    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, const juce::String& sourceName, const juce::String& title, bool optionFlag);

    virtual void selectImage (const juce::String& name);

    /** Both sliders from their bound values. */
    void update() override;
    void setEnabledAndRestyle (bool enabled) override;

    void setSecondValuePointer (float* pointer);

    /** Registers the listener (a layer) with both sliders. */
    void addLayerListener (juce::Slider::Listener* listener);

    GenericImageList* imageList = nullptr;
    SxSliderBase* secondSlider = nullptr;
    juce::Label* label = nullptr;
    juce::Label* secondaryLabel = nullptr;

private:
    void build (juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, bool optionFlag, const std::function<void (GenericImageList&)>& fill, const juce::String& title);
};

/** A captioned slider with a colour chip and an image list. A picked colour is written
    into colorPointer, changeCallback hears of the chip, and the row refreshes.
*/
class SxColorChipImageListSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, const SxEmbeddedImageItems& items, const juce::String& title, bool optionFlag);

    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, const juce::String& sourceName, const juce::String& title, bool optionFlag);

    virtual void selectImage (const juce::String& name);

    /** The slider, then the chip from colorPointer. */
    void update() override;
    void colorPicked (juce::Component* source, uint32_t colour) override;

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }

    /** Registers the listener (a layer) with the slider. */
    void addLayerListener (juce::Slider::Listener* listener);

    GenericImageList* imageList = nullptr;
    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* changeCallback = nullptr;
    uint32_t* colorPointer = nullptr;
    juce::Label* label = nullptr;

private:
    void build (const juce::String& name, const juce::String& caption, bool optionFlag, const std::function<void (GenericImageList&)>& fill, const juce::String& title);
};
