// The brush line tool: which pointer positions become stroke points, with which pen
// data, and what the owner hears at each step.

#include "masks/tools/SxBrushLineTool.h"

#include "tests/masks/BrushToolTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** Records every report, with a spacing of the test's choice. */
struct LineOwner : SxBrushLineToolCallback
{
    float getDabSpacing (float width) override { return spacing ? *spacing : SxBrushLineToolCallback::getDabSpacing (width); }

    void lineSegment (SxBrushLineTool*, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush&, bool erase) override
    {
        segments.push_back ({ point, previous });
        erased = erase;
        log += "s";
    }

    void strokeEnded (SxBrushLineTool*) override { log += "e"; }

    void strokeCompleted (SxBrushLineTool*, std::vector<SxStrokePoint>& points) override
    {
        completed = points;
        log += "c";
    }

    bool shouldRepaintDocument() override { return repaint; }

    struct Segment
    {
        SxStrokePoint point, previous;
    };

    std::optional<float> spacing;
    std::vector<Segment> segments;
    std::vector<SxStrokePoint> completed;
    std::string log;
    bool erased = false, repaint = true;
};

/** A line tool on a 200 x 200 view at zoom 1 with a spacing of 10. */
struct LineToolTest : ::testing::Test
{
    LineToolTest()
    {
        owner.spacing = 10.0f;
        tool.lineCallback = &owner;
        tool.setDocumentComponent (&doc);
    }

    TestLayerHost host;
    TestDocument doc { 200, 200, { 200, 200 } };
    LineOwner owner;
    SxBrushLineTool tool { "lineTool", {}, {}, {}, false };
    PointerDriver pointer { doc, tool };
};
} // namespace

