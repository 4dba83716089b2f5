#include "geometry/dxf/dxf_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <locale>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "geometry/dxf/binary_dxf.h"
#include "geometry/huge_pages.h"

namespace lasmira::dxf {

std::string nameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The longest number text kept on the stack; longer ones go to the heap.
constexpr std::size_t NumberBuffer = 64;

// Exact powers of ten as doubles (10^22 is the largest that is exact).
constexpr std::array<double, 23> ExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A whole value of the form [-] digits [. digits] [e|E [sign] digits] whose
// digits, taken as an integer, fit in 53 bits and whose decimal exponent is
// within 22 of zero: that integer and the power of ten are both exact
// doubles, so one multiplication or division rounds the value correctly,
// to the same double from_chars gives. False for anything else (the caller
// then reads the value the general way).
// Eight ASCII digits at p as a number, read as one 64-bit word (the
// digits are independent bytes; little-endian order puts the first digit in
// the low byte). False when any of the eight is not a digit.
bool eightDigits(const char* p, std::uint64_t& out) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        std::uint64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        // Every byte 0x30..0x39: high nibble 3, and still 3 after adding 6.
        if (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
            0x3333333333333333)
            return false;
        v -= 0x3030303030303030;
        v = v * 10 + (v >> 8);  // pairs of digits in bytes 0, 2, 4, 6
        v = (((v & 0x000000FF000000FF) * 0x000F424000000064) +
             (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
            32;
        out = v & 0xFFFFFFFF;
        return true;
    }
}

// The same for four digits.
bool fourDigits(const char* p, std::uint64_t& out) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        std::uint32_t v = 0;
        std::memcpy(&v, p, sizeof v);
        if (((v & 0xF0F0F0F0) | (((v + 0x06060606) & 0xF0F0F0F0) >> 4)) != 0x33333333) return false;
        v -= 0x30303030;
        v = v * 10 + (v >> 8);  // pairs of digits in bytes 0 and 2
        out = (v & 0xFF) * 100 + ((v >> 16) & 0xFF);
        return true;
    }
}

bool parseShortDecimal(const char* p, const char* last, double& out) {
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    constexpr std::uint64_t MaxExact = std::uint64_t{1} << 53;
    std::uint64_t m = 0;
    // Appends the digits at p to m; false once m would pass MaxExact. The
    // count of digits read goes to `count`.
    auto digitRun = [&](int& count) {
        std::uint64_t group = 0;
        while (last - p >= 8 && eightDigits(p, group)) {
            if (m > MaxExact / 100000000) return false;
            m = m * 100000000 + group;
            p += 8;
            count += 8;
        }
        if (last - p >= 4 && fourDigits(p, group)) {
            if (m > MaxExact / 10000) return false;
            m = m * 10000 + group;
            p += 4;
            count += 4;
        }
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            m = m * 10 + static_cast<std::uint64_t>(*p - '0');
            if (m > MaxExact) return false;
            ++count;
        }
        return m <= MaxExact;
    };
    int whole = 0, fraction = 0;
    if (!digitRun(whole)) return false;
    if (p < last && *p == '.') {
        ++p;
        if (!digitRun(fraction)) return false;
    }
    if (whole + fraction == 0) return false;
    int exponent = -fraction;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < last && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (p == last) return false;
        int e = 0;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            if (e > 1000) return false;
            e = e * 10 + (*p - '0');
        }
        exponent += negativeExponent ? -e : e;
    }
    if (p != last) return false;
    double value = 0.0;
    if (m != 0) {
        if (exponent < -22 || exponent > 22) return false;
        value = static_cast<double>(m);
        value = exponent < 0 ? value / ExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                             : value * ExactPowersOfTen[static_cast<std::size_t>(exponent)];
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

double parseReal(std::string_view text) {
    // The usual case first: the whole value is a plain decimal number
    // (digits, point, exponent). from_chars reads the same numbers the
    // prefix rule below accepts as long as the value starts with a digit or
    // point (after an optional minus), so it does not take "inf" or "nan".
    if (!text.empty()) {
        double quick = 0.0;
        if (parseShortDecimal(text.data(), text.data() + text.size(), quick)) return quick;
        const char* first = text.data();
        const char* last = first + text.size();
        const char* digits = *first == '-' ? first + 1 : first;
        if (digits < last && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
            double value = 0.0;
            const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
            if (ec == std::errc() && end == last) return value;
        }
    }
    // A value ends at a NUL byte, as a C string would.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;

    // Longest prefix of the form [sign] digits [. digits] [e [sign] digits],
    // a decimal comma read as a point.
    std::array<char, NumberBuffer> small{};
    std::string large;
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n < small.size()) {
            small[n] = c;
        } else {
            if (large.empty()) large.assign(small.data(), n);
            large.push_back(c);
        }
        ++n;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') put('-');
        ++i;
    }
    bool mantissa = false, point = false, exponent = false, exponentDigits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            put(c);
            if (exponent)
                exponentDigits = true;
            else
                mantissa = true;
        } else if ((c == '.' || c == ',') && !point && !exponent) {
            put('.');
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            put('e');
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) put(text[++i]);
        } else {
            break;
        }
    }
    // No digits, or an exponent without digits: not a number, read as 0.
    if (!mantissa || (exponent && !exponentDigits)) return 0.0;

    const char* first = large.empty() ? small.data() : large.data();
    const char* last = first + n;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc() && end == last) return value;

    // Beyond the range of a double: the largest double for too large a
    // magnitude, the nearest (possibly subnormal or signed zero) value for
    // too small a one, as a C++ stream reads the number.
    std::istringstream in(std::string(first, n));
    in.imbue(std::locale::classic());
    double streamed = 0.0;
    in >> streamed;
    return streamed;
}

