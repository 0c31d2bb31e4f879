#pragma once

#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"

class ImageListButton;
class SxCallOutBox;

//==============================================================================
/** The 300 x 300 preview shown in a call-out while the mouse rests on a thumbnail: the
    button's normal image stretched over a dark field.
*/
class ImageListButtonHoverOverComponent : public SxColorComponent
{
public:
    ImageListButtonHoverOverComponent (const juce::String& name, ImageListButton* button);

    ImageListButton* button;
};

//==============================================================================
/** A thumbnail button that shows a larger preview of its image in a call-out while the
    mouse is over it. One preview exists at a time for the whole program; it goes on mouse
    exit, on a click, after 10 seconds, when another preview opens, and with its button.
    A dismissed preview's call-out is deleted at once. Message thread only.
*/
class ImageListButton : public SxImageButton,
                        public juce::MultiTimer
{
public:
    explicit ImageListButton (const juce::String& name);

    /** Closes a preview that still shows, then deletes the preview component. */
    ~ImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    /** Deletes the showing preview's call-out (when there is one) and clears
        activeHoverCallOut. Message thread.
    */
    static void dismissActivePreview();

    /** The preview call-out showing anywhere in the program, or null (also once the
        application deleted it with its other children).
    */
    static juce::Component::SafePointer<SxCallOutBox> activeHoverCallOut;

    std::unique_ptr<ImageListButtonHoverOverComponent> hoverComponent;

    static constexpr int previewTimer = 1;
    static constexpr int previewMs = 10000;

private:
    void closePreview();
};
