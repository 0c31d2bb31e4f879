#pragma once

// What the mask tool tests share: ellipses and segments built in one line, and an owner
// of an ellipse list that counts the tool's reports.

#include "core/geometry/SxEllipse.h"
#include "masks/tools/SxEllipseTool.h"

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
