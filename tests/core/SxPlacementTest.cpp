#include "core/geometry/SxPlacement.h"
#include "core/properties/SxPropertySet.h"
#include "core/geometry/SxRaster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto* pt = &pointAt;

void expectPoint (const SxStrokePoint& p, float x, float y, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (p.x, x, tolerance);
    EXPECT_NEAR (p.y, y, tolerance);
}

SxPropertySet storedPlacement (const char* keyValues)
{
    SxPropertySet nested;
    const auto pairs = juce::StringArray::fromTokens (keyValues, " ", "");
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        nested.setValue (pairs[i], pairs[i + 1]);

    SxPropertySet set;
    setPropertySetValue (set, "placement", nested);
    return set;
}
} // namespace

TEST (SxPlacement, StoresRelativeToTheReferenceImage)
{
    SxPlacement placement (pt (500, 250), pt (200, 100), 0.25);
    placement.isSelected = true;

    SxPropertySet set;
    placement.saveToPropertySet (set, "placement", pt (2000, 1000), 1);

    const auto nested = getPropertySetValue (set, "placement");
    EXPECT_EQ (nested.getValue ("transform.center.x"), "250");
    EXPECT_EQ (nested.getValue ("transform.center.y"), "250");
    EXPECT_EQ (nested.getValue ("transform.scale.x"), "100");
    EXPECT_EQ (nested.getValue ("origImageSize.x"), "2000");
    EXPECT_EQ (nested.getValue ("isSelected"), "1");
    EXPECT_TRUE (set.getValue ("placement").startsWith ("<?xml"));

    SxPlacement loaded;
    loaded.loadFromPropertySet (set, "placement", pt (4000, 2000), 1);
    expectPoint (loaded.center, 1000, 500);
    expectPoint (loaded.size, 400, 200);
    EXPECT_TRUE (loaded.isSelected);
    EXPECT_EQ (loaded.orientation, (double) 0.25f); // stored as a float
    expectPoint (loaded.corners[0], 1000 - 200 * std::cos (0.25f) - 100 * std::sin (0.25f), 500 + 200 * std::sin (0.25f) - 100 * std::cos (0.25f), 1.0e-2f);
}

TEST (SxPlacement, LoadsByFitAndCentreOrAsZeros)
{
    // Pixels of a 1000 x 500 image onto 2000 x 2000: twice the size, 500 lower.
    const auto set = storedPlacement ("origImageSize.x 1000 origImageSize.y 500 transform.center.x 100 "
                                      "transform.center.y 50 transform.scale.x 30 transform.scale.y 20");
    SxPlacement loaded;
    loaded.loadFromPropertySet (set, "placement", pt (2000, 2000), 0);
    expectPoint (loaded.center, 200, 600);
    expectPoint (loaded.size, 60, 40);

    SxPlacement missing (pt (5, 5), pt (5, 5), 1.0);
    missing.isSelected = true;
    missing.loadFromPropertySet (SxPropertySet(), "placement", pt (2000, 2000), 0);
    expectPoint (missing.center, 0, 0);
    expectPoint (missing.size, 0, 0);
    EXPECT_EQ (missing.orientation, 0.0);
    EXPECT_FALSE (missing.isSelected);

    // Damaged values: not-a-number text reads as 0 instead of poisoning the geometry.
    const auto damaged = storedPlacement ("origImageSize.x nan origImageSize.y 1e999 transform.center.x inf "
                                          "transform.center.y -nan transform.scale.x 1e40 transform.scale.y 7");
    SxPlacement odd;
    odd.loadFromPropertySet (damaged, "placement", pt (100, 100), 1);
    EXPECT_TRUE (std::isfinite (odd.center.x) && std::isfinite (odd.center.y));
    EXPECT_FLOAT_EQ (odd.size.y, 0.7f);
}

TEST (SxPlacement, FollowsItsParent)
{
    SxPlacement item (pt (40, 45), pt (10, 20), 0.1);
    SxTransform parent (pt (50, 50), 0.0, pt (100, 100));
    parent.updateCorners();

    auto same = item;
    same.followTransform (parent, parent);
    expectPoint (same.center, 40, 45);
    expectPoint (same.size, 10, 20);
    EXPECT_NEAR (same.orientation, 0.1, 1.0e-9);

    SxTransform wider (pt (100, 50), 0.0, pt (200, 100)); // left edge stays at 0
    wider.updateCorners();
    auto follow = item;
    follow.followTransform (wider, parent);
    expectPoint (follow.size, 20, 20);
    expectPoint (follow.center, 80, 45);
}

TEST (SxPlacement, SegmentsStoreTheirEndPoints)
{
    SxSegment segment (pt (1.5f, 2), pt (300, -4.25f));
    SxPropertySet set;
    segment.saveToPropertySet (set, "seg");
    EXPECT_TRUE (getPropertySetValue (set, "seg").containsKey ("mPt1.x"));

    SxSegment loaded;
    loaded.mPt1.pressure = 0.5f;
    loaded.loadFromPropertySet (set, "seg");
    expectPoint (loaded.mPt1, 1.5f, 2);
    expectPoint (loaded.mPt2, 300, -4.25f);
    EXPECT_EQ (loaded.mPt1.pressure, 0.5f);

    SxSegment untouched (pt (7, 7), pt (8, 8));
    untouched.loadFromPropertySet (set, "missing");
    set.setValue ("junk", "not xml <");
    untouched.loadFromPropertySet (set, "junk");
    expectPoint (untouched.mPt1, 7, 7);
}

TEST (SxQuadTransform, MapsASourceOntoFourCorners)
{
    SxQuadTransform quad (pt (0, 0), pt (10, 40), pt (50, 5), pt (70, 60));
    quad.sourceSize = pt (200, 100);
    quad.updateMapping();

    float x = 0, y = 0;
    quad.mapToSource (x, y);
    EXPECT_NEAR (x, 0.0f, 1.0e-3f);
    EXPECT_NEAR (y, 0.0f, 1.0e-3f);

    x = 200;
    y = 100;
    quad.mapFromSource (x, y);
    EXPECT_NEAR (x, 70.0f, 1.0e-3f);
    EXPECT_NEAR (y, 60.0f, 1.0e-3f);

    // On a parallelogram the two directions are exact inverses.
    SxQuadTransform slanted (pt (10, 10), pt (30, 60), pt (90, 20), pt (110, 70));
    slanted.sourceSize = pt (64, 32);
    x = 48;
    y = 8;
    slanted.mapFromSource (x, y);
    slanted.mapToSource (x, y);
    EXPECT_NEAR (x, 48.0f, 1.0e-3f);
    EXPECT_NEAR (y, 8.0f, 1.0e-3f);

    // The box test accepts a point outside the slanted quadrilateral.
    EXPECT_TRUE (quad.containsPoint (pt (48, 55)));
    EXPECT_FALSE (quad.containsPoint (pt (60, 30)));

    expectPoint (quad.getCenter(), 32.5f, 26.25f);
    quad.setCorner (1, pt (1, 2));
    expectPoint (quad.getCorner (1), 1, 2);
}
