/*
 * Maps record codes to operand layouts and names, walks a job's records after the marker block,
 * and builds a listing, a defect check and a stored-job parser on that walk. readRecord is the
 * single decoder: forEachJobRecord drives it for listJob and jobDefect, while StoredJobParser
 * pulls records through next() and keeps position, speed and power state across them. In the
 * parser a path opens at 0x03 and closes at 0x83. A change in the summed parameters starts a new
 * layer entry.
 */
#include "job/job_reader.h"

#include <cmath>
#include <utility>

#include "job/encoding.h"

namespace lasmira {

// Unlisted codes, including named ones such as 0x03, 0x83, 0x0A and 0x27, read as None, so only
// the code byte is consumed.
RecordLayout recordLayout(std::uint8_t code) {
    switch (code) {
        case 0x86:
            return RecordLayout::Byte;
        case 0x46:
        case 0x66:
            return RecordLayout::TwoBytes;
        case 0x02:
        case 0x04:
        case 0x05:
            return RecordLayout::Word;
        case 0x08:
        case 0x09:
        case 0x17:
        case 0x18:
        case 0x19:
        case 0x28:
        case 0x29:
        case 0x38:
        case 0x48:
            return RecordLayout::Move;
        case 0x20:
        case 0x21:
        case 0x0B:
        case 0x0C:
        case 0x8B:
        case 0x8C:
            return RecordLayout::VarInt;
        case 0x87:
            return RecordLayout::JobHeader;
        case 0x8A:
            return RecordLayout::EngraveBegin;
        default:
            return RecordLayout::None;
    }
}

const char* recordName(std::uint8_t code) {
    switch (code) {
        case 0x87:
            return "job header";
        case 0x17:
            return "idle move";
        case 0x46:
            return "laser 1 power";
        case 0x66:
            return "laser 2 power";
        case 0x04:
            return "start speed";
        case 0x02:
            return "acceleration";
        case 0x05:
            return "maximum speed";
        case 0x03:
            return "laser on";
        case 0x86:
            return "laser timing";
        case 0x19:
            return "cut move";
        case 0x29:
            return "cut move, decelerating";
        case 0x83:
            return "laser off";
        case 0x08:
            return "move to run-in point";
        case 0x18:
            return "run-in move";
        case 0x28:
            return "run-out move";
        case 0x38:
            return "move";
        case 0x48:
            return "move";
        case 0x8A:
            return "engraving begins";
        case 0x09:
            return "move to sweep start";
        case 0x20:
            return "sweep left to right";
        case 0x21:
            return "sweep right to left";
        case 0x8B:
            return "laser on at";
        case 0x0B:
            return "laser off at";
        case 0x8C:
            return "laser on at";
        case 0x0C:
            return "laser off at";
        case 0x0A:
            return "engraving ends";
        case 0x47:
            return "pause";
        case 0x27:
            return "end of job";
        default:
            return "unknown";
    }
}

// Known means recordName has an entry, which is wider than the set of codes with operands.
bool isKnownRecord(std::uint8_t code) { return std::string_view(recordName(code)) != "unknown"; }

namespace {

// Reads one record at the cursor. False when its operands run past the end.
bool readRecord(JobCursor& in, JobRecord& r) {
    // Offset is taken before the code byte, so a failure reports the start of the record.
    r.Offset = in.pos();
    r.Code = in.byte();
    r.Operands.clear();
    switch (recordLayout(r.Code)) {
        case RecordLayout::None:
            break;
        case RecordLayout::Byte:
            r.Operands.push_back(in.byte());
            break;
        case RecordLayout::TwoBytes:
            r.Operands.push_back(in.byte());
            r.Operands.push_back(in.byte());
            break;
        case RecordLayout::Word:
            r.Operands.push_back(in.word());
            break;
        case RecordLayout::Move: {
            const auto [dx, dy] = in.move();
            r.Operands.push_back(dx);
            r.Operands.push_back(dy);
            break;
        }
        case RecordLayout::VarInt:
            r.Operands.push_back(in.varInt());
            break;
        case RecordLayout::JobHeader:
            r.Operands.push_back(in.word());
            r.Operands.push_back(in.word());
            r.Operands.push_back(in.longValue());
            r.Operands.push_back(in.longValue());
            r.Operands.push_back(in.word());
            r.Operands.push_back(in.word());
            r.Operands.push_back(in.word());
            break;
        case RecordLayout::EngraveBegin:
            r.Operands.push_back(in.varInt());
            // Operand 0 is the varint, operands 1 to 4 the words; engraving() reads operands 2 and
            // 3.
            for (int i = 0; i < 4; ++i) r.Operands.push_back(in.word());
            break;
    }
    return !in.failed();
}

}  // namespace

bool forEachJobRecord(std::span<const std::uint8_t> bytes,
                      const std::function<void(const JobRecord&)>& visit, std::size_t& stopOffset) {
    JobCursor in(bytes.data(), bytes.size());
    // The marker itself is not checked here; listJob and jobDefect check it first.
    in.seek(MarkerBlockSize);
    JobRecord r;
    while (!in.atEnd()) {
        if (!readRecord(in, r)) {
            stopOffset = r.Offset;
            return false;
        }
        visit(r);
        // The end record is visited before stopping, and any bytes after it are never read.
        if (r.Code == 0x27) break;
    }
    // Running out of data without 0x27 still returns true; callers tell the two apart by whether
    // they saw 0x27.
    stopOffset = in.pos();
    return true;
}

JobListing listJob(std::span<const std::uint8_t> bytes) {
    JobListing out;
    if (bytes.size() < MarkerBlockSize) {
        out.Problem = "shorter than the marker block";
        out.StopOffset = 0;
        return out;
    }
    out.Marker = readMarker(bytes.data());
    out.MarkerOk = out.Marker == JobMarker;
    if (!out.MarkerOk) {
        out.Problem = "marker is not this program's";
        // A foreign marker lists no records and leaves StopOffset at 0.
        return out;
    }
    const bool whole = forEachJobRecord(
        bytes,
        [&](const JobRecord& r) {
            out.Records.push_back(r);
            if (r.Code == 0x27) out.Ended = true;
        },
        out.StopOffset);
    // A cut-off record takes precedence over a missing end record in the reported problem.
    if (!whole)
        out.Problem = "record cut off at the end of the data";
    else if (!out.Ended)
        out.Problem = "no end record";
    return out;
}

std::string jobDefect(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < MarkerBlockSize) return "shorter than the marker block";
    if (readMarker(bytes.data()) != JobMarker) return "marker is not this program's";
    bool ended = false;
    std::size_t stop = 0;
    const bool whole = forEachJobRecord(
        bytes, [&](const JobRecord& r) { ended = ended || r.Code == 0x27; }, stop);
    // For example, a job whose last record starts at byte 900 but lacks its operands reports
    // "record cut off at byte 900".
    if (!whole) return "record cut off at byte " + std::to_string(stop);
    if (!ended) return "no end record";
    return {};
}

