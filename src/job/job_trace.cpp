/*
 * Replays a compiled job record by record to time every motion and, on request, to keep each
 * motion as a drawable segment. traceJob checks the pulse scales and hands the bytes to a Tracer.
 * Tracer::run checks the marker and feeds each record to record, which stores parameter records as
 * the words in force and times moves with accelerate, decelerate or trapezoidSeconds. Between an
 * engraving start record and its end record, record forwards everything to engraveRecord. Each
 * timed move goes through add, which charges its time and length to the idle totals or to a
 * parameter group, and then through keep, which widens the bounds. The position is held in whole
 * pulses and turned into mm only when a segment is made.
 */
#include "job/job_trace.h"

#include <algorithm>
#include <cmath>

#include "job/encoding.h"
#include "job/job_reader.h"

namespace lasmira {

// The move starts and ends at vs. When both ramps fit (2 x ramp <= length), the middle runs at
// vmax; otherwise the move peaks where the two ramps meet. With length 10, vs 10, vmax 20 and k
// 100, rate is 50 and ramp is 3, giving 0.4 s of ramps plus 4 mm at 20 mm/s, 0.6 s in all. With
// length 4, the peak is sqrt(300) ≈ 17.32 and the time is 2 x 7.32 / 50 ≈ 0.29 s.
double trapezoidSeconds(double length, double vs, double vmax, double k) {
    // A zero, negative or NaN length takes no time.
    if (!(length > 0.0)) return 0.0;
    // The floor keeps the divisions below away from zero, and raising vmax to vs keeps the ramp
    // from going negative.
    vs = std::max(vs, 1e-6);
    vmax = std::max(vmax, vs);
    // No acceleration, or a NaN one, means a constant-speed move at vmax.
    if (!(k > 0.0)) return length / vmax;
    const double rate = k / 2.0;                      // mm/s²
    const double ramp = (vmax * vmax - vs * vs) / k;  // distance to reach vmax
    if (2.0 * ramp <= length) return 2.0 * (vmax - vs) / rate + (length - 2.0 * ramp) / vmax;
    const double peak = std::sqrt(vs * vs + k * length / 2.0);
    return 2.0 * (peak - vs) / rate;
}

namespace {

// Accelerating from v towards vmax over `length`; returns the time, updates v.
double accelerate(double length, double& v, double vmax, double k) {
    // v is left unchanged for a zero length; otherwise it is first clamped into [1e-6, vmax], so a
    // speed above vmax drops to vmax. From v 10 towards vmax 20 with k 100, reach is 3: over 2 mm
    // v ends at sqrt(300) ≈ 17.32 after ≈ 0.146 s; over 5 mm v reaches 20 after 0.2 s and cruises
    // 2 mm in 0.1 s more.
    if (!(length > 0.0)) return 0.0;
    vmax = std::max(vmax, 1e-6);
    v = std::min(std::max(v, 1e-6), vmax);
    if (!(k > 0.0)) return length / v;
    const double rate = k / 2.0;
    const double reach = (vmax * vmax - v * v) / k;
    if (reach >= length) {
        const double end = std::sqrt(v * v + k * length);
        const double t = (end - v) / rate;
        v = end;
        return t;
    }
    const double t = (vmax - v) / rate + (length - reach) / vmax;
    v = vmax;
    return t;
}

// Decelerating from v towards vs over `length`; returns the time, updates v.
double decelerate(double length, double& v, double vs, double k) {
    // This mirrors accelerate. v is raised to at least vs, then v² falls by k x length if the
    // result stays at or above vs²; otherwise v reaches vs after d mm and runs the rest at vs.
    // From 20 towards 10 with k 100: over 2 mm v ends ≈ 14.14 after ≈ 0.117 s; over 5 mm it
    // reaches 10 after 3 mm (0.2 s) and covers the last 2 mm in 0.2 s.
    if (!(length > 0.0)) return 0.0;
    vs = std::max(vs, 1e-6);
    v = std::max(v, vs);
    if (!(k > 0.0)) return length / v;
    const double rate = k / 2.0;
    const double e = v * v - k * length;
    if (e >= vs * vs) {
        const double end = std::sqrt(e);
        const double t = (v - end) / rate;
        v = end;
        return t;
    }
    const double d = (v * v - vs * vs) / k;
    const double t = (v - vs) / rate + (length - d) / vs;
    v = vs;
    return t;
}

// Holds the replay state: the position in pulses, the parameter words and speeds in force, the
// path and engraving flags, and the estimate being built. run moves the estimate out, so each
// Tracer serves one run.
class Tracer {
public:
    // cfg is held by reference, so the Settings must outlive the Tracer. A speed divisor of zero
    // or below falls back to 10.
    Tracer(const Settings& cfg, bool keepSegments) : cfg_(cfg), keepSegments_(keepSegments) {
        ppmX_ = cfg.PulsesPerMmX;
        ppmY_ = cfg.PulsesPerMmY;
        divisor_ = cfg.SpeedDivisor > 0 ? cfg.SpeedDivisor : 10;
    }

