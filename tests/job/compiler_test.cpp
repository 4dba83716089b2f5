// The compiler's driver rules: what is output, joining, pauses, filter,
// progress and cancel, refused values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "job/job_file.h"
#include "job/job_reader.h"
#include "job_test_util.h"

using namespace lasmira;
using namespace lasmira::test;

namespace {

// Lists the record codes of a compiled job in order, using listJob on the bytes, so tests can
// count records without decoding their operands.
std::vector<std::uint8_t> codes(const CompileResult& r) {
    std::vector<std::uint8_t> out;
    for (const JobRecord& rec : listJob(r.Bytes).Records) out.push_back(rec.Code);
    return out;
}

// Counts how many times one record code occurs in such a list.
std::size_t countOf(const std::vector<std::uint8_t>& c, std::uint8_t code) {
    return static_cast<std::size_t>(std::count(c.begin(), c.end(), code));
}

// Shape a ends at (10, 0), where b starts, so the two can join only through the layer of b and the
// layer flags each case sets. The laser-on count is the number of separate paths.
TEST(JobCompiler, JoiningPausesAndOutputFlags) {
    const std::vector<PointD> a{{0, 0}, {10, 0}}, b{{10, 0}, {10, 10}};
    struct Case {
        const char* what;
        std::uint8_t layerOfB;
        bool pauseLayer0, noOutputLayer1, pauseEmptyLayer;
        std::size_t laserOn, pauses;
    };
    const Case cases[] = {
        {"touching shapes of one layer are one path", 0, false, false, false, 1, 0},
        {"the same in two layers are two paths", 1, false, false, false, 2, 0},
        {"a pause after a layer", 1, true, false, false, 2, 1},
        {"a layer not output", 1, false, true, false, 1, 0},
        {"an empty layer pauses nothing", 0, false, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        JobFixture f;
        f.addShape(a, 0);
        f.addShape(b, c.layerOfB);
        // In these cases, Density 1 on a layer table entry asks for a pause after that layer.
        // Entry 5 has no shapes, so it must add no pause.
        if (c.pauseLayer0) f.layers[0].Density = 1;
        if (c.noOutputLayer1) f.layers[1].NoOutput = 1;
        if (c.pauseEmptyLayer) f.layers[5].Density = 1;
        const CompileResult r = f.compile({0, 10});
        ASSERT_TRUE(r.ok()) << c.what;
        const auto cs = codes(r);
        EXPECT_EQ(countOf(cs, rec::LaserOn), c.laserOn) << c.what;
        // Every laser-on must be matched by one laser-off, and the job must close with the End
        // record in every case.
        EXPECT_EQ(countOf(cs, rec::LaserOff), c.laserOn) << c.what;
        EXPECT_EQ(countOf(cs, rec::Pause), c.pauses) << c.what;
        EXPECT_EQ(cs.back(), rec::End) << c.what;
    }
}

TEST(JobCompiler, SegmentWithinNodeSpacingWritesNothing) {
    JobFixture f;
    f.cfg.NodeSpacingSq = 0.25f;  // 0.5 mm
    // 0.4 squared is 0.16, not above 0.25, so the only segment is dropped and the job is just
    // header and end.
    f.addShape({{0, 0}, {0.4, 0}});
    EXPECT_EQ(codes(f.compile({0, 0})), (std::vector<std::uint8_t>{rec::Header, rec::End}));
}

// Three horizontal lines are drawn and only the middle one is selected. The filter lets one path
// through, but progress still reports against all three shapes.
TEST(JobCompiler, SelectionFilterAndProgress) {
    JobFixture f;
    f.addShape({{0, 0}, {10, 0}});
    const std::int32_t sel = f.addShape({{0, 5}, {10, 5}});
    f.addShape({{0, 9}, {10, 9}});
    f.doc.Shapes[static_cast<std::size_t>(sel)].Flags |= ShapeSelected;
    f.filter = SelectionOnlyFilter;
    std::vector<std::int64_t> seen;
    CompileHooks hooks;
    // Returning true lets the compile go on; the cancel test below returns false to stop it.
    hooks.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 3);
        seen.push_back(done);
        return true;
    };
    const CompileResult r = f.compile({0, 5}, hooks);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(countOf(codes(r), rec::LaserOn), 1u);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));  // filtered shapes count too
    // The corner's Y is the top of what the filter admits: the selected line at 5, or the topmost
    // line at 9 for the whole drawing.
    EXPECT_EQ(jobReferenceCorner(f.doc, SelectionOnlyFilter).Y, 5.0);
    EXPECT_EQ(jobReferenceCorner(f.doc, WholeDrawingFilter).Y, 9.0);
}

TEST(JobCompiler, CancelStopsWithoutBytes) {
    JobFixture f;
    for (int i = 0; i < 5; ++i) f.addShape({{0, double(i)}, {10, double(i)}});
    CompileHooks hooks;
    // Once two shapes are done, the callback returns false. A cancelled compile hands back no
    // bytes at all, not a partial job.
    hooks.progress = [](std::int64_t done, std::int64_t) { return done < 2; };
    const CompileResult r = f.compile({0, 0}, hooks);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_TRUE(r.Bytes.empty());
}

