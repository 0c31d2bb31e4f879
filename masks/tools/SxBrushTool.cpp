/*
 * Paints brush dabs along the pointer's path into an owner's mask or colour image and keeps the
 * cursor matched to the brush. The base class runs the stroke: a press prepares the brush and
 * paints a dab, drags add dabs measured from lastDabPoint, and the last release finishes it.
 * Subclasses supply the owner, the dab painting and the margin. Each painted step asks for a
 * render of its own area, while dirtyBounds collects the area of the whole stroke. A changed
 * setting replaces the brush and, through viewChanged, the cursor of a selected tool.
 */
#include "masks/tools/SxBrushTool.h"

#include "artistic/strokes/SxBrushDabs.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxToolPressure.h"
#include "filters/brush/SxBrush.h"
#include "widgets/sliders/SxSlider.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The tip as a cursor picture: alpha the tip byte, white, or grey (150) where the byte
    is at most greyUpTo (the faint rim stays visible on light pictures). A JUCE image of
    its own, so it outlives any temporary brush. */
juce::Image tipCursorPicture (const SxImageAlphaByte& tip, uint8_t greyUpTo)
{
    // An empty tip still gives a valid picture, one transparent pixel, because the image is
    // cleared and the loops do not run.
    juce::Image picture (juce::Image::ARGB, juce::jmax (1, tip.width), juce::jmax (1, tip.height), true);

    for (int y = 0; y < tip.height; ++y)
    {
        const auto* in = tip.getLinePointer (y);

        for (int x = 0; x < tip.width; ++x)
        {
            // With greyUpTo 55, a tip byte of 40 becomes grey 150 at alpha 40, and a byte of 56
            // becomes white at alpha 56.
            const auto grey = (juce::uint8) (in[x] <= greyUpTo ? 150 : 255);
            picture.setPixelAt (x, y, juce::Colour (grey, grey, grey, in[x]));
        }
    }

    return picture;
}
} // namespace

//==============================================================================
SxBrushToolBase::SxBrushToolBase (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase)
    : SxTool (name, normal, over, down), erase (shouldErase)
{
    // The brush must exist from construction on, since getBrush and getTipWidth dereference it
    // without a test.
    rebuildBrush();
}

SxBrushToolBase::~SxBrushToolBase() = default;

// The old brush is destroyed here, so a reference taken from getBrush must not be kept across a
// setting change. The diameter is cut to a whole number: a size of 40.7 builds a brush of 40. A
// brush made by applyZoomScaledBrush is replaced as well, and the next press scales again.
void SxBrushToolBase::rebuildBrush()
{
    brush = std::make_unique<SxBrush> ((float) (int) size, softness, opacity);
    brush->buildTip();
}

// setting refers to the tool's own size, softness or opacity, so it has to be stored before
// rebuildBrush reads all three.
void SxBrushToolBase::applyBrushSetting (float& setting, float value)
{
    setting = value;
    rebuildBrush();

    if (selected && document != nullptr)
        viewChanged();
}

void SxBrushToolBase::setBrushOpacity (float newOpacity) { applyBrushSetting (opacity, newOpacity); }
void SxBrushToolBase::setBrushSize (float newSize) { applyBrushSetting (size, newSize); }
void SxBrushToolBase::setBrushSoftness (float newSoftness) { applyBrushSetting (softness, newSoftness); }

void SxBrushToolBase::setSelected (bool shouldBeSelected)
{
    // The base call goes first because the viewChanged overrides return early unless the tool is
    // selected.
    SxTool::setSelected (shouldBeSelected);
    viewChanged();

    for (auto* slider : linkedSliders)
        if (slider != nullptr)
            slider->setEnabledAndRestyle (shouldBeSelected);
}

// Reads the brush in use rather than size, so spacing and margins also follow a brush that was
// scaled for the zoom.
int SxBrushToolBase::getTipWidth()
{
    return brush->getScaledTip (1.0f)->width;
}

// Without a document the count is 0, which makes a press or drag fall through without painting.
int SxBrushToolBase::pointerCount() const
{
    return document != nullptr ? (int) document->getActiveMouseEvents().size() : 0;
}

