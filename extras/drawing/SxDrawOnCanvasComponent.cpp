/*
 * Turns mouse gestures into dabs in a borrowed grey image and mirrors that image in a JUCE image
 * for painting. A press starts a stroke and a drag adds evenly spaced points; for each one the
 * point is recorded in canvas coordinates, stamped in target coordinates, and the touched box is
 * copied to the display. The stroke list, the target's bytes and the display are three separate
 * states, so replacing the list does not redraw the target until redrawStrokes() runs. A release
 * hands the whole list to the callback.
 */
#include "extras/drawing/SxDrawOnCanvasComponent.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/image/SxImageAlphaByte.h"
#include "filters/brush/SxBrush.h"

#include <cmath>
#include <cstring>

namespace
{
std::unique_ptr<SxBrush> makeDrawingBrush (float diameter)
{
    return std::make_unique<SxBrush> (diameter, 1.0f, 1.0f);
}

// A drag event far outside a small spacing could otherwise ask for millions of dabs.
constexpr int maxDabsPerEvent = 1 << 16;
} // namespace

SxDrawOnCanvasComponent::SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* cb)
    : SxComponent (name), callback (cb), brush (makeDrawingBrush (15.0f))
{
    brush->buildTip();
}

SxDrawOnCanvasComponent::~SxDrawOnCanvasComponent() = default;

//==============================================================================
void SxDrawOnCanvasComponent::setTarget (SxImageAlphaByte* image)
{
    target = image;

    if (target != nullptr)
        target->toJuceImage (displayImage);
}

void SxDrawOnCanvasComponent::setStrokes (SxStrokeList newStrokes)
{
    strokes = std::move (newStrokes);
    refresh();
}

// Pixels and strokes are emptied together; if the strokes stayed, a later redrawStrokes() would
// bring the drawing back. The memset relies on one byte per pixel with rows that follow each other
// without padding.
void SxDrawOnCanvasComponent::clear()
{
    if (target != nullptr && ! target->isEmpty())
        std::memset (target->pixels, 255, (size_t) target->width * (size_t) target->height);

    strokes.clear();
    refresh();
}

void SxDrawOnCanvasComponent::refresh()
{
    if (target == nullptr)
        return;

    // The same size again (a clear or a redraw): the display is overwritten in place
    // rather than allocated anew, which for a large target costs more than the copy.
    if (displaySizeMatches())
        copyToDisplay (0, 0, target->width - 1, target->height - 1);
    else
        target->toJuceImage (displayImage);

    repaint();
}

// Guards the in-place copies: copyToDisplay() does no bounds checks, so a display left from a
// target of another size must not reach it.
bool SxDrawOnCanvasComponent::displaySizeMatches() const noexcept
{
    return target != nullptr && ! target->isEmpty() && displayImage.isValid()
           && displayImage.getWidth() == target->width && displayImage.getHeight() == target->height;
}

// All four edges are inclusive, hence the + 1 in the sizes: left 3 and right 5 copy three columns.
// The caller keeps the box inside both images, and the display must hold 32-bit ARGB pixels.
void SxDrawOnCanvasComponent::copyToDisplay (int left, int top, int right, int bottom)
{
    const juce::Image::BitmapData data (displayImage, left, top, right - left + 1, bottom - top + 1,
                                        juce::Image::BitmapData::writeOnly);

    for (int y = top; y <= bottom; ++y)
    {
        const uint8_t* source = target->getLinePointer (y) + left;
        auto* line = data.getLinePointer (y - top);

        for (int x = 0; x <= right - left; ++x)
        {
            const uint8_t v = source[x];
            reinterpret_cast<juce::PixelARGB*> (line + x * data.pixelStride)->setARGB (255, v, v, v);
        }
    }
}

void SxDrawOnCanvasComponent::setBrushSize (float size)
{
    // NaN fails both comparisons inside jlimit and would come out as the diameter. Other values
    // are limited before they are truncated, so 0.3 gives 1 and 15.9 gives 15.
    if (std::isnan (size))
        return;

    brush = makeDrawingBrush (std::trunc (juce::jlimit (1.0f, maxBrushSize, size)));
}

