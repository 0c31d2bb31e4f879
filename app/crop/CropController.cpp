/*
 * Lets the user choose a crop rectangle over a photo and cuts that part out. CropController builds
 * the panel and reports Apply and Escape to its changeCallback, while CropInsideComponent fits the
 * photo, draws it and turns mouse drags into a new cropRect. cropRect and imageArea are in
 * component pixels with inclusive edges, so a width is right - left + 1; callers see fractions of
 * the photo from 0 to 1, converted by setCropRect and getCropRect. The source image has to be set
 * and buildUI called before a rectangle can be set, because the conversion needs the fitted photo
 * area. cutImage works on its own from such fractions.
 */
#include "app/crop/CropController.h"

#include "app/GenericAppDocument.h"
#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/segments/SxScrollingSegmentController.h"

#include <cmath>

namespace
{
/** The last mouse position of a press or drag, shared by every crop rectangle (valid
    between a press and the drags that follow it). */
SxStrokePoint lastCropMousePoint;

// Turns inclusive float edges into a JUCE rectangle, whose right edge is exclusive, hence the + 1:
// edges 10 and 20 give x 10 and width 11. Position and size are truncated separately.
juce::Rectangle<int> wholePixels (const SxBounds& r)
{
    return { (int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) };
}

juce::Rectangle<int> spanRect (float x1, float y1, float x2, float y2)
{
    return { (int) x1, (int) y1, (int) (x2 - x1 + 1.0f), (int) (y2 - y1 + 1.0f) };
}

/** Posted by Escape so that the cancellation reaches the owner after the key event. */
class CancelCropDialogMessage : public juce::CallbackMessage
{
public:
    // The panel is held through a SafePointer because it may be deleted before the message
    // arrives. The receiver is a plain pointer and has to be alive at delivery.
    CancelCropDialogMessage (SxControlChangedCallback* receiver, CropController* panel)
        : callback (receiver), controller (panel)
    {
    }

    void messageCallback() override
    {
        auto* panel = controller.getComponent();

        if (panel == nullptr || panel->applyButton == nullptr)
            return;

        // Apply and Escape hand over the same button, so its name is what tells them apart:
        // "applyButton" accepts, "cropCancel" cancels.
        panel->applyButton->setName ("cropCancel");

        if (callback != nullptr)
            callback->controlChanged (panel->applyButton);
    }

private:
    SxControlChangedCallback* callback;
    juce::Component::SafePointer<CropController> controller;
};
} // namespace

//==============================================================================
CropInsideComponent::CropInsideComponent()
    : SxComponent ({})
{
}

CropInsideComponent::~CropInsideComponent()
{
    displayImage = {};
}

