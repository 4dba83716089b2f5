/*
 * Reads a DST embroidery file held in memory into polylines. importDst first checks that the
 * header begins with its label field. It then walks the 3-byte records after HeaderSize, decoding
 * each with decodeMove into a needle displacement. Stitches feed lineTo on a ShapeSink, while
 * jumps and colour changes end the current polyline through finish. readHeader runs only
 * afterwards, for the report notes and to tell a cut-short file from one written without an end
 * record.
 */
#include "geometry/dst/dst_import.h"

#include <algorithm>
#include <cctype>

#include "geometry/file_bytes.h"
#include "geometry/shape_sink.h"

namespace lasmira::dst {

namespace {

// Value of the balanced-ternary bits of one record: {byte, bit, weight}.
struct Bit {
    int byte;
    std::uint8_t mask;
    int weight;
};
// Each set bit adds its weight, so one record reaches at most ±(1 + 3 + 9 + 27 + 81) = ±121 per
// axis.
constexpr Bit XBits[] = {{0, 0x01, 1},  {0, 0x02, -1}, {0, 0x04, 9},  {0, 0x08, -9},
                         {1, 0x01, 3},  {1, 0x02, -3}, {1, 0x04, 27}, {1, 0x08, -27},
                         {2, 0x04, 81}, {2, 0x08, -81}};
constexpr Bit YBits[] = {{0, 0x80, 1},  {0, 0x40, -1}, {0, 0x20, 9},  {0, 0x10, -9},
                         {1, 0x80, 3},  {1, 0x40, -3}, {1, 0x20, 27}, {1, 0x10, -27},
                         {2, 0x20, 81}, {2, 0x10, -81}};

constexpr std::uint8_t JumpBit = 0x80;
constexpr std::uint8_t ColourChangeBits = 0xC0;
constexpr std::uint8_t EndByte = 0xF3;

// The header's text as the report shows it: printable ASCII, '?' for
// anything else (the label's bytes are in no known code page).
std::string printable(const std::string& text) {
    // Copies the text and replaces each byte outside 0x20..0x7E. The unsigned cast matters where
    // char is signed.
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return out;
}

// Accepts blanks, an optional sign, blanks again, then at most 9 digits. Any other character ends
// the number, and no digits give 0. For example " -  12" gives -12, and nine digits keep n below
// 10^9.
long parseNumber(std::string_view v) {
    long sign = 1, n = 0;
    std::size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) sign = v[i++] == '-' ? -1 : 1;
    while (i < v.size() && v[i] == ' ') ++i;
    for (int digits = 0;
         i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && digits < 9;
         ++i, ++digits) {
        n = n * 10 + (v[i] - '0');
    }
    return sign * n;
}

}  // namespace

Move decodeMove(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::uint8_t b[3] = {b1, b2, b3};
    Move m;
    for (const Bit& bit : XBits)
        if (b[bit.byte] & bit.mask) m.dx += bit.weight;
    for (const Bit& bit : YBits)
        if (b[bit.byte] & bit.mask) m.dy += bit.weight;
    return m;
}

Header readHeader(std::span<const std::uint8_t> data) {
    Header h;
    // Only the first HeaderSize bytes are searched; a shorter input is parsed as far as it goes.
    const std::size_t n = std::min(data.size(), HeaderSize);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), n);
    // Fields start at the beginning or after a CR and end at CR or 0x1A.
    std::size_t i = 0;
    while (i + 3 <= text.size()) {
        // With no CR or 0x1A after i, find_first_of returns npos, which is clamped to the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of("\r\x1a", i), text.size());
        const std::string_view field = text.substr(i, end - i);
        // A tag is the two characters before a colon in the third column; fields of any other
        // shape are skipped.
        if (field.size() >= 3 && field[2] == ':') {
            const std::string_view tag = field.substr(0, 2), value = field.substr(3);
            if (tag == "LA") {
                // Trailing blanks are trimmed from the label, and an all-blank label becomes
                // empty.
                const std::size_t last = value.find_last_not_of(' ');
                h.label =
                    std::string(value.substr(0, last == std::string_view::npos ? 0 : last + 1));
            } else if (tag == "ST") {
                h.stitches = parseNumber(value);
            } else if (tag == "CO") {
                h.colourChanges = parseNumber(value);
            } else if (tag == "+X") {
                h.plusX = parseNumber(value);
            } else if (tag == "-X") {
                h.minusX = parseNumber(value);
            } else if (tag == "+Y") {
                h.plusY = parseNumber(value);
            } else if (tag == "-Y") {
                h.minusY = parseNumber(value);
            }
        }
        // 0x1A ends the header, so the padding after it is never parsed as fields.
        if (end >= text.size() || text[end] == '\x1a') break;
        i = end + 1;
    }
    return h;
}

