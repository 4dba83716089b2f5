/*
 * Checks the DXF import end to end on small drawings built with the shared helpers. The tests
 * cover single entities, block references and arrays, colour-to-layer mapping, units, damaged
 * text, progress reports, worker threads and the service entry point. Every import fills a shape
 * vector whose element 0 is a placeholder, so the first imported shape is at index 1. Each shape's
 * Points also leaves slot 0 unused. Expected coordinates are worked out by hand from the entity
 * groups, and the block tests show an insert applying its base point, scale, rotation and
 * insertion point in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "dxf_test_util.h"
#include "geometry/curves.h"
#include "geometry/dxf/dxf_convert.h"
#include "geometry/dxf/dxf_reader.h"
#include "geometry/geometry_service.h"

using namespace lasmira;
using namespace dxftest;

namespace {

// Distance from a to (x, y); every position check uses it with a tolerance.
double dist(PointD a, double x, double y) { return std::hypot(a.X - x, a.Y - y); }

// Extrusion direction (0,0,-1) as groups. Appended to an entity or insert, it turns object X into
// world -X while Y stays world Y.
const std::string Mirrored = groups({{210, "0"}, {220, "0"}, {230, "-1"}});

}  // namespace

// --- Entities and their shapes ----------------------------------------------

TEST(DxfEntities, eachCuttableEntityBecomesOneShapeNamedByItsKind) {
    struct Case {
        std::string entity;
        std::string kind;
    };
    // Kinds are compared exactly, and LWPOLYLINE and POLYLINE both come out as "Polyline".
    const Case cases[] = {
        {line(0, 0, 10, 0), "Line"},
        {groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"}}),
         "Arc"},
        {groups({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}}), "Circle"},
        {groups(
             {{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "0.5"}}),
         "Ellipse"},
        {groups(
             {{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}}),
         "Polyline"},
        {groups({{0, "POLYLINE"},
                 {8, "0"},
                 {66, "1"},
                 {70, "0"},
                 {0, "VERTEX"},
                 {10, "0"},
                 {20, "0"},
                 {0, "VERTEX"},
                 {10, "5"},
                 {20, "0"},
                 {0, "SEQEND"}}),
         "Polyline"},
        {groups({{0, "SPLINE"},
                 {8, "0"},
                 {71, "1"},
                 {72, "4"},
                 {73, "2"},
                 {40, "0"},
                 {40, "0"},
                 {40, "1"},
                 {40, "1"},
                 {10, "0"},
                 {20, "0"},
                 {10, "7"},
                 {20, "0"}}),
         "Spline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto im = import(file(c.entity));
        ASSERT_EQ(im.shapes.size(), 2u);
        const Shape& s = im.shapes[1];
        EXPECT_EQ(s.Kind, c.kind);
        // Each shape has at least two vertices, Points one longer than the count with slot 0
        // zeroed, no flags, and a pen equal to its layer.
        EXPECT_GE(s.PointCount, 2);
        EXPECT_EQ(s.Points.size(), static_cast<std::size_t>(s.PointCount) + 1);
        EXPECT_EQ(s.Points[0], PointD{});
        EXPECT_EQ(s.Flags, 0);
        EXPECT_EQ(s.Pen, s.Layer);
    }
}

TEST(DxfEntities, arcRunsCounterClockwiseOnItsCircle) {
    // Angles are in degrees, counter-clockwise. Angle 0 starts at centre + (5,0) = (15,20), and
    // angle 90 ends at (10,25).
    const auto im = import(file(
        groups({{0, "ARC"}, {8, "0"}, {10, "10"}, {20, "20"}, {40, "5"}, {50, "0"}, {51, "90"}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    const auto v = vertices(im.shapes[1]);
    EXPECT_LT(dist(v.front(), 15, 20), 1e-9);
    EXPECT_LT(dist(v.back(), 10, 25), 1e-9);
    for (const auto& p : v) EXPECT_NEAR(dist(p, 10, 20), 5.0, 1e-9);
}

TEST(DxfEntities, circlesSitExactlyOnTheirStepAngles) {
    // Circles of many sizes, each size twice in different places: every
    // vertex is the centre plus r (cos, sin) of 2 pi i / n exactly, however
    // many other circles share its step count n, and the last closes on the first.
    std::string entities;
    const double radii[] = {0.05, 0.5, 2, 2.000001, 7.5, 40, 333};
    for (const double r : radii)
        for (const double cx : {-100.0, 250.5})
            entities += groups(
                {{0, "CIRCLE"}, {10, std::to_string(cx)}, {20, "3.25"}, {40, std::to_string(r)}});
    const auto im = import(file(entities));
    ASSERT_EQ(im.shapes.size(), 1 + 2 * std::size(radii));
    for (std::size_t k = 1; k < im.shapes.size(); ++k) {
        const auto v = vertices(im.shapes[k]);
        // Shapes come in entity order, each radius twice (first at x = -100, then at x = 250.5),
        // so shape k has radius index (k-1)/2.
        const double r = radii[(k - 1) / 2];
        const double cx = (k - 1) % 2 ? 250.5 : -100.0;
        // The last vertex repeats the first, so the step count n is one less than the number of
        // vertices.
        const int n = static_cast<int>(v.size()) - 1;
        ASSERT_GE(n, 1);
        SCOPED_TRACE(r);
        for (int i = 0; i < n; ++i) {
            const double a = curves::TwoPi * i / n;
            // Exact equality means each vertex must come from this very expression; a route that
            // rounds differently, such as stepping from the previous vertex, would fail.
            EXPECT_EQ(v[static_cast<std::size_t>(i)].X, cx + r * std::cos(a));
            EXPECT_EQ(v[static_cast<std::size_t>(i)].Y, 3.25 + r * std::sin(a));
        }
        EXPECT_EQ(v.back(), v.front());
    }
}

// Bulge 1 is the tangent of a quarter of a 180-degree sweep, so the arc is a half circle on the
// chord: centre (5,0), radius 5, lowest y = -5. A straight segment then goes up to (10,10).
TEST(DxfEntities, bulgedPolylineStaysOnePolylineThroughItsArc) {
    // Bulge 1 from (0,0) to (10,0): a counter-clockwise half circle below the chord.
    const auto im = import(file(groups({{0, "LWPOLYLINE"},
                                        {8, "0"},
                                        {90, "3"},
                                        {70, "0"},
                                        {10, "0"},
                                        {20, "0"},
                                        {42, "1"},
                                        {10, "10"},
                                        {20, "0"},
                                        {10, "10"},
                                        {20, "10"}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    const Shape& s = im.shapes[1];
    EXPECT_EQ(s.Kind, "Polyline");
    EXPECT_GT(s.PointCount, 10);
    EXPECT_NEAR(s.MinY, -5.0, 0.01);
    const auto v = vertices(s);
    // Only vertices strictly below the chord are arc points. The closing check skips the last
    // vertex, and points on y = 0 are skipped too.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (v[i].Y < -1e-9) {
            EXPECT_NEAR(dist(v[i], 5, 0), 5.0, 1e-9);
        }
    EXPECT_EQ(v.back(), (PointD{10, 10}));
}

// Bit 1 of group 70 closes the polyline, so the three given vertices become four, with the last
// repeating the first.
TEST(DxfEntities, closedPolylinesEndOnTheirFirstVertex) {
    const std::string lw = groups({{0, "LWPOLYLINE"},
                                   {8, "0"},
                                   {70, "1"},
                                   {10, "0"},
                                   {20, "0"},
                                   {10, "10"},
                                   {20, "0"},
                                   {10, "10"},
                                   {20, "10"}});
    const std::string heavy = groups({{0, "POLYLINE"},
                                      {8, "0"},
                                      {70, "1"},
                                      {0, "VERTEX"},
                                      {10, "0"},
                                      {20, "0"},
                                      {0, "VERTEX"},
                                      {10, "10"},
                                      {20, "0"},
                                      {0, "VERTEX"},
                                      {10, "10"},
                                      {20, "10"},
                                      {0, "SEQEND"}});
    for (const auto& text : {lw, heavy}) {
        const auto im = import(file(text));
        ASSERT_EQ(im.shapes.size(), 2u);
        const auto v = vertices(im.shapes[1]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v.back(), v.front());
    }
}

TEST(DxfEntities, mirroredObjectCoordinatesFlipArcsAndEllipses) {
    // Extrusion (0,0,-1): object X runs along world -X.
    const auto arc = import(file(
        groups({{0, "ARC"}, {8, "0"}, {10, "10"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"}}) +
        Mirrored));
    // The centre (10,0) maps to (-10,0). Angle 0 then points to world (-15,0), and angle 90 to
    // (-10,5).
    ASSERT_EQ(arc.shapes.size(), 2u);
    EXPECT_LT(dist(arc.shapes[1].Points[1], -15, 0), 1e-9);
    EXPECT_LT(dist(arc.shapes[1].Points.back(), -10, 5), 1e-9);

    // An ellipse keeps world coordinates but runs clockwise in them.
    const auto el = import(file(groups({{0, "ELLIPSE"},
                                        {8, "0"},
                                        {10, "0"},
                                        {20, "0"},
                                        {11, "10"},
                                        {21, "0"},
                                        {40, "0.5"},
                                        {41, "0"},
                                        {42, "1.5707963267949"}}) +
                                Mirrored));
    // The parameters run from 0 to a pi/2 truncated to 13 decimals, hence the looser end
    // tolerance. The ellipse goes from the major axis end (10,0) to (0,-5), not to (0,5).
    ASSERT_EQ(el.shapes.size(), 2u);
    EXPECT_LT(dist(el.shapes[1].Points[1], 10, 0), 1e-9);
    EXPECT_LT(dist(el.shapes[1].Points.back(), 0, -5), 1e-6);
}

TEST(DxfEntities, fullEllipseIsClosedAndSpansItsAxes) {
    // The major axis (0,10) is vertical with half-length 10, and ratio 0.5 makes the minor
    // half-length 5. Around centre (1,2) this gives x from -4 to 6 and y from -8 to 12.
    const auto im = import(file(groups(
        {{0, "ELLIPSE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "0"}, {21, "10"}, {40, "0.5"}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    const Shape& s = im.shapes[1];
    EXPECT_EQ(s.Points[1], s.Points.back());
    EXPECT_NEAR(s.MaxY, 12, 0.01);
    EXPECT_NEAR(s.MinY, -8, 0.01);
    EXPECT_NEAR(s.MaxX, 6, 0.01);
    EXPECT_NEAR(s.MinX, -4, 0.01);
}

TEST(DxfEntities, textHatchDimensionPointAndSolidsAreSkipped) {
    const std::string skipped =
        groups({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "hello"}}) +
        groups({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {1, "hi"}}) +
        groups({{0, "HATCH"},
                {8, "0"},
                {91, "1"},
                {92, "2"},
                {72, "0"},
                {73, "1"},
                {93, "2"},
                {10, "0"},
                {20, "0"},
                {10, "5"},
                {20, "5"}}) +
        groups({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"}}) +
        groups({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "1"}}) +
        groups({{0, "3DSOLID"}, {8, "0"}, {1, "acis"}}) +
        groups({{0, "SOLID"},
                {8, "0"},
                {10, "0"},
                {20, "0"},
                {11, "1"},
                {21, "0"},
                {12, "0"},
                {22, "1"}});
    // Every skipped type is read past without making a shape. The one line that comes out ends at
    // (3,4), so none of the skipped groups leaked into it.
    const auto im = import(file(skipped + line(0, 0, 3, 4)));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_EQ(im.shapes[1].Kind, "Line");
    EXPECT_EQ(im.shapes[1].Points[2], (PointD{3, 4}));
}

TEST(DxfEntities, paperSpaceEntitiesAreNotImported) {
    // Group 67 set to 1 puts the first line in paper space. The remaining shape ends at (2,2), so
    // it is the second line.
    const auto im = import(file(
        groups({{0, "LINE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}) +
        line(0, 0, 2, 2)));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_EQ(im.shapes[1].Points[2], (PointD{2, 2}));
}

// --- Block references ---------------------------------------------------------

namespace {

// Block coordinates are taken relative to the base point (bx, by) when the block is inserted.
std::string block(const std::string& name, double bx, double by, const std::string& body) {
    return groups({{0, "BLOCK"},
                   {8, "0"},
                   {2, name},
                   {70, "0"},
                   {10, std::to_string(bx)},
                   {20, std::to_string(by)}}) +
           body + groups({{0, "ENDBLK"}});
}

// Scale and rotation are always written, and extra groups (array or extrusion) go after them.
std::string insert(const std::string& name, double x, double y, double sx = 1, double sy = 1,
                   double angle = 0, const std::string& extra = "") {
    return groups({{0, "INSERT"},
                   {8, "0"},
                   {2, name},
                   {10, std::to_string(x)},
                   {20, std::to_string(y)},
                   {41, std::to_string(sx)},
                   {42, std::to_string(sy)},
                   {50, std::to_string(angle)}}) +
           extra;
}

}  // namespace

TEST(DxfBlocks, insertAppliesBasePointScaleMirrorAndRotation) {
    struct Case {
        double sx, sy, angle;
        PointD end;
    };
    // Block line from its base point (5,5) to (6,5), inserted at (100,0).
    const Case cases[] = {
        {1, 1, 0, {101, 0}},
        {2, 1, 90, {100, 2}},
        {-2, 1, 90, {100, -2}},  // negative scale mirrors
        {1, 1, 180, {99, 0}},
    };
    // Relative to its base point, the block line runs from (0,0) to (1,0). Scale, then rotation,
    // then the move to (100,0) give the end: sx 2 at 90 degrees takes (1,0) to (2,0) to (0,2), so
    // (100,2); sx -2 gives (0,-2), so (100,-2).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const auto im = import(
            file(insert("B", 100, 0, c.sx, c.sy, c.angle), block("B", 5, 5, line(5, 5, 6, 5))));
        ASSERT_EQ(im.shapes.size(), 2u);
        // The start always lands on the insertion point, because the block line begins at the base
        // point.
        EXPECT_LT(dist(im.shapes[1].Points[1], 100, 0), 1e-9);
        EXPECT_LT(dist(im.shapes[1].Points[2], c.end.X, c.end.Y), 1e-9);
    }
}

TEST(DxfBlocks, nestedBlocksComposeTheirTransforms) {
    // The inner reference is written in lower case and still finds INNER, so block names match
    // regardless of case.
    const std::string blocks =
        block("INNER", 0, 0, line(0, 0, 1, 0)) + block("OUTER", 0, 0, insert("inner", 10, 0));
    // The line (0,0)-(1,0) moved to (10,0) inside OUTER, then scaled by 3 and moved by (0,100),
    // runs from (30,100) to (33,100).
    const auto im = import(file(insert("OUTER", 0, 100, 3, 3), blocks));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_LT(dist(im.shapes[1].Points[1], 30, 100), 1e-9);
    EXPECT_LT(dist(im.shapes[1].Points[2], 33, 100), 1e-9);
    // The line is counted once, because one instance is made even though it is reached through two
    // inserts.
    EXPECT_EQ(im.result.taken[static_cast<std::size_t>(dxf::SourceType::Line)], 1u);
}

TEST(DxfBlocks, minsertPlacesRowsAndColumnsInTheRotatedFrame) {
    // Array groups: 3 columns and 2 rows, with column spacing 10 and row spacing 20.
    const std::string grid = groups({{70, "3"}, {71, "2"}, {44, "10"}, {45, "20"}});
    const auto im =
        import(file(insert("B", 0, 0, 1, 1, 90, grid), block("B", 0, 0, line(0, 0, 1, 0))));
    // Six cells plus the placeholder.
    ASSERT_EQ(im.shapes.size(), 7u);
    // Columns run along the rotated X axis (world +Y), rows along world -X.
    std::vector<PointD> starts;
    // Only the start points are collected and matched with any_of, so this test does not fix the
    // order in which cells come out.
    for (std::size_t i = 1; i < im.shapes.size(); ++i) starts.push_back(im.shapes[i].Points[1]);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Column c moves 10c along the rotated X axis (world +Y), and row r moves 20r along
            // the rotated Y axis (world -X).
            const PointD want{-20.0 * r, 10.0 * c};
            EXPECT_TRUE(
                std::any_of(starts.begin(), starts.end(),
                            [&](const PointD& p) { return dist(p, want.X, want.Y) < 1e-9; }))
                << want.X << "," << want.Y;
        }
}

TEST(DxfBlocks, selfReferenceAndUnknownBlocksEndTheExpansion) {
    // A holds a line and a reference to B, and B refers back to A.
    const std::string loop = block("A", 0, 0, line(0, 0, 1, 0) + insert("B", 5, 0)) +
                             block("B", 0, 0, insert("A", 0, 5));
    // Expanding A yields its line and then B, whose reference to A is already on the expansion
    // path and stops there. MISSING names no block and adds nothing.
    const auto im = import(file(insert("A", 0, 0) + insert("MISSING", 0, 0), loop));
    // A's line once: A inside B inside A is the cycle and is not expanded.
    ASSERT_EQ(im.shapes.size(), 2u);
}

TEST(DxfBlocks, mirroredInsertExtrusionFlipsTheBlock) {
    // The extrusion mirrors both the insertion point (10,0), which goes to (-10,0), and the
    // block's X axis, so the line end (1,0) lands at (-11,0).
    const auto im =
        import(file(insert("B", 10, 0, 1, 1, 0, Mirrored), block("B", 0, 0, line(0, 0, 1, 0))));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_LT(dist(im.shapes[1].Points[1], -10, 0), 1e-9);
    EXPECT_LT(dist(im.shapes[1].Points[2], -11, 0), 1e-9);
}

// --- Cutting layers by colour -------------------------------------------------

TEST(DxfLayers, distinctColoursTakeLayersInOrderOfFirstAppearance) {
    std::string entities;
    // Eleven lines, in which colours 5 and 3 repeat.
    for (int colour : {5, 3, 5, 1, 2, 4, 6, 8, 9, 10, 3}) entities += line(0, 0, 1, 1, colour);
    const auto im = import(file(entities));
    ASSERT_EQ(im.shapes.size(), 12u);
    // Each new colour takes the next layer and repeats reuse theirs. The eighth distinct colour,
    // 9, takes layer 7, and colour 10 also lands on layer 7, the last one.
    const int want[] = {0, 1, 0, 2, 3, 4, 5, 6, 7, 7, 1};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(im.shapes[static_cast<std::size_t>(i) + 1].Layer, want[i]) << i;
        EXPECT_EQ(im.shapes[static_cast<std::size_t>(i) + 1].Pen, want[i]) << i;
    }
}

TEST(DxfLayers, byLayerAndByBlockResolveToTheEffectiveColour) {
    // Layer CUT has colour 2; OFF is switched off (negative colour -4).
    const std::string layers = layerRecord("CUT", 2) + layerRecord("OFF", -4) + layerRecord("0", 7);
    const std::string blocks = block("B", 0, 0,
                                     line(0, 0, 1, 0, 0 /* by block */) +
                                         line(0, 0, 1, 0, 256, "0") /* layer 0: the insert's */);
    // Colour 256 defers to the layer and 0 to the block; the lower-case "cut" still finds layer
    // CUT. A negative layer colour (-4) is used by its absolute value, 4.
    const std::string entities =
        line(0, 0, 1, 0, 256, "cut") +  // 2
        line(0, 0, 1, 0, 256, "OFF") +  // 4
        line(0, 0, 1, 0, 0) +           // 7 at top level
        groups({{0, "INSERT"}, {8, "OFF"}, {62, "3"}, {2, "B"}, {10, "0"}, {20, "0"}}) +  // 3, 4
        line(0, 0, 1, 0, 3);
    // The layer that is off is read here (it is left out by default) so that
    // its colour rule can be seen.
    dxf::ConvertOptions withHidden;
    withHidden.includeHiddenLayers = true;
    Imported im;
    const std::string text = file(entities, blocks, layers);
    im.result = dxf::importDxf(std::vector<std::uint8_t>(text.begin(), text.end()), im.shapes, {},
                               nullptr, withHidden);
    // Three lines at top level, two from the block and one after it, plus the placeholder.
    ASSERT_EQ(im.shapes.size(), 7u);
    // Colours in order: 2, 4, 7, 3, 4, 3 -> layers 0, 1, 2, 3, 1, 3.
    const int want[] = {0, 1, 2, 3, 1, 3};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(im.shapes[i + 1].Layer, want[i]) << i;
}

