/*
 * Shows a picture in a view that can be zoomed and scrolled, and converts points between view and
 * picture. One zoom and one offset pair drive everything: view = zoom * picture + offset. The
 * setters keep premultiplied display copies of the picture, its original, an overlay and a mask
 * tint, and paint stacks those copies. Changed pixels therefore show only after a setter or
 * repaintImageRegion has refreshed the copy. Those methods take the message manager lock first and
 * then the member lock that paint also takes. Mouse events go to an interceptor if one is set,
 * otherwise to the tool.
 */
#include "app/GenericAppDocument.h"

#include "app/GenericAppComponent.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "widgets/animation/SxEasing.h"
#include "widgets/base/SxKitImages.h"

#include <cmath>

namespace
{
/** Writes the box of source (clipped; empty: all of it) premultiplied into target, which
    has source's size. Opaque pixels keep their exact bytes. */
void copyPremultiplied (const SxImageRgbaBytes& source, juce::Image& target, const SxBounds& area)
{
    // The upper limits are the last valid indexes, since boxes here include their right and bottom
    // edges: a box from 0 to 9 covers ten pixels.
    auto box = area;
    box.clipTo ({ 0.0f, 0.0f, (float) (source.width - 1), (float) (source.height - 1) });
    const int x0 = (int) box.left, y0 = (int) box.top, x1 = (int) box.right, y1 = (int) box.bottom;

    // A box wholly outside the picture leaves nothing to copy, and a bitmap of negative size must
    // not be requested.
    if (x1 < x0 || y1 < y0)
        return;

    // The bitmap starts at x0, y0 of the target, which is why its lines and pixels are counted
    // from 0 below while the source is read at its full position.
    const juce::Image::BitmapData bitmap (target, x0, y0, x1 - x0 + 1, y1 - y0 + 1, juce::Image::BitmapData::writeOnly);

    for (int y = y0; y <= y1; ++y)
    {
        // Source pixels are four bytes in the order alpha, red, green, blue.
        const auto* in = reinterpret_cast<const uint8_t*> (source.getLinePointer (y) + x0);
        auto* out = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y - y0));

        for (int x = 0; x <= x1 - x0; ++x, in += 4)
        {
            out[x].setARGB (in[0], in[1], in[2], in[3]);
            // JUCE draws ARGB images premultiplied: red 200 at alpha 128 is stored as about 100.
            out[x].premultiply();
        }
    }
}

/** Refreshes target from source: only the area (clipped) when given and the size is
    unchanged, otherwise a whole new copy.
*/
void refreshDisplayCopy (juce::Image& target, const SxImageRgbaBytes& source, const SxBounds* area)
{
    // With an unchanged size the existing image is overwritten in place, which spares an
    // allocation for each small update.
    if (target.isValid() && target.getWidth() == source.width && target.getHeight() == source.height)
    {
        copyPremultiplied (source, target, area != nullptr ? *area : SxBounds::empty());

        // Tells listeners that hold something derived from these pixels, such as a cached texture,
        // that the contents changed.
        if (auto* data = target.getPixelData())
            data->sendDataChangeMessage();

        return;
    }

    target = GenericAppDocument::makeDisplayCopy (source);
}

/** Takes a counted reference to next and lets go of the one held in slot. */
void exchangeReference (SxImageRgbaBytes*& slot, SxImageRgbaBytes* next)
{
    // Setting the same picture again leaves its count untouched.
    if (slot == next)
        return;

    // The new reference is taken before the old one is dropped, so next cannot disappear if the
    // old picture was what kept it alive.
    if (next != nullptr)
        next->retain();

    if (slot != nullptr)
        slot->release();

    slot = next;
}

// Refuses zero, negative, infinite and NaN zooms; converting from view to picture divides by the
// zoom.
bool isUsableZoom (float z) noexcept
{
    return std::isfinite (z) && z > 0.0f;
}
} // namespace

juce::Image GenericAppDocument::makeDisplayCopy (const SxImageRgbaBytes& source)
{
    if (source.isEmpty())
        return {};

    // The new image is not cleared, so the copy that follows has to fill every pixel.
    juce::Image copy (juce::Image::ARGB, source.width, source.height, false, juce::SoftwareImageType());
    copyPremultiplied (source, copy, SxBounds::empty());
    return copy;
}

