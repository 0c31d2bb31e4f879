#pragma once

#include "widgets/imagelists/GenericImageList.h"

class SxLabelColorPicker;

//==============================================================================
/** An image list whose thumbnails toggle their item in selectedNames instead of picking
    one item: no report, no frame move, no closing. It has no auto-close box.
*/
class MultiSelectionImageList : public GenericImageList
{
public:
    /** The name is not used; owners name the list afterwards. */
    MultiSelectionImageList (const juce::String& name, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& panelBounds);

    void buttonClicked (juce::Button* button) override;
    void buildContents (bool skipItems) override;

    /** The names of the chosen items in the order they were chosen. */
    std::vector<juce::String> selectedNames;
};

//==============================================================================
/** A single strip of composed thumbnails (shadow, picture and number baked into one image
    each) along the bottom of the window. No "Close" button, no auto-close box; the pop-out
    appears without animation.
*/
class SxHorizontalMobileImageList : public GenericImageList
{
public:
    /** The name is not used. */
    explicit SxHorizontalMobileImageList (const juce::String& name);

    void buildContents (bool skipItems) override;
    void buttonClicked (juce::Button* button) override;
    void close() override;

private:
    void buildStripChrome();
    juce::Image composeThumbnail (int index);
};

//==============================================================================
/** A pop-out (or call-out) image list of colour swatches with a colour row above the
    thumbnails, bound to a packed colour. Every dismissal reports the index 350 ms later,
    also when unchanged, so the owner reads the colour that may have changed. Message thread.
*/
class SxColorPickerImageList : public GenericImageList
{
public:
    /** The name is not used; owners name the list afterwards. */
    SxColorPickerImageList (const juce::String& name, const juce::String& colorLabelText, uint32_t* colorValue, bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& panelBounds);

    /** Builds the base grid, then (once) the colour row above the thumbnails, refreshed
        from the bound colour.
    */
    void buildContents (bool skipItems) override;
    /** Refreshes the colour row before opening; Close also reports (the colour may differ). */
    void buttonClicked (juce::Button* button) override;
    /** A click outside closes and reports the index 350 ms later. */
    void dismiss() override;
    /** The call-out box's dismissal reports; everything else as the base list. */
    void controlChanged (juce::Component* control) override;
    /** Forgets the colour row (its parent deletes it), then the base teardown. */
    void destroyContents() override;

    juce::String colorLabelText;
    uint32_t* colorValue;
    SxLabelColorPicker* pickerRow = nullptr; // owned by the pop-out or panel
};