    JobEstimate run(std::span<const std::uint8_t> bytes) {
        // A buffer too short for the marker block, or a marker other than JobMarker, ends the
        // replay with MarkerOk false and every total zero.
        est_.MarkerOk = bytes.size() >= MarkerBlockSize && readMarker(bytes.data()) == JobMarker;
        if (!est_.MarkerOk) return std::move(est_);
        std::size_t stop = 0;
        // The end-record flag is set before that record is replayed; stop is filled by the reader
        // and not read here.
        forEachJobRecord(
            bytes,
            [&](const JobRecord& r) {
                if (r.Code == 0x27) est_.Complete = true;
                record(r);
            },
            stop);
        return std::move(est_);
    }

private:
    // Converts pulses to mm, so the job's start point is (0, 0).
    PointD here() const { return {double(x_) / ppmX_, double(y_) / ppmY_}; }

    // Charges the move's time to the total and then, by group, to the idle totals (group below 0)
    // or to that group, which must already exist in est_.Groups. Speed is the mean over the
    // segment, length over time, and 0 for a segment that takes no time.
    void add(PointD from, TraceKind kind, double seconds, double vmax, std::int32_t group) {
        TraceSegment s;
        s.From = from;
        s.To = here();
        s.Kind = kind;
        s.Seconds = seconds;
        const double len = std::hypot(s.To.X - s.From.X, s.To.Y - s.From.Y);
        s.Speed = seconds > 0.0 ? len / seconds : 0.0;
        s.MaxSpeed = vmax;
        s.Group = group;
        est_.Seconds += seconds;
        if (group < 0) {
            est_.IdleSeconds += seconds;
            est_.IdleLength += len;
        } else {
            EstimateGroup& g = est_.Groups[static_cast<std::size_t>(group)];
            g.Seconds += seconds;
            g.Length += len;
        }
        keep(s);
    }

    // Every segment widens the bounds; the list is kept only when asked for
    // (a long job has millions of them, and the totals do not need them).
    void keep(const TraceSegment& s) {
        for (const PointD& p : {s.From, s.To}) {
            // The first point seeds all four bounds, so an estimate without segments keeps the
            // bounds it was built with.
            if (!anyBounds_) {
                est_.Bounds = {p.X, p.X, p.Y, p.Y};
                anyBounds_ = true;
            }
            Extent& e = est_.Bounds;
            e.MaxX = std::max(e.MaxX, p.X);
            e.MinX = std::min(e.MinX, p.X);
            e.MaxY = std::max(e.MaxY, p.Y);
            e.MinY = std::min(e.MinY, p.Y);
        }
        if (keepSegments_) est_.Segments.push_back(s);
    }

    // A speed of zero (no record yet, or a zero word) would never arrive:
    // the slowest speed a record can give stands in for it.
    double atLeast(double v) const { return std::max(v, divisor_ / ppmX_); }

    // Moves the position by the first two operands (relative pulses) and times the move as a
    // trapezoid on the idle speeds last set by a 0x87 record. The segment records the raw idle
    // maximum, not the floored one.
    void idleMove(const JobRecord& r) {
        const PointD from = here();
        x_ += r.Operands[0];
        y_ += r.Operands[1];
        const PointD to = here();
        const double len = std::hypot(to.X - from.X, to.Y - from.Y);
        add(from, TraceKind::Idle,
            trapezoidSeconds(len, atLeast(idleS_), atLeast(idleM_), 250.0 * idleA_), idleM_, -1);
    }