// Fits the photo into the component and prepares the picture that paint draws. It does its work
// once: as soon as imageArea is filled, later calls return at once. Before there is a photo and a
// size it leaves everything untouched, so it can be called again later, as setCropRect does.
void CropInsideComponent::layoutImage()
{
    if (! imageArea.isEmpty() || owner == nullptr || owner->sourceImage == nullptr || owner->sourceImage->isEmpty())
        return;

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto& photo = *owner->sourceImage;
    const int W = getWidth(), H = getHeight();
    const float iw = (float) photo.width, ih = (float) photo.height;
    const float s = juce::jmin ((float) W / iw, (float) H / ih);
    // The margin is 10 pixels along the photo's longer side and is scaled by the aspect ratio
    // along the other, so removing it keeps the proportions. A 2000 x 1000 photo has a = 2 and
    // margins of 10 and 5; 1000 x 2000 has 5 and 10.
    const float a = iw / ih;
    const float mX = a < 1.0f ? 10.0f * a : 10.0f;
    const float mY = a < 1.0f ? 10.0f : 10.0f / a;

    const auto fitted = [&]
    {
        SxBounds f { 0.0f, 0.0f, iw - 1.0f, ih - 1.0f };
        fitRectCentredInside (f, { 0.0f, 0.0f, (float) ((int) (iw * s) - 1), (float) ((int) (ih * s) - 1) });
        return f;
    };

    const auto F = fitted();
    SxBounds r;
    r.left = F.left + mX;
    r.top = F.top + mY;
    r.right = r.left + (float) (int) (F.right - F.left + 1.0f) - 1.0f - 2.0f * mX;
    r.bottom = r.top + (float) (int) (F.bottom - F.top + 1.0f) - 1.0f - 2.0f * mY;
    const int w = (int) (r.right - r.left + 1.0f), h = (int) (r.bottom - r.top + 1.0f);

    // Centres the reduced size and takes the margins off once more. For a 2000 x 1000 photo fitted
    // as 400 x 200 in a view of that size, w and h are 380 and 190, left becomes 10 + 10 = 20 and
    // right 379, top 10 and bottom 189: a centred 360 x 180.
    r.left = (float) ((W - w) / 2) + mX;
    r.top = (float) ((H - h) / 2) + mY;
    r.right = r.left + (float) w - 1.0f - 2.0f * mX;
    r.bottom = r.top + (float) h - 1.0f - 2.0f * mY;

    // Happens when the fitted photo is so small that the margins make opposite edges cross.
    if (r.left > r.right || r.top > r.bottom)
    {
        // Too small for the margins: 85 % of the fit, centred without them.
        auto small = fitted();
        // Scaling the edges also shifts the rectangle, which does not matter: just its size is
        // used, and the position is computed afresh below.
        small.left *= 0.85f, small.top *= 0.85f, small.right *= 0.85f, small.bottom *= 0.85f;
        const int sw = (int) (small.right - small.left + 1.0f), sh = (int) (small.bottom - small.top + 1.0f);
        r.left = (float) ((W - sw) / 2);
        r.right = r.left + (float) sw - 1.0f;
        r.top = (float) ((H - sh) / 2);
        r.bottom = r.top + (float) sh - 1.0f;
    }

    // The selection starts as the whole photo.
    imageArea = cropRect = r;

    const auto full = GenericAppDocument::makeDisplayCopy (photo);
    // The picture is kept at 1.5 times the area, 540 x 270 for 360 x 180, so paint need not
    // resample the full photo on each drag. The lower limit of 1 avoids an empty image.
    const int dw = juce::jmax (1, (int) ((float) getAreaWidth() * 1.5f)), dh = juce::jmax (1, (int) ((float) getAreaHeight() * 1.5f));
    displayImage = full.rescaled (dw, dh, juce::Graphics::highResamplingQuality);
}

// Maps 0 to the first pixel of the photo area and 1 to the last, which is why the factor is the
// size minus one. With a 361 pixel wide area starting at 20, a left of 0.25 lands on 90 + 20 =
// 110. The values are not limited here, so the caller passes a rectangle within 0 to 1.
void CropInsideComponent::setCropRect (const SxBounds& n)
{
    // The rectangle may arrive before the component was laid out, and imageArea is needed for the
    // mapping.
    layoutImage();
    const float gw = (float) (getAreaWidth() - 1), gh = (float) (getAreaHeight() - 1);
    cropRect.left = gw * n.left + imageArea.left;
    cropRect.top = gh * n.top + imageArea.top;
    cropRect.right = gw * n.right + imageArea.left;
    cropRect.bottom = gh * n.bottom + imageArea.top;
    repaint();
}

SxBounds CropInsideComponent::getCropRect() const
{
    const float gw = (float) (getAreaWidth() - 1), gh = (float) (getAreaHeight() - 1);

    // A photo area one pixel wide or high has nothing to choose from: all of it.
    if (gw <= 0.0f || gh <= 0.0f)
        return { 0.0f, 0.0f, 1.0f, 1.0f };

    // Inverse of setCropRect. The far edges are measured from the area's far edge, so an untouched
    // selection gives exactly 0, 0, 1, 1; a right edge 90 pixels short in a 361 pixel wide area
    // gives 1 - 90 / 360 = 0.75.
    return { (cropRect.left - imageArea.left) / gw,
             (cropRect.top - imageArea.top) / gh,
             1.0f - (imageArea.right - cropRect.right) / gw,
             1.0f - (imageArea.bottom - cropRect.bottom) / gh };
}

