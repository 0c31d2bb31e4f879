#pragma once

// What the mask tool tests share: ellipses and segments built in one line, and an owner
// of an ellipse list that counts the tool's reports.

#include "core/geometry/SxEllipse.h"
#include "masks/tools/SxEllipseTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Writes a picture a display test drew into the build folder, for people to look at. */
inline void saveTestShot (const juce::Image& image, const juce::String& fileName)
{
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile (fileName));

    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (image, out);
    }
}

inline SxEllipse makeEllipse (float cx, float cy, float rx, float ry, double angle = 0.0, bool selected = true, double inner = 0.4)
{
    SxEllipse e;
    e.center = { cx, cy, 1.0f };
    e.radii = { rx, ry, 1.0f };
    e.angle = angle;
    e.inner = inner;
    e.flag = selected;
    e.updateCachedTerms();
    return e;
}

struct EllipseOwner : SxEllipseToolCallback
{
    void ellipsesChanged() override { ++changes; }
    std::vector<SxEllipse>& getEllipses() override { return list; }

    std::vector<SxEllipse> list;
    int changes = 0;
};

/** A tool in the application window over a 300 x 200 picture of one colour shown at zoom 2
    with its origin at view (10, 10): image (x, y) is view (10 + 2x, 10 + 2y). */
template <typename Tool>
class ToolWindowTest : public ::testing::Test
{
protected:
    void open (uint32_t colour, std::unique_ptr<Tool> newTool, bool makeCurrent = true)
    {
        window = std::make_unique<DocumentTestWindow> (300, 200, colour, 2.0f, 10.0f, 10.0f);
        tool = std::move (newTool);

        if (makeCurrent)
            window->app->setCurrentTool (tool.get());
    }

    void TearDown() override
    {
        window->app->setCurrentTool ((SxTool*) nullptr);
        tool.reset();
        window.reset();
    }

    /** Window position of a view point. */
    juce::Point<float> view (float x, float y) { return window->atView (x, y); }

    std::unique_ptr<DocumentTestWindow> window;
    std::unique_ptr<Tool> tool;
};

/** A two-finger gesture on a tool over a test view: the first finger at a, the second at
    b, the first moved to moved, the second lifted, then the first. */
inline void pinchAndLift (SxTool& tool, TestDocument& view, juce::Point<float> a, juce::Point<float> b, juce::Point<float> moved)
{
    view.setTouches ({ pointerEvent (view, a, a) });
    tool.mouseDown (view.touch (0));
    view.setTouches ({ pointerEvent (view, a, a), pointerEvent (view, b, b) });
    tool.mouseDown (view.touch (1));
    view.replaceTouch (0, pointerEvent (view, moved, a));
    tool.mouseDrag (view.touch (0));
    view.activeEvents.pop_back();
    tool.mouseUp (pointerEvent (view, b, b));
    view.activeEvents.clear();
    tool.mouseUp (pointerEvent (view, moved, a));
}
