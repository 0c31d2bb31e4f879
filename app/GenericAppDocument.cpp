#include "app/GenericAppDocument.h"

#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxKitImages.h"

#include <cmath>

GenericAppDocument::GenericAppDocument()
{
    setName ("GenericAppDocument");

    auto* hint = new juce::ImageComponent();
    hint->setImage (getKitImage (uiImageDragImageHere), juce::RectanglePlacement::stretchToFit);
    hint->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hint);
    hint->setBounds ("(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 273, top + 273");
    placeholder = hint;
}

GenericAppDocument::~GenericAppDocument()
{
    deleteAllChildren();
    activeMouseEvents.clear();
}

void GenericAppDocument::setImage (SxImageRgbaBytes* newImage)
{
    const juce::MessageManagerLock lock;

    delete placeholder;
    placeholder = nullptr;
    image = newImage;

    if (image == nullptr)
        displayImage = {};
    else
        image->toJuceImage (displayImage);

    repaint();
}

SxBounds GenericAppDocument::getImageBounds() const
{
    if (image == nullptr)
        return {};

    return { 0.0f, 0.0f, (float) (image->width - 1), (float) (image->height - 1) };
}

SxStrokePoint GenericAppDocument::imageToViewPoint (const SxStrokePoint& p) const noexcept
{
    auto out = p;
    out.x = zoom * p.x + offsetX;
    out.y = zoom * p.y + offsetY;
    return out;
}

SxStrokePoint GenericAppDocument::viewToImagePoint (const SxStrokePoint& p) const noexcept
{
    auto out = p;
    out.x = p.x / zoom - offsetX / zoom;
    out.y = p.y / zoom - offsetY / zoom;
    return out;
}

uint32_t GenericAppDocument::getImagePixelAtViewPoint (const SxStrokePoint& viewPoint) const noexcept
{
    // A zoom of 0 (or one that is not finite) maps no view point onto the picture.
    if (image == nullptr || ! std::isfinite (zoom) || zoom == 0.0f)
        return 0;

    const auto p = viewToImagePoint (viewPoint);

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
    const auto image = viewToImagePoint (p);
    return { image.x, image.y };
}

juce::Rectangle<int> GenericAppDocument::getImageViewRectangle() const
{
    if (image == nullptr)
        return {};

    SxBounds fitted { 0.0f, 0.0f, (float) (image->width - 1), (float) (image->height - 1) };
    const SxBounds area { 0.0f, 0.0f, (float) ((int) ((float) image->width * zoom) - 1), (float) ((int) ((float) image->height * zoom) - 1) };
    fitRectCentredInside (fitted, area);
    const int left = (int) fitted.left + (int) offsetX, top = (int) fitted.top + (int) offsetY;
    const int right = (int) fitted.right + (int) offsetX, bottom = (int) fitted.bottom + (int) offsetY;
    return { left, top, right - left, bottom - top };
}

void GenericAppDocument::setZoomAndOffset (float newZoom, float newOffsetX, float newOffsetY)
{
    zoom = newZoom;
    offsetX = newOffsetX;
    offsetY = newOffsetY;
    repaint();

    if (tool != nullptr)
        tool->viewChanged();
}

juce::Point<int> GenericAppDocument::getShownImageSize() const
{
    return image == nullptr ? juce::Point<int>() : juce::Point<int> (image->width, image->height);
}

void GenericAppDocument::scrollBy (int dx, int dy)
{
    setZoomAndOffset (zoom, offsetX + (float) dx, offsetY + (float) dy);
}

void GenericAppDocument::setZoom (float newZoom, bool animate)
{
    animateZoomTo (newZoom, getLocalBounds().getCentre().toFloat(), animate);
}

void GenericAppDocument::fitInWindow (bool /*animate*/)
{
    const auto size = getShownImageSize();

    if (size.x <= 0 || size.y <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    const float fit = juce::jmin ((float) getWidth() * 0.85f / (float) size.x, (float) getHeight() * 0.85f / (float) size.y);
    setZoomAndOffset (fit, ((float) getWidth() - fit * (float) size.x) / 2.0f, ((float) getHeight() - fit * (float) size.y) / 2.0f);
}

void GenericAppDocument::animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool /*animate*/)
{
    // A zoom of 0 or one that is not finite would make every later conversion divide by it.
    if (! std::isfinite (newZoom) || newZoom <= 0.0f || ! std::isfinite (zoom) || zoom <= 0.0f)
        return;

    const float imageX = (viewPoint.x - offsetX) / zoom, imageY = (viewPoint.y - offsetY) / zoom;
    setZoomAndOffset (newZoom, viewPoint.x - imageX * newZoom, viewPoint.y - imageY * newZoom);
}

void GenericAppDocument::paintShadow (juce::Graphics& g, juce::Rectangle<int> r)
{
    const int lx = r.getX() + 5, ty = r.getY() + 5, rx = r.getRight() - 3, by = r.getBottom() - 3;
    const auto draw = [&g] (const SxUiImageName& name, int x, int y, int w, int h)
    {
        const auto piece = getKitImage (name);
        g.drawImage (piece, x, y, w, h, 0, 0, piece.getWidth(), piece.getHeight());
    };

    const auto corner = getKitImage (uiImageDocShadowUpL);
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
    g.setOpacity (1.0f);
}

void GenericAppDocument::paintBackdrop (juce::Graphics& g, juce::Rectangle<int> r)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colour (120, 120, 120));
    g.fillRect (r);
    g.fillCheckerBoard (r.toFloat(), 8.0f, 8.0f, juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f), juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));

    auto colour = juce::Colour (255, 255, 255).withAlpha ((juce::uint8) 0);

    if (auto* app = getAppComponentAccess())
    {
        if (auto* settings = app->getUserSettings())
        {
            const auto channel = [settings] (const char* key, int fallback)
            { return (juce::uint8) juce::jlimit (0, 255, settings->getIntValue (key, fallback)); };
            colour = juce::Colour (channel ("backgroundColor.red", 255), channel ("backgroundColor.green", 255), channel ("backgroundColor.blue", 255), channel ("backgroundColor.alpha", 0));
        }
    }

    g.setColour (colour);
    g.fillRect (r);
}

void GenericAppDocument::paint (juce::Graphics& g)
{
    if (image == nullptr)
        return;

    if (tool != nullptr && tool->isToolSelected())
    {
        tool->setDocumentComponent (this);

        if (! suppressToolPaint)
            tool->paintBelowImage (g);
    }

    const auto r = getImageViewRectangle();
    paintShadow (g, r);
    paintBackdrop (g, r);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (displayImage, r.toFloat());

    if (tool != nullptr && tool->isToolSelected() && ! suppressToolPaint)
        tool->paintOverlay (g, r);

    if (paintCallback != nullptr)
        paintCallback->paintDocument (*this, g);
}

void GenericAppDocument::resized()
{
    // The picture keeps its place relative to the view's centre.
    if (! previousSize.isEmpty())
    {
        offsetX += (float) (getWidth() - previousSize.getWidth()) / 2.0f;
        offsetY += (float) (getHeight() - previousSize.getHeight()) / 2.0f;
    }

    previousSize = getLocalBounds();
}

void GenericAppDocument::mouseDown (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
        return mouseInterceptCallback->mouseDown (e);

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

    if (image == nullptr)
        return;

    if (activeMouseEvents.size() > 1)
        activeMouseEvents.remove_if ([&e] (const juce::MouseEvent& m)
                                     { return m.source == e.source; });
    else
        activeMouseEvents.clear();

    if (tool != nullptr && tool->isToolSelected())
        tool->mouseUp (e);
}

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