// Width divided by height for the current mode; mode 0 reports the photo area's own ratio. The
// segment bar offers modes 0 and 1, and the others can come in through
// CropController::setCropRect.
float CropInsideComponent::getAspectRatio() const
{
    switch (aspectMode)
    {
        case 0:
            return getAreaHeight() > 0 ? (float) getAreaWidth() / (float) getAreaHeight() : 1.0f;
        case 1:
            return 1.0f;
        case 2:
            return 0.6666667f;
        case 3:
            return 1.5f;
        case 4:
            return 0.75f;
        case 5:
            return 1.25f;
        case 6:
            return 1.777777f;
        default:
            return 1.0f;
    }
}

// Replaces the selection with a centred one of the mode's ratio, at 80 % of the photo along the
// side that limits it. Mode 0 leaves the current rectangle as it is.
void CropInsideComponent::setAspectMode (int mode)
{
    aspectMode = mode;
    const float r = getAspectRatio();

    if (mode == 0 || getAreaHeight() <= 0)
        return;

    // Relates the wanted ratio to the photo's, because the fractions below are stretched by the
    // photo's own shape. Square on a 360 x 180 area gives c = 0.5, so the width is 0.5 * 0.8 = 0.4
    // and the height 0.8: about 144 pixels both ways.
    const float c = r / ((float) getAreaWidth() / (float) getAreaHeight());
    const float f = 0.9f - 0.1f; // 0.79999995 in single precision
    SxBounds n;

    if (c >= 1.0f)
        n = { 0.1f, 0.5f - (f / c) * 0.5f, 0.9f, 0.5f + (f / c) * 0.5f };
    else
        n = { 0.5f - c * f * 0.5f, 0.1f, 0.5f + c * f * 0.5f, 0.9f };

    setCropRect (n);
}

// Adjusts a dragged size to the mode. Free selection passes through; in Square mode the shorter
// side decides, so 120 x 80 becomes 80 x 80 and the rectangle does not grow past the mouse.
SxStrokePoint CropInsideComponent::constrainSize (const SxStrokePoint& size) const
{
    if (aspectMode == 0)
        return size;

    const float r = getAspectRatio();
    auto out = size;

    if (out.y > out.x)
        out.y = out.x * r;
    else
        out.x = out.y * r;

    return out;
}

// The handle is centred on the corner and so reaches 10 pixels beyond the rectangle, which
// repaintChange has to cover with its margin.
void CropInsideComponent::paintHandle (juce::Graphics& g, const char* name, float x, float y)
{
    const juce::Rectangle<float> square (x - 10.0f, y - 10.0f, 20.0f, 20.0f);
    const auto handle = getKitImage (juce::String (name));

    if (handle.isValid())
        return g.drawImage (handle, square);

    // Without the catalogue picture: a white disc with a dark ring, as the handle looks.
    g.setColour (juce::Colours::white);
    g.fillEllipse (square.reduced (2.0f));
    g.setColour (juce::Colour (40, 40, 40));
    g.drawEllipse (square.reduced (2.0f), 1.5f);
}