int parseInt(std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a long, clamped to its range like strtol, then wrapped
    // to an int.
    constexpr long Max = std::numeric_limits<long>::max();
    constexpr long Min = std::numeric_limits<long>::min();
    long v = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int d = text[i] - '0';
        if (overflow) continue;
        if (!negative) {
            if (v > (Max - d) / 10)
                overflow = true;
            else
                v = v * 10 + d;
        } else {
            if (v < (Min + d) / 10)
                overflow = true;
            else
                v = v * 10 - d;
        }
    }
    if (overflow) v = negative ? Min : Max;
    return static_cast<int>(v);  // modulo 2^32, as the conversion is defined
}

namespace {

// Longest value kept; longer ones (text, binary chunks) are cut.
constexpr std::size_t MaxValueLength = 1000;

// Most entities room is made for before reading (about 200 MB).
constexpr std::size_t MaxReservedEntities = 1u << 20;

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::optional<int> parseCode(std::string_view s) {
    if (s.empty() || s.size() > 7) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i >= s.size()) return std::nullopt;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// Offset of the first CR or LF at or after `from` in data[0, size), or size.
std::size_t lineEnd(const char* data, std::size_t from, std::size_t size) {
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen bytes at a time while they lie inside the text.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (size - from >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
        if (mask != 0)
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        from += 16;
    }
#endif
    while (from < size && data[from] != '\n' && data[from] != '\r') ++from;
    return from;
}

// Splits ASCII DXF text into group code / value pairs.
class GroupTokenizer {
public:
    explicit GroupTokenizer(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool next(int& code, std::string_view& value) {
        for (;;) {
            if (!quickCode(code)) {
                std::string_view codeLine;
                if (!line(codeLine)) return false;
                const auto c = parseCode(trim(codeLine));
                // Not a group code: skip the line, so the pairs line up again.
                if (!c) continue;
                code = *c;
            }
            std::string_view valueLine;
            if (!line(valueLine)) return false;
            value = valueLine;
            if (!value.empty() && (isBlank(value.front()) || isBlank(value.back())))
                value = trim(value);
            if (value.size() > MaxValueLength) value = value.substr(0, MaxValueLength);
            return true;
        }
    }

private:
    bool line(std::string_view& out) {
        const std::size_t size = text_.size();
        if (pos_ >= size) return false;
        const char* data = text_.data();
        const std::size_t start = pos_;
        const std::size_t end = lineEnd(data, start, size);
        out = std::string_view(data + start, end - start);
        pos_ = end;
        if (pos_ < size && data[pos_] == '\r') ++pos_;
        if (pos_ < size && data[pos_] == '\n') ++pos_;
        return true;
    }

    // The usual code line, one to seven digits and its line end, read in
    // one pass; false (nothing read) for any other line, which the general
    // path then reads.
    bool quickCode(int& code) {
        const std::size_t size = text_.size();
        const char* data = text_.data();
        std::size_t p = pos_;
        int c = 0;
        while (p < size && p - pos_ < 7 && data[p] >= '0' && data[p] <= '9')
            c = c * 10 + (data[p++] - '0');
        if (p == pos_ || p >= size || (data[p] != '\n' && data[p] != '\r')) return false;
        if (data[p] == '\r') ++p;
        if (p < size && data[p] == '\n') ++p;
        pos_ = p;
        code = c;
        return true;
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Group codes a record keeps: everything above 0 and below 300 except
// handles and subclass / application markers (no extended data, no
// comments, no object references).
constexpr int MaxKeptCode = 300;

bool isKeptCode(int code) {
    return code > 0 && code < MaxKeptCode && code != 5 && code != 100 && code != 102;
}

// The groups of one record by code; a code given twice keeps its last value.
class Values {
public:
    void clear() {
        for (const int c : touched_) has_[static_cast<std::size_t>(c)] = false;
        touched_.clear();
    }

    void set(int code, std::string_view value) {
        const auto i = static_cast<std::size_t>(code);
        if (!has_[i]) {
            has_[i] = true;
            touched_.push_back(code);
        }
        values_[i] = value;
    }

    bool has(int code) const { return has_[static_cast<std::size_t>(code)]; }

    // The value up to a NUL byte, if any.
    std::string_view text(int code, std::string_view fallback) const {
        if (!has(code)) return fallback;
        const std::string_view v = values_[static_cast<std::size_t>(code)];
        return v.substr(0, v.find('\0'));
    }
    double real(int code, double fallback) const {
        return has(code) ? parseReal(values_[static_cast<std::size_t>(code)]) : fallback;
    }
    int integer(int code, int fallback) const {
        return has(code) ? parseInt(values_[static_cast<std::size_t>(code)]) : fallback;
    }

private:
    std::array<std::string_view, MaxKeptCode> values_{};
    std::array<bool, MaxKeptCode> has_{};
    std::vector<int> touched_;
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };

// Whether a name reads as `key` (a name already in nameKey form).
bool isName(std::string_view name, std::string_view key) {
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i]) return false;
    }
    return true;
}

// The record types the reader tells apart; every other type is Other.
enum class Record : std::uint8_t {
    Other,
    Eof,
    Section,
    EndSec,
    Layer,
    Block,
    EndBlk,
    Line,
    Arc,
    Circle,
    Ellipse,
    LwPolyline,
    Polyline,
    Vertex,
    SeqEnd,
    Spline,
    Insert,
    Attrib,
};

// The type of a record from the value of its code 0, compared as nameKey
// compares names.
Record recordType(std::string_view v) {
    switch (v.size()) {
        case 3:
            if (isName(v, "EOF")) return Record::Eof;
            if (isName(v, "ARC")) return Record::Arc;
            break;
        case 4:
            if (isName(v, "LINE")) return Record::Line;
            break;
        case 5:
            if (isName(v, "LAYER")) return Record::Layer;
            if (isName(v, "BLOCK")) return Record::Block;
            break;
        case 6:
            if (isName(v, "CIRCLE")) return Record::Circle;
            if (isName(v, "VERTEX")) return Record::Vertex;
            if (isName(v, "SEQEND")) return Record::SeqEnd;
            if (isName(v, "SPLINE")) return Record::Spline;
            if (isName(v, "INSERT")) return Record::Insert;
            if (isName(v, "ENDSEC")) return Record::EndSec;
            if (isName(v, "ENDBLK")) return Record::EndBlk;
            if (isName(v, "ATTRIB")) return Record::Attrib;
            break;
        case 7:
            if (isName(v, "SECTION")) return Record::Section;
            if (isName(v, "ELLIPSE")) return Record::Ellipse;
            break;
        case 8:
            if (isName(v, "POLYLINE")) return Record::Polyline;
            break;
        case 10:
            if (isName(v, "LWPOLYLINE")) return Record::LwPolyline;
            break;
        default:
            break;
    }
    return Record::Other;
}

bool isKeptEntity(Record t) {
    switch (t) {
        case Record::Line:
        case Record::Arc:
        case Record::Circle:
        case Record::Ellipse:
        case Record::LwPolyline:
        case Record::Polyline:
        case Record::Vertex:
        case Record::SeqEnd:
        case Record::Spline:
        case Record::Insert:
            return true;
        default:
            return false;
    }
}

// Flags of a POLYLINE or VERTEX record for the spline-frame test: digits up
// to the first other character, capped.
int flagValue(std::string_view s) {
    int v = 0;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000; ++i)
        v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

// Reads the group stream: sections, the records that can be cut (layers,
// $INSUNITS, blocks, LINE, ARC, CIRCLE, ELLIPSE, LWPOLYLINE, POLYLINE with
// its VERTEX records, SPLINE, INSERT) and the entity count per type; every
// other record is passed over without looking at its values.
//
// A record is complete when the next code 0 comes. Numbers are read only
// for the codes an entity uses; a value that is no number reads as 0, one
// beyond the range of a double as the largest double. A value ends at a NUL
// byte. Vertices, knots and control points are taken as they stand in the
// record, whatever count it claims.
class Reader {
public:
    Reader(Drawing& drawing, std::vector<std::pair<std::string, std::size_t>>& types)
        : d_(drawing), types_(types) {
        record_.reserve(64);
    }

