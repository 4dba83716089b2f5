// HPGL import and export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry_service.h"
#include "geometry/hpgl/hpgl_export.h"
#include "geometry/hpgl/hpgl_import.h"
#include "geometry/shape_sink.h"

#ifdef __linux__
#include <sys/resource.h>
#endif

using namespace lasmira;

namespace {

// Imports the text's bytes into a vector that already holds one empty Shape. Imported shapes
// therefore start at index 1, and size() - 1 is the number read.
std::vector<Shape> plt(std::string_view text, const ProgressFn& progress = {}) {
    std::vector<Shape> shapes(1);
    hpgl::importPlt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, shapes,
                    progress);
    return shapes;
}

std::vector<PointD> vertices(const Shape& s) {
    // Index 0 is left unused, so vertices run from 1 to PointCount.
    return {s.Points.begin() + 1, s.Points.begin() + 1 + s.PointCount};
}

// Vertices in plotter units, for readable expectations.
std::vector<std::pair<double, double>> units(const Shape& s) {
    std::vector<std::pair<double, double>> v;
    // The importer works in mm at 40 plotter units per mm, so multiplying by 40 restores the
    // file's units. For example, 10 mm becomes 400.
    for (const PointD& p : vertices(s)) v.emplace_back(p.X * 40.0, p.Y * 40.0);
    return v;
}

using Units = std::vector<std::pair<double, double>>;

void expectUnits(const Shape& s, const Units& expected, double tol = 1e-9) {
    const Units got = units(s);
    // If the sizes differ, the ASSERT returns from this helper only, and the calling test goes on
    // to its next statement.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, tol) << "vertex " << i + 1;
        EXPECT_NEAR(got[i].second, expected[i].second, tol) << "vertex " << i + 1;
    }
}

// Encodes a signed integer for PE the way the format defines it: doubled
// (odd when negative), then base 64 digits least significant first, the
// last digit in the terminator range 191..254.
std::string peNumber(long v) {
    // Worked example for -40: n = 2*40+1 = 81. Since 81 >= 64, the first digit is 63+17 = 80. Then
    // 81/64 = 1, so the last digit is 191+1 = 192.
    unsigned long n =
        v >= 0 ? 2ul * static_cast<unsigned long>(v) : 2ul * static_cast<unsigned long>(-v) + 1;
    std::string out;
    while (n >= 64) {
        out += static_cast<char>(63 + n % 64);
        n /= 64;
    }
    out += static_cast<char>(191 + n);
    return out;
}

}  // namespace

// --- reading commands ---------------------------------------------------------

TEST(HpglImport, commandsAreSeparatedBySemicolonsLineEndsOrNothing) {
    const Units square{{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}};
    // Every form draws the same 400-unit square from (0,0), written with different separators,
    // with implicit separation, with case changes, with decimals and signs, with PA given
    // separately, or with a leading control byte.
    const char* forms[] = {
        "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;",
        "IN\nSP1\nPU0 0\nPD400 0 400 400 0 400 0 0\nPU\n",
        "INSP1PU0,0PD400,0PD400,400PD0,400PD0,0PU",
        "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0,;PU;",  // trailing comma
        "in;sp1;pu0,0;pd400,0,400,400,0,400,0,0;pu;",   // lower case
        "IN;SP1;PA;PU0.0,0.00;PD+400.,0,400,400,0,400,0,0;",
        "\x03IN;SP1;PUPA0,0;PDPA400,0,400,400;PA0,400,0,0;PU;",
    };
    for (const char* f : forms) {
        SCOPED_TRACE(f);
        const auto shapes = plt(f);
        ASSERT_EQ(shapes.size(), 2u);
        expectUnits(shapes[1], square);
        EXPECT_EQ(shapes[1].Kind, "Polyline");
        EXPECT_EQ(shapes[1].Flags, 0);
        // Points.size() is PointCount + 1, because index 0 stays empty.
        EXPECT_EQ(shapes[1].Points.size(), 6u);  // element 0 present
    }
}

TEST(HpglImport, penNumberSelectsTheCuttingLayer) {
    struct Case {
        const char* pen;
        int layer;
    } cases[] = {{"", 0},     {"SP0;", 0},  {"SP1;", 0}, {"SP2;", 1},
                 {"SP8;", 7}, {"SP12;", 7}, {"SP-3;", 0}};
    for (const auto& c : cases) {
        const auto shapes = plt(std::string("IN;") + c.pen + "PU0,0;PD40,0;");
        ASSERT_EQ(shapes.size(), 2u) << c.pen;
        EXPECT_EQ(shapes[1].Layer, c.layer) << c.pen;
    }
}