void CropInsideComponent::paint (juce::Graphics& g)
{
    if (! displayImage.isValid())
        return;

    const auto area = wholePixels (imageArea);
    const auto crop = wholePixels (cropRect);

    {
        // The saved state undoes the clip change at the end of the block; otherwise the border and
        // handles drawn later would be cut off as well.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        // The second block draws the part inside. Both draw the picture to the same area and
        // differ just in the clip, so the two parts line up without a seam.
        g.excludeClipRegion (crop);
        g.drawImage (displayImage, area.toFloat());
    }

    {
        // Outside the rectangle the photo is dimmed; inside it shows unchanged.
        const juce::Graphics::ScopedSaveState state (g);
        g.setColour (juce::Colour (15, 15, 15).withAlpha ((juce::uint8) 160));
        g.fillRect (area);
        // Has to follow the fill: with the clip reduced first, the dimming would land inside the
        // selection instead of around it.
        g.reduceClipRegion (crop);
        g.setOpacity (1.0f);
        g.drawImage (displayImage, area.toFloat());
    }

    const float l = cropRect.left, t = cropRect.top;
    const float w = (float) crop.getWidth(), h = (float) crop.getHeight();
    g.setColour (juce::Colours::white);
    g.drawLine (l, t, l + w, t, 3.0f);
    g.drawLine (l + w, t, l + w, t + h, 3.0f);
    g.drawLine (l + w, t + h, l, t + h, 3.0f);
    g.drawLine (l, t + h, l, t, 3.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    paintHandle (g, "crop-circle-l.r", l, t);
    paintHandle (g, "crop-circle-l.l", l + w, t);
    paintHandle (g, "crop-circle-u.r", l, t + h);
    paintHandle (g, "crop-circle-u.l", l + w, t + h);
}

// Decides what the following drags do: resize from a corner, move the rectangle, or nothing when
// the press was outside both.
void CropInsideComponent::mouseDown (const juce::MouseEvent& e)
{
    lastCropMousePoint = {};
    lastCropMousePoint.x = e.position.x;
    lastCropMousePoint.y = e.position.y;
    lastCropMousePoint.pressure = 1.0f;

    const float w = (float) (int) (cropRect.right - cropRect.left + 1.0f), h = (float) (int) (cropRect.bottom - cropRect.top + 1.0f);
    // The order here has to match the drag constants that start at dragTopLeft, since the index is
    // added to that value.
    const juce::Point<float> corners[] = { { cropRect.left, cropRect.top },
                                           { cropRect.left + w - 1.0f, cropRect.top },
                                           { cropRect.left, cropRect.top + h - 1.0f },
                                           { cropRect.left + w - 1.0f, cropRect.top + h - 1.0f } };
    dragMode = dragNone;

    // Corners are tested before the inside, so a press within reach of a corner resizes even if it
    // lies in the rectangle. Where the reaches of a small rectangle overlap, the earlier corner in
    // the list wins.
    for (int i = 0; i < 4; ++i)
    {
        if (corners[i].getDistanceFrom (e.position) <= (float) handleReach)
        {
            dragMode = dragTopLeft + i;
            break;
        }
    }

    if (dragMode == dragNone && ! cropRect.isEmpty() && e.position.x >= cropRect.left && e.position.x <= cropRect.right && e.position.y >= cropRect.top && e.position.y <= cropRect.bottom)
        dragMode = dragMove;

    repaint();
}

// Moves the dragged corner towards m while the opposite corner stays put. The position is limited
// first and the aspect mode applied after, to the size measured from the fixed corner.
void CropInsideComponent::dragCorner (juce::Point<float> m)
{
    const float lastX = imageArea.left + (float) getAreaWidth() - 1.0f, lastY = imageArea.top + (float) getAreaHeight() - 1.0f;
    const auto inArea = [&] (float& x, float& y)
    {
        x = juce::jlimit (imageArea.left, lastX, x);
        y = juce::jlimit (imageArea.top, lastY, y);
    };

    const bool movesLeft = dragMode == dragTopLeft || dragMode == dragBottomLeft;
    const bool movesTop = dragMode == dragTopLeft || dragMode == dragTopRight;
    float x = m.x, y = m.y;
    inArea (x, y);
    x = movesLeft ? juce::jmin (x, cropRect.right - (float) minimumSide) : juce::jmax (x, cropRect.left + (float) minimumSide);
    y = movesTop ? juce::jmin (y, cropRect.bottom - (float) minimumSide) : juce::jmax (y, cropRect.top + (float) minimumSide);
    // Keeping the minimum side may have pushed the point out of the photo, so it is limited again.
    // The photo's border therefore wins, and near it a side can end up shorter than minimumSide.
    inArea (x, y);

    SxStrokePoint size;
    size.x = movesLeft ? cropRect.right - x : x - cropRect.left;
    size.y = movesTop ? cropRect.bottom - y : y - cropRect.top;
    size = constrainSize (size);

    if (movesLeft)
        cropRect.left = cropRect.right - size.x;
    else
        cropRect.right = cropRect.left + size.x;

    if (movesTop)
        cropRect.top = cropRect.bottom - size.y;
    else
        cropRect.bottom = cropRect.top + size.y;
}

void CropInsideComponent::moveRectangle (juce::Point<float> m)
{
    const float lastX = imageArea.left + (float) getAreaWidth() - 1.0f, lastY = imageArea.top + (float) getAreaHeight() - 1.0f;
    // The offsets run from the new position to the old one, so a positive dx moves the rectangle
    // left and is subtracted from the edges.
    float dx = lastCropMousePoint.x - m.x, dy = lastCropMousePoint.y - m.y;

    // Cuts the step so that the edge stops at the border: with left at 20, the area starting at 15
    // and dx = 8, dx becomes 5 and left lands on 15. Both edges then shift by the same amount,
    // which keeps the size unchanged.
    if (cropRect.left - dx < imageArea.left)
        dx = cropRect.left - imageArea.left;

    if (cropRect.right - dx > lastX)
        dx = cropRect.right - lastX;

    if (cropRect.top - dy < imageArea.top)
        dy = cropRect.top - imageArea.top;

    if (cropRect.bottom - dy > lastY)
        dy = cropRect.bottom - lastY;

    cropRect.left -= dx;
    cropRect.right -= dx;
    cropRect.top -= dy;
    cropRect.bottom -= dy;
}

void CropInsideComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == dragNone)
        return;

    const float lastX = imageArea.left + (float) getAreaWidth() - 1.0f, lastY = imageArea.top + (float) getAreaHeight() - 1.0f;
    // The mouse is held to whole pixels within the photo area, so dragging outside acts like
    // dragging along its border.
    const juce::Point<float> m ((float) juce::jlimit ((int) imageArea.left, (int) lastX, (int) e.position.x),
                                (float) juce::jlimit ((int) imageArea.top, (int) lastY, (int) e.position.y));
    const auto before = cropRect;

    if (dragMode == dragMove)
        moveRectangle (m);
    else
        dragCorner (m);

    // Updated after the move, which still needs the previous position. The limited point is
    // stored, so a rectangle stopped at the border follows again as soon as the mouse turns back
    // inside.
    lastCropMousePoint.x = m.x;
    lastCropMousePoint.y = m.y;
    repaintChange (before);
}