    // Returns false once the EOF marker was seen.
    bool group(int code, std::string_view value) {
        if (code == 0) {
            endRecord();
            const Record type = recordType(value);
            if (type == Record::Eof) return false;
            startRecord(type, value);
            return true;
        }
        if (expectSectionName_) {
            if (code == 2) {
                const std::string name = nameKey(value);
                section_ = name == "HEADER"     ? Section::Header
                           : name == "TABLES"   ? Section::Tables
                           : name == "BLOCKS"   ? Section::Blocks
                           : name == "ENTITIES" ? Section::Entities
                                                : Section::Other;
            }
            expectSectionName_ = false;
            return true;
        }
        if (section_ == Section::Header) {
            if (code == 9) {
                keepVariable_ = value == "$INSUNITS";
                // The unit setting ends a polyline's vertex list, as any
                // record does.
                if (keepVariable_) {
                    if (previousVertex_) flush();
                    previousVertex_ = false;
                }
            } else if (keepVariable_ && code == 70) {
                d_.insunits = parseInt(value);
                keepVariable_ = false;
            }
            return true;
        }
        // A header variable's name inside a record (a damaged or spliced
        // file): what follows belongs to no entity, so the record ends here.
        if (code == 9) closed_ = true;
        // A value ends at a NUL byte: the number readers stop there, and
        // text values are cut there when they are taken (Values::text).
        if (keep_ && !closed_ && isKeptCode(code)) record_.emplace_back(code, value);
        return true;
    }