GenericAppDocument::GenericAppDocument()
{
    setName ("GenericAppDocument");

    auto* hint = new juce::ImageComponent();
    hint->setImage (getKitImage (uiImageDragImageHere), juce::RectanglePlacement::stretchToFit);
    hint->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hint);
    // The bounds are an expression on the parent's size, so the 273-pixel hint stays centred when
    // the view is resized.
    hint->setBounds ("(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 273, top + 273");
    placeholder = hint;
}

GenericAppDocument::~GenericAppDocument()
{
    // Timers stop first so that no callback meets a half-dismantled document. The two counted
    // references are then returned, and the children are deleted by hand because a JUCE component
    // does not delete its own.
    stopTimer (animationTimerId);
    stopTimer (pendingRepaintTimerId);
    exchangeReference (originalImage, nullptr);
    exchangeReference (overlayImage, nullptr);
    maskOverlay = nullptr;
    deleteAllChildren();
    activeMouseEvents.clear();
}

//==============================================================================
void GenericAppDocument::setImage (SxImageRgbaBytes* newImage)
{
    // The order of the two locks matters. Paint runs on the message thread and waits for the inner
    // lock; a worker that held the inner lock while waiting for the message manager would block
    // both for good.
    const juce::MessageManagerLock mml;
    const juce::ScopedLock sl (lock);

    // An original belongs to the previous picture and would hide the new one in paint. The nested
    // call takes both locks again, which is allowed on the thread that holds them.
    setOriginalImage (nullptr);
    // The drag hint goes with the first call, even one that passes null; on later calls the
    // pointer is null and the delete does nothing.
    delete placeholder;
    placeholder = nullptr;
    image = newImage;

    if (image == nullptr)
        displayImage = {};
    else
        refreshDisplayCopy (displayImage, *image, nullptr);

    repaint();
}

// Shows original in place of the working picture until null is passed or the picture is changed
// through setImage or repaintImageRegion.
void GenericAppDocument::setOriginalImage (SxImageRgbaBytes* original)
{
    const juce::MessageManagerLock mml;
    const juce::ScopedLock sl (lock);

    // Without this return, every repaintImageRegion call would end in a repaint of the whole view,
    // since it always clears the original first.
    if (original == nullptr && originalImage == nullptr)
        return;

    exchangeReference (originalImage, original);

    if (originalImage == nullptr)
        originalDisplayImage = {};
    else
        refreshDisplayCopy (originalDisplayImage, *originalImage, nullptr);

    repaint();
}

// Area limits the refresh to the part that changed. It is ignored when the overlay's size differs
// from the current copy, which is then rebuilt whole.
void GenericAppDocument::setOverlayImage (SxImageRgbaBytes* overlay, const SxBounds* area)
{
    const juce::MessageManagerLock mml;
    const juce::ScopedLock sl (lock);

    exchangeReference (overlayImage, overlay);

    if (overlayImage == nullptr)
        overlayDisplayImage = {};
    else
        refreshDisplayCopy (overlayDisplayImage, *overlayImage, area);

    repaint();
}

// Expects a mask that is neither null nor empty, which setMaskOverlay checks before calling. It
// turns the mask's one byte per pixel into a coloured picture that paint can lay over the image.
void GenericAppDocument::rebuildMaskTint (const SxBounds* area)
{
    if (maskTint == nullptr || maskTint->width != maskOverlay->width || maskTint->height != maskOverlay->height)
    {
        maskTint = std::make_unique<SxImageRgbaBytes> (maskOverlay->width, maskOverlay->height);
        // A new tint has no earlier contents to keep, so the whole mask is converted whatever area
        // was asked for.
        area = nullptr;
    }

    int x0 = 0, y0 = 0, x1 = maskOverlay->width - 1, y1 = maskOverlay->height - 1;

    if (area != nullptr)
    {
        auto box = *area;
        box.clipTo ({ 0.0f, 0.0f, (float) x1, (float) y1 });
        x0 = (int) box.left, y0 = (int) box.top, x1 = (int) box.right, y1 = (int) box.bottom;
    }

    // Red at alpha 89 where the mask is full, fading with it.
    for (int y = y0; y <= y1; ++y)
    {
        const auto* in = maskOverlay->getLinePointer (y);
        auto* out = reinterpret_cast<uint8_t*> (maskTint->getLinePointer (y));

        for (int x = x0; x <= x1; ++x)
        {
            // Alpha comes first, as copyPremultiplied reads it. A mask value of 255 gives 89, 128
            // gives 44 and 0 leaves the picture untouched.
            out[x * 4] = (uint8_t) (in[x] * 89 / 255);
            out[x * 4 + 1] = 255;
            out[x * 4 + 2] = 0;
            out[x * 4 + 3] = 0;
        }
    }

    refreshDisplayCopy (maskDisplayImage, *maskTint, area);
}