TEST(JobCompiler, ValuesOutsideTheirEncodingAreRefusedByName) {
    {
        // 200 m at 100 pulses/mm is 20,000,000 pulses: beyond a move.
        JobFixture f;
        f.addShape({{0, 0}, {10, 0}});
        // The far shape is the second one added and is placed on layer 3, and that is how the
        // error must name it.
        f.addShape({{200000, 0}, {200010, 0}}, 3);
        const CompileResult r = f.compile({0, 0});
        EXPECT_FALSE(r.ok());
        // A refused value leaves Bytes empty, so no partial job can be sent.
        EXPECT_TRUE(r.Bytes.empty());
        EXPECT_NE(r.Error.find("shape 2 on cutting layer 3"), std::string::npos) << r.Error;
        EXPECT_NE(r.Error.find("move"), std::string::npos) << r.Error;
    }
    {
        // 10,000 mm/s -> 100,000 in a speed word.
        JobFixture f;
        f.layers[2].MaxSpeed = 10000.0f;
        f.addShape({{0, 0}, {10, 0}}, 2);
        const CompileResult r = f.compile({0, 0});
        EXPECT_NE(r.Error.find("cutting layer 2"), std::string::npos) << r.Error;
        // The message quotes the out-of-range word itself: 10000 × 100 / 10 = 100000.
        EXPECT_NE(r.Error.find("100000"), std::string::npos) << r.Error;
    }
}

// Speeds and accelerations that would wrap or vanish in their words: a
// negative one is stored as 65536 minus it (read back as a high speed), and
// one below half a step (zero, NaN, a tiny value) was replaced by the least.
// The fixture's words are mm/s x 100 pulses/mm / 10, so the least is 0.05.
TEST(JobCompiler, SpeedsThatWouldWrapOrVanishAreRefusedByLayerAndValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A pointer to member picks which float of one layer table entry is spoiled. One loop can then
    // cover start speed, acceleration and maximum speed on the cutting, idle travel and engraving
    // entries.
    struct Case {
        int entry;  // layer table entry changed
        float LayerParams::*field;
        float value;
        const char* context;
        const char* message;
    };
    const Case cases[] = {
        {2, &LayerParams::StartSpeed, -5.0f, "shape 1 on cutting layer 2", "start speed -5 mm/s"},
        {2, &LayerParams::Accel, nan, "shape 1 on cutting layer 2", "acceleration NaN mm/s²"},
        {2, &LayerParams::Accel, 0.0f, "shape 1 on cutting layer 2", "acceleration 0 mm/s²"},
        {2, &LayerParams::Accel, 0.001f, "shape 1 on cutting layer 2", "acceleration 0.001 mm/s²"},
        {2, &LayerParams::MaxSpeed, -inf, "shape 1 on cutting layer 2", "maximum speed -infinity"},
        {IdleTravelEntry, &LayerParams::StartSpeed, -5.0f, "idle travel entry", "start speed -5"},
        {IdleTravelEntry, &LayerParams::MaxSpeed, nan, "idle travel entry", "maximum speed NaN"},
        {8, &LayerParams::StartSpeed, -5.0f, "bitmap 1 on engraving layer", "start speed -5"},
        {8, &LayerParams::MaxSpeed, 0.0f, "bitmap 1 on engraving layer", "maximum speed 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        JobFixture f;
        // The bitmap on engraving layer 8 makes the engraving entry take part, so its values are
        // checked as well as the cutting layer's.
        f.layers[8].Density = 100;
        f.addShape({{0, 0}, {10, 0}}, 2);
        BitmapObject bm;
        bm.Layer = 8;
        bm.PixelWidth = 2;
        bm.PixelHeight = 1;
        bm.Width = 2;
        bm.Height = 1;
        ScanLine row;
        row.Xs = {0, 0, 1, 2};
        row.XCount = 3;
        bm.Rows = {row, row};
        f.doc.Bitmaps.push_back(bm);
        f.tree.add(f.tree.find("E8"), "B1", "B1", "S5");
        // The unchanged fixture must compile first, so the later refusal can come only from the
        // one field changed next.
        ASSERT_TRUE(f.compile({0, 1}).ok());
        f.layers[static_cast<std::size_t>(c.entry)].*c.field = c.value;
        const CompileResult r = f.compile({0, 1});
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.Bytes.empty());
        EXPECT_NE(r.Error.find(c.context), std::string::npos) << r.Error;
        EXPECT_NE(r.Error.find(c.message), std::string::npos) << r.Error;
        // Every refusal also carries this shared phrase, besides its context and value.
        EXPECT_NE(r.Error.find("does not fit the job format"), std::string::npos) << r.Error;
    }
    // Half a step is the least: 0.05 mm/s gives word 1 (rounded up).
    JobFixture f;
    // 0.05 × 100 / 10 = 0.5, exactly half a step, which still compiles; 0.001 in the table gives
    // 0.01 and is refused.
    f.layers[0].Accel = 0.05f;
    f.addShape({{0, 0}, {10, 0}});
    EXPECT_TRUE(f.compile({0, 0}).ok());
}

