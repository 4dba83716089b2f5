/*
 * Writes a job's record listing for decode, either as text lines or as one JSON object.
 * writeJobListing checks the marker block, then walks the records with forEachJobRecord. Each
 * record passes through Decoder, which keeps the running position and converts speed operands with
 * the settings, and then to textRecord or jsonRecord, whose output Writer buffers. The JSON form
 * reads the records twice, once to count them for the header and once to list them; the text form
 * counts while it lists and prints the totals last. The returned ListingStatus tells whether the
 * marker matched, whether an end record was seen and where reading stopped.
 */
#include "cli/job_listing.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <string_view>

#include "job/encoding.h"
#include "job/job_reader.h"
#include "json_out.h"

namespace lasmira::cli {

namespace {

// Text collected in a buffer and handed to the stream in large pieces.
class Writer {
public:
    // Reserves one chunk plus room for another record, since maybeFlush runs only after a whole
    // record has been added.
    explicit Writer(std::ostream& out) : out_(out) { buf_.reserve(Chunk + 512); }
    // Anything still buffered reaches the stream when the writer leaves scope; callers rely on
    // this before they write their closing text.
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }
    // Called after each record: the buffer never grows far past a chunk.
    void maybeFlush() {
        if (buf_.size() >= Chunk) flush();
    }
    void put(char c) { buf_.push_back(c); }
    void put(std::string_view s) { buf_.append(s); }
    // s, then spaces up to `width` characters (as printf's %-Ns).
    void putLeft(std::string_view s, std::size_t width) {
        buf_.append(s);
        if (s.size() < width) buf_.append(width - s.size(), ' ');
    }
    template <class T>
    void putInt(T v, std::size_t width = 0) {  // right-aligned, as printf's %Nd
        // 24 characters hold any 64-bit integer with its sign.
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        const auto n = static_cast<std::size_t>(r.ptr - tmp);
        if (n < width) buf_.append(width - n, ' ');
        buf_.append(tmp, n);
    }
    void putFixed3(double v) {  // as printf's %.3f
        // A fixed-format double can need over 300 digits, hence the large buffer.
        char tmp[400];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 3);
        buf_.append(tmp, static_cast<std::size_t>(r.ptr - tmp));
    }
    void putJsonNumber(double v) {  // shortest round trip, null when not finite
        // JSON has no NaN or infinity, values that a division by zero pulses per mm would produce.
        if (!std::isfinite(v)) {
            buf_.append("null");
            return;
        }
        char tmp[40];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, static_cast<std::size_t>(r.ptr - tmp));
    }
    void putHex2(std::uint8_t c) {
        constexpr const char* hex = "0123456789ABCDEF";
        buf_.push_back(hex[c >> 4]);
        buf_.push_back(hex[c & 15]);
    }

private:
    // 64 KiB.
    static constexpr std::size_t Chunk = 1 << 16;
    std::ostream& out_;
    std::string buf_;
};

// What a record adds to the listing besides its operands.
struct Decoded {
    bool hasPosition = false;
    double x = 0.0, y = 0.0;  // mm from the job's start
    bool hasSpeed = false;
    double speed = 0.0;  // mm/s (or the planner's unit for an acceleration)
    bool hasSpeeds3 = false;
    double speeds[3] = {0, 0, 0};  // header and engraving header: start, accel, max
};

class Decoder {
public:
    // A SpeedDivisor of 0 or less falls back to 10. The settings are held by reference and must
    // outlive the decoder.
    explicit Decoder(const Settings& cfg)
        : cfg_(cfg), divisor_(cfg.SpeedDivisor > 0 ? cfg.SpeedDivisor : 10) {}