    // A record the input stops in the middle of (no code 0 after it) is
    // dropped: a cut-off file would otherwise end with a half-read entity.
    void finish(bool reachedEof) {
        if (!reachedEof) keep_ = false;
        endRecord();
        closeBlock();
        flush();
    }

    // The polyline being read, if any, goes where its records were.
    void flush() {
        if (!pending_) return;
        Entity e = std::move(*pending_);
        pending_.reset();
        store(std::move(e));
    }

private:
    void startRecord(Record type, std::string_view name) {
        record_.clear();
        keep_ = false;
        closed_ = false;
        type_ = type;
        if (type == Record::Section) {
            closeBlock();
            expectSectionName_ = true;
            section_ = Section::None;
            return;
        }
        if (type == Record::EndSec) {
            closeBlock();
            section_ = Section::None;
            return;
        }
        switch (section_) {
            case Section::Header:
            case Section::Other:
                return;
            case Section::Tables:
                keep_ = type == Record::Layer;
                return;
            case Section::Entities:
                if (type != Record::Vertex && type != Record::SeqEnd && type != Record::Attrib)
                    countType(name);
                [[fallthrough]];
            case Section::None:
            case Section::Blocks:
                keep_ = type == Record::Block || type == Record::EndBlk || isKeptEntity(type);
                return;
        }
    }