// Needs a document. The input is a whole view pixel, so when zoomed out neighbouring positions can
// lie several image pixels apart.
SxStrokePoint SxBrushToolBase::imagePointOf (int viewX, int viewY) const
{
    return document->viewToImagePoint ({ (float) viewX, (float) viewY, 1.0f, 0.0f, 0.0f, 0.0f });
}

// Needs both an owner and a document. lastDabPoint is kept in these mapped coordinates, so drag
// distances are measured in them too.
SxStrokePoint SxBrushToolBase::targetPointOf (const juce::MouseEvent& e) const
{
    SxStrokePoint out;
    return getBrushOwner()->mapPoint (out, imagePointOf (e.x, e.y));
}

// Two opposite corners are enough only while the view scales and shifts the image without turning
// it. Position and size are each cut to whole pixels.
juce::Rectangle<int> SxBrushToolBase::viewRectOfImage (int width, int height) const
{
    const auto tl = document->imageToViewPoint ({ 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    const auto br = document->imageToViewPoint ({ (float) width, (float) height, 1.0f, 0.0f, 0.0f, 0.0f });
    return { (int) tl.x, (int) tl.y, (int) (br.x - tl.x), (int) (br.y - tl.y) };
}

// Counts whole spacings: a distance of 23 with spacing 8 gives 2. The negated test also catches a
// NaN spacing, and the limit keeps the value inside int range, where the cast would otherwise be
// undefined.
int SxBrushToolBase::dabCount (float dist, float spacing) noexcept
{
    if (! (spacing > 0.0f) || ! std::isfinite (dist))
        return 0;

    return (int) std::min (dist / spacing, 1.0e6f);
}

void SxBrushToolBase::repaintViewArea (juce::Rectangle<int> area)
{
    if (document != nullptr)
        document->getDocumentComponent().repaint (area);
}

SxBounds SxBrushToolBase::dabArea (const SxStrokePoint& p, int margin) noexcept
{
    const auto m = (float) margin;
    return { p.x - m, p.y - m, p.x + m, p.y + m };
}

void SxBrushToolBase::requestRender (const SxBounds& area)
{
    // The owner marks its layer changed first: the composite re-renders changed layers only.
    if (auto* owner = getBrushOwner())
        owner->brushToolChanged();

    if (auto* services = getLayerAppServices())
        services->renderRegion (area, false);
}

void SxBrushToolBase::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    pressed = true;
    dragged = false;
    const int pointers = pointerCount();

    if (pointers == 1 && ! gestureActive && getBrushOwner() != nullptr)
    {
        const float pressure = sxToolPressure (e);
        // The brush may be replaced here, so this must come before the dab is painted and before
        // dabMargin reads the tip width.
        prepareStroke (pressure);
        lastDabPoint = targetPointOf (e);
        paintDabAt (lastDabPoint, pressure);
        dirtyBounds = dabArea (lastDabPoint, dabMargin());
        requestRender (dirtyBounds);
    }
    else if (pointers == 2)
    {
        // The flag stays set until the last pointer lifts, so the finger left over after a pinch
        // paints no dabs.
        gestureActive = true;
        SxTool::mouseDown (e);
    }
}

void SxBrushToolBase::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    const int pointers = pointerCount();

    if (pointers == 2)
        return SxTool::mouseDrag (e);

    if (pointers != 1 || gestureActive || getBrushOwner() == nullptr)
        return;

    const float pressure = sxToolPressure (e);
    const auto prev = lastDabPoint;
    const auto cur = targetPointOf (e);
    const float dist = distanceBetween (prev, cur);
    const int margin = dabMargin();
    const float spacing = getBrushOwner()->getDabSpacing ((float) getTipWidth());
    auto area = dabArea (cur, margin);

    // lastDabPoint is left alone, so several small movements add up until they reach one spacing.
    if (dist < spacing)
        return;

    const int n = dabCount (dist, spacing);

    if (n >= 1)
    {
        for (int i = 1; i <= n; ++i)
        {
            // With prev.x 0, cur.x 20 and spacing 8, t is 0.4 then 0.8 and the dabs land at 8 and
            // 16. All of them use this event's pressure.
            const float t = spacing * (float) i / dist;
            const SxStrokePoint dab { prev.x + (cur.x - prev.x) * t, prev.y + (cur.y - prev.y) * t, 1.0f, 0.0f, 0.0f, 0.0f };
            paintDabAt (dab, pressure);
            unionBounds (area, dabArea (dab, margin));
        }
    }
    else
    {
        // Reached when the spacing is not above 0 or the distance is not finite: one dab per
        // event, at the pointer. area already covers that square.
        paintDabAt (cur, pressure);
    }

    // The rest beyond the last dab is dropped: the next event starts at the pointer.
    lastDabPoint = cur;
    unionBounds (dirtyBounds, area);
    dragged = true;
    requestRender (area);
}

