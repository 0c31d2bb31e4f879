#pragma once

#include "widgets/base/SxComponent.h"

#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxImageButton;

//==============================================================================
/** What an owner of a custom image row hears. Not deleted through this interface. */
class SxCustomImageComponentCallback
{
public:
    /** False: the receiver only wants the chosen file, never a decoded image. */
    virtual bool wantsDecodedImage() { return true; }

    /** An image was chosen (the decoded image, owned by the row and deleted when the call
        returns; null when the receiver wants no image or the row was cleared) with its
        file (empty when it no longer exists or the row was cleared). Message thread.
    */
    virtual void customImageChosen (SxImageRgbaBytes*, juce::File) {}

    /** The file chooser was dismissed without a file. */
    virtual void customImageChooserCancelled() {}

    /** The user removed the image with the close button. */
    virtual void customImageRemoved() {}

protected:
    ~SxCustomImageComponentCallback() = default;
};

/** The size of the preview a decoded w x h image is drawn into before its thumbnail is
    made: 300 along the longer side (integer arithmetic), plus one pixel each way.
*/
juce::Point<int> getCustomImagePreviewSize (int width, int height) noexcept;

//==============================================================================
/** A 60-pixel row with a caption and a 50 x 50 thumbnail button for an image of the
    user's own: a click opens the "Image Selection" chooser, an image file may be dropped
    on the row. The chosen file is decoded synchronously (upright by its EXIF orientation,
    within the loader's size limits), shown as a centre-cropped square and handed to every
    callback. A small close button over the thumbnail's corner removes it. Message thread.
*/
class SxCustomImageComponent : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget
{
public:
    /** The name is not applied (the row stays unnamed); caption is shown right-aligned. */
    SxCustomImageComponent (const juce::String& name, const juce::String& caption);
    ~SxCustomImageComponent() override;

    /** Shows a square, centre-cropped thumbnail of the image and the close button; null
        shows the placeholder (the close button keeps its visibility).
    */
    void setImage (const SxImageRgbaBytes* image);

    /** The same for a mask, shown in grey. */
    void setMask (const SxImageAlphaByte* mask);

    /** Forgets the image: placeholder, close button hidden, and every callback hears of a
        null image with an empty file.
    */
    void clearImage();

    /** Opens the chooser as a click on the thumbnail does (runs a modal loop). */
    void chooseImage();

    /** loadChosenFile when the file exists, clearImage otherwise. */
    void setImageFile (const juce::String& path, bool notify);

    /** Decodes the file for each callback that wants images, shows a preview of it and,
        with notify, reports it. A file that does not decode leaves the thumbnail as it was
        and is reported to nobody who wants images.
    */
    void loadChosenFile (const juce::File& file, bool notify);

    void buttonClicked (juce::Button* button) override;

    /** True when any path ends with "JPG", "PNG", "JPEG", "TIF" or "TIFF" (any case). */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Loads the first path (only the first counts) and reports it. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Receivers, in order of registration; owners append themselves. Not owned. */
    std::vector<SxCustomImageComponentCallback*> callbacks;

    bool hasImage = false;
    SxImageButton* closeButton = nullptr;
    juce::Label* captionLabel = nullptr;
    SxImageButton* imageButton = nullptr;

    /** The operating system's file dialog; off, JUCE's own (which runs anywhere). */
    static inline bool useNativeFileChooser = true;

private:
    void showThumbnail (const juce::Image& image);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCustomImageComponent)
};