TEST(HpglImport, aPenDownRunIsOnePolylineUntilPenUpOrPenChange) {
    // PA and PR within one pen-down run continue it; PU and SP end it.
    const auto shapes = plt("IN;SP1;PU0,0;PD;PA40,0;PR0,40;PA0,40;PU80,80;PD120,80;SP2;PD120,120;");
    ASSERT_EQ(shapes.size(), 4u);
    expectUnits(shapes[1], {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    expectUnits(shapes[2], {{80, 80}, {120, 80}});
    expectUnits(shapes[3], {{120, 80}, {120, 120}});
    EXPECT_EQ(shapes[3].Layer, 1);
}

TEST(HpglImport, relativeCoordinatesAddUpFromThePenPosition) {
    // After PR, every pair adds to the pen position: (100,100) +10 in X, then +10 in Y, then -10
    // in X. The later PD5,5 is still relative and goes from (100,110) to (105,115).
    const auto shapes = plt("IN;PA100,100;PR;PD10,0,0,10,-10,0;PU;PD5,5;");
    ASSERT_EQ(shapes.size(), 3u);
    expectUnits(shapes[1], {{100, 100}, {110, 100}, {110, 110}, {100, 110}});
    expectUnits(shapes[2], {{100, 110}, {105, 115}});
}

TEST(HpglImport, zeroLengthStrokesAndLonePointsAddNothing) {
    // PD without coordinates and PD to the pen's own position draw nothing, so only the run that
    // actually moves yields a shape.
    const auto shapes = plt("IN;PU10,10;PD;PU;PD10,10,10,10;PU;PU20,20;PD20,20,30,20;");
    ASSERT_EQ(shapes.size(), 2u);
    expectUnits(shapes[1], {{20, 20}, {30, 20}});
}

// --- arcs and closed figures ----------------------------------------------------

TEST(HpglImport, circleIsAClosedShapeAboutThePenThatStaysAtTheCentre) {
    // CI200 about (400,400) is a radius of 5 mm about the centre (10,10) mm, which puts the first
    // vertex, at 0 degrees, at x = 15 mm.
    const auto shapes = plt("IN;PU400,400;PD;CI200;PD800,400;");
    ASSERT_EQ(shapes.size(), 3u);
    const Shape& c = shapes[1];
    EXPECT_EQ(c.Kind, "Circle");
    ASSERT_GT(c.PointCount, 8);
    EXPECT_EQ(c.Points[1], c.Points[static_cast<std::size_t>(c.PointCount)]);
    EXPECT_NEAR(c.Points[1].X, 15.0, 1e-9);  // starts at 0 degrees
    for (const PointD& p : vertices(c)) EXPECT_NEAR(std::hypot(p.X - 10, p.Y - 10), 5.0, 1e-9);
    // Counter-clockwise: the second vertex lies above the first.
    EXPECT_GT(c.Points[2].Y, c.Points[1].Y);
    // The pen-down stroke after the circle starts from the centre.
    expectUnits(shapes[2], {{400, 400}, {800, 400}});
}

TEST(HpglImport, arcsContinueThePolylineAndEndWhereTheSweepEnds) {
    struct Case {
        const char* cmd;
        double endX, endY;  // plotter units
        double cx, cy, r;
        bool counterClockwise;
    } cases[] = {
        {"AA0,0,90;", 0, 400, 0, 0, 400, true},
        {"AA0,0,-90;", 0, -400, 0, 0, 400, false},
        {"AR-400,0,180;", -400, 0, 0, 0, 400, true},
        {"AA0,0,720;", 400, 0, 0, 0, 400, true},  // sweeps beyond a turn stop at one
        {"AT0,400,-400,0;", -400, 0, 0, 0, 400, true},
        {"RT-400,-400,-800,0;", -400, 0, 0, 0, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Every case starts at (400,0) with the pen down. For AT, the arc passes through (0,400)
        // to (-400,0). For RT, the relative points add up to (0,-400) and then (-400,0), so that
        // arc runs clockwise about the origin.
        const auto shapes = plt(std::string("IN;PU400,0;PD;") + c.cmd + "PU;");
        ASSERT_EQ(shapes.size(), 2u);
        const Shape& s = shapes[1];
        EXPECT_EQ(s.Kind, "Polyline");
        const PointD end = s.Points[static_cast<std::size_t>(s.PointCount)];
        EXPECT_NEAR(end.X * 40, c.endX, 1e-6);
        EXPECT_NEAR(end.Y * 40, c.endY, 1e-6);
        for (const PointD& p : vertices(s))
            EXPECT_NEAR(std::hypot(p.X * 40 - c.cx, p.Y * 40 - c.cy), c.r, 1e-6);
        // This is the cross product of the first two edges. It is positive when the path turns
        // left, which means counter-clockwise.
        const double turn = (s.Points[2].X - s.Points[1].X) * (s.Points[3].Y - s.Points[2].Y) -
                            (s.Points[2].Y - s.Points[1].Y) * (s.Points[3].X - s.Points[2].X);
        EXPECT_EQ(turn > 0, c.counterClockwise);
    }
}

TEST(HpglImport, arcWithThePenUpOnlyMovesIt) {
    // The pen-up arc moves the pen from (400,0) to (0,400) without drawing, and the following PD
    // starts from there.
    const auto shapes = plt("IN;PU400,0;AA0,0,90;PD0,800;");
    ASSERT_EQ(shapes.size(), 2u);
    expectUnits(shapes[1], {{0, 400}, {0, 800}}, 1e-6);
}

TEST(HpglImport, rectanglesAndWedgesAreClosedOutlinesThatLeaveThePenInPlace) {
    // EA and ER are measured from the pen at (100,100), ER relatively, and RA0,0 outlines the
    // rectangle out to the origin. The closing PD starting at (100,100) shows that none of the
    // three moved the pen.
    const auto shapes = plt("IN;PU100,100;EA300,200;ER-100,-50;RA0,0;PD100,0;");
    ASSERT_EQ(shapes.size(), 5u);
    expectUnits(shapes[1], {{100, 100}, {300, 100}, {300, 200}, {100, 200}, {100, 100}});
    expectUnits(shapes[2], {{100, 100}, {0, 100}, {0, 50}, {100, 50}, {100, 100}});
    expectUnits(shapes[3], {{100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}});
    expectUnits(shapes[4], {{100, 100}, {100, 0}});

    // The wedge has a radius of 400 units = 10 mm and sweeps from 0 to 90 degrees. It begins and
    // ends at the centre, runs along the x axis first and comes back down the y axis.
    const auto wedge = plt("IN;PU0,0;EW400,0,90;");
    ASSERT_EQ(wedge.size(), 2u);
    const Shape& w = wedge[1];
    EXPECT_EQ(w.Points[1], (PointD{0, 0}));
    EXPECT_EQ(w.Points[static_cast<std::size_t>(w.PointCount)], (PointD{0, 0}));
    EXPECT_NEAR(w.Points[2].X, 10.0, 1e-9);
    EXPECT_NEAR(w.Points[static_cast<std::size_t>(w.PointCount) - 1].Y, 10.0, 1e-9);
}

TEST(HpglImport, polygonModeOutlinesAreClosed) {
    // Between PM0 and PM2, each outline gets its first vertex appended again, which closes it.
    const auto shapes = plt("IN;PU0,0;PM0;PD400,0,400,400;PU800,0;PD1200,0,1200,400;PM2;");
    ASSERT_EQ(shapes.size(), 3u);
    expectUnits(shapes[1], {{0, 0}, {400, 0}, {400, 400}, {0, 0}});
    expectUnits(shapes[2], {{800, 0}, {1200, 0}, {1200, 400}, {800, 0}});
}

// --- coordinate systems ---------------------------------------------------------

TEST(HpglImport, userScalingMapsOntoP1P2) {
    struct Case {
        const char* setup;
        Units expected;
    } cases[] = {
        // Anisotropic: 0..100 onto 0..4000 and 0..50 onto 0..4000.
        {"IP0,0,4000,4000;SC0,100,0,50;", {{400, 800}, {800, 1600}}},
        // Isotropic: the smaller factor (40) on both axes, centred in Y.
        {"IP0,0,4000,8000;SC0,100,0,100,1;", {{400, 2400}, {800, 2800}}},
        // Point factor: xmin, x factor, ymin, y factor.
        {"IP100,100,200,200;SC0,2,0,3,2;", {{120, 130}, {140, 160}}},
        // Without IP the default sheet: 33600 x 47520 units.
        {"SC0,336,0,475.2;", {{1000, 1000}, {2000, 2000}}},
        // IP after SC turns the scaling off until the next SC.
        {"SC0,100,0,50;IP0,0,4000,4000;", {{10, 10}, {20, 20}}},
        // SC without parameters turns it off.
        {"IP0,0,4000,4000;SC0,100,0,50;SC;", {{10, 10}, {20, 20}}},
    };
    // Case 2: P1..P2 spans 4000 by 8000 units and the user range spans 100 by 100, so the factor
    // is min(40, 80) = 40 on both axes. The 4000 units left over in Y are split evenly, so (10,10)
    // maps to (400, 2400). Case 4: 33600/336 = 47520/475.2 = 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        const auto shapes = plt(std::string("IN;") + c.setup + "PU10,10;PD20,20;");
        ASSERT_EQ(shapes.size(), 2u);
        expectUnits(shapes[1], c.expected, 1e-6);
    }
}

TEST(HpglImport, relativeMovesAndRadiiAreInUserUnitsWhileScaling) {
    // The PR move of 10 user units adds 400 plotter units, and the CI radius of 5 user units
    // becomes 200 units.
    const auto shapes = plt("IN;IP0,0,4000,4000;SC0,100,0,100;PU10,10;PR;PD10,0;PU;CI5;");
    ASSERT_EQ(shapes.size(), 3u);
    expectUnits(shapes[1], {{400, 400}, {800, 400}}, 1e-6);
    EXPECT_NEAR(shapes[2].MaxX * 40, 1000, 1e-6);  // centre 800 + radius 5 * 40
}

TEST(HpglImport, rotationTurnsTheDrawingAboutTheOrigin) {
    struct Case {
        const char* ro;
        Units expected;
    } cases[] = {{"RO0;", {{400, 0}, {400, 80}}},
                 {"RO90;", {{0, 400}, {-80, 400}}},
                 {"RO180;", {{-400, 0}, {-400, -80}}},
                 {"RO270;", {{0, -400}, {80, -400}}},
                 {"RO45;", {{400, 0}, {400, 80}}}};  // not a right angle: ignored
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ro);
        // RO turns the output about the origin. At 90, (x, y) becomes (-y, x), so (400,80) maps to
        // (-80,400).
        const auto shapes = plt(std::string("IN;") + c.ro + "PU400,0;PD400,80;");
        ASSERT_EQ(shapes.size(), 2u);
        expectUnits(shapes[1], c.expected);
    }
}

