/*
 * Runs a row that lets the user pick, drop or remove a picture, shows it as a square thumbnail and
 * tells the registered callbacks. The dialog, a drop and setImageFile all lead to loadChosenFile,
 * which decodes the file, shows it through setImage and reports it; removal goes through
 * clearImage. A callback may delete the row, so the reporting loops run over a copy of the
 * callback list and stop once a SafePointer to the row turns null.
 */
#include "widgets/imagelists/SxCustomImageComponent.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

namespace
{
constexpr int thumbnailEdge = 200;
constexpr int previewEdge = 300;

/** A JUCE image with its own pixels (the bridge's view would keep reading the source). */
juce::Image toOwnedJuceImage (const SxImageRgbaBytes& image)
{
    // The software image type keeps the pixels in ordinary memory rather than in a platform image.
    juce::Image owned (juce::Image::ARGB, image.width, image.height, false, juce::SoftwareImageType());
    SxBounds all {};
    image.copyToJuceImage (owned, all, false);
    return owned;
}

// The far edges name the last pixel, not the one after it: 200 x 200 gives 0, 0, 199, 199.
SxBounds wholeBox (int width, int height)
{
    return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
}
} // namespace

// Fits the size to previewEdge with its proportions kept, then adds one to each side. 600 x 400
// gives 301 x 201; 400 x 600 first gives a height of 450, which is too tall, so the width is
// worked out instead and the result is 201 x 301. Smaller pictures are enlarged. The added one
// keeps very flat pictures from reaching zero: 3000 x 1 gives 301 x 1. An empty size yields 0 x 0.
juce::Point<int> getCustomImagePreviewSize (int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return {};

    // 64 bits, because a side times 300 overflows an int from 7158279 upwards.
    const juce::int64 w = width, h = height;
    juce::int64 pw = previewEdge, ph = h * previewEdge / w;

    if (ph > previewEdge)
    {
        pw = w * previewEdge / h;
        ph = previewEdge;
    }

    return { (int) pw + 1, (int) ph + 1 };
}

SxCustomImageComponent::SxCustomImageComponent (const juce::String&, const juce::String& caption)
    : SxComponent ({})
{
    setBounds ("0, 0, left + parent.width, top + 60");

    captionLabel = new juce::Label ("SxLabelColorPickerLabel", caption);
    styleKitCaption (*captionLabel, juce::Justification::centredRight);
    addAndMakeVisible (captionLabel);
    captionLabel->setBounds ("parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    imageButton = new SxImageButton ("SxCustomImageComponentButton");
    addAndMakeVisible (imageButton);
    showThumbnail (getKitImage (uiImageBoxBigDragHere));
    imageButton->setBounds ("parent.width - 50 - 5, 10, left + 50, top + 50");
    imageButton->addListener (this);

    // Over the thumbnail's top-left corner, where it reads as "remove this picture".
    const auto close = getKitImage (uiImageButnClose);
    closeButton = new SxImageButton ("SxCustomImageComponentCloseButton");
    closeButton->setKitImages (false, true, true, close, 1.0f, {}, close, 1.0f, {}, close, 1.0f, {});
    // Added without being shown; it appears once there is a picture to remove.
    addChildComponent (closeButton);
    closeButton->setBounds ("parent.width - 50 - 5 - 9, 1, left + 23, top + 23");
    closeButton->addListener (this);

    auto* border = new SxBorderComponent (juce::Colour (150, 150, 150));
    // The border covers the whole row in front of the buttons, so it has to let clicks through to
    // them.
    border->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
    border->setBounds ("0, 0, left + parent.width, top + parent.height");
    // The border was added later and would otherwise lie over this button.
    closeButton->toFront (false);
}

SxCustomImageComponent::~SxCustomImageComponent()
{
    // The buttons die with the base class, after this part of the row: a focused button
    // would otherwise still report its state to it.
    imageButton->removeListener (this);
    closeButton->removeListener (this);
}

void SxCustomImageComponent::showThumbnail (const juce::Image& image)
{
    imageButton->setKitImages (false, true, true, image, 0.9f, {}, image, 1.0f, {}, image, 1.0f, {});
}

// Null or an empty picture brings back the drag-here image. That path leaves the close button as
// it is; clearImage hides it.
void SxCustomImageComponent::setImage (const SxImageRgbaBytes* image)
{
    if (image == nullptr || image->width <= 0 || image->height <= 0)
    {
        hasImage = false;
        showThumbnail (getKitImage (uiImageBoxBigDragHere));
        return;
    }

    hasImage = true;
    SxImageRgbaBytes square (thumbnailEdge, thumbnailEdge);
    auto box = wholeBox (image->width, image->height);
    // The box starts at the picture's own size and is refitted to the square before it serves as
    // the drawing target; the source box stays the whole picture.
    fillRectCentredOver (box, wholeBox (thumbnailEdge, thumbnailEdge));
    square.drawImage (*image, wholeBox (image->width, image->height), box, 3);
    // The square ends with this method, so the button needs an image with its own pixels.
    showThumbnail (toOwnedJuceImage (square));
    closeButton->setVisible (true);
}

// Works like setImage, but scales the single-channel mask first and turns only the small result
// into RGBA for the button.
void SxCustomImageComponent::setMask (const SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->width <= 0 || mask->height <= 0)
    {
        hasImage = false;
        showThumbnail (getKitImage (uiImageBoxBigDragHere));
        return;
    }

    hasImage = true;
    SxImageAlphaByte square (thumbnailEdge, thumbnailEdge);
    auto box = wholeBox (mask->width, mask->height);
    fillRectCentredOver (box, wholeBox (thumbnailEdge, thumbnailEdge));
    square.drawImage (*mask, wholeBox (mask->width, mask->height), box, 3);
    SxImageRgbaBytes grey (thumbnailEdge, thumbnailEdge);
    grey.copyFromAlphaByte (square);
    showThumbnail (toOwnedJuceImage (grey));
    closeButton->setVisible (true);
}