    // The group of the cut speeds and powers in force, made on first use.
    std::int32_t cutGroup() {
        // Speed words become mm/s through divisor_ / ppmX_: with S_ 500, divisor 10 and 100 pulses
        // per mm, the start speed is 50.
        const double s = S_ * divisor_ / ppmX_, a = A_ * divisor_ / ppmX_,
                     m = M_ * divisor_ / ppmX_;
        // Only the group this method made last is compared. Returning to an earlier set of words
        // after a different one therefore makes a new group rather than reusing the earlier one.
        if (cutGroup_ >= 0) {
            const EstimateGroup& g = est_.Groups[static_cast<std::size_t>(cutGroup_)];
            if (!g.Engraving && g.StartSpeed == s && g.Accel == a && g.MaxSpeed == m &&
                g.Power1 == P1_ && g.Power2 == P2_)
                return cutGroup_;
        }
        EstimateGroup g;
        g.StartSpeed = s;
        g.Accel = a;
        g.MaxSpeed = m;
        g.Power1 = static_cast<int>(P1_);
        g.Power2 = static_cast<int>(P2_);
        est_.Groups.push_back(g);
        cutGroup_ = static_cast<std::int32_t>(est_.Groups.size()) - 1;
        return cutGroup_;
    }

    // Dispatches one record. While an engraving block is open, every record goes to engraveRecord.
    // Parameter records only update the words in force. Any other record whose layout is Move is
    // timed as a cut-path move or an idle move, and records of other layouts are ignored.
    void record(const JobRecord& r) {
        const auto& op = r.Operands;
        if (engraving_) {
            engraveRecord(r);
            return;
        }
        switch (r.Code) {
            case 0x87:
                // A zero divisor word leaves the previous idle speeds in force; all three operands
                // are scaled by the same factor.
                if (op[2] != 0 && ppmX_ > 0.0) {
                    const double k = 8'000'000.0 / double(op[2]) / ppmX_;
                    idleS_ = double(op[4]) * k;
                    idleA_ = double(op[5]) * k;
                    idleM_ = double(op[6]) * k;
                }
                return;
            case 0x46:
                P1_ = op[0];
                return;
            case 0x66:
                P2_ = op[0];
                return;
            case 0x04:
                S_ = op[0];
                return;
            case 0x02:
                A_ = op[0];
                return;
            case 0x05:
                M_ = op[0];
                // After a vertex planned at the start speed.
                if (inPath_) v_ = atLeast(S_ * divisor_ / ppmX_);
                return;
            case 0x03: {
                inPath_ = true;
                // A scribe run has already reached its speed on the run-in.
                if (!runIn_) v_ = atLeast(S_ * divisor_ / ppmX_);
                runIn_ = false;
                // Each path start counts one path in the group of the words in force, creating
                // that group if the words changed.
                const std::int32_t g = cutGroup();
                ++est_.Groups[static_cast<std::size_t>(g)].Paths;
                return;
            }
            case 0x83:
                inPath_ = false;
                return;
            case 0x47:
                ++est_.Pauses;
                return;
            case 0x8A:
                // Every following record goes to engraveRecord until its end record. A zero first
                // operand gives no group, so that block's sweeps run on the idle speeds and their
                // time and length count as idle.
                engraving_ = true;
                if (op[0] != 0) {
                    const double k = 8'000'000.0 / double(op[0]) / ppmX_;
                    EstimateGroup g;
                    g.Engraving = true;
                    g.StartSpeed = double(op[2]) * k;
                    g.Accel = double(op[3]) * k;
                    g.MaxSpeed = double(op[4]) * k;
                    g.Power1 = static_cast<int>(P1_);
                    g.Power2 = static_cast<int>(P2_);
                    est_.Groups.push_back(g);
                    engraveGroup_ = static_cast<std::int32_t>(est_.Groups.size()) - 1;
                } else {
                    engraveGroup_ = -1;
                }
                return;
            default:
                break;
        }
        // Speeds are floored so a zero word still gives a finite time; k is the v² change per mm
        // derived from the acceleration word.
        if (recordLayout(r.Code) != RecordLayout::Move) return;
        const double s = atLeast(S_ * divisor_ / ppmX_), m = atLeast(M_ * divisor_ / ppmX_);
        const double k = 250.0 * A_ * divisor_ / ppmX_;
        switch (r.Code) {
            case 0x18:
            case 0x19:
            case 0x28:
            case 0x29: {
                const PointD from = here();
                x_ += op[0];
                y_ += op[1];
                const PointD to = here();
                const double len = std::hypot(to.X - from.X, to.Y - from.Y);
                // A run-in starts from the start speed; the other codes continue from the speed
                // the previous move left in v_.
                if (r.Code == 0x18) v_ = s;
                const bool up = r.Code == 0x18 || r.Code == 0x19;
                const double t = up ? accelerate(len, v_, m, k) : decelerate(len, v_, s, k);
                // Run-in and run-out codes, and cut codes outside a path, are drawn as RunInOut,
                // but their time and length still go to the cut group.
                const bool cutting = inPath_ && (r.Code == 0x19 || r.Code == 0x29);
                add(from, cutting ? TraceKind::Cut : TraceKind::RunInOut, t, m, cutGroup());
                // Marks the run-in so the next path start keeps the speed reached instead of
                // resetting it.
                if (r.Code == 0x18) runIn_ = true;
                return;
            }
            default:
                // Any other move code is travel with the laser off.
                idleMove(r);
                return;
        }
    }