TEST(HpglImport, inputWindowClipsStrokes) {
    // A stroke crossing the window keeps its inside part; one outside it
    // vanishes; a polyline that leaves and re-enters becomes two.
    auto shapes = plt("IN;IW0,0,1000,1000;PU500,500;PD2000,500;PU1500,1500;PD2000,2000;");
    ASSERT_EQ(shapes.size(), 2u);
    expectUnits(shapes[1], {{500, 500}, {1000, 500}});

    // The run leaves the window at x = 1000 and comes back in along y = 700, so the part outside
    // splits it into two shapes.
    shapes = plt("IN;IW0,0,1000,1000;PU500,500;PD1500,500,1500,700,500,700;");
    ASSERT_EQ(shapes.size(), 3u);
    expectUnits(shapes[1], {{500, 500}, {1000, 500}});
    expectUnits(shapes[2], {{1000, 700}, {500, 700}});

    // IW without parameters: the page (PS), turned with RO; no page: no clip.
    shapes = plt("IN;PS1000,2000;IW;PU0,0;PD3000,3000;");
    ASSERT_EQ(shapes.size(), 2u);
    expectUnits(shapes[1], {{0, 0}, {1000, 1000}});
    // With RO90 the stroke heads towards (-3000,3000), and the window taken from the turned page
    // cuts it at (-1000,1000).
    shapes = plt("IN;PS1000,2000;RO90;IW;PU0,0;PD3000,3000;");
    ASSERT_EQ(shapes.size(), 2u);
    expectUnits(shapes[1], {{0, 0}, {-1000, 1000}});
    shapes = plt("IN;IW;PU0,0;PD3000,3000;");
    expectUnits(shapes[1], {{0, 0}, {3000, 3000}});
    // IN and DF remove the window.
    shapes = plt("IN;IW0,0,10,10;DF;PU0,0;PD3000,3000;");
    expectUnits(shapes[1], {{0, 0}, {3000, 3000}});
}

