// Reading jobs back: the listing, the stored-job parser, and compile -> read
// round trips on the real-world DXF samples.
#include "job/job_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cli/cli.h"
#include "job_test_util.h"
#include "model/numeric.h"

using namespace lasmira;
using namespace lasmira::test;
namespace fs = std::filesystem;

namespace {

TEST(JobReader, TwoSquaresOfOneLayerComeBackWithTheirSpeeds) {
    JobFixture f;
    f.layers[0].LaserOffDelay = 7;
    f.addShape({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    f.addShape({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}});
    const CompileResult r = f.compile({0, 10});
    ASSERT_TRUE(r.ok());
    const StoredJob job = parseStoredJob(r.Bytes, f.cfg);
    ASSERT_TRUE(job.MarkerOk);
    ASSERT_EQ(job.Paths.size(), 2u);
    // The split points of each side lie on it and are merged away again.
    const std::vector<PointD> first{{0, -10}, {10, -10}, {10, 0}, {0, 0}, {0, -10}};
    EXPECT_EQ(job.Paths[0].Points, first);
    EXPECT_EQ(job.Paths[0].Layer, 0);
    EXPECT_EQ(job.Paths[1].Layer, 0);
    ASSERT_EQ(job.Layers.size(), 1u);
    EXPECT_FLOAT_EQ(job.Layers[0].StartSpeed, 10.0f);
    EXPECT_FLOAT_EQ(job.Layers[0].Accel, 4.0f);
    EXPECT_FLOAT_EQ(job.Layers[0].MaxSpeed, 50.0f);
    EXPECT_EQ(job.Layers[0].Power1, 100);
    EXPECT_EQ(job.Layers[0].Power2, 150);
    EXPECT_EQ(job.Layers[0].LaserOffDelay, 7);
    ASSERT_TRUE(job.HasIdle);
    EXPECT_FLOAT_EQ(job.Idle.MaxSpeed, 100.0f);
}

TEST(JobReader, DistinctParameterSetsBecomeLayers) {
    JobFixture f;
    f.layers[3].Power1 = 20;
    f.addShape({{0, 0}, {10, 0}}, 0);
    f.addShape({{0, 5}, {10, 5}}, 3);
    const StoredJob job = parseStoredJob(f.compile({0, 5}).Bytes, f.cfg);
    ASSERT_EQ(job.Paths.size(), 2u);
    EXPECT_EQ(job.Paths[0].Layer, 0);
    EXPECT_EQ(job.Paths[1].Layer, 1);
    ASSERT_EQ(job.Layers.size(), 2u);
    EXPECT_EQ(job.Layers[1].Power1, 20);
}

TEST(JobReader, ForeignAndDamagedJobs) {
    JobFixture f;
    f.addShape({{0, 0}, {10, 0}});
    std::vector<std::uint8_t> bytes = f.compile({0, 0}).Bytes;

    std::vector<std::uint8_t> foreign = bytes;
    foreign[3] ^= 0xFF;
    EXPECT_FALSE(listJob(foreign).MarkerOk);
    EXPECT_TRUE(listJob(foreign).Records.empty());
    EXPECT_FALSE(parseStoredJob(foreign, f.cfg).MarkerOk);

    const JobListing whole = listJob(bytes);
    EXPECT_TRUE(whole.Ended);
    EXPECT_EQ(whole.StopOffset, bytes.size());
    EXPECT_EQ(whole.Records.front().Offset, MarkerBlockSize);

    // What a download refuses: anything but the whole job.
    const std::vector<std::uint8_t> noEnd(bytes.begin(), bytes.end() - 1);  // 0x27 is last
    const std::vector<std::uint8_t> markerOnly(bytes.begin(), bytes.begin() + 20);
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> checks = {
        {bytes, ""},
        {foreign, "marker is not this program's"},
        {noEnd, "no end record"},
        {markerOnly, "shorter than the marker block"},
    };
    for (const auto& [job, why] : checks) EXPECT_EQ(jobDefect(job), why) << job.size();

    // Cut inside the first cut move's operands: the listing stops at it.
    const JobRecord& cutMove = *std::find_if(whole.Records.begin(), whole.Records.end(),
                                             [](const JobRecord& r) { return r.Code == 0x19; });
    bytes.resize(cutMove.Offset + 2);
    const JobListing damaged = listJob(bytes);
    EXPECT_FALSE(damaged.Ended);
    EXPECT_EQ(damaged.StopOffset, cutMove.Offset);
    EXPECT_FALSE(damaged.Problem.empty());
    EXPECT_EQ(jobDefect(bytes), "record cut off at byte " + std::to_string(cutMove.Offset));
    EXPECT_TRUE(parseStoredJob(bytes, f.cfg).Paths.empty());
}

fs::path dxfFixtureDir() { return fs::path(LASMIRA_FIXTURES_DIR) / "dxf"; }

// Compiles every DXF sample as the program opens it (default settings and
// layer table, drawing order from the automatic sort) and reads it back:
// every vertex comes back, in order, within one pulse on each axis, and
// there is one cut path per group.
TEST(JobReader, DxfSamplesRoundTripWithinOnePulse) {
    if (!fs::is_directory(dxfFixtureDir())) GTEST_SKIP() << "no fixtures";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dxfFixtureDir()))
        if (e.is_regular_file() && cli::formatForPath(e.path()) == cli::Format::Dxf)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto ws = std::make_unique<Workspace>();
        GeometryService geometry;
        std::string error;
        // Sorted top to bottom with a node spacing of 0.1 mm, so that shapes
        // meeting end to start are chained into one group.
        ws->Config.SortScheme = 1;
        ws->Config.NodeSpacingSq = 0.01f;
        ASSERT_EQ(cli::loadDrawing(file, *ws, geometry, error), cli::ExitOk) << error;
        const PointD corner = jobReferenceCorner(ws->Doc, WholeDrawingFilter);
        CompileRequest req{ws->Doc, ws->Tree, ws->Layers, ws->Config, WholeDrawingFilter, corner};
        const CompileResult r = compileJob(req, {});
        if (!r.ok()) {
            // Only a drawing larger than a move can span is refused.
            const Extent& e = ws->Doc.DrawingExtent;
            EXPECT_GT(std::max(e.MaxX - e.MinX, e.MaxY - e.MinY) * ws->Config.PulsesPerMmX,
                      double(VarIntMax))
                << r.Error;
            continue;
        }
        const StoredJob job = parseStoredJob(r.Bytes, ws->Config);
        ASSERT_TRUE(job.MarkerOk);

