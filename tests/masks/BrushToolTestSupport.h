#pragma once

// The brush tools' test doubles: an owner with a mask and a spacing of the test's choice,
// tools that record their dabs and cursor repaints, and synthetic pointer events.

#include "core/image/SxImageAlphaByte.h"
#include "masks/tools/SxBrushTool.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/effects/ToolTestSupport.h"

#include <optional>
#include <vector>

/** Owns the mask the brush paints; counts what the tool tells it. */
struct MaskOwner : SxBrushToolCallback
{
    explicit MaskOwner (int width = 200, int height = 200)
        : mask (width, height) {}

    SxImageAlphaByte* getMask() override { return &mask; }
    float getDabSpacing (float width) override { return spacing ? *spacing : SxBrushToolCallback::getDabSpacing (width); }
    void brushToolChanged() override { ++changes; }
    void strokeFinished() override { ++finished; }

    SxImageAlphaByte mask;
    std::optional<float> spacing;
    int changes = 0, finished = 0;
};

/** A brush tool that records its dabs (point and event pressure) and cursor repaints. */
template <class Tool>
struct Recording : Tool
{
    explicit Recording (bool erase = false)
        : Tool ("testBrush", {}, {}, {}, erase) {}

    void paintDabAt (const SxStrokePoint& p, float pressure) override
    {
        dabs.push_back (p);
        pressures.push_back (pressure);
        Tool::paintDabAt (p, pressure);
    }

    void repaintViewArea (juce::Rectangle<int> area) override
    {
        repaints.push_back (area);
        Tool::repaintViewArea (area);
    }

    std::vector<SxStrokePoint> dabs;
    std::vector<float> pressures;
    std::vector<juce::Rectangle<int>> repaints;
};

/** An event at a view position with a pressure and pen data. */
inline juce::MouseEvent penEvent (juce::Component& view, juce::Point<float> position, float pressure, float orientation = 0.0f, float tiltX = 0.0f, float tiltY = 0.0f)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, pressure, orientation, 0.0f, tiltX, tiltY, &view, &view, now, position, now, 1, false);
}

/** Drives a tool on a test view: each step sets the pointers down as the view would. */
struct PointerDriver
{
    PointerDriver (TestDocument& view, SxTool& target)
        : doc (view), tool (target) {}

    void down (float x, float y, float pressure = 1.0f)
    {
        const auto e = penEvent (doc, { x, y }, pressure);
        doc.setTouches ({ e });
        tool.setDocumentComponent (&doc);
        tool.mouseDown (e);
    }

    void drag (float x, float y, float pressure = 1.0f)
    {
        const auto e = penEvent (doc, { x, y }, pressure);
        doc.setTouches ({ e });
        tool.mouseDrag (e);
    }

    void up (float x, float y, float pressure = 1.0f)
    {
        const auto e = penEvent (doc, { x, y }, pressure);
        doc.setTouches ({});
        tool.mouseUp (e);
    }

    /** A press, one drag and the release along a row. */
    void stroke (float fromX, float toX, float y)
    {
        down (fromX, y);
        drag (toX, y);
        up (toX, y);
    }

    /** A second pointer goes down beside the one at first, then both are released. */
    void pinchFrom (juce::Point<float> first, juce::Point<float> second)
    {
        const auto a = penEvent (doc, first, 1.0f);
        const auto b = penEvent (doc, second, 1.0f);
        doc.setTouches ({ a, b });
        tool.mouseDown (b);
        doc.setTouches ({ a });
        tool.mouseDrag (penEvent (doc, first + juce::Point<float> (50.0f, 0.0f), 1.0f));
        doc.setTouches ({});
        tool.mouseUp (a);
    }

    TestDocument& doc;
    SxTool& tool;
};

/** One size key: the shared size before and after, and whether the layer took the key. */
struct SizeKeyCase
{
    int key;
    float from, to;
    bool handled;
};

/** Presses each case's key on the layer with the shared size at from. */
template <class Check>
void expectSizeKeys (Layer& layer, float& sharedSize, std::initializer_list<SizeKeyCase> cases, Check&& afterHandled)
{
    for (const auto& c : cases)
    {
        sharedSize = c.from;
        EXPECT_EQ (layer.keyPressed (juce::KeyPress (c.key)), c.handled) << (char) c.key << c.from;
        EXPECT_EQ (sharedSize, c.to);

        if (c.handled)
            afterHandled (c.to);
    }
}
