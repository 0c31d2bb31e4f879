#pragma once

#include "effects/layers/SxTool.h"

#include <cmath>

//==============================================================================
// What the canvas tools of the masks share about the pointer and the picture view.
// Message thread.

/** The number of pointers down on the tool's view (0 without a view). */
inline int activeTouchCount (const SxTool& tool)
{
    return tool.document != nullptr ? (int) tool.document->getActiveMouseEvents().size() : 0;
}

/** An event's position as the tools take it: its integer x and y, pressure 1. */
inline SxStrokePoint eventViewPoint (const juce::MouseEvent& e) noexcept
{
    return { (float) e.x, (float) e.y, 1.0f, 0.0f, 0.0f, 0.0f };
}

/** The view's zoom when it can divide a distance (finite and above 0), else 0. */
inline float usableZoom (const SxTool& tool)
{
    const float zoom = tool.document != nullptr ? tool.document->getZoom() : 0.0f;
    return std::isfinite (zoom) && zoom > 0.0f ? zoom : 0.0f;
}

/** Repaints the view over a box of view pixels (x, y truncated; width and height
    trunc (right - left + 1) and trunc (bottom - top + 1)); nothing for an empty box. */
inline void repaintViewBox (SxTool& tool, const SxBounds& box)
{
    if (tool.document == nullptr || box.isEmpty())
        return;

    const float w = box.right - box.left + 1.0f, h = box.bottom - box.top + 1.0f;

    if (! (std::isfinite (box.left) && std::isfinite (box.top) && std::isfinite (w) && std::isfinite (h)))
        return tool.repaintDocument();

    tool.document->getDocumentComponent().repaint ((int) box.left, (int) box.top, (int) w, (int) h);
}

/** The box grown by amount on every side, unless it is the empty value or all zero. */
inline SxBounds grownBox (SxBounds box, float amount) noexcept
{
    if (! box.isEmpty())
    {
        box.left -= amount;
        box.top -= amount;
        box.right += amount;
        box.bottom += amount;
    }

    return box;
}

/** A box of image pixels in view pixels (both corners converted). */
inline SxBounds imageToViewBox (const SxTool& tool, const SxBounds& box) noexcept
{
    const auto a = tool.document->imageToViewPoint ({ box.left, box.top, 1.0f });
    const auto b = tool.document->imageToViewPoint ({ box.right, box.bottom, 1.0f });
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y) };
}

/** The touch rule of the tools' presses: the tool button's own press goes to the base; a
    second pointer starts the base's pinch and sets gestureActive; only a single pointer
    outside a gesture, on a view, is the tool's to handle (true). */
inline bool takesPress (SxTool& tool, const juce::MouseEvent& e, bool& gestureActive)
{
    if (tool.isToolButtonEvent (e) || tool.document == nullptr)
    {
        tool.SxTool::mouseDown (e);
        return false;
    }

    const int n = activeTouchCount (tool);

    if (n == 2)
    {
        gestureActive = true;
        tool.SxTool::mouseDown (e);
        return false;
    }

    return n == 1 && ! gestureActive;
}

/** The same for drags: two pointers pinch through the base. */
inline bool takesDrag (SxTool& tool, const juce::MouseEvent& e, bool gestureActive)
{
    if (tool.isToolButtonEvent (e) || tool.document == nullptr)
    {
        tool.SxTool::mouseDrag (e);
        return false;
    }

    const int n = activeTouchCount (tool);

    if (n == 2)
    {
        tool.SxTool::mouseDrag (e);
        return false;
    }

    return n == 1 && ! gestureActive;
}

/** The pointers still down at a release (the released one no longer counts); with one left
    the base ends its pinch. -1 for the tool button's own release (the base's) or without
    a view. */
inline int releaseCount (SxTool& tool, const juce::MouseEvent& e)
{
    if (tool.isToolButtonEvent (e) || tool.document == nullptr)
    {
        tool.SxTool::mouseUp (e);
        return -1;
    }

    const int n = activeTouchCount (tool);

    if (n == 1)
        tool.SxTool::mouseUp (e);

    return n;
}