    void endRecord() {
        if (!keep_) return;
        keep_ = false;
        if (type_ == Record::Vertex) {
            // Frame points of a spline-fitted polyline are not on the curve.
            int flags = 0;
            for (const auto& [c, v] : record_)
                if (c == 70) flags = flagValue(v);
            if ((polylineFlags_ & 4) && (flags & 16)) return;
        } else if (type_ == Record::Polyline) {
            polylineFlags_ = 0;
            for (const auto& [c, v] : record_)
                if (c == 70) polylineFlags_ = flagValue(v);
        } else if (type_ == Record::Block) {
            blockOpen_ = true;
        } else if (type_ == Record::EndBlk) {
            blockOpen_ = false;
        }
        // The vertex list of an old-style polyline ends with the first
        // record that is not a VERTEX.
        const bool vertex = type_ == Record::Vertex;
        if (previousVertex_ && !vertex) flush();
        previousVertex_ = vertex;
        addRecord();
    }

    void addRecord() {
        values_.clear();
        if (type_ == Record::LwPolyline) {
            addLwPolyline();
            return;
        }
        if (type_ == Record::Spline) {
            addSpline();
            return;
        }
        for (const auto& [c, v] : record_) values_.set(c, v);
        switch (type_) {
            case Record::Line:
                addLine();
                break;
            case Record::Arc:
                addArc();
                break;
            case Record::Circle:
                addCircle();
                break;
            case Record::Ellipse:
                addEllipse();
                break;
            case Record::Polyline:
                addPolyline();
                break;
            case Record::Vertex:
                addVertex();
                break;
            case Record::Insert:
                addInsert();
                break;
            case Record::SeqEnd:
                flush();
                break;
            case Record::Layer:
                addLayer();
                break;
            case Record::Block:
                addBlock();
                break;
            case Record::EndBlk:
                flush();
                block_ = nullptr;
                break;
            default:
                break;
        }
    }

    void addLayer() {
        const std::string_view name = values_.text(2, "");
        if (name.empty()) return;
        const int signedColour = values_.integer(62, 256);
        const bool off = signedColour < 0;
        const bool frozen = (values_.integer(70, 0) & 1) != 0;
        const std::string key = nameKey(name);
        if (off || frozen)
            d_.hiddenLayers.insert_or_assign(
                key, std::make_pair(std::string(name), std::string(off && frozen ? "off, frozen"
                                                                   : off         ? "off"
                                                                                 : "frozen")));
        else
            d_.hiddenLayers.erase(key);
        int colour = std::abs(signedColour);
        if (colour < 1 || colour > 255) colour = 7;
        d_.layerColours.insert_or_assign(key, colour);
    }