TEST(HpglImport, encodedPolylinesDecode) {
    // Pen 2, then pen up to absolute (100,200), down by (+400,0), (0,+400),
    // then a move by (-40,-40) and a stroke in 7-bit mode with one
    // fractional bit: (+81,+0) halves to (+40.5, 0).
    std::string pe = "IN;PE:" + peNumber(2) + "<=" + peNumber(100) + peNumber(200) + peNumber(400) +
                     peNumber(0) + peNumber(0) + peNumber(400) + "<" + peNumber(-40) +
                     peNumber(-40) + ";";
    // 7-bit: digits 63..94, the last one 95..126; 162 doubled = 5 * 32 + 2.
    pe += "PE7>" + std::string(1, static_cast<char>(95 + 2)) +
          std::string(1, static_cast<char>(63 + 2)) + std::string(1, static_cast<char>(95 + 5)) +
          std::string(1, static_cast<char>(95)) + ";";
    const auto shapes = plt(pe);
    ASSERT_EQ(shapes.size(), 3u);
    expectUnits(shapes[1], {{100, 200}, {500, 200}, {500, 600}});
    EXPECT_EQ(shapes[1].Layer, 1);
    expectUnits(shapes[2], {{460, 560}, {500.5, 560}});
    // The same values written out: 100 doubled is 200 = 8 + 3 * 64.
    EXPECT_EQ(peNumber(100), std::string("G\xC2"));
}