// Repaints just what a drag step changed. The margin has to cover the border lines and the
// overhang of the handles, or traces of the old rectangle would remain.
void CropInsideComponent::repaintChange (const SxBounds& before)
{
    const float g = (float) repaintMargin;
    const auto& now = cropRect;

    if (dragMode == dragMove)
    {
        // The union of both rectangles grown, minus their common part shrunk.
        juce::RectangleList<int> region (spanRect (juce::jmin (before.left, now.left) - g, juce::jmin (before.top, now.top) - g, juce::jmax (before.right, now.right) + g, juce::jmax (before.bottom, now.bottom) + g));
        // Pixels inside both rectangles look the same before and after. Taking a margin of 10 and
        // a move from 100..200 to 110..210, 90..220 is repainted except for 120..190.
        const float l = juce::jmax (before.left, now.left) + g, t = juce::jmax (before.top, now.top) + g;
        const float r = juce::jmin (before.right, now.right) - g, b = juce::jmin (before.bottom, now.bottom) - g;

        // After a big step, or with a small rectangle, there is no common inside left and the
        // whole union is repainted.
        if (l < r && t < b)
            region.subtract (spanRect (l, t, r, b));

        for (const auto& part : region)
            repaint (part);

        return;
    }

    // A strip along each edge that moved, as long as the rectangle plus the margin.
    const float x1 = juce::jmin (before.left, now.left) - g, x2 = juce::jmax (before.right, now.right) + g;
    const float y1 = juce::jmin (before.top, now.top) - g, y2 = juce::jmax (before.bottom, now.bottom) + g;
    // The strip runs from the old to the new position of the edge, so the photo between them,
    // which changes between dimmed and clear, is redrawn too.
    const auto horizontal = [&] (float a, float b)
    { repaint (spanRect (x1, juce::jmin (a, b) - g, x2, juce::jmax (a, b) + g)); };
    const auto vertical = [&] (float a, float b)
    { repaint (spanRect (juce::jmin (a, b) - g, y1, juce::jmax (a, b) + g, y2)); };

    if (before.top != now.top)
        horizontal (before.top, now.top);

    if (before.bottom != now.bottom)
        horizontal (before.bottom, now.bottom);

    if (before.left != now.left)
        vertical (before.left, now.left);

    if (before.right != now.right)
        vertical (before.right, now.right);
}