    // Handles records inside an engraving block. Sweeps move only along X and are timed as
    // trapezoids. Burn records only add a drawn segment and widen the bounds, with no time or
    // length of their own. Unlisted codes are ignored.
    void engraveRecord(const JobRecord& r) {
        const auto& op = r.Operands;
        switch (r.Code) {
            case 0x0A:
                engraving_ = false;
                return;
            case 0x09:
                idleMove(r);
                return;
            case 0x20:
            case 0x21: {
                // The sweep's start and direction are kept for the burn records that follow it.
                sweepStart_ = x_;
                sweepRight_ = r.Code == 0x20;
                const PointD from = here();
                x_ += sweepRight_ ? op[0] : -op[0];
                double s = idleS_, a = idleA_, m = idleM_;
                if (engraveGroup_ >= 0) {
                    const EstimateGroup& g = est_.Groups[static_cast<std::size_t>(engraveGroup_)];
                    s = g.StartSpeed;
                    a = g.Accel;
                    m = g.MaxSpeed;
                    ++est_.Groups[static_cast<std::size_t>(engraveGroup_)].Paths;
                }
                // The length comes from the sweep's pulse count, so the time does not depend on
                // direction.
                const double len = std::abs(double(op[0])) / ppmX_;
                add(from, TraceKind::Sweep,
                    trapezoidSeconds(len, atLeast(s), atLeast(m), 250.0 * a), m, engraveGroup_);
                sweepEnd_ = x_;
                return;
            }
            case 0x8B:
            case 0x8C:
                burnFrom_ = op[0];
                return;
            case 0x0B:
            case 0x0C: {
                // The burnt part, drawn over its sweep (timed with the sweep).
                const double base = sweepRight_ ? double(sweepStart_)
                                                : double(sweepStart_) + cfg_.EngraveBuffer * ppmX_;
                TraceSegment s;
                const double y = double(y_) / ppmY_;
                // Burn offsets are measured from the sweep's start; for a leftward sweep, that
                // base is shifted by EngraveBuffer mm, converted to pulses.
                s.From = {(base + double(burnFrom_)) / ppmX_, y};
                s.To = {(base + double(op[0])) / ppmX_, y};
                s.Kind = TraceKind::Burn;
                s.Group = engraveGroup_;
                // Goes straight to keep, bypassing add, so no time or length is counted.
                keep(s);
                return;
            }
            default:
                return;
        }
    }

    const Settings& cfg_;
    bool keepSegments_ = true;
    bool anyBounds_ = false;
    JobEstimate est_;
    double ppmX_ = 1.0, ppmY_ = 1.0, divisor_ = 10.0;
    std::int64_t x_ = 0, y_ = 0;
    double idleS_ = 0.0, idleA_ = 0.0, idleM_ = 0.0;
    // These are the parameter words as read. Speed and acceleration words are converted through
    // divisor_ / ppmX_ where used, and power words are copied as they are.
    std::int64_t S_ = 0, A_ = 0, M_ = 0, P1_ = 0, P2_ = 0;
    // Holds the speed carried from one cut move to the next within a path.
    double v_ = 0.0;
    // inPath_ runs from a 0x03 record to a 0x83 record; runIn_ lasts from a 0x18 record to the
    // next 0x03.
    bool inPath_ = false, runIn_ = false, engraving_ = false;
    // A value of -1 means no group yet, or an engraving block without one.
    std::int32_t cutGroup_ = -1, engraveGroup_ = -1;
    std::int64_t sweepStart_ = 0, sweepEnd_ = 0, burnFrom_ = 0;
    bool sweepRight_ = true;
};

}  // namespace

JobEstimate traceJob(std::span<const std::uint8_t> bytes, const Settings& config,
                     TraceDetail detail) {
    // Pulse scales that are zero, negative or NaN return a default estimate with MarkerOk false,
    // without reading the bytes.
    if (!(config.PulsesPerMmX > 0.0) || !(config.PulsesPerMmY > 0.0)) return {};
    Tracer t(config, detail == TraceDetail::Segments);
    return t.run(bytes);
}

}  // namespace lasmira
