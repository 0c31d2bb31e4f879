#include "effects/tools/SxPanTool.h"

SxPanTool::SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxTool (name, normal, over, down)
{
}

float SxPanTool::fitZoom() const
{
    if (document == nullptr)
        return 0.0f;

    const auto picture = document->getShownImageSize();
    const auto& view = document->getDocumentComponent();

    if (picture.x <= 0 || picture.y <= 0)
        return 0.0f;

    return juce::jmin ((float) view.getWidth() * 0.85f / (float) picture.x, (float) view.getHeight() * 0.85f / (float) picture.y);
}

void SxPanTool::endGesture() noexcept
{
    pinchDistance = 0.0f;
    dragging = false;
    lastPosition = {};
    gestureActive = false;
}

void SxPanTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseDown (e);

    lastPosition = {};
    gestureActive = false;
    const auto touches = document->getActiveMouseEvents();

    if (touches.size() == 2)
    {
        lastPosition = touchMidpoint (touches[0], touches[1]);
        pinchDistance = touchPressDistance (touches[0], touches[1]);
        gestureActive = true;
    }
    else if (singleTouchPan && touches.size() == 1)
    {
        lastPosition = e.getPosition();
        gestureActive = true;
    }
}

void SxPanTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseDrag (e);

    if (! gestureActive)
        return;

    const auto touches = document->getActiveMouseEvents();

    if (singleTouchPan && touches.size() == 1 && (dragging || e.getDistanceFromDragStart() > 8))
    {
        dragging = true;
        const auto position = e.getPosition();
        document->scrollBy (position.x - lastPosition.x, position.y - lastPosition.y);
        lastPosition = position;
        return;
    }

    if (touches.size() != 2 || e.source.getIndex() != 0)
        return;

    const float distance = touchDistance (touches[0], touches[1]);

    // A step without a distance has no scale: it is skipped, the next one measures from here.
    if (distance > 0.0f && pinchDistance > 0.0f)
        document->setZoom (juce::jmin (3.0f, juce::jmax (0.125f, distance / pinchDistance * document->getZoom())), false);

    pinchDistance = distance;

    const auto midpoint = touchMidpoint (touches[0], touches[1]);
    document->scrollBy (midpoint.x - lastPosition.x, midpoint.y - lastPosition.y);
    lastPosition = midpoint;
}

void SxPanTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseUp (e);

    if (e.getNumberOfClicks() >= 2)
    {
        const float fit = fitZoom();
        const float zoom = document->getZoom();

        if (zoom >= fit + 0.1f || zoom <= fit - 0.1f)
            document->fitInWindow (true);
        else
            document->animateZoomTo (2.0f * fit, e.position, true);
    }
    else if (gestureActive && document->getActiveMouseEvents().size() == 1)
    {
        // One of two touches lifted: a pinch that ended zoomed out snaps back to the fit.
        if (fitZoom() >= document->getZoom())
            document->fitInWindow (true);
    }

    endGesture();
}
