#pragma once

// The canvas tools' test doubles: a picture view whose pointers down are set by the test
// (X11 delivers one mouse source, so two-touch gestures are fed through the view's list of
// active events) and which records what the tools ask of it, plus the application that
// reports a touch host.

#include "app/GenericAppComponent.h"
#include "core/geometry/SxGeometry.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxAppAccess.h"

#include <iterator>
#include <list>
#include <vector>

//==============================================================================
/** A view of viewWidth x viewHeight showing a picture of pictureSize at a zoom and offset. */
class TestDocument : public juce::Component,
                     public SxAppDocumentAccess
{
public:
    TestDocument (int viewWidth, int viewHeight, juce::Point<int> picture)
        : pictureSize (picture)
    {
        setSize (viewWidth, viewHeight);
    }

    juce::Component& getDocumentComponent() override { return *this; }
    float getZoom() const override { return zoom; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback*) override {}
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return nullptr; }
    uint32_t getImagePixelAtViewPoint (float, float) const override { return 0; }
    juce::Point<float> viewToImagePosition (float x, float y) const override { return { (x - offset.x) / zoom, (y - offset.y) / zoom }; }
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return { activeEvents.begin(), activeEvents.end() }; }

    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override
    {
        auto out = p;
        out.x = zoom * p.x + offset.x;
        out.y = zoom * p.y + offset.y;
        return out;
    }

    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override
    {
        auto out = p;
        out.x = (p.x - offset.x) / zoom;
        out.y = (p.y - offset.y) / zoom;
        return out;
    }

    juce::Point<int> getShownImageSize() const override { return pictureSize; }

    void scrollBy (int dx, int dy) override
    {
        scrolls.push_back ({ dx, dy });
        offset += juce::Point<float> ((float) dx, (float) dy);
    }

    void setZoom (float newZoom, bool) override
    {
        zooms.push_back (newZoom);
        zoom = newZoom;
    }

    void fitInWindow (bool) override { ++fits; }

    void animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool) override
    {
        zoomTargets.push_back ({ newZoom, viewPoint });
        zoom = newZoom;
    }

    SxDocumentTool* getDocumentTool() const override { return tool; }
    void setDocumentTool (SxDocumentTool* newTool) override { tool = newTool; }

    /** The pointers down, replacing the list (mouse events cannot be assigned). */
    void setTouches (std::initializer_list<juce::MouseEvent> events)
    {
        activeEvents.clear();
        activeEvents.insert (activeEvents.end(), events.begin(), events.end());
    }

    /** Replaces the event of the index-th pointer down. */
    void replaceTouch (size_t index, const juce::MouseEvent& e)
    {
        auto it = activeEvents.erase (std::next (activeEvents.begin(), (long) index));
        activeEvents.insert (it, e);
    }

    const juce::MouseEvent& touch (size_t index) const { return *std::next (activeEvents.begin(), (long) index); }

    struct ZoomTarget
    {
        float zoom;
        juce::Point<float> point;
    };

    juce::Point<int> pictureSize;
    float zoom = 1.0f;
    juce::Point<float> offset;
    std::list<juce::MouseEvent> activeEvents;
    std::vector<juce::Point<int>> scrolls;
    std::vector<float> zooms;
    std::vector<ZoomTarget> zoomTargets;
    int fits = 0;
    SxDocumentTool* tool = nullptr;
};

//==============================================================================
/** An event of a pointer at position on the view, pressed at pressedAt. Linux offers
    JUCE one pointer (the mouse, source index 0), so every touch of a test carries it.
*/
inline juce::MouseEvent pointerEvent (juce::Component& view, juce::Point<float> position, juce::Point<float> pressedAt, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, pressedAt, now, clicks, position != pressedAt);
}

//==============================================================================
/** The application as it runs for a touch host (host kind 7): the base tools' two-finger
    gestures are on.
*/
class TouchHostApp : public GenericAppComponent
{
public:
    bool isHostMode (int code) const override { return code == 7; }
};