namespace {

class StoredJobParser {
public:
    StoredJobParser(std::span<const std::uint8_t> bytes, const Settings& cfg)
        : in_(bytes.data(), bytes.size()), cfg_(cfg) {
        // A divisor of zero or below falls back to 10.
        divisor_ = cfg.SpeedDivisor > 0 ? cfg.SpeedDivisor : 10;
    }

    StoredJob run(std::span<const std::uint8_t> bytes) {
        // Short input or a foreign marker yields an empty job with MarkerOk false.
        if (bytes.size() < MarkerBlockSize || readMarker(bytes.data()) != JobMarker) return job_;
        job_.MarkerOk = true;
        in_.seek(MarkerBlockSize);
        JobRecord r;
        // Reading stops at 0x27, at the end of data, at a cut-off record, or when a path met 0x27.
        while (next(r)) {
            if (r.Code == 0x27) break;
            topLevel(r);
            if (ended_) break;
        }
        return std::move(job_);
    }

private:
    bool next(JobRecord& r) { return !in_.atEnd() && readRecord(in_, r); }

    // Converts pulse counts to mm; x_ = 2500 with 100 pulses per mm gives 25.0.
    PointD here() const {
        return {static_cast<double>(x_) / cfg_.PulsesPerMmX,
                static_cast<double>(y_) / cfg_.PulsesPerMmY};
    }
    void addMove(const JobRecord& r) {
        x_ += r.Operands[0];
        y_ += r.Operands[1];
    }