    void addBlock() {
        const std::string_view name = values_.text(2, "");
        if (name.empty()) return;
        flush();
        const double bx = values_.real(10, 0.0), by = values_.real(20, 0.0);
        auto [it, inserted] = d_.blocks.try_emplace(nameKey(name));
        if (inserted) {
            it->second.name = std::string(name);
            it->second.baseX = finite({bx}) ? bx : 0.0;
            it->second.baseY = finite({by}) ? by : 0.0;
            block_ = &it->second.entities;
        } else {
            // A second definition under a taken name is not used.
            discard_.clear();
            block_ = &discard_;
        }
    }

    void addLine() {
        flush();
        const LineEntity l{values_.real(10, 0.0), values_.real(20, 0.0), values_.real(11, 0.0),
                           values_.real(21, 0.0)};
        if (!finite({l.x1, l.y1, l.x2, l.y2})) return;
        store(entity(l));
    }

    void addArc() {
        flush();
        const ArcEntity a{values_.real(10, 0.0), values_.real(20, 0.0), values_.real(40, 0.0),
                          values_.real(50, 0.0), values_.real(51, 0.0)};
        if (!finite({a.cx, a.cy, a.radius, a.startDeg, a.endDeg})) return;
        store(entity(a));
    }

    void addCircle() {
        flush();
        const CircleEntity c{values_.real(10, 0.0), values_.real(20, 0.0), values_.real(40, 0.0)};
        if (!finite({c.cx, c.cy, c.radius})) return;
        store(entity(c));
    }

    void addEllipse() {
        flush();
        const EllipseEntity e{values_.real(10, 0.0), values_.real(20, 0.0),
                              values_.real(11, 0.0), values_.real(21, 0.0),
                              values_.real(31, 0.0), values_.real(40, 1.0),
                              values_.real(41, 0.0), values_.real(42, 2 * std::numbers::pi)};
        if (!finite({e.cx, e.cy, e.majorX, e.majorY, e.majorZ, e.ratio, e.startParam, e.endParam}))
            return;
        store(entity(e));
    }

    // POLYLINE: the vertices follow as VERTEX records.
    void addPolyline() {
        flush();
        const int flags = values_.integer(70, 0);
        // Polygon and polyface meshes (flags 16, 64) are 3D surfaces.
        if (flags & (16 | 64)) return;
        PolylineEntity poly;
        poly.closed = (flags & 1) != 0;
        poly.world = (flags & 8) != 0;
        pending_ = entity(std::move(poly));
    }

    void addVertex() {
        const int flags = values_.integer(70, 0);
        // A face record of a polyface mesh, not a point.
        if ((flags & 128) && !(flags & 64)) return;
        if (!pending_) return;
        auto* poly = std::get_if<PolylineEntity>(&pending_->shape);
        if (!poly) return;
        const double x = values_.real(10, 0.0), y = values_.real(20, 0.0),
                     bulge = values_.real(42, 0.0);
        if (!finite({x, y, bulge})) return;
        poly->vertices.push_back({x, y, bulge});
    }

    // LWPOLYLINE: every code 10 starts a vertex; the 20 and 42 after it are
    // its y and bulge (the last one given counts); widths and a 20 or 42
    // before the first vertex are ignored.
    void addLwPolyline() {
        flush();
        std::size_t count = 0;
        for (const auto& [c, v] : record_) {
            if (c == 10)
                ++count;
            else if (c != 20 && c != 30 && c != 40 && c != 41 && c != 42 && c != 90 && c != 91)
                values_.set(c, v);
        }
        const int flags = values_.integer(70, 0);
        if (flags & (16 | 64)) return;
        PolylineEntity poly;
        poly.closed = (flags & 1) != 0;
        poly.world = (flags & 8) != 0;
        poly.lightweight = true;
        std::vector<PolylineVertex> vertices;
        vertices.reserve(count);
        for (const auto& [c, v] : record_) {
            if (c == 10)
                vertices.push_back({parseReal(v), 0.0, 0.0});
            else if (c == 20 && !vertices.empty())
                vertices.back().y = parseReal(v);
            else if (c == 42 && !vertices.empty())
                vertices.back().bulge = parseReal(v);
        }
        for (const PolylineVertex& v : vertices)
            if (finite({v.x, v.y, v.bulge})) poly.vertices.push_back(v);
        store(entity(std::move(poly)));
    }

