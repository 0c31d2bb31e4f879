/*
 * Builds a category button from an image button, a picture out of the resource archive, a frame
 * and a placeholder. setCategoryItems() hands a non-empty list to buildButton(), which runs the
 * steps in order; the first item's folder supplies the picture. Drawn and loaded pictures are
 * shared through the image cache. The component needs its size before the build, because the
 * children's bounds are computed from it at that moment.
 */
#include "widgets/controls/CategoryImageList.h"

#include "core/resources/SxResourceArchive.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/buttons/SxButtons.h"

namespace
{
// The key alone finds the picture, so each drawing needs its own key, and a new size or drawing
// under a key still cached has no effect. The image starts fully transparent, so whatever draw
// leaves untouched stays see-through.
juce::Image cachedDrawing (const juce::String& key, int size, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = juce::ImageCache::getFromKey (key);

    if (! image.isValid())
    {
        image = juce::Image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        draw (g);
        juce::ImageCache::addImageWithKey (image, key);
    }

    return image;
}
} // namespace

juce::Image CategoryImageListButton::getOverlayFrameImage()
{
    // The 3-pixel outline leaves 104 x 104 transparent pixels in the middle (110 - 2 x 3).
    return cachedDrawing ("CategoryImageListButton.frame", 110, [] (juce::Graphics& g)
                          {
                              g.setColour (juce::Colour (128, 128, 128));
                              g.drawRect (0, 0, 110, 110, 3); });
}

juce::Image CategoryImageListButton::getPlaceholderImage()
{
    return cachedDrawing ("CategoryImageListButton.placeholder", 108, [] (juce::Graphics& g)
                          {
                              g.fillAll (juce::Colours::black);
                              g.setColour (kitTurquoise);
                              g.drawRect (0, 0, 108, 108, 2); });
}

CategoryImageListButton::CategoryImageListButton()
    : SxComponent ({})
{
}

CategoryImageListButton::~CategoryImageListButton()
{
    stopListeningTo (this, imageButton);
}

void CategoryImageListButton::setCategoryItems (CategoryItems items)
{
    if (! items.empty())
        buildButton (items);
}

void CategoryImageListButton::buildButton (CategoryItems items)
{
    if (items.empty())
        return;

    // The image button comes first, because loadCategoryImage() ends in setButtonImage(), which
    // does nothing while imageButton is null.
    createImageButton (items);
    loadCategoryImage (items);
    addOverlayImage();
    addTempImage();
}

void CategoryImageListButton::setButtonImage (juce::Image image)
{
    if (! image.isValid() || imageButton == nullptr)
        return;

    const auto none = juce::Colours::transparentBlack;
    // The three flags keep the button's size, scale the picture with it and let its proportions
    // change; the last 0 makes transparent pixels take clicks too.
    imageButton->setImages (false, true, false, image, 0.9f, none, image, 0.9f, none, image, 1.0f, none, 0.0f);
}

void CategoryImageListButton::createImageButton (CategoryItems)
{
    // Deleting a JUCE component also takes it out of its parent, and deleting null on the first
    // call does nothing.
    delete imageButton;
    imageButton = new SxImageButton ("ImageButtonClosed");
    imageButton->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    imageButton->addListener (this);
    addAndMakeVisible (imageButton);
}

void CategoryImageListButton::addOverlayImage()
{
    auto* overlay = new juce::ImageComponent();
    overlay->setImage (getOverlayFrameImage(), juce::RectanglePlacement::stretchToFit);
    // In a component 114 wide the frame is 110 wide, the size it was drawn at; other sizes stretch
    // it.
    overlay->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    overlay->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (overlay);
}

void CategoryImageListButton::addTempImage()
{
    auto* placeholder = new juce::ImageComponent ("TempImageComp");
    placeholder->setImage (getPlaceholderImage(), juce::RectanglePlacement::stretchToFit);
    placeholder->setBounds (0, 0, getWidth(), getHeight());
    placeholder->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (placeholder);
}

void CategoryImageListButton::loadCategoryImage (CategoryItems items)
{
    if (items.empty())
        return;

    const auto& folder = items.front().second;
    const auto stored = getResourceArchiveEntryNames (folder, true);

    if (stored.isEmpty())
        return;

    const auto key = getResourceEntryFileName (stored[0]);
    auto image = juce::ImageCache::getFromKey (key);

    if (! image.isValid())
    {
        image = loadResourceArchiveImage (folder, stored[0]);

        // A picture that failed to load is not cached, so a later call tries again.
        if (image.isValid())
            juce::ImageCache::addImageWithKey (image, key);
    }

    setButtonImage (image);
}
