#pragma once

#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"

#include <memory>

class PresetImageList;
class PresetImageListButton;

//==============================================================================
/** The kit's image-list button used as a plain image button with a tool tip: the
    strips' segments and the small delete and favourite buttons. Unlike a thumbnail of a
    kit image list it opens no preview of its own picture.
*/
class PresetPlainImageButton : public ImageListButton
{
public:
    explicit PresetPlainImageButton (const juce::String& name);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

//==============================================================================
/** The larger picture of a preset shown in a call-out while the mouse rests on its
    thumbnail: 300 x 300, the preset's name over its picture stretched to 300 x 278 on
    a dark field. It owns its children.
*/
class PresetImageButtonHoverOverComponent : public SxColorComponent
{
public:
    /** Builds the panel for the thumbnail (not owned): its normal image and the text of
        its name label.
    */
    PresetImageButtonHoverOverComponent (const juce::String& name, PresetImageListButton* thumbnail);
    ~PresetImageButtonHoverOverComponent() override;

    PresetImageListButton* thumbnail;
    juce::Label* nameLabel = nullptr; // child "presetHoverOverLabel"
    juce::ImageComponent* picture = nullptr; // child
};

//==============================================================================
/** A rendered preview kept for a preset file (the thumbnail renderer's picture). */
class PresetRenderedCacheImage
{
public:
    PresetRenderedCacheImage (const juce::Image& image, const juce::File& file);
    virtual ~PresetRenderedCacheImage();

    juce::Image image;
    juce::File file;
};

//==============================================================================
/** One square thumbnail of the preset list: the preset's picture scaled to cover the
    button. While the mouse is over it, a hover panel with the larger picture and the
    name opens in a call-out box above it; one such box exists in the whole program. The
    box closes on mouse exit, on a click, after 10 seconds, when another thumbnail opens
    its own and when the thumbnail is deleted; closing deletes the box first and then the
    panel, so neither outlives the other. Message thread only.
*/
class PresetImageListButton : public SxScaleToFillImageButton,
                              public juce::MultiTimer
{
public:
    /** A thumbnail named name (the list uses the preset index), without file drops. */
    explicit PresetImageListButton (const juce::String& name);

    /** Closes the open hover box (unless the application is quitting) and deletes the
        panel.
    */
    ~PresetImageListButton() override;

    /** Opens this thumbnail's hover panel (when the owner list shows them and the
        application component exists), closing any other first; it closes by itself after
        10 seconds.
    */
    void mouseEnter (const juce::MouseEvent&) override;

    /** Closes the hover box when one is open. */
    void mouseExit (const juce::MouseEvent&) override;

    /** Does nothing: a drag scrolls the list (the list hears it), it never drags the button. */
    void mouseDrag (const juce::MouseEvent&) override {}

    /** Nothing at all while the owner list suppresses clicks (after a drag, a long press
        or an edit-mode change); otherwise closes the hover box and clicks as a button.
    */
    void mouseUp (const juce::MouseEvent&) override;

    void timerCallback (int timerId) override;

    /** Dismisses and deletes the open hover box (wherever it shows), then deletes this
        thumbnail's panel.
    */
    void closeHoverBox();

    /** The hover box open anywhere in the program, or null. */
    static SxCallOutBox* getOpenHoverBox() noexcept;

    juce::File presetFile;
    PresetImageList* ownerList = nullptr;
    juce::Label* nameLabel = nullptr; // the "presetLabel" under the thumbnail; not owned
    std::unique_ptr<PresetImageButtonHoverOverComponent> hoverPanel;

    static constexpr int hoverTimer = 1;
    static constexpr int hoverMs = 10000;
};