void GenericAppDocument::setMaskOverlay (SxImageAlphaByte* mask, const SxBounds* area)
{
    const juce::MessageManagerLock mml;
    const juce::ScopedLock sl (lock);

    maskOverlay = mask;

    if (maskOverlay == nullptr || maskOverlay->isEmpty())
    {
        // Dropping the display copy is what hides the tint: paint tests only whether that copy is
        // valid.
        maskTint.reset();
        maskDisplayImage = {};
    }
    else
    {
        rebuildMaskTint (area);
    }

    repaint();
}

// Call this after pixels of the current picture were changed in place. It copies the changed box
// into the display image and repaints just the matching part of the view.
void GenericAppDocument::repaintImageRegion (const SxBounds& area)
{
    const juce::MessageManagerLock mml;
    const juce::ScopedLock sl (lock);

    if (image == nullptr)
        return;

    setOriginalImage (nullptr);
    auto box = area;
    box.clipTo (getImageBounds());
    refreshDisplayCopy (displayImage, *image, &box);

    // The right and bottom edges are inclusive, so one is added before scaling. At zoom 2 and
    // offset 10, columns 5 to 8 become view pixels 20 to 28, which is four columns of two pixels.
    const float x0 = zoom * std::floor (box.left) + offsetX, y0 = zoom * std::floor (box.top) + offsetY;
    const float x1 = std::ceil (zoom * std::ceil (box.right + 1.0f) + offsetX);
    const float y1 = std::ceil (zoom * std::ceil (box.bottom + 1.0f) + offsetY);
    repaint ((int) x0, (int) y0, (int) (x1 - x0), (int) (y1 - y0));

    // Paints at once, so progress shows even while the message thread stays busy and would not
    // reach the queued repaint.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

//==============================================================================
SxBounds GenericAppDocument::getImageBounds() const
{
    if (image == nullptr)
        return { 0.0f, 0.0f, 0.0f, 0.0f };

    // The edges are inclusive: a picture 100 pixels wide gives a right edge of 99. Without a
    // picture the box is all zeros, which reads the same as a single pixel.
    return { 0.0f, 0.0f, (float) (image->width - 1), (float) (image->height - 1) };
}

SxStrokePoint GenericAppDocument::getImageSize() const
{
    SxStrokePoint size;
    size.x = image != nullptr ? (float) image->width : 0.0f;
    size.y = image != nullptr ? (float) image->height : 0.0f;
    size.pressure = 1.0f;
    return size;
}

float GenericAppDocument::getImageScale() const
{
    if (image == nullptr)
        return 1.0f;

    // The longer side relative to 1024 pixels: 2048 x 1000 gives 2, 512 x 512 gives 0.5.
    return (float) juce::jmax (image->width, image->height) / 1024.0f;
}

SxStrokePoint GenericAppDocument::imageToViewPoint (const SxStrokePoint& p) const noexcept
{
    auto out = p;
    out.x = zoom * p.x + offsetX;
    out.y = zoom * p.y + offsetY;
    return out;
}

// The inverse of imageToViewPoint. The zoom is not tested here, so a zoom of 0 yields infinite or
// NaN coordinates that the caller has to expect.
SxStrokePoint GenericAppDocument::viewToImagePoint (const SxStrokePoint& p) const noexcept
{
    auto out = p;
    out.x = p.x / zoom - offsetX / zoom;
    out.y = p.y / zoom - offsetY / zoom;
    return out;
}

SxBounds GenericAppDocument::imageToViewRect (const SxBounds& r) const noexcept
{
    return { zoom * r.left + offsetX, zoom * r.top + offsetY, zoom * r.right + offsetX, zoom * r.bottom + offsetY };
}

SxBounds GenericAppDocument::viewToImageRect (const SxBounds& r) const noexcept
{
    return { r.left / zoom - offsetX / zoom, r.top / zoom - offsetY / zoom, r.right / zoom - offsetX / zoom, r.bottom / zoom - offsetY / zoom };
}

uint32_t GenericAppDocument::getImagePixelAtViewPoint (const SxStrokePoint& viewPoint) const noexcept
{
    // A zoom of 0 (or one that is not finite) maps no view point onto the picture.
    if (image == nullptr || ! isUsableZoom (zoom))
        return 0;

    const auto p = viewToImagePoint (viewPoint);

    // Negative values are refused before the cast, because -0.5 would be cut to 0 and read the
    // edge column. The 0 returned for a miss looks the same as a fully transparent black pixel.
    if (! std::isfinite (p.x) || ! std::isfinite (p.y) || p.x < 0.0f || p.y < 0.0f || p.x >= (float) image->width || p.y >= (float) image->height)
        return 0;

    return image->getPixel ((int) p.x, (int) p.y);
}

uint32_t GenericAppDocument::getImagePixelAtViewPoint (float viewX, float viewY) const
{
    SxStrokePoint p;
    p.x = viewX;
    p.y = viewY;
    return getImagePixelAtViewPoint (p);
}

juce::Point<float> GenericAppDocument::viewToImagePosition (float viewX, float viewY) const
{
    SxStrokePoint p;
    p.x = viewX;
    p.y = viewY;
    const auto inImage = viewToImagePoint (p);
    return { inImage.x, inImage.y };
}

namespace
{
/** The picture's inclusive box fitted into its zoomed size, centred at the origin. */
SxBounds fittedImageBox (const SxImageRgbaBytes& image, float zoom)
{
    // The zoomed size is cut to whole pixels before the inclusive edge is formed: 101 pixels at
    // zoom 0.5 make 50.5, cut to 50, so the area's right edge is 49.
    SxBounds fitted { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };
    const SxBounds area { 0.0f, 0.0f, (float) ((int) ((float) image.width * zoom) - 1), (float) ((int) ((float) image.height * zoom) - 1) };
    fitRectCentredInside (fitted, area);
    return fitted;
}
} // namespace

juce::Rectangle<int> GenericAppDocument::getImageViewRectangle() const
{
    if (image == nullptr || ! isUsableZoom (zoom))
        return {};

    // Inclusive edges: at zoom 1 a 100-pixel-wide picture covers 100 view pixels.
    const auto fitted = fittedImageBox (*image, zoom);
    // The fitted edge and the offset are cut to whole pixels separately. The offset then cancels
    // out of the width and height, and the picture does not change size by a pixel while it is
    // scrolled by fractions.
    const int left = (int) fitted.left + (int) offsetX, top = (int) fitted.top + (int) offsetY;
    const int right = (int) fitted.right + (int) offsetX, bottom = (int) fitted.bottom + (int) offsetY;
    return { left, top, right - left + 1, bottom - top + 1 };
}

// The same box as getImageViewRectangle, but with inclusive edges and the fractions of the offset
// kept.
SxBounds GenericAppDocument::getImageViewBounds() const
{
    if (image == nullptr || ! isUsableZoom (zoom))
        return { 0.0f, 0.0f, 0.0f, 0.0f };

    const auto fitted = fittedImageBox (*image, zoom);
    return { fitted.left + offsetX, fitted.top + offsetY, fitted.right + offsetX, fitted.bottom + offsetY };
}

juce::Point<int> GenericAppDocument::getShownImageSize() const
{
    return image == nullptr ? juce::Point<int>() : juce::Point<int> (image->width, image->height);
}

//==============================================================================
void GenericAppDocument::viewChanged()
{
    // To be called once zoom and offsets all have their new values, because the tool may read them
    // from its own viewChanged.
    repaint();

    if (tool != nullptr)
        tool->viewChanged();
}

void GenericAppDocument::setZoomAndOffset (float newZoom, float newOffsetX, float newOffsetY)
{
    zoom = newZoom;
    offsetX = newOffsetX;
    offsetY = newOffsetY;
    viewChanged();
}

namespace
{
// One row of the zoom tables: the limit the current zoom is compared with and the zoom that
// follows.
struct ZoomStep
{
    float limit, zoom;
};
} // namespace

float GenericAppDocument::nextZoomOut (float z) noexcept
{
    // Limits rise, so the first one not below z decides: 1.0 gives 0.75, and the in-between value
    // 0.6 gives 0.5. Everything up to 0.25 ends at 0.125.
    for (const auto s : { ZoomStep { 0.25f, 0.125f }, ZoomStep { 0.5f, 0.25f }, ZoomStep { 0.75f, 0.5f }, ZoomStep { 1.0f, 0.75f }, ZoomStep { 2.0f, 1.0f }, ZoomStep { 4.0f, 2.0f }, ZoomStep { 8.0f, 4.0f }, ZoomStep { 16.0f, 8.0f } })
        if (z <= s.limit)
            return s.zoom;

    return 16.0f;
}

float GenericAppDocument::nextZoomIn (float z) noexcept
{
    // Limits fall here, so the first one not above z decides: 1.0 gives 2.0, and 0.6 gives 0.75.
    // Everything from 4 upwards gives 8.
    for (const auto s : { ZoomStep { 4.0f, 8.0f }, ZoomStep { 2.0f, 4.0f }, ZoomStep { 1.0f, 2.0f }, ZoomStep { 0.75f, 1.0f }, ZoomStep { 0.5f, 0.75f }, ZoomStep { 0.25f, 0.5f }, ZoomStep { 0.125f, 0.25f } })
        if (z >= s.limit)
            return s.zoom;

    return 0.125f;
}

juce::Point<float> GenericAppDocument::getOffsetForZoom (float z) const noexcept
{
    const float halfW = (float) getWidth() / 2.0f, halfH = (float) getHeight() / 2.0f;

    // With an unusable zoom there is no centre point to keep, so the picture itself is centred.
    if (! isUsableZoom (zoom))
        return { halfW - (float) getShownImageSize().x * z / 2.0f, halfH - (float) getShownImageSize().y * z / 2.0f };

    // Keeps the picture point at the view's centre in place. In a view 800 wide, going from zoom 1
    // at offset 100 to zoom 2 gives (100 - 400) * 2 + 400 = -200; picture column 300 is at view
    // position 400 both before and after.
    return { (offsetX - halfW) / zoom * z + halfW, (offsetY - halfH) / zoom * z + halfH };
}

void GenericAppDocument::applyZoomAboutCentre (float newZoom)
{
    // Worked out before zoom is overwritten, since getOffsetForZoom needs the old value.
    const auto offset = getOffsetForZoom (newZoom);
    zoom = newZoom;
    offsetX = offset.x;
    offsetY = offset.y;
}

void GenericAppDocument::zoomOut()
{
    applyZoomAboutCentre (nextZoomOut (zoom));
    viewChanged();
}

void GenericAppDocument::zoomIn()
{
    applyZoomAboutCentre (nextZoomIn (zoom));
    viewChanged();
}

void GenericAppDocument::setZoom (float newZoom, bool animate)
{
    // NaN fails every comparison in nextZoomIn and would come out as a zoom of 0.125.
    if (std::isnan (newZoom))
        return;

    const float snapped = nextZoomIn (newZoom);

    if (animate)
    {
        const auto size = getShownImageSize();
        // The animated way ends with the picture centred in the view, while the direct way below
        // keeps the current centre point and then limits the offsets.
        startZoomAnimation (snapped, ((float) getWidth() - (float) size.x * snapped) / 2.0f, ((float) getHeight() - (float) size.y * snapped) / 2.0f);
        return;
    }

    applyZoomAboutCentre (snapped);
    clampOffsets();
    viewChanged();
}

void GenericAppDocument::animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool animate)
{
    // A zoom of 0 or one that is not finite would make every later conversion divide by it.
    if (! isUsableZoom (newZoom) || ! isUsableZoom (zoom))
        return;

    if (! animate)
        return setZoom (newZoom, false);

    // The picture point under viewPoint stays where it is.
    const float k = newZoom / zoom;
    // From zoom 1 to 2 with offset 100 and the pointer at 300, the new offset is 300 - 200 * 2 =
    // -100, and picture column 200 is still at view position 300.
    startZoomAnimation (newZoom, viewPoint.x - (viewPoint.x - offsetX) * k, viewPoint.y - (viewPoint.y - offsetY) * k);
}