//==============================================================================
CropController::CropController()
    : SxComponent ({})
{
}

CropController::~CropController()
{
    // A juce::Button does not delete its children: the "Apply" label goes first.
    if (applyButton != nullptr)
        applyButton->deleteAllChildren();

    deleteAllChildren();
}

void CropController::buildUI()
{
    // insideComponent is the last child created and so marks a finished panel; a second call
    // changes nothing.
    if (insideComponent != nullptr)
        return;

    // Children are added from back to front, so the background has to come first. They are plain
    // pointers that the destructor deletes.
    auto* background = new ColorComponent();
    background->colour = juce::Colour (32, 32, 32);
    background->setOpaque (true);
    addAndMakeVisible (background);
    background->setBounds ("0, 0, left + parent.width, top+parent.height");

    auto* titleBar = new SxColorComponent();
    titleBar->setColor (0x484848FF);
    addAndMakeVisible (titleBar);
    titleBar->setBounds ("0, 0, left + parent.width, top + 26");

    auto* title = new juce::Label ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    title->setFont (juce::Font (14.0f));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    title->setBounds ("(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    // The name is part of the contract: TestAutomatedAddon looks the button up by it, and the
    // Escape message replaces it.
    applyButton = new juce::ImageButton ("applyButton");
    applyButton->setImages (true, true, true, getKitImage (uiImageButnIphoneDialog), 1.0f, {}, getKitImage (uiImageButnIphoneDialog), 1.0f, {}, getKitImage (uiImageButnIphoneDialogDown), 1.0f, {}, 0.0f);
    addAndMakeVisible (applyButton);
    // Comes after setImages, whose first argument resizes the button to its picture and would undo
    // these bounds.
    applyButton->setBounds ("(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, top + 31");
    applyButton->addListener (this);

    auto* applyLabel = new juce::Label ("cancelImageListLabel", "Apply");
    applyLabel->setFont (juce::Font (12.0f));
    applyLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    applyLabel->setJustificationType (juce::Justification::centred);
    // The label lies over the button, so clicks have to pass through it.
    applyLabel->setInterceptsMouseClicks (false, false);
    applyButton->addAndMakeVisible (applyLabel);
    applyLabel->setBounds ("(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 190, top + 23");

    segmentBar = new SxScrollingSegmentController (true);
    segmentBar->segmentWidth = 100;
    segmentBar->callback = this;
    addAndMakeVisible (segmentBar);
    segmentBar->setBounds ("0, parent.height - 76, left + parent.width, top + 27");
    // The position in the bar is used directly as the aspect mode: "Custom" is 0 and "Square" is
    // 1. Reordering the items would change what they select.
    segmentBar->addItem ("Custom");
    segmentBar->addItem ("Square");
    segmentBar->buildButtons();

    insideComponent = new CropInsideComponent();
    insideComponent->owner = this;
    insideComponent->setOpaque (false);
    addAndMakeVisible (insideComponent);
    insideComponent->setBounds ("4, 27, left+parent.width - 8, top + parent.height - (79 + 27)");

    // Escape arrives in keyPressed only while the panel or one of its children has the keyboard
    // focus.
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    // Needs the owner and the bounds set above; without a photo or a size it does nothing, and
    // setCropRect tries again.
    insideComponent->layoutImage();
}

// Restores an earlier selection. The rectangle goes last because setAspectMode puts a centred one
// in its place; it is taken as given and not fitted to the mode's ratio.
void CropController::setCropRect (const SxBounds& normalised, int mode)
{
    if (insideComponent == nullptr)
        return;

    if (segmentBar != nullptr)
        segmentBar->setSelectedIndex (mode);

    insideComponent->setAspectMode (mode);
    insideComponent->setCropRect (normalised);
}

SxBounds CropController::getCropRect (int& mode) const
{
    // Before buildUI the answer is the whole photo in free mode.
    if (insideComponent == nullptr)
    {
        mode = 0;
        return { 0.0f, 0.0f, 1.0f, 1.0f };
    }

    mode = insideComponent->aspectMode;
    return insideComponent->getCropRect();
}

// Choosing Square discards the current rectangle for a centred one, while Custom keeps it and
// frees its proportions.
void CropController::segmentChanged (int index, juce::Component*)
{
    if (insideComponent != nullptr)
        insideComponent->setAspectMode (index);
}

void CropController::buttonClicked (juce::Button* button)
{
    if (changeCallback != nullptr)
        changeCallback->controlChanged (button);
}

bool CropController::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    // The panel disappears at once but is not deleted here; that is left to its owner, who hears
    // of the cancellation when the posted message is delivered.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    (new CancelCropDialogMessage (changeCallback, this))->post();
    return true;
}