    // Records must arrive in stream order because positions accumulate. x and y are filled for
    // every record but flagged only where the record moves.
    Decoded next(const JobRecord& r) {
        Decoded d;
        switch (recordLayout(r.Code)) {
            case RecordLayout::Move:
                // Move operands are relative steps in pulses on both axes.
                px_ += r.Operands[0];
                py_ += r.Operands[1];
                d.hasPosition = true;
                break;
            case RecordLayout::VarInt:
                // Of this layout only codes 0x20 and 0x21 move, along X only, one forward and one
                // back; the other codes leave the position alone.
                if (r.Code == 0x20) px_ += r.Operands[0];
                if (r.Code == 0x21) px_ -= r.Operands[0];
                if (r.Code == 0x20 || r.Code == 0x21) d.hasPosition = true;
                break;
            case RecordLayout::Word:
                d.hasSpeed = true;
                // speed = operand × divisor / pulses per mm: an operand of 500 with divisor 10 and
                // 100 pulses per mm gives 50 mm/s.
                d.speed = static_cast<double>(r.Operands[0]) * divisor_ / cfg_.PulsesPerMmX;
                break;
            case RecordLayout::JobHeader:
                speedsOf(r, 2, 4, d);
                break;
            case RecordLayout::EngraveBegin:
                speedsOf(r, 0, 2, d);
                break;
            default:
                break;
        }
        d.x = static_cast<double>(px_) / cfg_.PulsesPerMmX;
        d.y = static_cast<double>(py_) / cfg_.PulsesPerMmY;
        return d;
    }

private:
    // Speeds given in timer units: the timer base at operand `base`, the
    // three speeds from operand `first`.
    void speedsOf(const JobRecord& r, std::size_t base, std::size_t first, Decoded& d) const {
        // A zero timer base would divide by zero, so the record gets no speeds.
        if (r.Operands[base] == 0) return;
        // k = 8,000,000 / base / pulses per mm: a base of 1000 with 100 pulses per mm gives k =
        // 80, so an operand of 10 reads as 800.
        const double k = 8'000'000.0 / static_cast<double>(r.Operands[base]) / cfg_.PulsesPerMmX;
        for (std::size_t i = 0; i < 3; ++i)
            d.speeds[i] = static_cast<double>(r.Operands[first + i]) * k;
        d.hasSpeeds3 = true;
    }

    const Settings& cfg_;
    double divisor_;
    std::int64_t px_ = 0, py_ = 0;
};

void textRecord(Writer& w, const JobRecord& r, const Decoded& d) {
    w.putInt(r.Offset, 8);
    w.put("  ");
    w.putHex2(r.Code);
    w.put("  ");
    w.putLeft(recordName(r.Code), 24);
    w.put(' ');
    // Room for seven operands of twelve characters each, separators included.
    char ops[7 * 12];
    char* end = ops;
    for (std::size_t k = 0; k < r.Operands.size(); ++k) {
        if (k) *end++ = ' ';
        end = std::to_chars(end, ops + sizeof ops, r.Operands[k]).ptr;
    }
    // Columns: offset right-aligned in 8, code in hex, name padded to 24, operands padded to 28,
    // then the decoded values.
    w.putLeft(std::string_view(ops, static_cast<std::size_t>(end - ops)), 28);
    if (d.hasPosition) {
        w.put(" -> X ");
        w.putFixed3(d.x);
        w.put(" Y ");
        w.putFixed3(d.y);
        w.put(" mm");
    }
    if (d.hasSpeed) {
        w.put(" = ");
        w.putFixed3(d.speed);
        w.put(r.Code == 0x02 ? " mm/s2" : " mm/s");
    }
    if (d.hasSpeeds3) {
        w.put(" = start ");
        w.putFixed3(d.speeds[0]);
        w.put(", accel ");
        w.putFixed3(d.speeds[1]);
        w.put(", max ");
        w.putFixed3(d.speeds[2]);
        w.put(" mm/s");
    }
    w.put('\n');
}

void jsonRecord(Writer& w, const JobRecord& r, const Decoded& d) {
    // The leading newline puts each record object on its own line inside the array.
    w.put("\n{\"offset\":");
    w.putInt(r.Offset);
    w.put(",\"code\":\"");
    w.putHex2(r.Code);
    w.put("\",\"name\":\"");
    w.put(recordName(r.Code));
    w.put("\",\"operands\":[");
    for (std::size_t k = 0; k < r.Operands.size(); ++k) {
        if (k) w.put(',');
        w.putInt(r.Operands[k]);
    }
    w.put(']');
    if (d.hasPosition) {
        w.put(",\"x\":");
        w.putJsonNumber(d.x);
        w.put(",\"y\":");
        w.putJsonNumber(d.y);
    }
    if (d.hasSpeed) {
        w.put(",\"speed\":");
        w.putJsonNumber(d.speed);
    }
    if (d.hasSpeeds3) {
        w.put(",\"speeds\":{\"start\":");
        w.putJsonNumber(d.speeds[0]);
        w.put(",\"accel\":");
        w.putJsonNumber(d.speeds[1]);
        w.put(",\"max\":");
        w.putJsonNumber(d.speeds[2]);
        w.put('}');
    }
    w.put('}');
}