void SxBrushToolBase::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    pressed = false;
    const int pointers = pointerCount();

    // One pointer is still down, so the base hears about the pointer that left a two-pointer
    // gesture.
    if (pointers == 1)
        SxTool::mouseUp (e);

    if (pointers != 0)
        return;

    if (! gestureActive && getBrushOwner() != nullptr)
    {
        // The press has painted one dab already; a stroke shorter than one spacing gets a second
        // one where it is released.
        if (! dragged)
        {
            const auto p = targetPointOf (e);
            lastDabPoint = p;
            paintDabAt (p, sxToolPressure (e));
            const auto area = dabArea (p, dabMargin());
            unionBounds (dirtyBounds, area);
            requestRender (area);
        }

        // Comes after the last dab, so the owner hears of a finished stroke only once its mask is
        // complete.
        finishStroke();
    }

    gestureActive = false;
}

//==============================================================================
SxBrushTool::SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase)
    : SxBrushToolBase (name, normal, over, down, shouldErase)
{
}

SxBrushTool::~SxBrushTool() = default;

void SxBrushTool::paintDabAt (const SxStrokePoint& p, float pressure)
{
    // The mask is asked for again at each dab, so the owner can exchange or withdraw it between
    // dabs.
    auto* mask = callback != nullptr ? callback->getMask() : nullptr;

    if (mask == nullptr)
        return;

    // Pressure acts differently in the two modes: erasing scales the strength of the dab, while
    // painting scales the mask value it paints and leaves the strength at 1.
    if (erase)
        eraseBrushDab (*mask, nullptr, p, *brush, eraseStrength (opacity, pressure));
    else
        paintBrushDab (*mask, nullptr, p, dabValue (opacity, pressure), *brush, 1.0f);
}

// Opacity 0.5 at full pressure gives 127.5, cut to 127. At pressure 0.004 the product is 0.51,
// which is scaled again to about 130. Negative results become 0, and so do NaN and infinity, which
// must not reach the int cast.
uint8_t SxBrushTool::dabValue (float opacity, float pressure) noexcept
{
    float v = opacity * 255.0f * pressure;

    // A faint pen still paints: a value of at most 1 is read on the 0..1 scale.
    if (v <= 1.0f)
        v *= 255.0f;

    return (uint8_t) juce::jlimit (0, 255, std::isfinite (v) ? (int) v : 0);
}

// Dividing by the zoom keeps the brush the same size on screen: size 40 becomes a diameter of 20
// at zoom 2 and 80 at zoom 0.5.
bool SxBrushTool::applyZoomScaledBrush (float pressure)
{
    if (! scaleWithZoom || document == nullptr)
        return false;

    const float d = (float) (int) (size / document->getZoom());

    // Both sides are whole numbers held as floats, so they can be compared exactly. An equal
    // diameter spares building the tip again.
    if (d == brush->diameter)
        return false;

    brush = std::make_unique<SxBrush> (d, softness, opacity * pressure);
    brush->buildTip();
    return true;
}

void SxBrushTool::prepareStroke (float pressure)
{
    applyZoomScaledBrush (pressure);
}

void SxBrushTool::finishStroke()
{
    if (callback != nullptr)
        callback->strokeFinished();
}