void SxCustomImageComponent::clearImage()
{
    hasImage = false;
    closeButton->setVisible (false);
    // Only restores the drag-here image; the callbacks are told below, with a null picture and an
    // empty file.
    setMask (nullptr);

    const juce::Component::SafePointer<juce::Component> alive (this);

    // The copy lets a callback register or unregister during the loop, and it stays valid when the
    // row is deleted.
    for (auto* callback : std::vector<SxCustomImageComponentCallback*> (callbacks))
    {
        callback->customImageChosen (nullptr, {});

        if (alive == nullptr)
            return;
    }
}

void SxCustomImageComponent::chooseImage()
{
    // Taken before the dialog opens: browseForFileToOpen blocks while messages are still handled,
    // so the row can be gone when it returns.
    const juce::Component::SafePointer<juce::Component> alive (this);
    juce::FileChooser chooser ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif", useNativeFileChooser);

    if (chooser.browseForFileToOpen())
    {
        if (alive != nullptr)
            loadChosenFile (chooser.getResult(), true);

        return;
    }

    if (alive == nullptr)
        return;

    for (auto* callback : std::vector<SxCustomImageComponentCallback*> (callbacks))
    {
        callback->customImageChooserCancelled();

        if (alive == nullptr)
            return;
    }
}

void SxCustomImageComponent::setImageFile (const juce::String& path, bool notify)
{
    // A relative path becomes an empty File, since juce::File expects absolute ones. It then fails
    // the test below like a missing file does and ends in clearImage.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    if (file.existsAsFile())
        loadChosenFile (file, notify);
    else
        clearImage();
}

void SxCustomImageComponent::loadChosenFile (const juce::File& file, bool notify)
{
    hasImage = true;
    closeButton->setVisible (true);

    // A receiver may delete the row from its report: stop as soon as it is gone.
    const juce::Component::SafePointer<juce::Component> alive (this);

    for (auto* callback : std::vector<SxCustomImageComponentCallback*> (callbacks))
    {
        // Callbacks that do not want pixels get just the file, which saves a decode for them.
        if (! callback->wantsDecodedImage() && notify)
        {
            callback->customImageChosen (nullptr, file);

            if (alive == nullptr)
                return;

            continue;
        }

        // Decoded separately for each callback that wants pixels. The picture is freed at the end
        // of the pass, so a receiver that needs it longer must copy it during the call.
        auto decoded = loadImageFile (file.getFullPathName());

        if (decoded == nullptr || decoded->width <= 0 || decoded->height <= 0)
            continue;

        {
            // A 4000 x 3000 photo becomes a 301 x 226 preview, which setImage then turns into the
            // square thumbnail.
            const auto size = getCustomImagePreviewSize (decoded->width, decoded->height);
            SxImageRgbaBytes preview (size.x, size.y);
            preview.drawImage (*decoded, wholeBox (decoded->width, decoded->height), { 0.0f, 0.0f, (float) (size.x - 1), (float) (size.y - 1) }, 1);
            setImage (&preview);
        }

        if (notify)
        {
            // The file is checked again, so one that vanished since decoding is reported as an
            // empty File beside the picture.
            callback->customImageChosen (decoded.get(), file.existsAsFile() ? file : juce::File());

            if (alive == nullptr)
                return;
        }
    }
}

void SxCustomImageComponent::buttonClicked (juce::Button* button)
{
    if (button == closeButton)
    {
        const juce::Component::SafePointer<juce::Component> alive (this);

        // Removal reaches the callbacks twice: customImageRemoved here, then customImageChosen
        // with a null picture from clearImage.
        for (auto* callback : std::vector<SxCustomImageComponentCallback*> (callbacks))
        {
            callback->customImageRemoved();

            if (alive == nullptr)
                return;
        }

        clearImage();
        return;
    }

    chooseImage();
}

// One file with a matching ending, in upper or lower case, is enough to accept the whole group.
bool SxCustomImageComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        for (const auto* ending : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
            if (path.endsWithIgnoreCase (ending))
                return true;

    return false;
}

void SxCustomImageComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Takes the first file and ignores the others; an empty list does nothing.
    if (! files.isEmpty())
        loadChosenFile (juce::File (files[0]), true);
}