    // SPLINE: knots (40) in order; every code 10 starts a control point and
    // every 11 a fit point, the 20 after them being their y; the weights
    // (41) belong to the control points in order, a surplus one replacing
    // the last.
    void addSpline() {
        flush();
        std::size_t knots = 0, control = 0, fit = 0;
        for (const auto& [c, v] : record_) {
            switch (c) {
                case 40:
                    ++knots;
                    break;
                case 10:
                    ++control;
                    break;
                case 30:
                    // The elevation is the z of the last control point.
                    if (control > 0) values_.set(c, v);
                    break;
                case 11:
                    ++fit;
                    break;
                case 41:
                case 20:
                case 21:
                case 31:
                case 72:
                case 73:
                case 74:
                    break;
                default:
                    values_.set(c, v);
            }
        }
        SplineEntity spline;
        spline.degree =
            static_cast<int>(std::min(static_cast<unsigned>(values_.integer(71, 3)), 64u));
        spline.flags = values_.integer(70, 4);
        const double tangents[4] = {values_.real(12, 0.0), values_.real(22, 0.0),
                                    values_.real(13, 0.0), values_.real(23, 0.0)};
        if (finite({tangents[0], tangents[1], tangents[2], tangents[3]})) {
            spline.startTangentX = tangents[0];
            spline.startTangentY = tangents[1];
            spline.endTangentX = tangents[2];
            spline.endTangentY = tangents[3];
        }
        spline.knots.reserve(knots);
        spline.control.reserve(control);
        spline.fit.reserve(fit);
        std::size_t weight = 0;
        std::vector<double> weights(control, 1.0);
        for (const auto& [c, v] : record_) {
            switch (c) {
                case 40:
                    spline.knots.push_back(parseReal(v));
                    break;
                case 10:
                    spline.control.push_back({parseReal(v), 0.0, 1.0});
                    break;
                case 20:
                    if (!spline.control.empty()) spline.control.back().y = parseReal(v);
                    break;
                case 11:
                    spline.fit.push_back({parseReal(v), 0.0});
                    break;
                case 21:
                    if (!spline.fit.empty()) spline.fit.back().y = parseReal(v);
                    break;
                case 41:
                    if (control > 0) {
                        weights[weight] = parseReal(v);
                        if (weight + 1 < control) ++weight;
                    }
                    break;
                default:
                    break;
            }
        }
        for (std::size_t i = 0; i < control; ++i) spline.control[i].w = weights[i];
        store(entity(std::move(spline)));
    }

    void addInsert() {
        const std::string_view name = values_.text(2, "");
        if (name.empty()) return;
        flush();
        InsertEntity ins;
        ins.x = values_.real(10, 0.0);
        ins.y = values_.real(20, 0.0);
        ins.z = values_.real(30, 0.0);
        ins.scaleX = values_.real(41, 1.0);
        ins.scaleY = values_.real(42, 1.0);
        ins.angleDeg = values_.real(50, 0.0);
        ins.columns = values_.integer(70, 1);
        ins.rows = values_.integer(71, 1);
        ins.columnSpacing = values_.real(44, 0.0);
        ins.rowSpacing = values_.real(45, 0.0);
        if (!finite({ins.x, ins.y, ins.z, ins.scaleX, ins.scaleY, ins.angleDeg, ins.columnSpacing,
                     ins.rowSpacing}))
            return;
        ins.block = std::string(name);
        store(entity(std::move(ins)));
    }

    // Layer, colour, paper space and extrusion of the current record.
    template <typename T>
    Entity entity(T&& shape) {
        Entity e;
        e.layer = std::string(values_.text(8, "0"));
        e.colour = values_.integer(62, 256);
        e.paperSpace = values_.integer(67, 0) != 0;
        // An LWPOLYLINE gives its elevation in group 38, the others in the
        // z of their first point.
        const Extrusion ocs{values_.real(210, 0.0), values_.real(220, 0.0), values_.real(230, 1.0),
                            values_.real(type_ == Record::LwPolyline ? 38 : 30, 0.0)};
        if (finite({ocs.x, ocs.y, ocs.z, ocs.elevation})) e.ocs = ocs;
        e.shape = std::forward<T>(shape);
        return e;
    }