void GenericAppDocument::fitInWindow (bool animate)
{
    const auto size = getShownImageSize();

    if (size.x <= 0 || size.y <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The tighter side decides, with five percent left free. A 2000 x 1000 picture in a 1000 x 500
    // view gets zoom 0.475, is 950 x 475 on screen and sits at 25, 12.5.
    const float fit = juce::jmin ((float) getWidth() * 0.95f / (float) size.x, (float) getHeight() * 0.95f / (float) size.y);
    const float x = ((float) getWidth() - (float) size.x * fit) / 2.0f, y = ((float) getHeight() - (float) size.y * fit) / 2.0f;

    if (animate)
        startZoomAnimation (fit, x, y);
    else
        setZoomAndOffset (fit, x, y);
}

void GenericAppDocument::actualSize()
{
    const auto size = getShownImageSize();

    if (size.x <= 0 || size.y <= 0)
        return;

    // A picture larger than the view gets a negative offset and is cut equally on both sides: 1000
    // pixels in a view of 800 start at -100.
    setZoomAndOffset (1.0f, ((float) getWidth() - (float) size.x) / 2.0f, ((float) getHeight() - (float) size.y) / 2.0f);
}

// Moves the picture but keeps at least scrollMargin pixels of it within the view on each axis.
// Delta is changed for the caller: an axis that hit its limit comes back as 0.
void GenericAppDocument::scrollBy (juce::Point<float>& delta)
{
    const auto size = getShownImageSize();
    const auto limitAxis = [] (float& offset, float& d, float viewSize, float imageSize)
    {
        // The picture's left or top edge may not pass the far side of the view less the margin.
        // The offset is set to that limit and the step dropped, so the addition at the end changes
        // nothing.
        if (offset + d >= viewSize - scrollMargin)
        {
            d = 0.0f;
            offset = viewSize - scrollMargin;
        }

        // The opposite limit: the picture's right or bottom edge has to stay at least the margin
        // inside the near side.
        if (imageSize + offset + d <= scrollMargin)
        {
            d = 0.0f;
            offset = scrollMargin - imageSize;
        }

        offset += d;
    };

    limitAxis (offsetX, delta.x, (float) getWidth(), (float) size.x * zoom);
    limitAxis (offsetY, delta.y, (float) getHeight(), (float) size.y * zoom);
    repaint();
}

void GenericAppDocument::scrollBy (int dx, int dy)
{
    juce::Point<float> delta ((float) dx, (float) dy);
    scrollBy (delta);
}

void GenericAppDocument::clampOffsets()
{
    // A scroll by nothing still runs both limits, which pulls offsets that are out of range back
    // in.
    juce::Point<float> none;
    scrollBy (none);
}

void GenericAppDocument::startZoomAnimation (float targetZoom, float targetOffsetX, float targetOffsetY)
{
    // Starts from the values shown now, so a call during a running animation continues from the
    // current position. Changes are stored as differences because easeValue takes a start and a
    // change.
    animation = {};
    animation.startZoom = zoom;
    animation.startX = offsetX;
    animation.startY = offsetY;
    animation.changeZoom = targetZoom - zoom;
    animation.changeX = targetOffsetX - offsetX;
    animation.changeY = targetOffsetY - offsetY;
    animation.targetZoom = targetZoom;
    startTimer (animationTimerId, animationIntervalMs);
}

void GenericAppDocument::stepAnimation()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (! animation.started)
    {
        // The clock starts at the first tick and not at the request, so a delay before that tick
        // does not swallow the beginning of the movement.
        animation.started = true;
        animation.startTime = now;
    }

    // The unsigned difference stays right when the millisecond counter wraps around, and the limit
    // keeps a late tick from overshooting the target.
    animation.elapsed = (int) juce::jmin<juce::uint32> (now - animation.startTime, (juce::uint32) animationDurationMs);
    const auto t = (float) animation.elapsed, d = (float) animationDurationMs;
    const bool finished = animation.elapsed >= animationDurationMs;

    // The last step lands on the target zoom itself, not on start + change.
    zoom = finished ? animation.targetZoom : easeValue (1, t, animation.startZoom, animation.changeZoom, d);
    // Offsets are cut to whole pixels at every step, the last one included, so the final offset
    // can differ from the requested one by a fraction.
    offsetX = (float) (int) easeValue (1, t, animation.startX, animation.changeX, d);
    offsetY = (float) (int) easeValue (1, t, animation.startY, animation.changeY, d);

    if (finished)
        stopTimer (animationTimerId);

    viewChanged();
}

