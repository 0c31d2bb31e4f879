#pragma once

#include "widgets/base/SxComponent.h"

#include <cstdint>
#include <vector>

//==============================================================================
/** A rounded-rectangle button in given packed kit colours, with an optional centred
    caption. Reports through its juce::Button listeners.
*/
class SxRoundRectangleButton : public juce::Button,
                               public SxUpdateComponent
{
public:
    SxRoundRectangleButton (const juce::String& name, const juce::String& labelText, const juce::String& tooltip, int cornerSize, uint32_t outlineColor, uint32_t pressedOutlineColor, uint32_t fillColor, uint32_t pressedFillColor);
    ~SxRoundRectangleButton() override;

    /** Pressed: the pressed fill and a 1.5-pixel pressed outline; otherwise the fill and a
        1-pixel outline. Hovering changes nothing.
    */
    void paintButton (juce::Graphics& g, bool over, bool down) override;

    int cornerSize;
    uint32_t outlineColor, pressedOutlineColor, fillColor, pressedFillColor;
    juce::String labelText;
    juce::Label* label = nullptr; // a child, or null without a caption
};

//==============================================================================
/** An image button whose pictures come by name from the application's images. */
class SxImageButton : public juce::ImageButton,
                      public SxUpdateComponent
{
public:
    explicit SxImageButton (const juce::String& name);
    ~SxImageButton() override;

    /** Stores the picture name, then reloadImages. */
    void setNormalImageName (const juce::String& name);
    void setOverImageName (const juce::String& name);

    /** When both names are set and both pictures are found (under the kit's folder prefix):
        normal = the normal picture, over = down = the over picture, opacity 1, stretched with
        the button. Otherwise the images stay as they were.
    */
    void reloadImages();

    /** juce::ImageButton::setImages, also remembering the arguments for subclasses that draw
        the images themselves.
    */
    void setKitImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges, bool preserveImageProportions, const juce::Image& normal, float normalOpacity, juce::Colour normalOverlay, const juce::Image& over, float overOpacity, juce::Colour overOverlay, const juce::Image& down, float downOpacity, juce::Colour downOverlay, float hitTestAlphaThreshold = 0.0f);

    bool isPressed = false;
    juce::String normalImageName, overImageName;

protected:
    struct StateLook
    {
        float opacity = 1.0f;
        juce::Colour overlay;
    };

    StateLook normalLook, overLook, downLook;
    bool scaleImages = true, keepProportions = true;
};

//==============================================================================
/** The kit's three-slice button (left cap, stretched centre, right cap) in the dark or
    the cyan set, with an optional caption; the cyan set shows only while enabled.
*/
class SxThreeImageButton : public juce::Button,
                           public SxUpdateComponent
{
public:
    SxThreeImageButton (const juce::String& name, const juce::String& labelText, bool useActiveImages);
    ~SxThreeImageButton() override;

    /** Changes enablement, then reloads the six images: the cyan set only when
        useActiveImages is on and the button is now enabled.
    */
    void setEnabled (bool shouldBeEnabled) override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    /** The caption label, or null. */
    juce::Label* getLabel() const noexcept { return label; }

    juce::Image leftImage, centreImage, rightImage, activeLeftImage, activeCentreImage, activeRightImage;
    bool highlighted = false;
    bool useActiveImages;
    juce::String labelText;
    juce::Label* label = nullptr;

protected:
    void loadImages();
    void paintSlices (juce::Graphics& g, bool over, bool down);
};

/** The three-slice button with a right arrow at its right end and a gold caption. */
class SxRightArrowThreeImageButton : public SxThreeImageButton
{
public:
    SxRightArrowThreeImageButton (const juce::String& name, const juce::String& labelText);
    ~SxRightArrowThreeImageButton() override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    juce::Image arrowImage, arrowDownImage;
};

//==============================================================================
/** A press-and-hold image button that reports its press, its release and leaving it while
    pressed to the application component's controlChanged.
*/
class SxOriginalButton : public juce::ImageButton,
                         public SxUpdateComponent
{
public:
    explicit SxOriginalButton (const juce::String& name);
    ~SxOriginalButton() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isPressed = false;

private:
    void report();

    // The library reports no exit while the button is held, so leaving is seen in the drag.
    bool pointerInside = false;
};

//==============================================================================
/** Told of a file dropped onto a button. */
class SxFileDropCallback
{
public:
    virtual ~SxFileDropCallback() = default;

    /** The first of the dropped files. Message thread. */
    virtual void fileDropped (const juce::File& file) = 0;
};

/** An image button whose picture covers the whole button (cropped at its edges, not
    squeezed), optionally accepting dropped photos. Built by the preset strip's buttons.
*/
class SxScaleToFillImageButton : public SxImageButton,
                                 public juce::FileDragAndDropTarget
{
public:
    explicit SxScaleToFillImageButton (const juce::String& name);

    /** Draws the current state's image covering the button (nothing for an empty image). */
    void paintButton (juce::Graphics& g, bool over, bool down) override;

    /** True when drops are accepted and a name ends with JPG, PNG, JPEG, TIF or TIFF (any
        case).
    */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Tells fileDropCallback of the first dropped file. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Where the image was drawn last. */
    juce::Rectangle<int> getDrawnImageBounds() const noexcept { return drawnImageBounds; }

    bool acceptsFileDrop = false;
    SxFileDropCallback* fileDropCallback = nullptr;

private:
    juce::Rectangle<int> drawnImageBounds;
};

//==============================================================================
/** A row that holds one or two tool buttons over the tool-holder background, with a
    caption.
*/
class SxToolHoldingComponent : public SxComponent
{
public:
    /** With a null first component the row stays empty and unplaced. */
    SxToolHoldingComponent (const juce::String& name, const juce::String& labelText, juce::Component* first, juce::Component* second);
    ~SxToolHoldingComponent() override;

    /** A hook for subclasses; does nothing. */
    virtual void toolsChanged() {}

    std::vector<juce::Component*> heldComponents;
};