        // The cut paths expected: output shapes in tree order, a shape
        // continuing the path when it starts within the node spacing of its
        // end, a new path at every layer; a single segment within the node
        // spacing writes nothing.
        std::vector<std::vector<PointD>> expectedPaths;
        std::vector<PointD> current;
        std::size_t groups = 0;
        auto close = [&] {
            const bool tiny = current.size() == 2 &&
                              asSingle(sq(current[1].X - current[0].X) +
                                       sq(current[1].Y - current[0].Y)) <= ws->Config.NodeSpacingSq;
            if (current.size() >= 2 && !tiny) expectedPaths.push_back(current);
            current.clear();
        };
        for (int l = 0; l <= MixLayer; ++l) {
            const NodeId layer = ws->Tree.find(cuttingLayerKey(l));
            for (NodeId g : ws->Tree.children(layer)) {
                std::vector<NodeId> members{g};
                if (ws->Tree.node(g).Key.starts_with("F")) members = ws->Tree.children(g);
                bool any = false;
                for (NodeId m : members) {
                    const Shape& s =
                        ws->Doc.Shapes[static_cast<std::size_t>(*keyIndex(ws->Tree.node(m).Key))];
                    if (s.Flags & 0x83) continue;
                    any = true;
                    const PointD& first = s.Points[1];
                    if (!current.empty() &&
                        asSingle(sq(first.X - current.back().X) + sq(first.Y - current.back().Y)) >
                            ws->Config.NodeSpacingSq)
                        close();
                    if (!current.empty()) current.pop_back();
                    for (std::int32_t i = 1; i <= s.PointCount; ++i)
                        current.push_back(s.Points[static_cast<std::size_t>(i)]);
                }
                if (any) ++groups;
            }
            close();
        }
        ASSERT_EQ(job.Paths.size(), expectedPaths.size());
        // The automatic sort chains shapes that meet into groups, so paths
        // only join groups that happen to meet end to start.
        EXPECT_LE(job.Paths.size(), groups);

        // Collinear vertices are merged on reading, so an original vertex
        // must lie on the read path (within a pulse on each axis), not on a
        // read vertex; one closer than 0.08 mm to the previous kept vertex
        // is dropped from the path.
        const double tol =
            std::hypot(1.0 / ws->Config.PulsesPerMmX, 1.0 / ws->Config.PulsesPerMmY) + 1e-9;
        std::size_t missed = 0, total = 0;
        for (std::size_t p = 0; p < expectedPaths.size(); ++p) {
            std::vector<PointD> read;
            for (const PointD& v : job.Paths[p].Points)
                read.push_back({v.X + corner.X, v.Y + corner.Y});
            auto nearSegment = [&](const PointD& v, std::size_t k) {
                const PointD& a = read[k];
                const PointD& b = k + 1 < read.size() ? read[k + 1] : read[k];
                const double dx = b.X - a.X, dy = b.Y - a.Y;
                const double len2 = dx * dx + dy * dy;
                double t = len2 > 0.0 ? ((v.X - a.X) * dx + (v.Y - a.Y) * dy) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                return std::hypot(a.X + t * dx - v.X, a.Y + t * dy - v.Y) <= tol;
            };
            std::size_t at = 0;
            PointD lastKept = expectedPaths[p].front();
            for (const PointD& v : expectedPaths[p]) {
                ++total;
                std::size_t k = at;
                // Split points add at most one read vertex per segment, so
                // the next vertex lies on one of the next few segments.
                const std::size_t window = std::min(read.size(), at + 4);
                while (k < window && !nearSegment(v, k)) ++k;
                if (k < window) {
                    at = k;
                    lastKept = v;
                } else if (std::hypot(lastKept.X - v.X, lastKept.Y - v.Y) > 0.08 + tol) {
                    ++missed;
                }
            }
            EXPECT_LE(std::hypot(read.back().X - expectedPaths[p].back().X,
                                 read.back().Y - expectedPaths[p].back().Y),
                      tol)
                << "path " << p << " ends where it should";
        }
        EXPECT_EQ(missed, 0u) << "of " << total << " vertices";
    }
}

}  // namespace