// --- damaged and hostile input ---------------------------------------------------

TEST(HpglImport, textAndPrinterSequencesAreSkipped) {
    const Units stroke{{0, 0}, {40, 0}};
    // Each form hides drawing commands inside label text, comments, device or printer escape
    // sequences, or unknown mnemonics. Only PU0,0;PD40,0 may draw.
    const char* forms[] = {
        "IN;LBHello PD999,999;\x03PU0,0;PD40,0;",            // label text is not drawn
        "IN;DT*;LBHi;PD9,9*PU0,0;PD40,0;",                   // DT changes the terminator
        "IN;WD no terminator PD999,999\r\nPU0,0;PD40,0;",    // unterminated: ends at the line end
        "IN;LB one\nLB two PD9,9\nBL three\nPU0,0;PD40,0;",  // several of them
        "\x1b.(;\x1b.I81;;17:\x1b.N;19:IN;PU0,0;PD40,0;",    // device control
        "\x1b%-12345X\x1b"
        "E\x1b%0BIN;PU0,0;PD40,0;\x1b%0A",         // printer wrapper
        "\x1b&l1O\x1b*p100x200YIN;PU0,0;PD40,0;",  // parameterised printer sequences
        "IN;CO\"PD999,999\";PU0,0;PD40,0;",        // comment
        "IN;SM*;PU0,0;PD40,0;XX1,2;Q;@@;PU;",      // symbol mode, unknown commands
    };
    for (const char* f : forms) {
        SCOPED_TRACE(f);
        const auto shapes = plt(f);
        ASSERT_EQ(shapes.size(), 2u);
        expectUnits(shapes[1], stroke);
    }
}

TEST(HpglImport, malformedCommandsAreSkippedAndTheRestRead) {
    const std::string huge(400, '9');
    // Each form first draws a good stroke and then supplies bad input: an overflowing exponent, a
    // coordinate out of range, zero-size scaling and window, NaN and inf, and commands with
    // missing parameters or undecodable bytes.
    const char* forms[] = {
        "IN;PU0,0;PD40,0;PD1e999,5;PU;",
        "IN;PU0,0;PD40,0;PU;PD99999999999999,0;",
        "IN;PU0,0;PD40,0;PU;SC0,0,0,0;IP0,0,0,0;PDNaN,inf;",
        "IN;PU0,0;PD40,0;PU;CI;AA;EW;PE\xff\xff;PE:",
    };
    for (const char* f : forms) {
        SCOPED_TRACE(f);
        const auto shapes = plt(f);
        ASSERT_GE(shapes.size(), 2u);
        expectUnits(shapes[1], {{0, 0}, {40, 0}});
        // Nothing read after the bad input may produce a non-finite vertex or one beyond 1e12 mm.
        for (std::size_t i = 1; i < shapes.size(); ++i)
            for (const PointD& p : vertices(shapes[i]))
                EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::fabs(p.X) < 1e12);
    }
    // A coordinate of 400 nines yields no shape at all. Empty input and binary noise leave only
    // the initial element.
    EXPECT_EQ(plt("IN;PU0,0;PD" + huge + ",0;").size(), 1u);
    EXPECT_EQ(plt("").size(), 1u);
    EXPECT_EQ(plt("\0\0\0garbage\xff\xfe").size(), 1u);
}

