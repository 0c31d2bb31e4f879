/*
 * Holds the one pointer through which the widget kit reaches the application, and builds on the
 * view's zoom and offset to place images. The pointer is not owned, and it is null until a
 * component registers.
 */
#include "widgets/base/SxAppAccess.h"

#include "core/geometry/SxTransform.h"

namespace
{
SxAppComponentAccess* currentApp = nullptr;
}

SxAppComponentAccess* getAppComponentAccess() noexcept
{
    return currentApp;
}

void setAppComponentAccess (SxAppComponentAccess* app) noexcept
{
    currentApp = app;
}

bool isArrowKeyHeld()
{
    if (currentApp == nullptr)
        return false;

    for (const int code : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        if (currentApp->isKeyHeld (code))
            return true;

    return false;
}

juce::AffineTransform SxAppDocumentAccess::getPlacementDrawTransform (const SxTransform& placement, int imageWidth, int imageHeight) const
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};

    // The view's offset is where the picture's origin lands.
    const auto origin = imageToViewPoint ({});
    const float zoom = getZoom();
    const float width = placement.size.x * zoom, height = placement.size.y * zoom;

    // The turn pivots on the scaled image's own centre, so it must come before the move. With zoom
    // 2, origin x 10, centre x 80 and width 100, the move is 10 + (80 - 50) * 2 = 70.
    return juce::AffineTransform::scale (width / (float) imageWidth, height / (float) imageHeight)
        .rotated ((float) -placement.orientation, width * 0.5f, height * 0.5f)
        .translated (origin.x + (placement.center.x - placement.size.x * 0.5f) * zoom,
                     origin.y + (placement.center.y - placement.size.y * 0.5f) * zoom);
}
