// Feeds arbitrary bytes, behind a valid marker block and as they are, to
// every reader of job streams: the record listing, the stored-job parser and
// the replay for estimate and preview. None may crash, hang or grow beyond
// the input; what they return must be consistent with it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "job/encoding.h"
#include "job/job_reader.h"
#include "job/job_trace.h"

using namespace lasmira;

namespace {

void readAll(std::span<const std::uint8_t> bytes, const Settings& cfg) {
    const JobListing listing = listJob(bytes);
    if (listing.Records.size() > bytes.size()) std::abort();
    if (listing.StopOffset > bytes.size()) std::abort();
    for (const JobRecord& r : listing.Records)
        if (r.Offset >= bytes.size()) std::abort();

    const StoredJob job = parseStoredJob(bytes, cfg);
    std::size_t vertices = 0;
    for (const StoredPath& p : job.Paths) {
        if (p.Points.size() < 2 || p.Layer < 0 || p.Layer > 7) std::abort();
        vertices += p.Points.size();
        for (const PointD& v : p.Points)
            if (!std::isfinite(v.X) || !std::isfinite(v.Y)) std::abort();
    }
    if (vertices > bytes.size()) std::abort();
    if (job.Layers.size() > 8) std::abort();

    const JobEstimate est = traceJob(bytes, cfg);
    if (est.Segments.size() > bytes.size()) std::abort();
    if (!(est.Seconds >= 0.0) || std::isinf(est.Seconds)) std::abort();
    // The estimate without segments gives the same totals and bounds.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const JobEstimate totals = traceJob(bytes, cfg, TraceDetail::TotalsOnly);
    if (!totals.Segments.empty() || !same(totals.Seconds, est.Seconds) ||
        !same(totals.IdleLength, est.IdleLength) || totals.Groups.size() != est.Groups.size() ||
        totals.Complete != est.Complete)
        std::abort();
    if (!same(totals.Bounds.MinX, est.Bounds.MinX) || !same(totals.Bounds.MaxX, est.Bounds.MaxX) ||
        !same(totals.Bounds.MinY, est.Bounds.MinY) || !same(totals.Bounds.MaxY, est.Bounds.MaxY))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Settings cfg;
    cfg.MmPerRev = 24.0f;
    cfg.PulsesPerRevX = 6400;
    cfg.PulsesPerRevY = 3200;
    cfg.SpeedDivisor = 10;
    cfg.EngraveBuffer = 0.3f;
    cfg.computeDerived();

    readAll(std::span<const std::uint8_t>(data, size), cfg);
    const auto marker = makeMarkerBlock([] { return 0.25; });
    std::vector<std::uint8_t> job(marker.begin(), marker.end());
    job.insert(job.end(), data, data + size);
    readAll(job, cfg);
    return 0;
}