void GenericAppDocument::timerCallback (int timerId)
{
    if (timerId == animationTimerId)
        return stepAnimation();

    if (timerId == pendingRepaintTimerId)
    {
        // Stopped on its first tick, which makes this timer fire once per start. The flag then
        // decides whether there is still something to flush.
        stopTimer (pendingRepaintTimerId);

        if (pendingRepaint)
        {
            const juce::MessageManagerLock mml;

            if (auto* peer = getPeer())
                peer->performAnyPendingRepaintsNow();

            pendingRepaint = false;
        }
    }
}

void GenericAppDocument::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // The buttons are told apart by component name, so renaming one disconnects it here.
    if (button->getName() == "zoomOutButton")
        zoomOut();
    else if (button->getName() == "zoomInButton")
        zoomIn();
}

//==============================================================================
void GenericAppDocument::paintShadow (juce::Graphics& g, juce::Rectangle<int> r)
{
    // r's right and bottom are one past the inclusive edges the shadow is measured from.
    const int lx = r.getX() + 5, ty = r.getY() + 5, rx = r.getRight() - 1 - 3, by = r.getBottom() - 1 - 3;
    // Stretches a whole piece into the given box, whatever the piece's own size.
    const auto draw = [&g] (const SxUiImageName& name, int x, int y, int w, int h)
    {
        const auto piece = getKitImage (name);
        g.drawImage (piece, x, y, w, h, 0, 0, piece.getWidth(), piece.getHeight());
    };

    const auto corner = getKitImage (uiImageDocShadowUpL);
    // The pieces are drawn at half their pixel size, and the upper left corner's measure serves
    // for all four corners and the thickness of the edges.
    const int dw = corner.getWidth() / 2, dh = corner.getHeight() / 2;
    g.setOpacity (0.7f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    draw (uiImageDocShadowUpL, lx - dw, ty - dh, dw, dh);
    draw (uiImageDocShadowUpR, rx, ty - dh, dw, dh);
    draw (uiImageDocShadowLowL, lx - dw, by, dw, dh);
    draw (uiImageDocShadowLowR, rx, by, dw, dh);
    draw (uiImageDocShadowCntrT, lx, ty - dh, rx - lx, dh);
    draw (uiImageDocShadowCntrB, lx, by, rx - lx, dh);
    draw (uiImageDocShadowCntrL, lx - dw, ty, dw, by - ty);
    draw (uiImageDocShadowCntrR, rx, ty, dw, by - ty);
    // The context is not saved here, so full opacity has to be restored for the drawing that
    // follows.
    g.setOpacity (1.0f);
}

void GenericAppDocument::paintBackdrop (juce::Graphics& g, juce::Rectangle<int> r)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colour (120, 120, 120));
    g.fillRect (r);

    // The 8 x 8 checkerboard as one tiled fill: JUCE's own checkerboard fills every cell as
    // an anti-aliased shape, which costs more than the whole rest of the paint.
    static const juce::Image tile = []
    {
        juce::Image cells (juce::Image::ARGB, 16, 16, true, juce::SoftwareImageType());
        juce::Graphics tg (cells);
        const auto light = juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f), dark = juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f);

        for (int i = 0; i < 4; ++i)
        {
            // Cells 0 and 3 are light, 1 and 2 dark, which makes the 2 x 2 pattern repeat without
            // a seam.
            tg.setColour (((i & 1) ^ (i >> 1)) == 0 ? light : dark);
            tg.fillRect ((i & 1) * 8, (i >> 1) * 8, 8, 8);
        }

        return cells;
    }();

    // The tiling is anchored at the picture's corner, so the pattern moves with the picture when
    // it is scrolled.
    g.setTiledImageFill (tile, r.getX(), r.getY(), 1.0f);
    g.fillRect (r);

    auto colour = juce::Colour (255, 255, 255).withAlpha ((juce::uint8) 0);

    if (auto* app = getAppComponentAccess())
    {
        if (auto* settings = app->getUserSettings())
        {
            const auto channel = [settings] (const char* key, int fallback)
            { return (juce::uint8) juce::jlimit (0, 255, settings->getIntValue (key, fallback)); };
            // The user's background colour lies over the checkerboard. Its alpha defaults to 0, so
            // the pattern shows until a colour is set. Stored values are limited before the cast,
            // which would otherwise turn 300 into 44.
            colour = juce::Colour (channel ("backgroundColor.red", 255), channel ("backgroundColor.green", 255), channel ("backgroundColor.blue", 255), channel ("backgroundColor.alpha", 0));
        }
    }

    g.setColour (colour);
    g.fillRect (r);
}

