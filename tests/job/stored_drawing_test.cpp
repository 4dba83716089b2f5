#include "job/stored_drawing.h"

#include <gtest/gtest.h>

#include "job_test_util.h"

namespace lasmira {
namespace {

using test::JobFixture;

// Two touching squares on one layer and a line on another, compiled and
// read back into a fresh drawing: the shapes come back on the layers of
// their parameter sets, with those sets' values in the layer table, and the
// drawing's extent is set.
TEST(StoredDrawing, CutPathsBecomeShapesWithTheirLayerValues) {
    JobFixture f;
    f.layers[0].LaserOnLead = 0;
    f.layers[0].LaserOffDelay = 7;
    f.layers[3].Power1 = 20;
    f.layers[3].MaxSpeed = 30.0f;
    f.addShape({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    f.addShape({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}});
    f.addShape({{0, 20}, {20, 20}}, 3);
    const CompileResult r = f.compile({0, 20});
    ASSERT_TRUE(r.ok());

    Workspace ws;
    ws.Config = f.cfg;
    const StoredDrawing d = loadStoredJob(r.Bytes, ws);
    ASSERT_TRUE(d.MarkerOk);
    ASSERT_EQ(d.Shapes, 3);
    ASSERT_EQ(ws.Doc.ShapeCount(), 3);
    EXPECT_EQ(ws.Doc.Shapes[1].Layer, 0);
    EXPECT_EQ(ws.Doc.Shapes[2].Layer, 0);
    EXPECT_EQ(ws.Doc.Shapes[3].Layer, 1);
    EXPECT_TRUE(ws.Doc.Shapes[1].Flags & ShapeClosed);
    EXPECT_FLOAT_EQ(ws.Layers[0].MaxSpeed, 50.0f);
    EXPECT_EQ(ws.Layers[0].LaserOffDelay, 7);
    EXPECT_EQ(ws.Layers[1].Power1, 20);
    EXPECT_FLOAT_EQ(ws.Layers[1].MaxSpeed, 30.0f);
    EXPECT_FLOAT_EQ(ws.Layers[IdleTravelEntry].MaxSpeed, 100.0f);
    // Millimetres from the job's start, the top-left corner (0, 20).
    EXPECT_NEAR(ws.Doc.DrawingExtent.MinX, 0.0, 0.01);
    EXPECT_NEAR(ws.Doc.DrawingExtent.MaxX, 20.0, 0.01);
    EXPECT_NEAR(ws.Doc.DrawingExtent.MinY, -20.0, 0.01);
    EXPECT_NEAR(ws.Doc.DrawingExtent.MaxY, 0.0, 0.01);
}

TEST(StoredDrawing, AForeignFileAddsNothing) {
    Workspace ws;
    const std::vector<std::uint8_t> junk(600, 0x5A);
    const StoredDrawing d = loadStoredJob(junk, ws);
    EXPECT_FALSE(d.MarkerOk);
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
}

}  // namespace
}  // namespace lasmira