void SxBrushTool::setBrushSize (float newSize)
{
    // Saved before the base overwrites size. The repaint has to cover the larger square, or a
    // shrinking cursor would leave its old rim behind. Going from 60 to 40 at zoom 2 gives r = (30
    // + 1) x 2 = 62, a square of 124 view pixels.
    const float oldSize = size;
    SxBrushToolBase::setBrushSize (newSize);

    float r = juce::jmax (oldSize, newSize) * 0.5f + 1.0f;

    if (document != nullptr)
        r *= document->getZoom();

    if (document != nullptr && hasCursorPoint())
        repaintViewArea ({ (int) (cursorPoint.x - r), (int) (cursorPoint.y - r), (int) (2.0f * r), (int) (2.0f * r) });
}

void SxBrushTool::viewChanged()
{
    if (document == nullptr || ! selected)
        return;

    // Both builders below set cursorImage and cursorJuceImage together; paintCursor takes the size
    // from the first and the pixels from the second.
    cursorImage.reset();
    const float zoom = document->getZoom();

    if (outlineCursor)
        buildRingCursor (zoom);
    else
        buildTipCursor (zoom);

    // The system cursor is hidden because paintCursor draws the picture as part of the overlay.
    document->getDocumentComponent().setMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::buildRingCursor (float zoom)
{
    // A softer brush gets a smaller ring, by up to 15 percent. Softness 0.5 and size 50 give k =
    // 0.075 and 46.25, cut to 46, so d is 92. The doubling is undone when paintCursor draws the
    // picture at half size.
    const float k = juce::jlimit (0.0f, 0.15f, softness * 0.15f);
    const float d = 2.0f * (float) (int) ((1.0f - k) * size);
    const int s = juce::jmax (1, (int) (d * zoom));

    juce::Image ring (juce::Image::ARGB, s, s, true);
    {
        // The inner scope ends the Graphics before the ring's pixels are copied into cursorImage.
        juce::Graphics g (ring);
        const float extent = d * zoom - 6.0f;
        // A wide translucent black line under a narrower white one keeps the ring visible on light
        // and dark pictures. The inset of 3 leaves room for half of the 4 pixel line.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 100));
        g.drawEllipse (3.0f, 3.0f, extent, extent, 4.0f);
        g.setColour (juce::Colours::white);
        g.drawEllipse (3.0f, 3.0f, extent, extent, 2.0f);
    }

    cursorJuceImage = ring;
    cursorImage = std::make_unique<SxImageRgbaBytes> (ring);
}

void SxBrushTool::buildTipCursor (float zoom)
{
    // A temporary brush at twice the view size, so the half-size drawing stays sharp; the painting
    // brush itself is not touched.
    SxBrush shape ((float) (int) (zoom * size * 2.0f), brush->softness, brush->opacity);
    shape.buildTip();
    cursorJuceImage = tipCursorPicture (*shape.getScaledTip (1.0f), 55);
    cursorImage = std::make_unique<SxImageRgbaBytes> (cursorJuceImage);
}

float SxBrushTool::getCursorPictureWidth() const
{
    if (cursorImage != nullptr)
        return (float) cursorImage->width;

    // No picture yet (never selected on a document): the brush's square at twice its view size.
    const float zoom = document != nullptr ? document->getZoom() : 1.0f;
    return 2.0f * size * zoom;
}

void SxBrushTool::paintCursor (juce::Graphics& g, juce::Rectangle<int>)
{
    if (cursorImage == nullptr || ! hasCursorPoint() || ! cursorJuceImage.isValid())
        return;

    // Half the drawn width is a quarter of the picture's: a picture 80 wide gives r = 20 and is
    // drawn as a 40 x 40 square centred on the pointer.
    const float r = (float) cursorImage->width * 0.25f;
    g.drawImage (cursorJuceImage, juce::Rectangle<float> ((float) (int) (cursorPoint.x - r), (float) (int) (cursorPoint.y - r), (float) (int) (2.0f * r), (float) (int) (2.0f * r)));
}

void SxBrushTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    auto* mask = callback != nullptr ? callback->getMask() : nullptr;

    if (mask != nullptr && ! mask->isEmpty() && ! hideMaskOverlay && pressed && document != nullptr)
    {
        // The red picture is built anew in every overlay paint, so it shows the dabs painted so
        // far. It is placed as if mask pixels were document-image pixels.
        SxImageRgbaBytes red (mask->width, mask->height);
        fillColourThroughMask (red, 0x0000ffffu, *mask);
        juce::Image picture;
        red.toJuceImage (picture);
        g.drawImage (picture, viewRectOfImage (mask->width, mask->height).toFloat());
    }

    paintCursor (g, imageRect);
}

