#pragma once

// The picture view as the canvas tools' benchmarks need it: zoom 1, no offset, and one
// pointer down (pressed at down).

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxAppAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class BenchView : public juce::Component,
                  public SxAppDocumentAccess
{
public:
    BenchView (int width, int height) { setSize (width, height); }

    juce::Component& getDocumentComponent() override { return *this; }
    float getZoom() const override { return 1.0f; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback*) override {}
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return nullptr; }
    uint32_t getImagePixelAtViewPoint (float, float) const override { return 0; }
    juce::Point<float> viewToImagePosition (float x, float y) const override { return { x, y }; }
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return { pointer (down) }; }
    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override { return p; }
    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override { return p; }
    juce::Point<int> getShownImageSize() const override { return { getWidth(), getHeight() }; }
    void scrollBy (int, int) override {}
    void setZoom (float, bool) override {}
    void fitInWindow (bool) override {}
    void animateZoomTo (float, juce::Point<float>, bool) override {}

    /** A mouse event of the pointer at a view position, pressed at down; a mouse's
        pressure (0 on X11). */
    juce::MouseEvent pointer (juce::Point<float> at) const
    {
        const auto now = juce::Time::getCurrentTime();
        auto* self = const_cast<BenchView*> (this);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, pressure, 0.0f, 0.0f, 0.0f, 0.0f, self, self, now, down, now, 1, at != down);
    }

    juce::Point<float> down;
    float pressure = 1.0f;
};