TEST_F (LineToolTest, AClickRecordsOnePointAtTheReleaseWithThePressPressure)
{
    pointer.down (50, 50, 0.4f);
    pointer.drag (53, 50, 0.7f); // under one spacing: the press point keeps the highest pressure
    pointer.drag (54, 50, 0.2f);
    pointer.up (55, 50, 0.1f);

    ASSERT_EQ (owner.segments.size(), 1u);
    EXPECT_EQ (owner.segments[0].point, (SxStrokePoint { 55.0f, 50.0f, 0.7f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (owner.segments[0].previous, owner.segments[0].point);
    ASSERT_EQ (owner.completed.size(), 1u);
    EXPECT_EQ (owner.log, "eeesec"); // press, two drags, then the release's report, end, completion
}

TEST_F (LineToolTest, TheFirstSpacingRecordsThePressPointThenSpacingsAreCarried)
{
    pointer.down (50, 50);
    pointer.drag (60, 50); // one spacing away: the press point, nothing else
    ASSERT_EQ (owner.segments.size(), 1u);
    EXPECT_FLOAT_EQ (owner.segments[0].point.x, 50.0f);

    pointer.drag (75, 50); // 2.5 spacings from the press point: 60 and 70, half a spacing kept
    ASSERT_EQ (owner.segments.size(), 3u);
    EXPECT_FLOAT_EQ (owner.segments[1].point.x, 60.0f);
    EXPECT_FLOAT_EQ (owner.segments[1].previous.x, 50.0f);
    EXPECT_FLOAT_EQ (owner.segments[2].point.x, 70.0f);
    EXPECT_FLOAT_EQ (owner.segments[2].previous.x, 60.0f);
    EXPECT_FLOAT_EQ (tool.lastDabPoint.x, 70.0f);

    pointer.drag (80, 50); // exactly one spacing from the last point: the pointer itself
    ASSERT_EQ (owner.segments.size(), 4u);
    EXPECT_FLOAT_EQ (owner.segments[3].point.x, 80.0f);

    pointer.up (86, 50); // a moved stroke's release is not recorded
    EXPECT_EQ (owner.segments.size(), 4u);
    ASSERT_EQ (owner.completed.size(), 4u);
    EXPECT_FLOAT_EQ (owner.completed.back().x, 80.0f);
}

TEST_F (LineToolTest, MousePointsCarryThePenDataAndProgramPointsPressureOne)
{
    tool.mouseDown ([&]
                    { const auto e = penEvent (doc, { 50, 50 }, 0.5f, 0.25f, 0.1f, 0.2f); doc.setTouches ({ e }); return e; }());
    const auto e = penEvent (doc, { 80, 50 }, 0.6f, 0.3f, 0.4f, 0.5f);
    pointer.drag (60, 50, 0.5f);
    doc.setTouches ({ e });
    tool.mouseDrag (e);

    ASSERT_GE (owner.segments.size(), 2u);
    EXPECT_FLOAT_EQ (owner.segments[1].point.pressure, 0.6f);
    EXPECT_FLOAT_EQ (owner.segments[1].point.orientation, 0.3f);
    EXPECT_FLOAT_EQ (owner.segments[1].point.tiltX, 0.4f);
    EXPECT_FLOAT_EQ (owner.segments[1].point.tiltY, 0.5f);
    pointer.up (80, 50);

    owner.segments.clear();
    doc.setTouches ({});
    tool.beginStroke (10, 10);
    tool.continueStroke (35, 10);
    ASSERT_EQ (owner.segments.size(), 3u); // the begin point, then 20 and 30 at once
    EXPECT_FLOAT_EQ (owner.segments[2].point.x, 30.0f);
    EXPECT_FLOAT_EQ (owner.segments[2].point.pressure, 1.0f);
}

TEST_F (LineToolTest, BeginThenEndGivesTheBeginPointOnly)
{
    tool.beginStroke (20, 30);
    tool.endStroke (90, 90);

    ASSERT_EQ (owner.completed.size(), 1u);
    EXPECT_EQ (owner.completed[0], (SxStrokePoint { 20.0f, 30.0f, 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (owner.log, "seec");
    EXPECT_FALSE (tool.strokePressed);
}

TEST_F (LineToolTest, TheDefaultSpacingOfAFortyPixelTipIsEight)
{
    owner.spacing.reset();
    EXPECT_FLOAT_EQ (owner.getDabSpacing ((float) tool.getTipWidth()), 8.0f);

    pointer.down (50, 50);
    pointer.drag (58, 50);
    pointer.drag (74, 50); // three spacings from the press point: 58, 66, 74
    ASSERT_EQ (owner.segments.size(), 4u);
    EXPECT_FLOAT_EQ (owner.segments[1].point.x, 58.0f);
    EXPECT_FLOAT_EQ (owner.segments[3].point.x, 74.0f);
}

TEST_F (LineToolTest, RendersEachStepsAreaOnlyWhenTheOwnerAsks)
{
    pointer.down (50, 50);
    pointer.drag (60, 50);
    ASSERT_EQ (host.regions.size(), 2u);
    EXPECT_EQ (host.regions[1], (SxBounds { 60.0f - 23.0f, 27.0f, 83.0f, 73.0f })); // 40 / 2 + 3

    owner.repaint = false;
    pointer.drag (80, 50);
    pointer.up (80, 50);
    EXPECT_EQ (host.regions.size(), 2u);
}

TEST_F (LineToolTest, WithoutAnOwnerNothingIsReportedOrRendered)
{
    tool.lineCallback = nullptr;
    pointer.stroke (50, 90, 50);
    tool.beginStroke (10, 10);
    tool.continueStroke (60, 10);
    tool.endStroke (60, 10);

    EXPECT_TRUE (owner.segments.empty());
    EXPECT_TRUE (host.regions.empty());
}

TEST_F (LineToolTest, ASecondPointerEndsTheStrokeWithoutCompletion)
{
    pointer.down (50, 50);
    pointer.pinchFrom ({ 50, 50 }, { 150, 150 });

    EXPECT_TRUE (owner.segments.empty());
    EXPECT_TRUE (owner.completed.empty());
    EXPECT_FALSE (tool.gestureActive);
}
