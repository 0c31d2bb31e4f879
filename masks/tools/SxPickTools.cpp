/*
 * Two tools that turn a pointer position into an image point for their owner. The eye dropper
 * repaints around the pointer as it moves, and the overlay paint that follows samples the colour
 * there and draws it as a disc; a release hands the point to the callback. The click tool reports
 * a release as a click unless a pinch came between. Events on the tool's own button go to SxTool
 * in every mouse handler, and neither tool reports anything while document or callback is null.
 */
#include "masks/tools/SxPickTools.h"

#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxUiImageNames.h"
#include "effects/layers/SxLayerHost.h"
#include "masks/tools/SxToolPointer.h"
#include "widgets/base/SxKitImages.h"

#include <cmath>

uint32_t SxEyeDropperToolCallback::sampleColour (SxEyeDropperTool*, SxStrokePoint& point)
{
    auto* services = getLayerAppServices();
    auto* host = services != nullptr ? services->getAppLayerCallback() : nullptr;
    const auto* image = host != nullptr ? host->getSourceImage() : nullptr;

    if (image == nullptr)
        return 0;

    // A point from a view without a usable zoom has no place on the picture.
    if (! std::isfinite (point.x) || ! std::isfinite (point.y))
        return 0;

    // The finite test has to come first: a NaN passes through both std::min and std::max
    // unchanged, and converting it to int is undefined.
    point.x = std::max (std::min (point.x, (float) image->width), 0.0f);
    point.y = std::max (std::min (point.y, (float) image->height), 0.0f);
    return image->getPixel ((int) point.x, (int) point.y);
}

//==============================================================================
SxEyeDropperTool::SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                                    SxEyeDropperToolCallback* toolCallbackIn)
    : SxTool (name, normal, over, down), callback (toolCallbackIn)
{
    jassert (callback != nullptr);
}

const juce::Image& SxEyeDropperTool::getCursorImage()
{
    static const juce::Image image = getKitImage (uiImageEyedropperCursor);
    return image;
}

void SxEyeDropperTool::setSelected (bool shouldBeSelected)
{
    SxTool::setSelected (shouldBeSelected);
    const auto& image = getCursorImage();

    if (shouldBeSelected && document != nullptr && image.isValid())
    {
        // Drawn at half the picture's size, pointing with the dropper's tip.
        const int hotY = (int) ((float) image.getHeight() * 0.5f - 1.0f);
        // The hotspot is counted in drawn pixels: a picture 64 high is drawn 32 high, so hotY is
        // 31, its bottom row.
        document->getDocumentComponent().setMouseCursor (juce::MouseCursor (image, 1, hotY, 2.0f));
    }
}

// Reads the live mouse position, because paintOverlay has no event to take it from. Dereferences
// document, so callers test it first.
juce::Point<int> SxEyeDropperTool::pointerInView() const
{
    return document->getDocumentComponent().getMouseXYRelative();
}

void SxEyeDropperTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseMove (e);

    if (document == nullptr)
        return;

    // The area spans the old and the new pointer, so the old swatch is erased as the new one
    // appears. Moving from x 100 to 110 repaints 60 to 150, which holds both discs (110 to 140 and
    // 120 to 150).
    const auto p = pointerInView();
    const int left = std::min (lastPointer.x, p.x) - trailReach, top = std::min (lastPointer.y, p.y) - trailReach;
    const int right = std::max (lastPointer.x, p.x) + trailReach, bottom = std::max (lastPointer.y, p.y) + trailReach;
    document->getDocumentComponent().repaint (left, top, right - left + 1, bottom - top + 1);
    lastPointer = p;
}

void SxEyeDropperTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    if (document == nullptr || callback == nullptr)
        return;

    const SxBounds viewRect { (float) imageRect.getX(), (float) imageRect.getY(), (float) imageRect.getRight() - 1.0f, (float) imageRect.getBottom() - 1.0f };
    callback->paintToolOverlay (this, g, document, viewRect);

    const auto m = pointerInView();
    auto p = document->viewToImagePoint ({ (float) m.x, (float) m.y, 1.0f });
    const auto size = document->getShownImageSize();

    // Written as a negated "inside" test so that NaN coordinates, which fail every comparison,
    // also leave without a swatch.
    if (! (p.x > 0.0f && p.x < (float) size.x && p.y > 0.0f && p.y < (float) size.y))
        return;

    // Keeps the disc inside the view: in a view 800 wide with the pointer at 780, x0 is 764
    // instead of 790 and the disc ends at 794.
    const int x0 = std::min (m.x + 10, document->getDocumentComponent().getWidth() - 36);
    const int y0 = std::max (m.y - 30, 4);
    const uint32_t c = callback->sampleColour (this, p);
    // For example 0x332211ff gives red 0x11, green 0x22, blue 0x33 and full alpha.
    const juce::Colour swatch ((juce::uint8) ((c >> 8) & 0xff), (juce::uint8) ((c >> 16) & 0xff), (juce::uint8) ((c >> 24) & 0xff), (juce::uint8) (c & 0xff));

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    const juce::Rectangle<float> disc ((float) x0, (float) y0, (float) swatchSize, (float) swatchSize);
    g.setColour (swatch);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, 2.0f);
}

void SxEyeDropperTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    if (document == nullptr || callback == nullptr)
        return;

    callback->colourPicked (this, document->viewToImagePoint (eventViewPoint (e)), e.mods.isShiftDown());
}

// Presses on the picture stop here, and drags in mouseDrag, so SxTool sees neither; the pick needs
// only the release.
void SxEyeDropperTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseDown (e);
}

void SxEyeDropperTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseDrag (e);
}

//==============================================================================
SxClickTool::SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                          SxClickToolCallback* toolCallbackIn)
    : SxTool (name, normal, over, down), callback (toolCallbackIn)
{
    jassert (callback != nullptr);
}

void SxClickTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    gestureEnded = false;
    SxTool::mouseDown (e);
}

void SxClickTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    if (document == nullptr || callback == nullptr)
        return;

    // The release that ends a pinch goes to SxTool and sets gestureEnded, so the other finger's
    // release is not taken for a click. The next press clears the flag.
    if (pinchCentre.x != 0.0f && pinchCentre.y != 0.0f && activeTouchCount (*this) >= 1)
    {
        SxTool::mouseUp (e);
        gestureEnded = true;
    }
    else if (! gestureEnded)
    {
        callback->clicked (this, document->viewToImagePoint (eventViewPoint (e)), e.mods.isShiftDown());
    }
}