    void topLevel(const JobRecord& r) {
        switch (r.Code) {
            case 0x02:
                A_ = r.Operands[0];
                return;
            case 0x04:
                S_ = r.Operands[0];
                return;
            case 0x05:
                M_ = r.Operands[0];
                return;
            case 0x46:
                P1_ = r.Operands[0];
                return;
            case 0x66:
                P2_ = r.Operands[0];
                return;
            case 0x87: {
                S_ = r.Operands[0];
                A_ = r.Operands[1];
                // Operand 2 scales the header's idle speeds; operand 3 is not used.
                const auto T = static_cast<double>(r.Operands[2]);
                if (T != 0.0 && cfg_.PulsesPerMmX != 0.0) {
                    // With T = 80000 and 100 pulses per mm, scale is 1, so the idle speeds equal
                    // the raw words; T = 0 is skipped to avoid dividing by zero.
                    const double scale = 8'000'000.0 / T / cfg_.PulsesPerMmX;
                    job_.HasIdle = true;
                    job_.Idle.StartSpeed = static_cast<float>(r.Operands[4] * scale);
                    job_.Idle.Accel = static_cast<float>(r.Operands[5] * scale);
                    job_.Idle.MaxSpeed = static_cast<float>(r.Operands[6] * scale);
                }
                return;
            }
            case 0x8A:
                engraving(r);
                return;
            case 0x03:
                path();
                return;
            default:
                // Every other move keeps the position true; the rest is skipped.
                if (recordLayout(r.Code) == RecordLayout::Move) addMove(r);
                return;
        }
    }

    // Laser on and off records are ignored; only position is tracked, so later paths start at the
    // right point. Sweeps 0x20 and 0x21 change x only, by their varint. Reading ends at 0x0A or
    // the end of data.
    void engraving(const JobRecord& header) {
        S_ = header.Operands[2];
        A_ = header.Operands[3];
        JobRecord r;
        while (next(r)) {
            if (r.Code == 0x0A) return;
            if (r.Code == 0x09) addMove(r);
            if (r.Code == 0x20) x_ += r.Operands[0];
            if (r.Code == 0x21) x_ -= r.Operands[0];
        }
    }

    // Moves that add a vertex; 0x17 and 0x38 shift position without adding one.
    static bool isVertexMove(std::uint8_t c) {
        return c == 0x08 || c == 0x09 || c == 0x18 || c == 0x19 || c == 0x28 || c == 0x29 ||
               c == 0x48;
    }

    void path() {
        // Built in a buffer kept from path to path; each path is stored at
        // its exact size, so a long job allocates once per path.
        std::vector<PointD>& pts = scratch_;
        pts.clear();
        // The path starts at the position where the laser was switched on.
        pts.push_back(here());
        JobRecord r;
        if (!next(r)) return;
        bool keep = true;
        // Directly after 0x03, 0x86 is taken as the laser-on lead; inside the path it sets the off
        // delay instead.
        if (r.Code == 0x86) {
            lead_ = r.Operands[0];
        } else if ((r.Code & 0x09) == 0x09) {
            if (!pathRecord(r, pts)) return;  // cannot end the path here
        } else {
            // Any other first record marks the path as not kept: its moves only advance position
            // until 0x83.
            keep = false;
            if (r.Code == 0x83) return;
            if (recordLayout(r.Code) == RecordLayout::Move) addMove(r);
        }
        while (next(r)) {
            // An end record inside a path ends the whole job without storing the path being built.
            if (r.Code == 0x27) {
                ended_ = true;
                return;
            }
            if (!keep) {
                if (r.Code == 0x83) return;
                if (recordLayout(r.Code) == RecordLayout::Move) addMove(r);
                continue;
            }
            // Only 0x83 stores a kept path; one cut off by the end of data is dropped.
            if (r.Code == 0x83) {
                finishPath(pts);
                return;
            }
            pathRecord(r, pts);
        }
    }

