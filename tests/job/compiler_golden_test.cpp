// Small jobs whose bytes are written out by hand from the format: the
// record codes, the encodings and the planner's arithmetic for the fixture's
// layer (vs 10, a 4, vmax 50 mm/s; K = 1000, so 2.4 mm to reach full speed).
#include <gtest/gtest.h>

#include "job_test_util.h"

using namespace lasmira;
using namespace lasmira::test;

namespace {

std::vector<std::uint8_t> expected(std::initializer_list<const char*> parts) {
    std::string all;
    for (const char* p : parts) {
        all += p;
        all += ' ';
    }
    return hexBytes(all);
}

TEST(JobGolden, EmptyDrawingIsHeaderAndEnd) {
    JobFixture f;
    EXPECT_EQ(f.body({0, 0}), expected({FixtureHeader, "27"}));
}

TEST(JobGolden, SingleLine) {
    // 10 mm: accelerate over 7.6 mm (760 pulses), decelerate over 2.4 mm,
    // then the maximum speed again because the end speed is the start speed.
    JobFixture f;
    f.addShape({{0, 0}, {10, 0}});
    EXPECT_EQ(f.body({0, 0}), expected({FixtureHeader, "17 00", FixtureSpeeds,
                                        "03 19 02 F8 02 29 01 F0 05 F4 01 83 27"}));
}

TEST(JobGolden, ClosedSquareWithOvercut) {
    // Every corner is 90 degrees, so every vertex is planned at vs; the 5 mm
    // overcut runs along the first side to its middle, its recorded length
    // staying the full 10 mm (split at 7.6 of 10 -> 3.8 mm).
    JobFixture f;
    f.cfg.OvercutLength = 5.0f;
    f.addShape({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(f.body({0, 10}),
              expected({FixtureHeader, "17 60 18 FC", FixtureSpeeds, "03",
                        "19 02 F8 02 29 01 F0 05 F4 01", "19 20 F8 02 29 10 F0 05 F4 01",
                        "19 06 08 FD 29 05 10 05 F4 01", "19 60 08 FD 29 50 10 05 F4 01",
                        "19 02 7C 01 29 01 78 05 F4 01", "83 27"}));
}

TEST(JobGolden, ScribePathWithTwoCorners) {
    // Three runs; run-in 2.4 mm before each run, run-out 0.975 * 2.4 = 2.34
    // mm after it; only the first run carries the power and speed records.
    JobFixture f;
    f.layers[0].Mode = 1;
    f.addShape({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    EXPECT_EQ(f.body({0, 10}), expected({FixtureHeader, "08 65 10 18 FC", FixtureSpeeds,
                                         "18 01 F0 03 19 02 E8 03 83 28 01 EA",  //
                                         "08 55 16 10 18 10 F0 03 19 20 E8 03 83 28 10 EA",
                                         "08 55 10 16 18 01 F0 03 19 02 E8 03 83 28 01 EA", "27"}));
}

TEST(JobGolden, BacklashOnX) {
    // Backlash 0.1 mm (10 pulses) fed in over 1 mm (100 pulses): the first
    // move right carries +10, the first move left after the turn -10.
    JobFixture f;
    f.cfg.BacklashX = 0.1f;
    f.cfg.CompRangeX = 1.0f;
    f.addShape({{0, 0}, {10, 0}});
    f.addShape({{10, 0}, {0, 0}});
    EXPECT_EQ(f.body({0, 0}), expected({FixtureHeader, "17 00", FixtureSpeeds, "03",
                                        "19 02 02 03 29 01 F0 05 F4 01",
                                        "19 06 FE FC 29 05 10 05 F4 01", "83 27"}));
}

// One engraving layer, 1 mm line pitch (Density 100 steps of 0.01 mm);
// block header: q = 5000 / 8000 + 1 = 1, timer 8,000,000, words 10000 (idle
// maximum), 1000, 400, 5000.
constexpr const char* EngraveHeader = "8A 03 00 12 7A 10 27 E8 03 90 01 88 13";
constexpr const char* EngravePowers = "46 64 00 66 96 00";

TEST(JobGolden, OneLineEngraving) {
    // A strip 10 mm wide and 0.1 mm tall has one scan line through its
    // middle (y 0.05): swept from -30 to 40 mm, burning 0..10.
    JobFixture f;
    f.layers[8].Density = 100;
    const std::int32_t s = f.addShape({{0, 0}, {10, 0}, {10, 0.1}, {0, 0.1}, {0, 0}}, 0x10);
    EngraveObject obj;
    obj.Layer = 8;
    obj.Members = {0, s};
    obj.MemberCount = 1;
    f.doc.EngraveObjects.push_back(obj);
    f.tree.add(f.tree.find("E8"), "V1", "V1", "S4");
    // The member shape is an outline of the area, not a cut: not in a
    // cutting layer node.
    f.tree.remove(f.tree.find(shapeKey(s)));
    EXPECT_EQ(f.body({0, 0.1}),
              expected({FixtureHeader, "17 50 FB", EngravePowers, EngraveHeader,
                        "09 06 48 F4 20 02 58 1B", "8B 02 B8 0B 0B 02 A0 0F 0A 27"}));
}

TEST(JobGolden, BidirectionalBitmapOfThreeRows) {
    // 10 x 3 pixels of 1 mm, negative; dark runs 2..5 (top), 4..8, 1..3
    // (bottom); the copy of the top row at index 3 is left white. Rows meet
    // within 10 mm, so the first sweep's run-out reaches the second row's
    // end plus 30 mm, and the second's the third row's start minus 30 mm.
    // Right-to-left positions are measured from the start plus the 0.5 mm
    // engraving buffer.
    JobFixture f;
    f.layers[8].Density = 100;
    f.cfg.EngraveBuffer = 0.5f;
    BitmapObject bm;
    bm.Layer = 8;
    bm.PixelWidth = 10;
    bm.PixelHeight = 3;
    bm.Width = 10;
    bm.Height = 3;
    auto row = [](std::vector<double> xs) {
        ScanLine l;
        l.XCount = static_cast<std::int32_t>(xs.size()) - 1;
        l.Xs = std::move(xs);
        return l;
    };
    bm.Rows = {row({0, 1, 3, 10}), row({0, 4, 8, 10}), row({0, 2, 5, 10}), row({0, 10})};
    f.doc.Bitmaps.push_back(bm);
    f.tree.add(f.tree.find("E8"), "B1", "B1", "S5");
    EXPECT_EQ(f.body({0, 3}), expected({FixtureHeader, "17 00", EngravePowers, EngraveHeader,
                                        "09 56 10 F5 9C 20 02 C8 19 8B 02 B8 0B 0B 02 E4 0C",
                                        "09 50 9C 21 02 2C 1A 8C 06 16 F4 0C 06 86 F2",
                                        "09 50 9C 20 02 38 18 8B 02 B8 0B 0B 02 80 0C", "0A 27"}));
}

}  // namespace