void GenericAppDocument::paintSelectedLayerOverlay (juce::Graphics& g, juce::Rectangle<int> r)
{
    auto* app = getAppComponent();
    auto* layers = app != nullptr ? app->getLayerManager() : nullptr;

    if (layers == nullptr)
        return;

    const auto selected = layers->getSelectedLayers();

    // Only a single selected layer draws its overlay; with none or several selected nothing is
    // added.
    if (selected.size() != 1 || selected.front() == nullptr)
        return;

    // JUCE rectangles end one past their last pixel, while these boxes include it, hence the minus
    // one.
    const SxBounds drawn { (float) r.getX(), (float) r.getY(), (float) (r.getRight() - 1), (float) (r.getBottom() - 1) };
    const SxBounds bounds { 0.0f, 0.0f, (float) (getWidth() - 1), (float) (getHeight() - 1) };
    selected.front()->paintOnDocument (g, this, drawn, bounds);
}

// Draws from back to front: the tool's lower pass, shadow, backdrop, picture, overlay, mask tint,
// selected layer, the tool's upper pass and last the paint callback. Without a picture none of it
// runs, the callback included.
void GenericAppDocument::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);

    if (image == nullptr)
        return;

    const bool toolPaints = tool != nullptr && tool->isToolSelected();

    if (toolPaints)
    {
        // The tool is given this document even when its painting is suppressed; only its two
        // drawing passes are left out.
        tool->setDocumentComponent (this);

        if (! suppressToolPaint)
            tool->paintBelowImage (g);
    }

    const auto r = getImageViewRectangle();
    paintShadow (g, r);
    paintBackdrop (g, r);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // A held original replaces the picture, but the overlay and the mask tint are still drawn on
    // top of it.
    g.drawImage (originalDisplayImage.isValid() ? originalDisplayImage : displayImage, r.toFloat());

    if (overlayDisplayImage.isValid())
        g.drawImage (overlayDisplayImage, r.toFloat());

    if (maskDisplayImage.isValid())
        g.drawImage (maskDisplayImage, r.toFloat());

    paintSelectedLayerOverlay (g, r);

    if (toolPaints && ! suppressToolPaint)
        tool->paintOverlay (g, r);

    if (paintCallback != nullptr)
        paintCallback->paintDocument (*this, g);
}