// --- Units ----------------------------------------------------------------------

TEST(DxfUnits, insunitsScaleTheDrawingToMillimetres) {
    struct Case {
        int insunits;
        double mm;
    };
    // The factors follow the standard INSUNITS codes: 1 inch, 2 foot, 5 centimetre, 6 metre, 9
    // mil, 14 decimetre. The codes -1, 0 and 99 are read as millimetres, the same as 4.
    const Case cases[] = {{-1, 1}, {0, 1},    {1, 25.4},   {2, 304.8}, {4, 1},
                          {5, 10}, {6, 1000}, {9, 0.0254}, {14, 100},  {99, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insunits);
        const auto im = import(file(line(0, 0, 2, 0), "", "", c.insunits));
        ASSERT_EQ(im.shapes.size(), 2u);
        // The tolerance scales with the factor, at one part in a billion.
        EXPECT_NEAR(im.shapes[1].Points[2].X, 2 * c.mm, 1e-9 * c.mm);
    }
}

// --- Damaged and hostile input --------------------------------------------------

TEST(DxfDamaged, importsWhatCanBeReadAndNeverCrashes) {
    const std::string one = line(0, 0, 1, 1);
    const std::string whole = file(one);
    // The count is of imported shapes, not counting the placeholder. For example, a line that is
    // no group code is passed over and both lines around it are kept, and a vertex count of two
    // billion still yields one polyline from the two vertices given.
    struct Case {
        const char* what;
        std::string text;
        std::size_t shapes;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"garbage", std::string("\x01\xff") + std::string(1, '\0') + "garbage\n\n\n12\n", 0},
        {"junk after EOF", whole + "0\nLINE\n10\n5\n\x01\x02 junk", 1},
        {"no EOF marker", section("ENTITIES", one), 1},
        {"no ENDSEC", groups({{0, "SECTION"}, {2, "ENTITIES"}}) + one + "0\nEOF\n", 1},
        {"cut off inside the last entity",
         groups({{0, "SECTION"}, {2, "ENTITIES"}}) + one + "0\nLINE\n10\n3\n20\n", 1},
        {"bare entities, no sections", one + "0\nEOF\n", 1},
        {"empty handles",
         file(groups({{0, "LINE"}, {5, ""}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}})),
         1},
        {"CR only line ends and blanks around codes",
         "  0\r SECTION\r  2\rENTITIES\r  0\rLINE\r 10\r1\r 11\r2\r  0\rENDSEC\r  0\rEOF\r", 1},
        {"a line that is no group code", file(one + "not a code\n" + one), 2},
        {"absurd vertex count",
         file(groups({{0, "LWPOLYLINE"},
                      {90, "2000000000"},
                      {42, "1"},
                      {10, "0"},
                      {20, "0"},
                      {10, "1"},
                      {20, "0"}})),
         1},
        {"absurd spline counts",
         file(groups({{0, "SPLINE"},
                      {71, "3"},
                      {72, "-7"},
                      {73, "1073741825"},
                      {74, "2147483647"},
                      {10, "0"},
                      {20, "0"},
                      {10, "1"},
                      {20, "1"}})),
         1},
        {"huge values", file(line(1e308, -1e308, 1e308, 1e308) + line(0, 0, 1, 1)), 2},
        {"dxflib version comment", file("999\ndxflib\n" + one), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These texts go to import as they are, with no file wrapper, so each case decides every
        // byte.
        const auto im = import(c.text);
        // The placeholder must survive even empty input; otherwise size minus one would wrap and
        // fail the check.
        EXPECT_EQ(im.shapes.size() - 1, c.shapes);
    }
}

