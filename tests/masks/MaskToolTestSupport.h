#pragma once

// What the mask tool tests share: ellipses and segments built in one line, and an owner
// of an ellipse list that counts the tool's reports.

#include "core/geometry/SxEllipse.h"
#include "masks/tools/SxEllipseTool.h"

#include <vector>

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