    // One record inside a cut path; returns false for 0x83 (not handled here).
    bool pathRecord(const JobRecord& r, std::vector<PointD>& pts) {
        if (r.Code == 0x83) return false;
        if (r.Code == 0x86) {
            delay_ = r.Operands[0];
            return true;
        }
        if (recordLayout(r.Code) != RecordLayout::Move) return true;
        addMove(r);
        if (!isVertexMove(r.Code)) return true;
        const PointD p = here();
        // The flag alternates across 0x29 records and carries over between paths: for 0x19, 0x29,
        // 0x29, 0x29 the first and third 0x29 are tested, the second is not.
        const bool test = r.Code == 0x29 && mergeFlag_;
        mergeFlag_ = !(r.Code == 0x29 && mergeFlag_);
        if (test && pts.size() >= 2) {
            const PointD& prev = pts[pts.size() - 1];
            const PointD& before = pts[pts.size() - 2];
            const double dx1 = prev.X - before.X, dy1 = prev.Y - before.Y;
            const double dx2 = p.X - prev.X, dy2 = p.Y - prev.Y;
            bool straight;
            // Collinear means both segments vertical, or slopes differing by less than 1e-6;
            // before (0,0), prev (1,1) and p (3,3) have slope 1 twice, so prev becomes (3,3).
            if (dx1 == 0.0 || dx2 == 0.0)
                straight = dx1 == 0.0 && dx2 == 0.0;
            else
                straight = std::fabs(dy1 / dx1 - dy2 / dx2) < 1e-6;
            if (straight) {
                pts.back() = p;
                return true;
            }
        }
        pts.push_back(p);
        return true;
    }

    void finishPath(const std::vector<PointD>& pts) {
        // A path holding only its start point is not stored.
        if (pts.size() < 2) return;
        // A new layer entry is made only when this sum differs from the one of the last entry
        // made.
        const std::int64_t sum = A_ + S_ + M_ + P1_ + P2_ + delay_ + lead_;
        if (!haveLayer_ || sum != lastSum_) {
            // With divisor 10 and 100 pulses per mm, k is 0.1, so a raw start speed of 200 becomes
            // 20.
            const double k = divisor_ / cfg_.PulsesPerMmX;
            LayerParams p;
            p.StartSpeed = static_cast<float>(S_ * k);
            p.Accel = static_cast<float>(A_ * k);
            p.MaxSpeed = static_cast<float>(M_ * k);
            p.Power1 = static_cast<std::uint8_t>(P1_);
            p.Power2 = static_cast<std::uint8_t>(P2_);
            p.LaserOnLead = static_cast<std::uint8_t>(lead_);
            p.LaserOffDelay = static_cast<std::uint8_t>(delay_);
            // The index starts at 0 and rises by one per change, stopping at 7, so a ninth and
            // later set overwrites entry 7.
            if (!haveLayer_) {
                layer_ = 0;
            } else if (layer_ < 7) {
                ++layer_;
            }
            // Since the index grows by at most one, push_back always appends at the index itself.
            if (static_cast<int>(job_.Layers.size()) <= layer_)
                job_.Layers.push_back(p);
            else
                job_.Layers[static_cast<std::size_t>(layer_)] = p;
            haveLayer_ = true;
            lastSum_ = sum;
        }
        job_.Paths.push_back(StoredPath{pts, layer_});
    }

    JobCursor in_;
    const Settings& cfg_;
    double divisor_ = 10.0;
    StoredJob job_;
    std::vector<PointD> scratch_;
    // Position in pulses relative to the job start, summed over every move read.
    std::int64_t x_ = 0, y_ = 0;
    // Raw values as last read, converted only when a layer entry is made.
    std::int64_t S_ = 0, A_ = 0, M_ = 0, P1_ = 0, P2_ = 0, lead_ = 0, delay_ = 0;
    bool mergeFlag_ = false;
    bool haveLayer_ = false;
    bool ended_ = false;
    int layer_ = 0;
    std::int64_t lastSum_ = 0;
};

}  // namespace

StoredJob parseStoredJob(std::span<const std::uint8_t> bytes, const Settings& config) {
    // The negated comparison also rejects NaN, so here() and the speed scaling never divide by
    // zero or NaN.
    if (!(config.PulsesPerMmX > 0.0) || !(config.PulsesPerMmY > 0.0)) return {};
    StoredJobParser p(bytes, config);
    return p.run(bytes);
}

}  // namespace lasmira