TEST(HpglImport, importAppendsAfterTheShapesAlreadyThere) {
    // Three shapes are already present, and shapes[1] is marked. The import must leave them alone
    // and append its stroke at index 3.
    std::vector<Shape> shapes(3);
    shapes[1].Kind = "Line";
    const std::string text = "IN;PU0,0;PD40,0;";
    hpgl::importPlt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, shapes);
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[1].Kind, "Line");
    EXPECT_EQ(shapes[3].Kind, "Polyline");
}

TEST(HpglImport, progressIsReportedEveryTwoThousandShapes) {
    std::string text = "IN;";
    // There are 4500 strokes of 1 to 7 units, one shape each. Reports come after 2000 and 4000
    // shapes, and none comes for the 500 that follow.
    for (int i = 0; i < 4500; ++i) text += "PU0,0;PD40," + std::to_string(i % 7 + 1) + ";";
    std::vector<std::string> reports;
    const auto shapes = plt(text, [&](const std::string& s) { reports.push_back(s); });
    EXPECT_EQ(shapes.size(), 4501u);
    ASSERT_EQ(reports.size(), 2u);
    // Each message ends in the running count of shapes read.
    EXPECT_EQ(reports[0], "正在读取数据，已取得图形单元:2000");
    EXPECT_EQ(reports[1], "正在读取数据，已取得图形单元:4000");
}

TEST(ShapeSink, stopsAtItsVertexBudget) {
    std::vector<Shape> shapes(1);
    {
        // The budget is 10 vertices. Each lineTo adds a stroke until full() reports the budget
        // reached, and the sink goes out of scope before the totals are counted.
        ShapeSink sink(shapes, {}, 10);
        for (int i = 0; i < 100 && !sink.full(); ++i) sink.lineTo({0, 0}, {1.0 + i, 0}, 0);
        EXPECT_TRUE(sink.full());
    }
    std::size_t total = 0;
    for (std::size_t i = 1; i < shapes.size(); ++i)
        total += static_cast<std::size_t>(shapes[i].PointCount);
    EXPECT_LE(total, 10u);
    // A file of huge circles stops instead of exhausting memory.
    std::string text = "IN;";
    // Four hundred circles of radius 999999999 units would each need a huge number of vertices.
    // The import has to stop within ShapeSink::DefaultVertexBudget in total.
    for (int i = 0; i < 400; ++i) text += "CI999999999;";
    const auto many = plt(text);
    std::size_t vertices = 0;
    for (std::size_t i = 1; i < many.size(); ++i)
        vertices += static_cast<std::size_t>(many[i].PointCount);
    EXPECT_LE(vertices, ShapeSink::DefaultVertexBudget);
}

// --- export -----------------------------------------------------------------------

namespace {

Document twoLayerDrawing() {
    // The three shapes land at indices 1..3 on layers 1, 0 and 1. The third is marked deleted, so
    // export must leave it out.
    Document doc;
    appendShape(doc, {{0, 0}, {10, 0}, {10, 10.0125}, {0, 0}}, 1, "Polyline", true);
    appendShape(doc, {{-1.0125, 2}, {3, 4}}, 0, "Line", false);
    appendShape(doc, {{5, 5}, {6, 6}}, 1, "Line", false);
    doc.Shapes[3].Flags = ShapeDeleted;
    return doc;
}

}  // namespace

TEST(HpglExport, writesOnePenPerLayerAndAbsolutePlotterUnits) {
    // Layer 0 before layer 1; 10.0125 mm = 400.5 units rounds to the even
    // 400, -1.0125 mm = -40.5 to -40; the deleted shape is left out.
    const std::string expected =
        "IN;\n"
        "SP1;\n"
        "PU-40,80;\n"
        "PD120,160;\n"
        "SP2;\n"
        "PU0,0;\n"
        "PD400,0,400,400,0,0;\n"
        "PU;SP0;\n";
    EXPECT_EQ(hpgl::exportPlt(twoLayerDrawing()), expected);
}

TEST(HpglExport, followsTheCuttingOrderWithinEachLayer) {
    // Three lines land on layers 0, 2 and 0 at indices 1..3. Swapping layer 0's two groups puts
    // shape 3 before shape 1, and layer 2's shape follows.
    Document doc;
    for (int i = 0; i < 3; ++i)
        appendShape(doc, {{0.0 + i, 0}, {0.0 + i, 1}}, static_cast<std::uint8_t>(i == 1 ? 2 : 0),
                    "Line", false);
    // Reverse layer 0's groups.
    std::swap(doc.Groups[0].Groups[0], doc.Groups[0].Groups[1]);
    EXPECT_EQ(hpgl::exportOrder(doc), (std::vector<std::int32_t>{3, 1, 2}));
    // Shapes no group holds (an unsorted import) follow in table order.
    doc.Shapes.push_back(doc.Shapes[1]);
    EXPECT_EQ(hpgl::exportOrder(doc), (std::vector<std::int32_t>{3, 1, 4, 2}));
}

