// The application component's side of an applied crop: the cut becomes the photo and the
// document is rebuilt around it.

#include "app/GenericAppComponent.h"

#include "core/image/SxImageRgbaBytes.h"

#include <memory>

void GenericAppComponent::installCroppedPhoto (std::unique_ptr<SxImageRgbaBytes> cropped)
{
    if (cropped == nullptr || cropped->isEmpty())
        return;

    // The render worker reads the photo and the preview this replaces.
    if (isRenderRunning())
    {
        auto waiting = std::make_shared<std::unique_ptr<SxImageRgbaBytes>> (std::move (cropped));
        runWhenRenderIdle ([this, waiting]
                           { installCroppedPhoto (std::move (*waiting)); });
        return;
    }

    // The view shows the preview or a composite, never the photo itself: the rebuild hands
    // it the new preview before the old one goes.
    replaceOriginalImage (std::move (cropped));
    rebuildDocument (true);
}