void SxBrushTool::moveCursorTo (juce::Point<float> viewPosition)
{
    if (document == nullptr)
        return;

    // One pixel more than half the drawn cursor, to cover the cut to whole pixels in paintCursor.
    const float r = getCursorPictureWidth() * 0.25f + 1.0f;
    auto area = SxBounds::empty();

    // The old square has to be taken before cursorPoint is overwritten, or the old cursor would
    // stay on screen. Without an old position only the new square is repainted.
    if (hasCursorPoint())
        area = { cursorPoint.x - r, cursorPoint.y - r, cursorPoint.x + 2.0f * r, cursorPoint.y + 2.0f * r };

    cursorPoint.x = viewPosition.x;
    cursorPoint.y = viewPosition.y;
    unionBounds (area, { cursorPoint.x - r, cursorPoint.y - r, cursorPoint.x + 2.0f * r, cursorPoint.y + 2.0f * r });

    repaintViewArea ({ (int) area.left, (int) area.top, (int) (area.right - area.left + 1.0f), (int) (area.bottom - area.top + 1.0f) });
}

void SxBrushTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseMove (e);

    moveCursorTo (e.position);
}

void SxBrushTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    // During a pinch the cursor stays where it was.
    if (pointerCount() == 1 && ! gestureActive)
        moveCursorTo (e.position);

    SxBrushToolBase::mouseDrag (e);
}

void SxBrushTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseEnter (e);

    // mouseExit gave the system cursor back, so it is hidden again on each entry.
    if (document != nullptr)
        document->getDocumentComponent().setMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseExit (e);

    if (document == nullptr)
        return;

    if (hasCursorPoint())
    {
        const float c = getCursorPictureWidth() * 0.25f + 1.0f;
        // The same square as in moveCursorTo, from c before the pointer to 2c after it, hence 3c
        // wide. It is repainted before the position is lost.
        repaintViewArea ({ (int) (cursorPoint.x - c), (int) (cursorPoint.y - c), (int) (3.0f * c + 1.0f), (int) (3.0f * c + 1.0f) });
    }

    // These are the values hasCursorPoint tests for, so later paints draw no cursor until the
    // pointer returns.
    cursorPoint.x = cursorPoint.y = -1000.0f;
    document->getDocumentComponent().setMouseCursor (juce::MouseCursor::NormalCursor);
}

//==============================================================================
SxColorBrushTool::SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase)
    : SxBrushToolBase (name, normal, over, down, shouldErase)
{
}

SxColorBrushTool::~SxColorBrushTool() = default;

// The event's pressure is not used: the dab's strength comes from the brush, which was built with
// the tool's opacity.
void SxColorBrushTool::paintDabAt (const SxStrokePoint& p, float)
{
    auto* image = callback != nullptr ? callback->getColorImage() : nullptr;

    if (image == nullptr)
        return;

    if (erase)
        eraseBrushDabRgbaAlpha (*image, nullptr, p, *brush);
    else
        paintBrushDabColor (*image, nullptr, p, color, *brush, 1.0f);
}

void SxColorBrushTool::viewChanged()
{
    if (document == nullptr || ! selected)
        return;

    const auto& tip = *brush->getScaledTip (document->getZoom());
    const auto picture = tipCursorPicture (tip, 25);
    // The hot spot is the middle of the tip, so dabs land centred under the pointer; a tip 41 wide
    // puts it at 20.
    document->getDocumentComponent().setMouseCursor (juce::MouseCursor (picture, (int) (tip.width * 0.5f), (int) (tip.height * 0.5f)));
}

void SxColorBrushTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    auto* image = callback != nullptr ? callback->getColorImage() : nullptr;

    // Nothing is drawn for the cursor here, as the system shows it, so the method can leave as
    // soon as there is no picture to show.
    if (image == nullptr || image->isEmpty() || hideMaskOverlay || ! pressed || document == nullptr)
        return;

    juce::Image picture;
    image->toJuceImage (picture);
    g.drawImage (picture, viewRectOfImage (image->width, image->height).toFloat());
}