TEST(HpglExport, longPolylinesAreSplitIntoCommandsThatReadBack) {
    Document doc;
    std::vector<PointD> pts;
    // The vertices step by 0.5 mm with 0.25 mm swings, which are whole plotter units (20 and 10),
    // so they read back exactly.
    for (int i = 0; i < 100; ++i) pts.push_back({i * 0.5, (i % 2) * 0.25});
    appendShape(doc, pts, 0, "Polyline", false);
    const std::string text = hpgl::exportPlt(doc);
    // The lines are IN, SP1, the PU to the start, four PD lines carrying the other 99 vertices,
    // and the closing PU;SP0.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + 1 + 4 + 1);
    const auto back = plt(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(vertices(back[1]), pts);
}

TEST(HpglExport, roundTripKeepsEveryVertexWithinAPlotterUnit) {
    Document doc;
    GeometryService g;
    Shape arc;
    // The flattened arc becomes a shape on layer 3, beside a polyline on layer 5 whose coordinates
    // fall between plotter units.
    g.BuildArc({12.3456, -7.891, 25.4, 0.3, 2.9}, arc);
    appendShape(doc, vertices(arc), 3, "Arc", false);
    appendShape(doc, {{0.013, 0.987}, {100.0001, -50.4999}, {3.3333, 3.3333}}, 5, "Polyline",
                false);
    normalise(doc, 1, doc.DrawingExtent);

    const auto path = std::filesystem::temp_directory_path() / "lasmira_hpgl_roundtrip.plt";
    ASSERT_TRUE(g.ExportPlt(path, doc));
    std::vector<Shape> back(1);
    g.ImportPlt(path, back);
    std::filesystem::remove(path);

    ASSERT_EQ(back.size(), 3u);
    for (std::size_t n = 1; n <= 2; ++n) {
        const Shape& a = doc.Shapes[n];
        const Shape& b = back[n];
        EXPECT_EQ(b.Layer, a.Layer);
        ASSERT_EQ(b.PointCount, a.PointCount);
        for (std::int32_t i = 1; i <= a.PointCount; ++i) {
            // Export rounds to whole units of 1/40 mm, so each coordinate can move by at most half
            // a unit, which is 1/80 mm.
            EXPECT_LE(std::fabs(a.Points[i].X - b.Points[i].X), 1.0 / 80 + 1e-12);
            EXPECT_LE(std::fabs(a.Points[i].Y - b.Points[i].Y), 1.0 / 80 + 1e-12);
        }
    }
}

TEST(HpglExport, reportsAFileThatCannotBeWritten) {
    GeometryService g;
    EXPECT_FALSE(g.ExportPlt("/nonexistent-dir/x.plt", twoLayerDrawing()));
}

#ifdef __linux__
// The file size limit makes the write fail half-way, as a full disk would:
// the previous file must survive whole and no partial file stay behind.
TEST(HpglExport, aWriteThatFailsHalfWayLeavesThePreviousFileIntact) {
    Document doc;
    for (int i = 0; i < 500; ++i)
        appendShape(doc, {{0.0 + i, 0}, {0.0 + i, 100}, {i + 0.5, 50}}, 0, "Polyline", false);
    // The output must exceed 8192 bytes, twice the 4096-byte file-size limit set below, so the
    // write fails part way through.
    ASSERT_GT(hpgl::exportPlt(doc).size(), 8192u);

    const auto dir = std::filesystem::temp_directory_path() / "lasmira_hpgl_failing_write";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "cut.plt";
    const std::string previous = "IN;SP1;PU0,0;PD400,0;PU;SP0;\n";
    std::ofstream(path, std::ios::binary) << previous;

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Reaching the limit raises SIGXFSZ, which by default ends the process. Ignoring it makes the
    // write report an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    GeometryService g;
    const bool written = g.ExportPlt(path, doc);
    // The limit and the handler are put back before any expectation runs, so a failure here leaves
    // the rest of the run unaffected.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previous);
    // Only cut.plt remains in the directory, so no temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}
#endif

// --- real-world files ----------------------------------------------------------------

namespace {

// LASMIRA_FIXTURES_DIR is a macro supplied by the build. If the plt directory is missing, both
// fixture tests skip.
const std::filesystem::path FixtureDir = std::filesystem::path(LASMIRA_FIXTURES_DIR) / "plt";

Extent importedExtent(const std::filesystem::path& file) {
    Document doc;
    GeometryService g;
    // The import fills doc.Shapes, the extent is cleared, and normalise then fills DrawingExtent
    // with the bounds of what was read.
    g.ImportPlt(file, doc.Shapes);
    doc.DrawingExtent = {};
    normalise(doc, 1, doc.DrawingExtent);
    return doc.DrawingExtent;
}

}  // namespace

// Reference extents (mm) from hp2xx 3.4.4 reading each file with its labels
// removed (tools/compare_plt_hp2xx.py, which also re-derives them), except
// where noted.
TEST(HpglFixtures, everyFileImportsToTheExtentHp2xxDraws) {
    if (!std::filesystem::exists(FixtureDir)) GTEST_SKIP() << "no fixtures";
    struct Case {
        const char* file;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"emb-Star.plt", -29.5, -31.2, 29.6, 31.1},
        {"emb-shamrockin.plt", -25.0, -24.7, 24.9, 24.6},
        {"ezdxf-PLOTFILE.plt", 0.025, 0.0, 593.825, 419.85},
        {"hp2xx-286x192.5_qh.plt", -197.75, 0.0, -39.125, 241.875},
        {"hp2xx-acad.plt", 76.15, 63.0, 182.775, 154.475},
        // hp2xx draws the arcs with the file's 20 degree chords; the true arc
        // reaches 1188 mm.
        {"hp2xx-arcs.plt", 0.0, 0.0, 672.0, 1188.0},
        {"hp2xx-fwedges.plt", 0.0, 0.0, 102.5, 100.0},
        {"hp2xx-inter.plt", 2.025, 2.6, 188.75, 180.8},
        {"hp2xx-iw.plt", 13.0, 1.25, 273.0, 191.25},
        {"hp2xx-pages.plt", 0.0, 0.0, 25.0, 25.0},
        {"hp2xx-spectrum.plt", -186.9, 0.0, 0.0, 271.0},
        {"hp2xx-win_1.plt", 83.375, 22.375, 164.875, 178.875},
        {"vk2bea-HP8595E-FM.plt", 0.0, 25.625, 361.65, 287.675},
        {"vk2bea-space-shuttle.plt", 0.075, -0.95, 34.225, 43.525},
        {"vk2bea-tektronix.plt", 60.0, 10.0, 633.8625, 1125.5325},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Extent e = importedExtent(FixtureDir / c.file);
        // Arcs are flattened within 0.01 mm of the true curve.
        constexpr double tol = 0.011;
        EXPECT_NEAR(e.MinX, c.minX, tol);
        EXPECT_NEAR(e.MinY, c.minY, tol);
        EXPECT_NEAR(e.MaxX, c.maxX, tol);
        EXPECT_NEAR(e.MaxY, c.maxY, tol);
    }
}

TEST(HpglFixtures, damagedFilesImportWithoutHarm) {
    if (!std::filesystem::exists(FixtureDir)) GTEST_SKIP() << "no fixtures";
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Every prefix of a file is a truncated file.
        for (std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            const auto shapes = plt(std::string_view(bytes).substr(0, cut));
            for (std::size_t i = 1; i < shapes.size(); ++i) EXPECT_GE(shapes[i].PointCount, 2);
        }
    }
}

namespace {

TEST(HpglReport, countsCommandsByMnemonicReadOrSkipped) {
    // The report counts each mnemonic read, so SP and PU count twice. LB, LT and XQ count as
    // skipped, and the PA with an out-of-range coordinate counts under 'PA (malformed)' rather
    // than as read.
    const std::string text = "IN;SP1;PU0,0;PD400,0,400,400;LBhello\x03;LT2;XQ5;PU;SP0;PA99999999999999,0;";
    std::vector<Shape> shapes(1);
    ImportReport report;
    hpgl::importPlt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, shapes, {},
                    &report);
    EXPECT_EQ(report.format, "PLT");
    using Counts = ImportReport::Counts;
    EXPECT_EQ(report.read, (Counts{{"IN", 1}, {"SP", 2}, {"PU", 2}, {"PD", 1}}));
    // A label, a line type and an unknown command; a coordinate out of range.
    EXPECT_EQ(report.skipped, (Counts{{"LB", 1}, {"LT", 1}, {"XQ", 1}, {"PA (malformed)", 1}}));
    EXPECT_TRUE(report.notes.empty());
}

}  // namespace
