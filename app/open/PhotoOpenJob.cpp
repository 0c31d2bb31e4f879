/*
 * Runs an open as a chain of steps on one PhotoOpenWork: decode, shrink, preview, working copy.
 * Each step uses the image the one before it left, so the preview and the working copy both come
 * from the shrunk photo. The cancel flag is looked at between steps, not inside them. PhotoOpenJob
 * adds only the thread and the overlay.
 */
#include "app/open/PhotoOpenJob.h"

#include "app/GenericAppComponent.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxImagePersistence.h"

#include <new>

juce::Point<int> fitPreviewSize (juce::Rectangle<float> box, int photoWidth, int photoHeight)
{
    const SxBounds limit { 0.0f, 0.0f, box.getWidth(), box.getHeight() };
    // Bounds are inclusive, so a span is the pixel count less one. A 401 x 201 photo has spans 400
    // and 200; in a box with spans 200 and 200 it fits as 200 and 100, which gives 201 x 101
    // pixels.
    SxBounds fitted { 0.0f, 0.0f, (float) (photoWidth - 1), (float) (photoHeight - 1) };
    fitRectCentredInside (fitted, limit);

    // A photo one pixel wide or high keeps its zero span: the other one still fits the box.
    const int w = juce::jlimit (1, (int) limit.right + 1, (int) (fitted.right - fitted.left) + 1);
    const int h = juce::jlimit (1, (int) limit.bottom + 1, (int) (fitted.bottom - fitted.top) + 1);
    return { w, h };
}

SxRef<SxImageRgbaBytes> makePreviewPhoto (const SxImageRgbaBytes& photo, juce::Rectangle<float> box, bool areaAverage)
{
    const auto size = fitPreviewSize (box, photo.width, photo.height);
    auto preview = SxRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (size.x, size.y));
    preview->drawImage (photo, { 0.0f, 0.0f, (float) (photo.width - 1), (float) (photo.height - 1) }, { 0.0f, 0.0f, (float) (size.x - 1), (float) (size.y - 1) }, areaAverage ? 3 : 1);
    return preview;
}

//==============================================================================
void PhotoOpenWork::run()
{
    try
    {
        // Success needs a non-empty image as well as a true return, which is what lets the steps
        // below dereference photo.image.
        decoded = decodePhotoFile (file, photo) && photo.image != nullptr && ! photo.image->isEmpty();
    }
    catch (const std::bad_alloc&)
    {
        decoded = false;
    }

    if (! decoded || cancel)
        return;

    auto& image = *photo.image;

    try
    {
        if (maximumSide > 0 && (image.width > maximumSide || image.height > maximumSide))
        {
            SxBounds fitted { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };
            fitRectCentredInside (fitted, { 0.0f, 0.0f, (float) (maximumSide - 1), (float) (maximumSide - 1) });
            image.resize ((int) (fitted.right - fitted.left) + 1, (int) (fitted.bottom - fitted.top) + 1, 4);
        }
    }
    catch (const std::bad_alloc&)
    {
        // photo may still hold an image here, so a reader of the results must go by decoded.
        decoded = false;
        return;
    }

    if (cancel)
        return;

    try
    {
        preview = makePreviewPhoto (image, previewBox, areaAverage);
    }
    catch (const std::bad_alloc&)
    {
        // Only the preview is given up: decoded stays true and the working copy is still handled
        // below.
        preview.reset();
    }

    // A larger photo opens without a working copy, and one left from the previous photo
    // must not stand in for it.
    if (workingCopyName.isEmpty() || cancel)
        return;

    if (image.width <= GenericAppComponent::maxWorkingCopySide && image.height <= GenericAppComponent::maxWorkingCopySide)
        image.saveToCacheFile (workingCopyName);
    else
        deleteCacheFile (workingCopyName);
}

//==============================================================================
PhotoOpenJob::PhotoOpenJob (PhotoOpenWork& openWork)
    : ThreadedActivityWindow (message, 10000), work (openWork)
{
}

PhotoOpenJob::~PhotoOpenJob()
{
    // The worker calls this class's run(), so it has to end while the derived part still exists;
    // waiting in the base destructor would be too late.
    waitUntilFinished();
}

void PhotoOpenJob::run()
{
    work.run();
}