//==============================================================================
juce::Point<float> SxDrawOnCanvasComponent::getTargetScale() const noexcept
{
    if (target == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return {};

    return { (float) target->width / (float) getWidth(), (float) target->height / (float) getHeight() };
}

int SxDrawOnCanvasComponent::tipWidth()
{
    return brush->getScaledTip (1.0f)->width;
}

float SxDrawOnCanvasComponent::getDabSpacing()
{
    return (float) tipWidth() / 7.0f;
}

juce::Point<float> SxDrawOnCanvasComponent::getDabReach()
{
    // With a tip 15 wide, r is 7 + 1 = 8 target pixels. Over a target twice the canvas's size that
    // makes a reach of 4 canvas pixels. A scale of 0 would divide by zero, so r itself is used
    // then.
    const auto r = (float) (tipWidth() / 2 + 1);
    const auto scale = getTargetScale();

    // The tip keeps its size in target pixels: r target pixels are r / scale canvas pixels,
    // so the box covers the dab, and no more, over a target of any size.
    auto reach = [r] (float s) { return s > 0.0f ? r / s : r; };
    return { reach (scale.x), reach (scale.y) };
}

SxBounds SxDrawOnCanvasComponent::dabBox (const SxStrokePoint& c)
{
    const auto reach = getDabReach();
    return { c.x - reach.x, c.y - reach.y, c.x + reach.x, c.y + reach.y };
}

// Needs a target, which both callers have checked. The stored point stays in canvas coordinates;
// just the copy is scaled, and its other fields go to the brush unchanged.
void SxDrawOnCanvasComponent::stamp (const SxStrokePoint& p)
{
    const auto scale = getTargetScale();
    auto mapped = p;
    mapped.x = p.x * scale.x;
    mapped.y = p.y * scale.y;
    eraseBrushDab (*target, nullptr, mapped, *brush, 1.0f);
}

//==============================================================================
void SxDrawOnCanvasComponent::beginStrokeAt (juce::Point<float> position)
{
    if (! drawingEnabled || target == nullptr)
        return;

    SxStrokePoint point;
    point.x = position.x;
    point.y = position.y;
    strokes.push_back ({ point });
    stamp (point);
    dirtyBounds = dabBox (point);
    showRegion (dirtyBounds);
}

void SxDrawOnCanvasComponent::mouseDown (const juce::MouseEvent& e)
{
    beginStrokeAt (e.position);
}

void SxDrawOnCanvasComponent::mouseDrag (const juce::MouseEvent& e)
{
    extendStrokeTo (e.position);
}

void SxDrawOnCanvasComponent::extendStrokeTo (juce::Point<float> position)
{
    if (! drawingEnabled || target == nullptr)
        return;

    // The list was emptied during the gesture (Clear): the drag begins a new stroke.
    if (strokes.empty() || strokes.back().empty())
    {
        if (! strokes.empty())
            strokes.pop_back();

        beginStrokeAt (position);
        return;
    }

    auto& stroke = strokes.back();
    // A copy, because push_back in the loop below may move the stroke's points and leave a
    // reference dangling.
    const auto last = stroke.back();
    SxStrokePoint current = last;
    current.x = position.x;
    current.y = position.y;

    const float d = distanceBetween (last, current);
    const float spacing = getDabSpacing();
    auto box = dabBox (current);

    if (d >= spacing)
    {
        // A tip 15 wide gives a spacing of about 2.14, so a move of 10 pixels makes 4 dabs, the
        // last at about 8.57. The remaining 1.43 is not lost: the next event measures from that
        // last dab. The limit is applied while the count is still a float, since converting a huge
        // float to int is undefined.
        const auto n = (int) juce::jmin ((float) maxDabsPerEvent, std::floor (d / spacing));

        for (int i = 1; i <= n; ++i)
        {
            auto p = last;
            const float t = (float) i * spacing / d;
            p.x = last.x + t * (current.x - last.x);
            p.y = last.y + t * (current.y - last.y);
            stroke.push_back (p);
            stamp (p);
            unionBounds (box, dabBox (p));
        }

        dirtyBounds = box;
    }

    showRegion (box);
}

void SxDrawOnCanvasComponent::mouseUp (const juce::MouseEvent&)
{
    if (! drawingEnabled || target == nullptr)
        return;

    repaint();

    if (callback != nullptr)
        callback->strokesChanged (this, strokes);
}

void SxDrawOnCanvasComponent::showRegion (const SxBounds& box)
{
    renderRegion (box);
    repaint ((int) box.left, (int) box.top, (int) (box.right - box.left + 1), (int) (box.bottom - box.top + 1));
}

//==============================================================================
void SxDrawOnCanvasComponent::renderRegion (const SxBounds& box)
{
    if (! displaySizeMatches())
        return;

    const auto scale = getTargetScale();
    // Limiting to a range that int can hold keeps the later casts defined even for a position far
    // outside the canvas.
    auto edge = [] (float v) { return std::trunc (juce::jlimit (-1.0e9f, 1.0e9f, v)); };
    SxBounds pixels { edge (box.left * scale.x), edge (box.top * scale.y), edge (box.right * scale.x), edge (box.bottom * scale.y) };
    pixels.clipTo ({ 0.0f, 0.0f, (float) (target->width - 1), (float) (target->height - 1) });

    const int left = (int) pixels.left, top = (int) pixels.top, right = (int) pixels.right, bottom = (int) pixels.bottom;

    // A box that lies wholly off the target has nothing left after clipping, and copying it would
    // ask for a negative size.
    if (right < left || bottom < top)
        return;

    copyToDisplay (left, top, right, bottom);

    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void SxDrawOnCanvasComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.fillAll (juce::Colours::red);

    if (target != nullptr && displayImage.isValid())
        g.drawImage (displayImage, getLocalBounds().toFloat());
}

//==============================================================================
void SxDrawOnCanvasComponent::redrawStrokes()
{
    if (target == nullptr || target->isEmpty())
        return;

    std::memset (target->pixels, 255, (size_t) target->width * (size_t) target->height);

    SxStrokePoint newSize, oldSize;
    newSize.x = (float) target->width;
    newSize.y = (float) target->height;
    oldSize.x = (float) drawingCanvasWidth;
    oldSize.y = (float) drawingCanvasHeight;

    for (const auto& stroke : strokes)
    {
        // Works on a copy, so the stored strokes stay in the 700 x 250 space and can be redrawn
        // for a target of another size.
        auto points = stroke;

        for (auto& p : points)
            rescalePoint (p, newSize, oldSize, sxFitStretch);

        smoothPolyline (points, 1.0f);

        // The points are already in target pixels here; going through stamp() would scale them a
        // second time.
        for (const auto& p : points)
            eraseBrushDab (*target, nullptr, p, *brush, 1.0f);
    }

    refresh();
}
