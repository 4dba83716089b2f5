// Builds a drawing from the fuzzer's bytes (shapes with their layers and
// flags, an engraving object over some of them, a bitmap, the layer
// parameters and the system values that steer the planner), compiles it and
// reads the job back: the compile either refuses with a message or writes a
// complete job of ours whose cut paths the parser finds again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "job/compiler.h"
#include "job/job_reader.h"
#include "job/job_trace.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

class Input {
public:
    Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    bool more() const { return i_ < n_; }
    std::uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    // A coordinate in mm, -500..500 with 1/64 mm steps.
    double coord() {
        const auto v = static_cast<std::int16_t>(byte() | (byte() << 8));
        return v / 64.0;
    }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Settings cfg;
    cfg.MmPerRev = 24.0f;
    cfg.PulsesPerRevX = 1000 + in.byte() * 40;
    cfg.PulsesPerRevY = 1000 + in.byte() * 40;
    cfg.SpeedDivisor = 1 + in.byte() % 20;
    cfg.OvercutLength = static_cast<float>(in.byte() % 16);
    cfg.NodeSpacingSq = static_cast<float>(in.byte() % 8) / 100.0f;
    cfg.BacklashX = static_cast<float>(in.byte() % 4) / 10.0f;
    cfg.CompRangeX = static_cast<float>(in.byte() % 4);
    cfg.BacklashY = static_cast<float>(in.byte() % 4) / 10.0f;
    cfg.CompRangeY = static_cast<float>(in.byte() % 4);
    cfg.EngraveBuffer = static_cast<float>(in.byte() % 8) / 10.0f;
    const std::uint8_t order = in.byte() % 6;
    const RootOrderBytes orders[6] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3},
                                      {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    cfg.RootOrder = orders[order];
    cfg.computeDerived();

    LayerTable layers{};
    for (LayerParams& p : layers) {
        p.StartSpeed = static_cast<float>(in.byte() % 64);
        p.Accel = static_cast<float>(in.byte() % 32) / 4.0f;
        p.MaxSpeed = static_cast<float>(in.byte()) * 2.0f;
        p.Power1 = in.byte();
        p.Mode = in.byte() & 1;
        p.LaserOnLead = in.byte() % 3;
        p.LaserOffDelay = in.byte() % 3;
        p.Density = 1 + in.byte() % 40;
    }

    Document doc;
    ObjectTree tree;
    clearTreeToRoots(tree, cfg.RootOrder);
    const int shapes = in.byte() % 24;
    for (int s = 0; s < shapes && in.more(); ++s) {
        const std::uint8_t layer = in.byte() % 9;  // 8: the mix layer
        const int count = 1 + in.byte() % 12;
        std::vector<PointD> pts;
        for (int k = 0; k < count; ++k) pts.push_back({in.coord(), in.coord()});
        const std::int32_t n = appendShape(doc, pts, layer == 8 ? 0 : layer, "Polyline", false);
        doc.Shapes[static_cast<std::size_t>(n)].Flags |= in.byte() & 0x84;
        tree.add(tree.find(cuttingLayerKey(layer)), shapeKey(n), "", "");
    }
    if (in.byte() & 1 && doc.ShapeCount() > 0) {
        EngraveObject obj;
        obj.Layer = static_cast<std::uint8_t>(8 + in.byte() % 3);
        for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n) obj.Members.push_back(n);
        obj.MemberCount = doc.ShapeCount();
        doc.EngraveObjects.push_back(obj);
        tree.add(tree.find(engravingLayerKey(obj.Layer)), "V1", "", "");
    }
    if (in.byte() & 1) {
        BitmapObject bm;
        bm.Layer = static_cast<std::uint8_t>(8 + in.byte() % 3);
        bm.Flags = in.byte() & (BitmapPositive | BitmapCutOutline);
        bm.CutLayer = in.byte() % 8;
        bm.PixelWidth = 1 + in.byte() % 16;
        bm.PixelHeight = 1 + in.byte() % 16;
        bm.Left = in.coord();
        bm.Bottom = in.coord();
        bm.Width = 0.5 + in.byte() / 4.0;
        bm.Height = 0.5 + in.byte() / 4.0;
        for (int r = 0; r <= bm.PixelHeight; ++r) {
            ScanLine row;
            row.Xs.push_back(0);
            double x = 0;
            const int runs = in.byte() % 4;
            for (int k = 0; k < 2 * runs; ++k) {
                x = std::min<double>(bm.PixelWidth, x + in.byte() % 5);
                row.Xs.push_back(x);
            }
            row.Xs.push_back(bm.PixelWidth);
            row.XCount = static_cast<std::int32_t>(row.Xs.size()) - 1;
            bm.Rows.push_back(row);
        }
        doc.Bitmaps.push_back(bm);
        tree.add(tree.find(engravingLayerKey(bm.Layer)), "B1", "", "");
    }

    const OutputFilter filter = (in.byte() & 1) ? SelectionOnlyFilter : WholeDrawingFilter;
    CompileRequest req{doc, tree, layers, cfg, filter, jobReferenceCorner(doc, filter)};
    CompileHooks hooks;
    hooks.random = [] { return 0.5; };
    const CompileResult r = compileJob(req, hooks);
    if (!r.ok()) {
        if (r.Error.empty() || !r.Bytes.empty()) std::abort();
        return 0;
    }
    const JobListing listing = listJob(r.Bytes);
    if (!listing.MarkerOk || !listing.Ended || listing.StopOffset != r.Bytes.size()) std::abort();
    std::size_t laserOn = 0;
    for (const JobRecord& rec : listing.Records) laserOn += rec.Code == 0x03;
    const StoredJob job = parseStoredJob(r.Bytes, cfg);
    if (!job.MarkerOk || job.Paths.size() > laserOn) std::abort();
    const JobEstimate est = traceJob(r.Bytes, cfg);
    if (!est.Complete || !(est.Seconds >= 0.0)) std::abort();
    return 0;
}
