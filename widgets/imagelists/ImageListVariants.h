#pragma once

#include "widgets/imagelists/GenericImageList.h"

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