struct Counts {
    std::size_t records = 0, paths = 0, blocks = 0, pauses = 0;
    // Counts every record, and counts codes 0x03, 0x8A and 0x47 separately as paths, engraving
    // blocks and pauses.
    void add(const JobRecord& r) {
        ++records;
        paths += r.Code == 0x03;
        blocks += r.Code == 0x8A;
        pauses += r.Code == 0x47;
    }
};

}  // namespace

ListingStatus writeJobListing(std::span<const std::uint8_t> bytes, const Settings& cfg,
                              const std::string& file, bool json, std::ostream& out) {
    ListingStatus st;
    std::string marker;
    // Data too short for the marker leaves MarkerOk false and marker empty, so no record is read.
    if (bytes.size() < MarkerBlockSize) {
        st.Problem = "shorter than the marker block";
    } else {
        marker = readMarker(bytes.data());
        st.MarkerOk = marker == JobMarker;
        if (!st.MarkerOk) st.Problem = "marker is not this program's";
    }
    // Reads every record, calling visit(record); sets the status's end.
    const auto readAll = [&](auto&& visit) {
        if (!st.MarkerOk) return;
        const bool whole = forEachJobRecord(
            bytes,
            [&](const JobRecord& r) {
                // An end record marks the job complete; forEachJobRecord sets StopOffset to where
                // reading stopped.
                if (r.Code == 0x27) st.Ended = true;
                visit(r);
            },
            st.StopOffset);
        // A whole read without an end record is still a problem; a cut-off record takes precedence
        // in the message.
        if (!whole)
            st.Problem = "record cut off at the end of the data";
        else if (!st.Ended)
            st.Problem = "no end record";
    };

    Counts counts;
    Decoder decoder(cfg);
    if (json) {
        // The counts and the end come before the records: a first reading
        // counts, the second lists.
        readAll([&](const JobRecord& r) { counts.add(r); });
        out << "{\"file\":";
        jsonString(out, file);
        out << ",\"size\":" << bytes.size() << ",\"marker\":";
        jsonString(out, marker, HighBytes::Escaped);
        out << ",\"markerOk\":" << (st.MarkerOk ? "true" : "false")
            << ",\"complete\":" << (st.Ended ? "true" : "false")
            << ",\"stopOffset\":" << st.StopOffset << ",\"problem\":";
        if (st.Problem.empty())
            out << "null";
        else
            jsonString(out, st.Problem);
        out << ",\"cutPaths\":" << counts.paths << ",\"engravingBlocks\":" << counts.blocks
            << ",\"pauses\":" << counts.pauses << ",\"records\":[";
        {
            // Writer sits in its own block so that its destructor flushes the records before the
            // closing "]}" goes to out.
            Writer w(out);
            bool first = true;
            // Cleared so that the listing pass sets Ended again from its own reading of the same
            // bytes.
            st.Ended = false;
            readAll([&](const JobRecord& r) {
                if (!first) w.put(',');
                first = false;
                jsonRecord(w, r, decoder.next(r));
                w.maybeFlush();
            });
        }
        out << "]}\n";
        return st;
    }
    // Text mode does not print a foreign marker; JSON shows it with high bytes escaped.
    out << "marker:  " << (st.MarkerOk ? marker : std::string("(not ours)")) << '\n';
    {
        Writer w(out);
        readAll([&](const JobRecord& r) {
            counts.add(r);
            textRecord(w, r, decoder.next(r));
            w.maybeFlush();
        });
    }
    out << "records: " << counts.records << ", cut paths: " << counts.paths
        << ", engraving blocks: " << counts.blocks << ", pauses: " << counts.pauses << '\n';
    return st;
}

}  // namespace lasmira::cli