TEST(DxfDamaged, lineEndsAndBlanksDoNotChangeWhatIsRead) {
    // Long values (past sixteen bytes) and short ones, codes of one to three
    // digits; every way of ending lines and padding them reads the same.
    const std::string lf =
        file(line(1.25, -2.5, 1031.652832031250, 14.598083496094) +
             groups({{0, "CIRCLE"},
                     {8, "a layer name longer than sixteen"},
                     {10, "-7"},
                     {20, "0.000000000000001"},
                     {40, "3.333333333333333333333"}}) +
             groups({{0, "ARC"}, {10, "1"}, {20, "2"}, {40, "5"}, {50, "10"}, {51, "300"}}));
    // Walks the LF text line by line, treating lines alternately as code and value. Each line is
    // padded on both sides with its own padding and ended with the given line end.
    auto rewrite = [&](const std::string& end, const std::string& codePad,
                       const std::string& valuePad) {
        std::string out;
        std::size_t start = 0;
        bool code = true;
        // Text after the last newline would be dropped, but the LF text ends in a newline, so
        // nothing is lost.
        for (std::size_t nl = lf.find('\n'); nl != std::string::npos; nl = lf.find('\n', start)) {
            const std::string text = lf.substr(start, nl - start);
            out += code ? codePad + text + codePad : valuePad + text + valuePad;
            out += end;
            code = !code;
            start = nl + 1;
        }
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // Dropping the last byte leaves the final EOF without a line end. The byte-order-mark case
    // puts three bytes before the first code.
    const Case cases[] = {
        {"CR LF", rewrite("\r\n", "", "")},
        {"CR", rewrite("\r", "", "")},
        {"blanks around codes", rewrite("\n", "  ", "")},
        {"tabs and blanks around values", rewrite("\r\n", "", " \t")},
        {"no line end after EOF", lf.substr(0, lf.size() - 1)},
        {"byte order mark", "\xEF\xBB\xBF" + lf},
    };
    // The plain LF text is the reference: three entities plus the placeholder. Every variant must
    // match its vertices and layers exactly.
    const auto expected = import(lf);
    ASSERT_EQ(expected.shapes.size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto im = import(c.text);
        ASSERT_EQ(im.shapes.size(), expected.shapes.size());
        for (std::size_t i = 1; i < im.shapes.size(); ++i) {
            EXPECT_EQ(vertices(im.shapes[i]), vertices(expected.shapes[i]));
            EXPECT_EQ(im.shapes[i].Layer, expected.shapes[i].Layer);
        }
    }
}

TEST(DxfDamaged, decimalCommasAreReadAsDecimalPoints) {
    // "2,5" and "0,25" must come out exactly as 2.5 and 0.25.
    const auto im = import(
        file(groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "2,5"}, {21, "0,25"}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_EQ(im.shapes[1].Points[2], (PointD{2.5, 0.25}));
}

TEST(DxfDamaged, blankValuesAndSplicedHeaderVariablesDoNotLeakIntoEntities) {
    // A blank coordinate reads as 0.
    auto im =
        import(file(groups({{0, "LINE"}, {8, "0"}, {10, ""}, {20, "2"}, {11, "4"}, {21, " "}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_EQ(vertices(im.shapes[1]), (std::vector<PointD>{{0, 2}, {4, 0}}));

    // A header variable inside an entity (a file spliced from two): what
    // follows it is not the entity's.
    im = import(file(groups({{0, "LINE"},
                             {8, "0"},
                             {10, "1"},
                             {20, "1"},
                             {11, "2"},
                             {21, "2"},
                             {9, "$EXTMAX"},
                             {10, "500"},
                             {20, "500"}})));
    // Group 9 ends the entity, so the 10 and 20 after $EXTMAX do not replace its start point.
    ASSERT_EQ(im.shapes.size(), 2u);
    EXPECT_EQ(vertices(im.shapes[1]), (std::vector<PointD>{{1, 1}, {2, 2}}));
}

TEST(DxfDamaged, expansionStopsAtTheLimits) {
    // A 1000 x 1000 array of a block holding another 1000 x 1000 array.
    const std::string grid = groups({{70, "1000"}, {71, "1000"}, {44, "1"}, {45, "1"}});
    // A holds a 1000 x 1000 array of B, which holds one line, so full expansion would give 10^12
    // lines.
    const std::string text = file(
        insert("A", 0, 0, 1, 1, 0, grid),
        block("B", 0, 0, line(0, 0, 1, 0)) + block("A", 0, 0, insert("B", 0, 0, 1, 1, 0, grid)));
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Reading and converting are called separately so that a shape limit of this test's own can be
    // passed.
    const dxf::Drawing drawing = dxf::readDrawing(bytes);
    std::vector<Shape> shapes(1);
    dxf::ConvertLimits limits;
    limits.maxShapes = 5000;
    const auto r = dxf::convertDrawing(drawing, shapes, {}, limits);
    EXPECT_TRUE(r.limited);
    // The placeholder plus at most 5000 shapes, with one shape of slack.
    EXPECT_LE(shapes.size(), 5002u);
}

// --- Progress and the service entry point ---------------------------------------

TEST(DxfProgress, reportsTheRunningCountEvery4096Shapes) {
    std::string entities;
    // 8200 lines, just past two multiples of 4096.
    for (int i = 0; i < 8200; ++i) entities += line(i, 0, i, 1);
    const auto im = import(file(entities));
    ASSERT_EQ(im.shapes.size(), 8201u);
    // Reports come only at 4096 and 8192, not at the final count of 8200, and each message ends
    // with the running count.
    ASSERT_EQ(im.progress.size(), 2u);
    EXPECT_EQ(im.progress[0], "正在读取数据，已取得图形单元:4096");
    EXPECT_EQ(im.progress[1], "正在读取数据，已取得图形单元:8192");
}

// A drawing of 20,000 shapes or more has its vertex lists put on huge pages
// as they are allocated; on a worker thread (the window's reader) that
// opens the rest of the worker heap's region ahead of the lists. The shapes
// must be the same wherever the import runs: on the calling thread, on a
// fresh worker, and on a second worker that takes over the first one's
// heap with its region already opened.
TEST(DxfLargeImport, workerThreadsImportTheSameShapesAsTheCallingThread) {
    std::string entities;
    // Alternating lines and circles on a grid 200 wide at 20 mm spacing. The varied colours and
    // radii spread the shapes over several layers and many circle step counts.
    for (int i = 0; i < 24'000; ++i) {
        const double x = (i % 200) * 20.0, y = (i / 200) * 20.0;
        entities += i % 2 ? line(x, y, x + 7, y + 3, 1 + i % 7)
                          : groups({{0, "CIRCLE"},
                                    {8, "0"},
                                    {62, std::to_string(1 + i % 5)},
                                    {10, std::to_string(x)},
                                    {20, std::to_string(y)},
                                    {40, std::to_string(0.5 + (i % 37) * 0.25)}});
    }
    const std::string text = file(entities);
    // The calling thread's result is the reference for both worker runs.
    const Imported here = import(text);
    ASSERT_EQ(here.shapes.size(), 24'001u);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Imported there;
        // The worker is joined before any comparison, so its result is complete when read.
        std::thread worker([&] { there = import(text); });
        worker.join();
        ASSERT_EQ(there.shapes.size(), here.shapes.size());
        for (std::size_t n = 1; n < here.shapes.size(); ++n) {
            const Shape &a = here.shapes[n], &b = there.shapes[n];
            ASSERT_EQ(a.Points, b.Points) << n;
            ASSERT_EQ(a.PointCount, b.PointCount) << n;
            ASSERT_EQ(a.Layer, b.Layer) << n;
            ASSERT_EQ(a.Kind, b.Kind) << n;
            // Both extents are built with the fields in the same order (max before min), so the
            // comparison is like for like.
            ASSERT_EQ(Extent({a.MaxX, a.MinX, a.MaxY, a.MinY}),
                      Extent({b.MaxX, b.MinX, b.MaxY, b.MinY}))
                << n;
        }
    }
}

TEST(DxfService, importAppendsAfterTheExistingShapesAndIgnoresMissingFiles) {
    GeometryService service;
    // Three shapes are already present, and one is marked as a line so that it can be seen to
    // survive.
    std::vector<Shape> shapes(3);
    shapes[1].Kind = "Line";
    // A missing file leaves the vector as it was; the size check below would catch any shape
    // added.
    service.ImportDxf("/nonexistent/drawing.dxf", shapes);
    EXPECT_EQ(shapes.size(), 3u);

    const auto path = std::filesystem::temp_directory_path() / "lasmira_dxf_service_test.dxf";
    {
        std::ofstream out(path, std::ios::binary);
        out << file(line(0, 0, 1, 1) + line(1, 1, 2, 2));
    }
    service.ImportDxf(path, shapes);
    // The file is removed before the assertions, because a failed ASSERT returns early and would
    // leave it behind.
    std::filesystem::remove(path);
    // The two new lines take indexes 3 and 4, after the existing three, and the second one ends at
    // (2,2).
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[1].Kind, "Line");
    EXPECT_EQ(shapes[4].Points[2], (PointD{2, 2}));
}

TEST(DxfEntities, splineFittedPolylineKeepsTheCurvePointsNotItsFrame) {
    // Flag 4: spline-fitted; VERTEX flag 16 marks the control frame, flag 8
    // the points on the fitted curve.
    const auto vertex = [](const char* flags, const char* x, const char* y) {
        return groups({{0, "VERTEX"}, {8, "0"}, {70, flags}, {10, x}, {20, y}});
    };
    const auto im =
        import(file(groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "4"}}) +
                    vertex("16", "0", "100") + vertex("16", "50", "100") + vertex("8", "0", "0") +
                    vertex("8", "5", "1") + vertex("8", "10", "0") + groups({{0, "SEQEND"}})));
    ASSERT_EQ(im.shapes.size(), 2u);
    const auto v = vertices(im.shapes[1]);
    // Only the three flag-8 vertices remain. Any frame vertex at y = 100 would push MaxY far past
    // 2.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], (PointD{5, 1}));
    EXPECT_LT(im.shapes[1].MaxY, 2);
}
