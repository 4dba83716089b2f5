/*
 * Tests the WXZ drawing text format: how numbers and booleans are written and parsed, how
 * encodeWxzFile turns a workspace's layer table, configuration and cutting-layer shapes into one
 * value per CRLF-terminated line, and how decodeWxzFile reads such text back into the Mix layer of
 * a workspace. Sample builds a drawing whose parameters have distinctive values. sampleHeader and
 * sampleLines spell out by hand the text expected for it, so the writer is checked against that
 * text and the reader is fed it. Each decode test first calls freshWorkspace, which empties the
 * document and resets the object tree to its default roots.
 */
#include "document/wxz_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/tree_layout.h"

namespace lasmira {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Appends CRLF after every line, the last one included, so a joined text always ends with a line
// break; one test strips those two bytes to check input without a final break.
std::string join(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Resets only the document and the object tree; layer parameters and configuration are left
// untouched.
void freshWorkspace(Workspace& ws) {
    ws.Doc.reset();
    clearTreeToRoots(ws.Tree, DefaultRootOrder);
}

// Vertices are stored from index 1: index 0 holds a default point and PointCount counts only the
// given vertices, so two vertices give Points of size 3 and PointCount 2. Bounds are computed only
// after the points are in place.
Shape makeShape(std::string kind, std::uint8_t flags, std::uint8_t layer,
                std::vector<PointD> vertices) {
    Shape s;
    s.Kind = std::move(kind);
    s.Flags = flags;
    s.Layer = s.Pen = layer;
    s.Points = {PointD{}};
    s.Points.insert(s.Points.end(), vertices.begin(), vertices.end());
    s.PointCount = static_cast<std::int32_t>(vertices.size());
    s.computeBounds();
    return s;
}

// Returns an empty string when the key has no node or its node is a root.
std::string parentKey(const ObjectTree& t, const std::string& key) {
    const NodeId n = t.find(key);
    if (n == NoNode || t.parent(n) == NoNode) return "";
    return t.node(t.parent(n)).Key;
}

// A drawing whose parameters have exact, recognisable text forms.
struct Sample {
    Workspace ws;
    Sample() {
        freshWorkspace(ws);
        // None of these values appear in sampleHeader, so the reader test can tell which fields
        // the file overwrites (off delay, second and B powers of entries 0 to 7) and which it
        // leaves alone (colour).
        for (int i = 0; i < LayerEntryCount; ++i) {
            LayerParams& p = ws.Layers[static_cast<std::size_t>(i)];
            p.Color = 0x123456;
            p.Density = 8;
            p.LaserOffDelay = 77;
            p.Power2 = 99;
            p.Power1B = p.Power2B = 5;
        }
        // Entries 0 to 7 are the cutting layers, with index-tied values so a misplaced slot shows
        // up; entry 3, for example, has lead 3, power 13 and top speed 103.5.
        for (int i = 0; i < 8; ++i) {
            LayerParams& p = ws.Layers[static_cast<std::size_t>(i)];
            p.LaserOnLead = static_cast<std::uint8_t>(i);
            p.Power1 = static_cast<std::uint8_t>(10 + i);
            p.MaxSpeed = 100.5f + static_cast<float>(i);
            p.StartSpeed = 0.25f;
            p.Accel = 3.14159265f;
        }
        // These appear only in the seven-value block after the idle entry, entry 8 as 5, 150, 800,
        // 48; the 35 filler slots always hold 0, 50, 200, 10, 10.
        for (int e = 8; e <= 10; ++e) {
            LayerParams& p = ws.Layers[static_cast<std::size_t>(e)];
            p.StartSpeed = 5;
            p.MaxSpeed = 150;
            p.Accel = 800;
            p.Power1 = static_cast<std::uint8_t>(40 + e);
        }
        LayerParams& idle = ws.Layers[IdleTravelEntry];
        idle.StartSpeed = 12.5f;
        idle.MaxSpeed = 300;
        idle.Accel = 1000;
        // The home position is written in millimetres: 1000 / 80 = 12.5 and -400 / 160 = -2.5.
        ws.Config.OvercutLength = 0.3f;
        ws.Config.EngraveStepUnit = 0.0625;
        ws.Config.PulsesPerMmX = 80;
        ws.Config.PulsesPerMmY = 160;
        ws.Config.Device.HomeX = 1000;
        ws.Config.Device.HomeY = -400;
        // The four extent values are written as minimum X, maximum X, minimum Y, maximum Y, giving
        // -.75, 1234.5678, 0 and .333333333333333.
        ws.Doc.DrawingExtent = {1234.5678, -0.75, 1.0 / 3.0, 0.0};

        Document& d = ws.Doc;
        // Groups number shapes from 1: 1 is the hidden, shielded line on layer byte 0x23, 2 the
        // two-vertex polyline, 3 the closed square, 4 the deleted polyline and 5 the polyline in
        // the Mix layer.
        d.Shapes.push_back(makeShape("Line", ShapeHidden | ShapeShielded, 0x23, {{1, 2}, {3, 4}}));
        d.Shapes.push_back(makeShape("Polyline", 0, 1, {{-0.5, 0}, {1e20, 2.5}}));
        d.Shapes.push_back(
            makeShape("Polyline", ShapeClosed, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
        d.Shapes.push_back(makeShape("Polyline", ShapeDeleted, 0, {{5, 5}, {6, 6}, {7, 5}}));
        d.Shapes.push_back(makeShape("Polyline", 0, 2, {{8, 8}, {9, 9}, {8, 10}}));
        // Within a layer the writer follows groups in the order they were appended, so layer 0
        // meets the deleted shape 4 before the square.
        d.appendGroup(0, 4);
        d.appendGroup(0, 3);
        d.appendGroup(1, 2);
        d.appendGroup(3, 1);
        d.appendGroup(MixLayer, 5);
    }
};

// The header lines of the sample, from the layout of the format.
Lines sampleHeader() {
    // Four extent values, then five per cutting layer: lead, power, top speed, start speed and
    // acceleration, floats with seven significant digits as 3.141593 shows.
    Lines l = {"-.75", "1234.5678", "0", ".333333333333333"};
    for (int i = 0; i < 8; ++i) {
        l.push_back(std::to_string(i));
        l.push_back(std::to_string(10 + i));
        l.push_back(std::to_string(100 + i) + ".5");
        l.push_back(".25");
        l.push_back("3.141593");
    }
    // The 35 filler slots bring the five-value block to 43 slots; the reader takes entries 8 to 10
    // from them, entry 8 from slot 40.
    for (int i = 0; i < 35; ++i) l.insert(l.end(), {"0", "50", "200", "10", "10"});
    // The idle travel entry: start speed, top speed, acceleration, a zero and the overcut length.
    l.insert(l.end(), {"12.5", "300", "1000", "0", ".3"});
    for (int e = 8; e <= 10; ++e)
        l.insert(l.end(), {"5", "150", "800", std::to_string(40 + e), "128", "1", "1"});
    // The last two values are the home position in millimetres; the header has 249 lines in all,
    // so records start at index 249.
    l.insert(l.end(), {"1", ".1", "12.5", "-2.5"});
    return l;
}

Lines sampleLines() {
    Lines l = sampleHeader();
    // Layer 0: the deleted shape 4 is skipped, then the closed square.
    l.insert(l.end(), {"-20", "0", "0", "#TRUE#", "4", "0", "0", "10", "0", "10", "10", "0", "0"});
    // Layer 1: a two-vertex polyline is written as a line.
    l.insert(l.end(), {"-10", "1", "0", "-.5", "0", "1E+20", "2.5"});
    // Layer 3: the whole layer byte and the hidden bit.
    l.insert(l.end(), {"-10", "35", "1", "1", "2", "3", "4"});
    // The Mix layer is not written.
    l.push_back("-60");
    return l;
}

// ---------------------------------------------------------------------------
// Numbers

TEST(WxzNumbers, areWrittenInTheShortestGeneralForm) {
    struct Case {
        double v;
        int digits;
        const char* text;
    };
    // A leading zero is dropped and negative zero prints as 0. Exponent form, signed with at least
    // two digits, is used once the decimal exponent reaches the digit count (1E+15, while
    // 999999999999999 stays fixed) or falls below -4 (.0001 fixed, 1E-05 not). Floats widened to
    // double and printed with 7 digits still give .1 for 0.1f.
    const Case cases[] = {
        {0.5, 15, ".5"},
        {-0.25, 15, "-.25"},
        {0.0, 15, "0"},
        {-0.0, 15, "0"},
        {100.0, 15, "100"},
        {-1234.5, 15, "-1234.5"},
        {1.0 / 3.0, 15, ".333333333333333"},
        {2.0 / 3.0, 15, ".666666666666667"},
        {123456789012345678.0, 15, "1.23456789012346E+17"},
        {999999999999999.0, 15, "999999999999999"},
        {1e15, 15, "1E+15"},
        {1.5e20, 15, "1.5E+20"},
        {0.0001, 15, ".0001"},
        {0.00001, 15, "1E-05"},
        {-2.5e-7, 15, "-2.5E-07"},
        {static_cast<double>(0.1f), 7, ".1"},
        {static_cast<double>(3.14159265f), 7, "3.141593"},
        {static_cast<double>(12345678.0f), 7, "1.234568E+07"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWxzNumber(c.v, c.digits), c.text) << c.v;
}

TEST(WxzNumbers, readerAcceptsNumbersOnlyInDecimalForm) {
    // A leading plus, blanks and a carriage return around the number, and either exponent case are
    // accepted.
    const std::pair<const char*, double> good[] = {
        {".5", 0.5}, {"-.25", -0.25}, {"+3", 3}, {"  12 \r", 12}, {"1E-05", 1e-5},
        {"1.5e+20", 1.5e20}, {"-60", -60}};
    for (const auto& [text, value] : good) {
        double v = 0;
        EXPECT_TRUE(parseWxzNumber(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    // On failure, overflow included, the output variable must keep its earlier value 42.
    for (const char* bad : {"", "abc", "inf", "nan", "1e", "1,5", "0x10", "--1", "1e999"}) {
        double v = 42;
        EXPECT_FALSE(parseWxzNumber(bad, v)) << bad;
        EXPECT_EQ(v, 42) << bad;
    }
}

TEST(WxzNumbers, booleansAreTrueForTrueTextsAndNonZeroNumbers) {
    // TRUE and FALSE are matched in any case, any non-zero number such as -1 is true, and anything
    // else, empty text included, is false.
    const std::pair<const char*, bool> cases[] = {
        {"#TRUE#", true}, {"#FALSE#", false}, {"True", true}, {"false", false},
        {"-1", true},     {"0", false},       {"", false},    {"yes", false}};
    for (const auto& [text, value] : cases) EXPECT_EQ(parseWxzBoolean(text), value) << text;
}

// ---------------------------------------------------------------------------
// Writing

TEST(WxzWriter, writesTheHeaderAndTheCuttingLayersShapesLineByLine) {
    Sample s;
    EXPECT_EQ(encodeWxzFile(s.ws.Doc, s.ws.Layers, s.ws.Config), join(sampleLines()));
}

TEST(WxzWriter, aDrawingOfDeletedShapesWritesTheHeaderAndTheEndOnly) {
    Sample s;
    // With every shape deleted no record is written, leaving the 249 header lines and the end
    // record -60.
    for (Shape& shape : s.ws.Doc.Shapes) shape.Flags |= ShapeDeleted;
    Lines expected = sampleHeader();
    expected.push_back("-60");
    EXPECT_EQ(encodeWxzFile(s.ws.Doc, s.ws.Layers, s.ws.Config), join(expected));
}

// ---------------------------------------------------------------------------
// Reading

TEST(WxzReader, readsTheWrittenDrawingIntoTheMixLayerWithTheParametersItCarries) {
    Sample s;
    Workspace ws;
    freshWorkspace(ws);
    // Configuration is copied for its pulses per millimetre, then overcut and home position are
    // zeroed so their later values can only come from the file: 12.5 * 80 = 1000 and -2.5 * 160 =
    // -400.
    ws.Config = s.ws.Config;
    ws.Config.OvercutLength = 0;
    ws.Config.Device.HomeX = ws.Config.Device.HomeY = 0;
    // Layers are copied so fields the file does not carry keep their sample values.
    ws.Layers = s.ws.Layers;
    GeometryService geometry;
    const WxzReadSummary r = decodeWxzFile(ws, geometry, join(sampleLines()));
    EXPECT_TRUE(r.HeaderRead);
    EXPECT_TRUE(r.EndRecordSeen);
    EXPECT_EQ(r.ShapesRead, 3);

    // For cutting layers the second power copies the first, start speed and acceleration come from
    // the idle entry rather than the layer's own slot, and off delay and B powers are cleared.
    for (int i = 0; i < 8; ++i) {
        const LayerParams& p = ws.Layers[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.LaserOnLead, i);
        EXPECT_EQ(p.Power1, 10 + i);
        EXPECT_EQ(p.Power2, 10 + i);
        EXPECT_EQ(p.MaxSpeed, 100.5f + static_cast<float>(i));
        EXPECT_EQ(p.StartSpeed, 12.5f);  // from the idle travel entry
        EXPECT_EQ(p.Accel, 1000.0f);
        EXPECT_EQ(p.LaserOffDelay, 0);
        EXPECT_EQ(p.Power1B, 0);
        EXPECT_EQ(p.Power2B, 0);
        EXPECT_EQ(p.Color, 0x123456);  // not carried by the file
    }
    // Entries 8 to 10 take the filler values as lead, power, top speed, start speed and
    // acceleration, while their off delay keeps the copied 77.
    for (int e = 8; e <= 10; ++e) {
        const LayerParams& p = ws.Layers[static_cast<std::size_t>(e)];
        EXPECT_EQ(p.LaserOnLead, 0);  // the filler slots
        EXPECT_EQ(p.Power1, 50);
        EXPECT_EQ(p.Power2, 50);
        EXPECT_EQ(p.MaxSpeed, 200.0f);
        EXPECT_EQ(p.StartSpeed, 10.0f);
        EXPECT_EQ(p.Accel, 10.0f);
        EXPECT_EQ(p.LaserOffDelay, 77);
    }
    EXPECT_EQ(ws.Layers[IdleTravelEntry].MaxSpeed, 300.0f);
    EXPECT_EQ(ws.Config.OvercutLength, 0.3f);
    EXPECT_EQ(ws.Config.Device.HomeX, 1000);
    EXPECT_EQ(ws.Config.Device.HomeY, -400);

    const Document& d = ws.Doc;
    ASSERT_EQ(d.ShapeCount(), 3);
    // Read shapes take numbers 1 to 3 in file order, and the polyline kind comes back spelled
    // PolyLine.
    EXPECT_EQ(d.Shapes[1].Kind, "PolyLine");
    EXPECT_EQ(d.Shapes[1].Flags, ShapeClosed);
    EXPECT_EQ(d.Shapes[1].PointCount, 4);
    EXPECT_EQ(d.Shapes[1].Points[3], (PointD{10, 10}));
    EXPECT_EQ(d.Shapes[2].Kind, "Line");  // was a two-vertex polyline
    EXPECT_EQ(d.Shapes[2].Layer, 1);
    EXPECT_EQ(d.Shapes[2].Points[2], (PointD{1e20, 2.5}));
    // Layer and pen keep the low bits of byte 35 (35 & 7 = 3); the shielded bit is not carried,
    // leaving only the hidden flag.
    EXPECT_EQ(d.Shapes[3].Layer, 3);
    EXPECT_EQ(d.Shapes[3].Pen, 3);
    EXPECT_EQ(d.Shapes[3].Flags, ShapeHidden);
    EXPECT_EQ(d.Shapes[3].Points[1], (PointD{1, 2}));
    // Normalised: segment cache and extent of the shapes read.
    EXPECT_EQ(d.Shapes[1].Points[0], (PointD{100, 200}));
    // The extent covers only the shapes read: X from -0.5 to 1e20, Y from 0 to 10.
    EXPECT_EQ(d.DrawingExtent, (Extent{1e20, -0.5, 10, 0}));

    // No group lands on a cutting layer; each shape gets its own Mix group, LastGroup being the
    // zero-based index of the last one (2 for three groups), and each shape node sits under tree
    // node C8.
    for (int l = 0; l < 8; ++l) EXPECT_EQ(d.Groups[static_cast<std::size_t>(l)].LastGroup, -1);
    ASSERT_EQ(d.Groups[MixLayer].LastGroup, 2);
    for (std::int32_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(d.Groups[MixLayer].Groups[static_cast<std::size_t>(n - 1)].Members,
                  (std::vector<std::int32_t>{n}));
        EXPECT_EQ(parentKey(ws.Tree, shapeKey(n)), "C8");
    }
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P2")).Text, "Line2");
    for (const auto& list : d.Lists) EXPECT_EQ(list, (std::vector<std::int32_t>{0}));
}

TEST(WxzReader, buildsArcsAndEllipsesAndSkipsWhatItDoesNotKnow) {
    Lines l = sampleHeader();
    // An arc on layer 2 with centre 10,10, radius 5, angles 0 to pi/2, and #TRUE# as fourth value,
    // which the checks below show reverses it.
    l.insert(l.end(), {"-30", "2", "0", "#TRUE#", "10", "10", "5", "0", "1.5707963267949"});
    // Code -50 is no known record; neither it nor the values after it yield a shape.
    l.insert(l.end(), {"-50", "-10", "-10", "-10", "-10", "-10"});
    // A word and stray values between records are skipped too.
    l.insert(l.end(), {"garbage", "7", ""});
    // An ellipse on layer byte 9, hidden value 1, centre 0,0, radii 4 and 2, swept from 0 to pi;
    // the word x inside it does not stop the reading.
    l.insert(l.end(), {"-40", "9", "1", "#FALSE#", "0", "0", "4", "2", "x", "0", "0",
                       "3.14159265358979"});
    // Values after the end record -60 are never read, so this line adds no shape.
    l.insert(l.end(), {"-60", "-10", "0", "0", "1", "1", "2", "2"});
    Workspace ws;
    freshWorkspace(ws);
    GeometryService geometry;
    const WxzReadSummary r = decodeWxzFile(ws, geometry, join(l));
    EXPECT_TRUE(r.EndRecordSeen);
    ASSERT_EQ(ws.Doc.ShapeCount(), 2);

    const Shape& arc = ws.Doc.Shapes[1];
    EXPECT_EQ(arc.Kind, "Arc");
    EXPECT_EQ(arc.Layer, 2);
    // The arc is flattened into more than two points: first (10,15) at pi/2, last (15,10) at 0.
    ASSERT_GT(arc.PointCount, 2);
    // Reversed: it runs from the end angle back to the start angle.
    EXPECT_NEAR(arc.Points[1].X, 10, 1e-9);
    EXPECT_NEAR(arc.Points[1].Y, 15, 1e-9);
    EXPECT_NEAR(arc.Points[static_cast<std::size_t>(arc.PointCount)].X, 15, 1e-9);
    EXPECT_NEAR(arc.Points[static_cast<std::size_t>(arc.PointCount)].Y, 10, 1e-9);

    const Shape& ellipse = ws.Doc.Shapes[2];
    EXPECT_EQ(ellipse.Kind, "Ellipse");
    EXPECT_EQ(ellipse.Layer, 1);  // 9 & 7
    EXPECT_EQ(ellipse.Flags & ShapeHidden, ShapeHidden);
    // The ellipse runs from (4,0) to (-4,0), its top within 0.01 of the minor radius 2.
    EXPECT_NEAR(ellipse.Points[1].X, 4, 1e-9);
    EXPECT_NEAR(ellipse.MaxY, 2, 0.01);  // within the chord tolerance
    EXPECT_NEAR(ellipse.Points[static_cast<std::size_t>(ellipse.PointCount)].X, -4, 1e-9);
    EXPECT_EQ(parentKey(ws.Tree, "P2"), "C8");
}

TEST(WxzReader, capsPowersToAByte) {
    Lines l = sampleHeader();
    // Index 5 is the power of layer 0 after four extent values and its lead at 4; index 10 is the
    // same field one slot later; 205 = 4 + 40 * 5 + 1 is the power of slot 40, which feeds entry
    // 8.
    l[5] = "300";   // layer 0 power
    l[10] = "-5";   // layer 1 power
    l[205] = "999";  // engraving layer 0 power (slot 40)
    l.push_back("-60");
    Workspace ws;
    freshWorkspace(ws);
    GeometryService geometry;
    decodeWxzFile(ws, geometry, join(l));
    // 300 clamps to 255 and reaches Power2 as well; -5 clamps to 0.
    EXPECT_EQ(ws.Layers[0].Power1, 255);
    EXPECT_EQ(ws.Layers[0].Power2, 255);
    EXPECT_EQ(ws.Layers[1].Power1, 0);
    EXPECT_EQ(ws.Layers[8].Power1, 255);
}

TEST(WxzReader, importIntoADrawingAppendsAndTakesTheExtentOfTheShapesRead) {
    Workspace ws;
    freshWorkspace(ws);
    // The existing shape 1 in a layer 4 group stays first, so the read shapes become 2 to 4.
    ws.Doc.Shapes.push_back(makeShape("Line", 0, 4, {{-100, -100}, {500, 500}}));
    ws.Doc.appendGroup(4, 1);
    ws.Doc.DrawingExtent = {500, -100, 500, -100};
    GeometryService geometry;
    decodeWxzFile(ws, geometry, join(sampleLines()));
    ASSERT_EQ(ws.Doc.ShapeCount(), 4);
    EXPECT_EQ(ws.Doc.Shapes[1].Points[1], (PointD{-100, -100}));
    EXPECT_EQ(ws.Doc.Groups[4].Groups[0].Members, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(ws.Doc.Groups[MixLayer].Groups[0].Members, (std::vector<std::int32_t>{2}));
    // The old extent from -100 to 500 is replaced by that of the read shapes, not merged with it.
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{1e20, -0.5, 10, 0}));
    EXPECT_EQ(ws.Layers[3].Power1, 13);
}

TEST(WxzReader, textWithoutAWholeNumericHeaderChangesNothing) {
    Lines shortHeader = sampleHeader();
    // A header cut to 200 of its 249 lines, a word in place of layer 0's top speed, and empty
    // text.
    shortHeader.resize(200);
    Lines wordInHeader = sampleHeader();
    wordInHeader[6] = "fast";
    for (const Lines& l : {shortHeader, wordInHeader, Lines{}}) {
        Workspace ws;
        freshWorkspace(ws);
        ws.Doc.DrawingExtent = {1, 2, 3, 4};
        GeometryService geometry;
        const WxzReadSummary r = decodeWxzFile(ws, geometry, join(l));
        EXPECT_FALSE(r.HeaderRead);
        // Nothing of the header is applied unless all of it parses, so the layer table still
        // equals a default one.
        EXPECT_EQ(ws.Layers, LayerTable{});
        EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{1, 2, 3, 4}));
        EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    }
}

TEST(WxzReader, recordsRunningPastTheEndStopTheReadingKeepingEarlierShapes) {
    // Each tail breaks off a record: a vertex count of two billion, a negative count, three
    // vertices with two given, a line with three coordinates, and an arc with too few values.
    const Lines cases[] = {
        {"-20", "0", "0", "#FALSE#", "2000000000", "1", "1", "2", "2"},
        {"-20", "0", "0", "#FALSE#", "-3", "1", "1"},
        {"-20", "0", "0", "#FALSE#", "3", "1", "1", "2", "2"},
        {"-10", "0", "0", "1", "1", "2"},
        {"-30", "0", "0", "#FALSE#", "1", "1"},
    };
    for (const Lines& tail : cases) {
        Lines l = sampleHeader();
        // A complete line from (0,0) to (5,5) comes first; it must survive each truncation and
        // alone set the extent to {5, 0, 5, 0}.
        l.insert(l.end(), {"-10", "0", "0", "0", "0", "5", "5"});
        l.insert(l.end(), tail.begin(), tail.end());
        Workspace ws;
        freshWorkspace(ws);
        GeometryService geometry;
        const WxzReadSummary r = decodeWxzFile(ws, geometry, join(l));
        EXPECT_TRUE(r.Truncated) << tail[4];
        EXPECT_EQ(ws.Doc.ShapeCount(), 1) << tail[4];
        EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{5, 0, 5, 0}));
    }
}

TEST(WxzReader, aFileWithoutTheEndRecordIsReadToItsEnd) {
    // Both the end record and the final CRLF are removed, so the text ends in the last coordinate
    // 4.
    Lines l = sampleLines();
    l.pop_back();
    std::string text = join(l);
    text.resize(text.size() - 2);  // and no line end after the last value
    Workspace ws;
    freshWorkspace(ws);
    GeometryService geometry;
    const WxzReadSummary r = decodeWxzFile(ws, geometry, text);
    EXPECT_FALSE(r.EndRecordSeen);
    EXPECT_FALSE(r.Truncated);
    ASSERT_EQ(ws.Doc.ShapeCount(), 3);
    // That last value, with no line break after it, is still read as the Y of the line's second
    // point.
    EXPECT_EQ(ws.Doc.Shapes[3].Points[2], (PointD{3, 4}));
}

// ---------------------------------------------------------------------------
// Files

TEST(WxzFile, savesAndReadsBackThroughTheFileSystem) {
    // A random suffix keeps repeated or concurrent runs from sharing the directory.
    const fs::path dir = fs::temp_directory_path() /
                         ("lasmira_wxz_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "drawing.dat";
    {
        // A large file sits at the target first, so equal read-back text shows the writer replaced
        // its whole content.
        std::ofstream old(file, std::ios::binary);
        old << std::string(100000, 'x');
    }
    Sample s;
    ASSERT_TRUE(writeWxzFile(file, s.ws));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, join(sampleLines()));

    Workspace ws;
    freshWorkspace(ws);
    GeometryService geometry;
    EXPECT_EQ(readWxzFile(file, ws, geometry).ShapesRead, 3);
    // Reading a file that does not exist reports no header read.
    EXPECT_FALSE(readWxzFile(dir / "missing.wxz", ws, geometry).HeaderRead);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lasmira