//==============================================================================
SxBounds CropController::clampCropRect (const SxBounds& n)
{
    // Limits each edge on its outer side: -0.1 and 1.2 become 0 and 1. Crossed edges stay crossed
    // and NaN stays NaN, so cutImage still has to test the resulting size.
    return { juce::jmax (n.left, 0.0f), juce::jmax (n.top, 0.0f), juce::jmin (n.right, 1.0f), juce::jmin (n.bottom, 1.0f) };
}

// Copies the chosen part into a new image that the caller owns. For a 1000 x 800 photo, 0.25 to
// 0.75 across and 0.5 to 1 down give 500 x 400 pixels, from x 250 to 749 and y 400 to 799. A null
// result has to be handled by the caller.
std::unique_ptr<SxImageRgbaBytes> CropController::cutImage (const SxImageRgbaBytes& source, const SxBounds& normalised)
{
    const auto r = clampCropRect (normalised);
    const float W = (float) source.width, H = (float) source.height;
    const float width = (r.right - r.left) * W, height = (r.bottom - r.top) * H;

    // NaN edges, an empty photo or a rectangle without width or height: nothing to cut.
    if (source.isEmpty() || ! (width >= 1.0f) || ! (height >= 1.0f))
        return nullptr;

    // Converted after the test above, since turning NaN into an int is undefined. Truncation drops
    // a partial pixel at the far edges.
    const int w = (int) width, h = (int) height;
    auto result = std::make_unique<SxImageRgbaBytes> (w, h);
    const float x0 = r.left * W, y0 = r.top * H;
    SxStrokePoint origin;
    origin.x = 0.0f;
    origin.y = 0.0f;
    result->copyRegionFrom (source, { x0, y0, x0 + (float) w - 1.0f, y0 + (float) h - 1.0f }, origin);
    return result;
}