void GenericAppDocument::resized()
{
    // The picture keeps its place relative to the view's centre.
    if (! previousSize.isEmpty())
    {
        // Half of the growth goes to each side: widening the view from 800 to 1000 moves the
        // picture 100 pixels right. The first call has no earlier size and only records one.
        offsetX += (float) (getWidth() - previousSize.getWidth()) / 2.0f;
        offsetY += (float) (getHeight() - previousSize.getHeight()) / 2.0f;
    }

    previousSize = getLocalBounds();
}

//==============================================================================
void GenericAppDocument::mouseDown (const juce::MouseEvent& e)
{
    // An interceptor takes the event entirely: the press is not recorded and the tool does not
    // hear of it.
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseDown (e);

    // One entry is kept for each pressed source, so several fingers can be told apart. It is
    // recorded even when no tool takes the mouse.
    activeMouseEvents.push_back (e);

    if (toolTakesMouse())
    {
        tool->setDocumentComponent (this);
        tool->mouseDown (e);
    }
}

void GenericAppDocument::mouseDrag (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseDrag (e);

    for (auto it = activeMouseEvents.begin(); it != activeMouseEvents.end(); ++it)
    {
        if (it->source == e.source)
        {
            // A JUCE mouse event cannot be assigned, so the entry is erased and a new one put in
            // the same place, which keeps the order of the presses. The loop has to end here
            // because its iterator is no longer valid.
            activeMouseEvents.insert (activeMouseEvents.erase (it), e);
            break;
        }
    }

    if (toolTakesMouse())
        tool->mouseDrag (e);
}

void GenericAppDocument::mouseUp (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseUp (e);

    // A release always ends its press, picture or not: a press kept from a click on the
    // empty view would later read as a second finger.
    if (activeMouseEvents.size() > 1)
        activeMouseEvents.remove_if ([&e] (const juce::MouseEvent& m)
                                     { return m.source == e.source; });
    else
        activeMouseEvents.clear();

    if (toolTakesMouse())
        tool->mouseUp (e);
}

// Moves without a pressed button are passed on but leave the list of presses alone.
void GenericAppDocument::mouseMove (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseMove (e);

    if (toolTakesMouse())
        tool->mouseMove (e);
}

void GenericAppDocument::mouseEnter (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseEnter (e);

    if (toolTakesMouse())
        tool->mouseEnter (e);
}

void GenericAppDocument::mouseExit (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseExit (e);

    if (toolTakesMouse())
        tool->mouseExit (e);
}
