#pragma once

#include "widgets/base/SxComponent.h"

#include <utility>
#include <vector>

class SxImageButton;

/** A category: a display text (not used by the button) and a resource-archive folder. */
using CategoryItems = std::vector<std::pair<juce::String, juce::String>>;

//==============================================================================
/** The interfaces a category strip and its sliding page implement (button clicks, timers,
    change messages, async updates, keys); no behaviour of their own. Message thread.
*/
class CategoryStripInterfaces : public SxComponent,
                                public juce::Button::Listener,
                                public juce::MultiTimer,
                                public juce::ChangeListener,
                                public juce::AsyncUpdater,
                                public SxControlChangedCallback,
                                public juce::KeyListener
{
public:
    CategoryStripInterfaces()
        : SxComponent ({}) {}

    void controlChanged (juce::Component*) override {}
};

/** A strip of category buttons: implemented by a concrete strip. */
class CategoryImageList : public CategoryStripInterfaces
{
};

/** The sliding page of thumbnails of a category strip: implemented by a concrete page. */
class CategoryImageListSlideComponent : public CategoryStripInterfaces
{
};

//==============================================================================
/**
    One square category button showing the first picture of the category's resource
    archive folder in a grey frame over a placeholder. Message thread.
*/
class CategoryImageListButton : public SxComponent,
                                public juce::Button::Listener
{
public:
    CategoryImageListButton();
    ~CategoryImageListButton() override;

    /** Builds the button when there is at least one item; an empty list changes nothing. */
    virtual void setCategoryItems (CategoryItems items);

    /** With at least one item: a new image button, its picture, the frame and the
        placeholder (a second call replaces the button but adds a second frame and
        placeholder).
    */
    virtual void buildButton (CategoryItems items);

    /** A valid image becomes the button's picture for all three states (opacities 0.9,
        0.9, 1), stretched with the button.
    */
    virtual void setButtonImage (juce::Image image);

    /** Deletes an existing image button and adds a new one ("ImageButtonClosed") 2 pixels
        inside the button.
    */
    virtual void createImageButton (CategoryItems items);

    /** The 110 x 110 grey frame over the picture, not taking clicks. */
    virtual void addOverlayImage();

    /** The 108 x 108 placeholder ("TempImageComp") over the whole button, not taking clicks. */
    virtual void addTempImage();

    /** The first picture of the first item's folder, through the image cache under its
        file name; a missing archive or folder leaves the button without pictures.
    */
    virtual void loadCategoryImage (CategoryItems items);

    void buttonClicked (juce::Button*) override {}

    /** The frame and placeholder pictures (drawn once, kept in the image cache). */
    static juce::Image getOverlayFrameImage();
    static juce::Image getPlaceholderImage();

    SxImageButton* imageButton = nullptr; // a child
};