TEST(JobCompiler, StraightPathReachesFullSpeedAndCornersSlowDown) {
    // A long straight run of many vertices has no corner limit: only the
    // end vertex is back at the start speed, so one 0x05 follows it.
    JobFixture f;
    std::vector<PointD> straight;
    // 21 collinear vertices at x = 0, 5, …, 100.
    for (int i = 0; i <= 20; ++i) straight.push_back({i * 5.0, 0});
    f.addShape(straight);
    auto cs = codes(f.compile({0, 0}));
    // The header's own 0x05 is among the speed records.
    EXPECT_EQ(countOf(cs, rec::MaxSpeed), 2u);

    // A right angle: the corner is planned at the start speed.
    JobFixture g;
    // The right angle at (50, 0) is planned at the start speed, like the end vertex, so each adds
    // one 0x05: with the header's, three.
    g.addShape({{0, 0}, {50, 0}, {50, 50}});
    cs = codes(g.compile({0, 0}));
    EXPECT_EQ(countOf(cs, rec::MaxSpeed), 3u);
}

TEST(JobCompiler, RootOrderPutsEngravingAfterCutting) {
    JobFixture f;
    // With this root order, the cut line must come before the engraving block.
    f.cfg.RootOrder = {2, 3, 1};
    f.layers[8].Density = 100;
    f.addShape({{0, 0}, {10, 0}});
    BitmapObject bm;
    bm.Layer = 8;
    bm.PixelWidth = 2;
    bm.PixelHeight = 1;
    bm.Width = 2;
    bm.Height = 1;
    ScanLine row;
    row.Xs = {0, 0, 1, 2};
    row.XCount = 3;
    bm.Rows = {row, row};
    // With the outline flag and CutLayer 1, the bitmap also yields a cut of its outline besides
    // the engraving block.
    bm.Flags = BitmapCutOutline;
    bm.CutLayer = 1;
    f.doc.Bitmaps.push_back(bm);
    f.tree.add(f.tree.find("E8"), "B1", "B1", "S5");
    const auto cs = codes(f.compile({0, 1}));
    // Both searches run over the same vector, so comparing the iterators compares positions;
    // engrave is asserted found before the order check.
    const auto cut = std::find(cs.begin(), cs.end(), rec::LaserOn);
    const auto engrave = std::find(cs.begin(), cs.end(), rec::EngraveBegin);
    ASSERT_NE(engrave, cs.end());
    EXPECT_LT(cut, engrave);
    // The outline cut follows the engraving block: a second laser-on.
    EXPECT_EQ(countOf(cs, rec::LaserOn), 2u);
    // The first laser-on after EngraveBegin must lie beyond EngraveEnd, so the outline is not cut
    // inside the block.
    EXPECT_GT(std::find(engrave, cs.end(), rec::LaserOn),
              std::find(engrave, cs.end(), rec::EngraveEnd));
}

}  // namespace

namespace {

// compileToTempFile writes the job to "tempfile" in the given directory. Success replaces the old
// contents. A cancelled run removes the file and writes nothing.
TEST(JobFile, TempfileReplacedOnSuccessAndRemovedOnFailure) {
    const auto dir = std::filesystem::temp_directory_path() / "lasmira_job_tempfile";
    std::filesystem::create_directories(dir);
    const auto path = dir / "tempfile";
    // Known old contents: the size check below can only pass if the new job replaced them.
    std::ofstream(path) << "old job";

    JobFixture f;
    f.addShape({{0, 0}, {10, 0}});
    CompileRequest req{f.doc, f.tree, f.layers, f.cfg, WholeDrawingFilter, {0, 0}};
    int events = 0;
    // Counts processEvents calls through a pointer to a local counter, to see how often the host
    // hooks give control back.
    struct CountingHost : SilentHost {
        int* n;
        void processEvents() override { ++*n; }
    } host;
    host.n = &events;
    JobFileResult r = compileToTempFile(dir, req, hostCompileHooks(host));
    ASSERT_TRUE(r.ok()) << r.Error;
    // This one-shape compile gives exactly one processEvents call.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(std::filesystem::file_size(path), r.Size);
    // The file holds more than the marker block alone: the header and records follow it.
    EXPECT_GT(r.Size, MarkerBlockSize + 20);

    // Cancelled: the old file is gone and nothing new is written.
    r = compileToTempFile(dir, req, hostCompileHooks(host, [] { return true; }));
    // A second callable that returns true makes the host hooks cancel the compile.
    EXPECT_TRUE(r.Compile.Cancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Removes the directory so that a later run starts without the file.
    std::filesystem::remove_all(dir);
}

}  // namespace