    void store(Entity&& e) {
        if (block_) {
            block_->push_back(std::move(e));
        } else if (!e.paperSpace) {
            d_.model.push_back(std::move(e));
        } else {
            ++d_.paperSpaceEntities;
        }
    }

    // A block left open by a missing ENDBLK ends with its section.
    void closeBlock() {
        if (!blockOpen_) return;
        blockOpen_ = false;
        if (previousVertex_) flush();
        previousVertex_ = false;
        flush();
        block_ = nullptr;
    }

    // Counts a record of the ENTITIES section under its type name (in
    // nameKey form); the type of the previous record is tried first.
    void countType(std::string_view name) {
        if (lastType_ < types_.size() && isName(name, types_[lastType_].first)) {
            ++types_[lastType_].second;
            return;
        }
        for (std::size_t i = 0; i < types_.size(); ++i)
            if (isName(name, types_[i].first)) {
                ++types_[i].second;
                lastType_ = i;
                return;
            }
        if (types_.size() < 200) {  // a hostile file's names end here
            types_.emplace_back(nameKey(name), 1);
            lastType_ = types_.size() - 1;
        }
    }

    Drawing& d_;
    std::vector<std::pair<std::string, std::size_t>>& types_;
    Section section_ = Section::None;
    bool expectSectionName_ = false;
    bool keepVariable_ = false;
    bool keep_ = false;
    bool closed_ = false;  // a code 9 ended the record's groups
    bool blockOpen_ = false;
    bool previousVertex_ = false;
    int polylineFlags_ = 0;
    std::size_t lastType_ = 0;
    Record type_ = Record::Other;
    std::vector<std::pair<int, std::string_view>> record_;
    Values values_;
    std::vector<Entity>* block_ = nullptr;
    std::vector<Entity> discard_;
    std::optional<Entity> pending_;
};

}  // namespace

bool isReadEntityType(std::string_view t) {
    return t == "LINE" || t == "ARC" || t == "CIRCLE" || t == "ELLIPSE" || t == "LWPOLYLINE" ||
           t == "POLYLINE" || t == "SPLINE" || t == "INSERT";
}

Drawing readDrawing(std::span<const std::uint8_t> bytes, ReadInfo* info) {
    ReadInfo local;
    ReadInfo& inf = info ? *info : local;
    inf = ReadInfo{};
    Drawing drawing;

    std::string transcoded;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (isBinaryDxf(bytes)) {
        inf.binary = true;
        transcoded = transcodeBinaryDxf(bytes).text;
        text = transcoded;
    }

    // Room for the entities up front: growing the list by doubling moves
    // and first-touches it several times, which costs more than the parsing
    // on a large drawing. A CAD program writes at least about 160 bytes per
    // entity (handle, subclass markers, layer, coordinates); space reserved
    // beyond that is never touched, and the cap bounds it for huge files.
    try {
        drawing.model.reserve(std::min<std::size_t>(text.size() / 160, MaxReservedEntities));
        adviseHugePages(drawing.model);
    } catch (const std::exception&) {
    }
    Reader reader(drawing, inf.entityTypes);
    try {
        GroupTokenizer tokens(text);
        int code = 0;
        std::string_view value;
        while (tokens.next(code, value)) {
            ++inf.groups;
            if (!reader.group(code, value)) {
                inf.reachedEof = true;
                break;
            }
        }
        reader.finish(inf.reachedEof);
    } catch (const std::exception&) {
        // Out of memory: keep what was read before.
        try {
            reader.flush();
        } catch (const std::exception&) {
        }
    }
    return drawing;
}

}  // namespace lasmira::dxf