ReadProblem importDst(std::span<const std::uint8_t> data, std::vector<Shape>& shapes,
                      const ProgressFn& progress, ImportReport* report) {
    ShapeSink sink(shapes, progress);
    ImportReport unused;
    // A local report lets the counting below run without null checks.
    ImportReport& r = report ? *report : unused;
    r.format = "DST";
    if (data.empty()) return ReadProblem::Empty;
    // Every header starts with its label field; without it the records
    // would be any bytes read as stitches.
    if (data.size() < 3 || data[0] != 'L' || data[1] != 'A' || data[2] != ':')
        return ReadProblem::NotRecognised;
    // Input of HeaderSize bytes or fewer holds no records at all.
    if (data.size() <= HeaderSize) return ReadProblem::Truncated;

    long x = 0, y = 0;  // needle position, 0.1 mm
    std::uint8_t layer = 0;
    auto mm = [](long vx, long vy) { return PointD{vx * MmPerUnit, vy * MmPerUnit}; };

    bool ended = false;
    long records = 0;
    std::size_t i = HeaderSize;
    // Reading stops at a tail shorter than 3 bytes or once the sink takes no more shapes.
    for (; i + 3 <= data.size() && !sink.full(); i += 3) {
        const std::uint8_t b1 = data[i], b2 = data[i + 1], b3 = data[i + 2];
        // Only the third byte is compared, so any record whose byte 3 is 0xF3 ends the design.
        if (b3 == EndByte) {
            ended = true;
            break;
        }
        ++records;
        const Move m = decodeMove(b1, b2, b3);
        // The position advances on every record, so jumps and colour changes move the needle
        // without drawing.
        const long nx = x + m.dx, ny = y + m.dy;
        // A colour change has both top bits set, so it must be tested before the jump bit alone.
        if ((b3 & ColourChangeBits) == ColourChangeBits) {
            sink.finish();
            // Layers cycle through 0..7, so the eighth change returns to layer 0.
            layer = static_cast<std::uint8_t>((layer + 1) % 8);
            r.countRead("colour change");
        } else if (b3 & JumpBit) {
            sink.finish();
            r.countRead("jump");
        } else {
            sink.lineTo(mm(x, y), mm(nx, ny), layer);
            r.countRead("stitch");
        }
        x = nx;
        y = ny;
    }
    sink.finish();
    if (report) {
        const Header h = readHeader(data);
        if (!h.label.empty()) r.notes.push_back("label: " + printable(h.label));
        if (h.stitches != records)
            r.notes.push_back("header counts " + std::to_string(h.stitches) +
                              " records, the file holds " + std::to_string(records));
        if (sink.full()) {
            // Records never looked at once the shape limit was reached.
            const std::size_t rest = (data.size() - i) / 3;
            r.countSkipped("records after the shape limit", static_cast<std::int64_t>(rest));
        } else if (!ended && i != data.size()) {
            r.countSkipped("partial record", 1);
        }
        if (!ended) r.notes.push_back("no end record");
    }
    if (ended) return ReadProblem::None;
    // Filling the shape limit before the end record reports TooLarge, whether or not the file
    // itself is whole.
    if (sink.full()) return ReadProblem::TooLarge;
    // Without the end record the file may simply have been written without
    // one; it was cut short when a record is split or the header counted
    // more stitches than there are.
    if (i != data.size() || records < readHeader(data).stitches) return ReadProblem::Truncated;
    return ReadProblem::None;
}

}  // namespace lasmira::dst

namespace lasmira {

ReadProblem GeometryService::ImportDst(const std::filesystem::path& path,
                                       std::vector<Shape>& shapes, const ProgressFn& progress,
                                       ImportReport* report) {
    const auto bytes = readFileBytes(path);
    // A file that cannot be read never reaches the parser.
    if (!bytes) return ReadProblem::Unreadable;
    return dst::importDst(*bytes, shapes, progress, report);
}

}  // namespace lasmira
