/*
 * Reads and writes the WXZ text drawing: one value per CR LF line, a fixed-length header of
 * extent, layer and machine parameters, then shape records closed by an end code. Encoding writes
 * the header, then walks the eight cutting group lists in list, group and member order and emits
 * each shape that is not deleted as a line or polyline record. Decoding parses the whole header
 * before applying any of it, then RecordReader appends each record as a shape in MixLayer's group
 * and tree node inside one tree batch. Reading stops at the end code or at the first record it
 * cannot finish (Truncated), keeping the shapes already added. Only the shapes read are then
 * normalised, and every entry of Lists is reset to a single 0.
 */
#include "document/wxz_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <vector>

#include "document/native_file.h"
#include "model/numeric.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

constexpr const char* Crlf = "\r\n";

// Cutting layers, the filler slots 8..42 and the engraving layers.
constexpr int CuttingLayers = 8;
// The writer emits 35 five-line filler slots after the cutting layers; the reader skips only the
// first 32 and takes the five values of each of the last three as the engraving layers' lead,
// power and speeds.
constexpr int FillerSlots = 35;
constexpr int SlotsBeforeEngraving = 32;  // slots 8..39, skipped on reading
constexpr int LinesAfterOvercut = 23;     // engraving blocks and two constants

// Builds the whole file text in memory; doubles keep 15 significant digits, singles 7, and
// booleans are written as #TRUE# or #FALSE#.
class TextOut {
public:
    void number(double v, int digits) {
        s_ += formatWxzNumber(v, digits);
        s_ += Crlf;
    }
    void dbl(double v) { number(v, 15); }
    void single(float v) { number(static_cast<double>(v), 7); }
    void integer(long long v) {
        s_ += std::to_string(v);
        s_ += Crlf;
    }
    void boolean(bool b) {
        s_ += b ? "#TRUE#" : "#FALSE#";
        s_ += Crlf;
    }
    std::string take() { return std::move(s_); }
    void reserve(std::size_t n) { s_.reserve(n); }

private:
    std::string s_;
};

// Only a trailing CR is stripped, so lines split at LF lose the CR of a CR LF ending.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Lines of the text, LF or CR LF ended; a last line without its end counts.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Returns false only when nothing is left, so text ending in a line break yields no empty last
    // line: "1\r\n2" gives "1" then "2".
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        line = trim(line);
        return true;
    }
    // False when the text ends before n lines have been passed; the skipped lines are never
    // parsed, so they may hold anything.
    bool skip(int n) {
        std::string_view ignored;
        for (int i = 0; i < n; ++i)
            if (!next(ignored)) return false;
        return true;
    }
    // Every line takes at least one byte, so this bounds the lines left.
    std::size_t bytesLeft() const { return text_.size() - pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Singles saturate instead of overflowing to infinity, which no speed or
// length of the program can hold.
float toSingle(double v) {
    constexpr double Max = std::numeric_limits<float>::max();
    // For example, 1e40 becomes FLT_MAX (about 3.4e38) and -1e40 becomes -FLT_MAX.
    return static_cast<float>(std::clamp(v, -Max, Max));
}

// An unparsable value reads as 0 instead of failing, so a record with a bad field still consumes
// its line and the record layout stays aligned.
double numberOr0(std::string_view line) {
    double v = 0.0;
    return parseWxzNumber(line, v) ? v : 0.0;
}

// The parameters of the header, read completely before any is applied.
struct Header {
    Extent extent;
    struct Layer {
        double lead = 0, power = 0, maxSpeed = 0, startSpeed = 0, accel = 0;
    };
    std::array<Layer, CuttingLayers> cutting;
    std::array<Layer, 3> engraving;
    double idleStart = 0, idleMax = 0, idleAccel = 0;
    double offDelay = 0, overcut = 0, homeX = 0, homeY = 0;
};

// ok latches: after the first missing or unparsable line, num stops consuming lines and the header
// fails. A complete header spans 4 + 8×5 + 32×5 + 3×5 + 5 + 23 + 2 = 249 lines.
bool readHeader(Lines& lines, Header& h) {
    bool ok = true;
    auto num = [&](double& out) {
        std::string_view line;
        if (!ok || !lines.next(line) || !parseWxzNumber(line, out)) ok = false;
    };
    auto layer = [&](Header::Layer& l) {
        num(l.lead);
        num(l.power);
        num(l.maxSpeed);
        num(l.startSpeed);
        num(l.accel);
    };
    num(h.extent.MinX);
    num(h.extent.MaxX);
    num(h.extent.MinY);
    num(h.extent.MaxY);
    for (auto& l : h.cutting) layer(l);
    if (ok && !lines.skip(SlotsBeforeEngraving * 5)) ok = false;
    for (auto& l : h.engraving) layer(l);
    num(h.idleStart);
    num(h.idleMax);
    num(h.idleAccel);
    num(h.offDelay);
    num(h.overcut);
    if (ok && !lines.skip(LinesAfterOvercut)) ok = false;
    num(h.homeX);
    num(h.homeY);
    return ok;
}

// The cutting layers' second power pair is zeroed, and the one power value fills both Power1 and
// Power2.
void applyHeader(Workspace& ws, const Header& h) {
    ws.Doc.DrawingExtent = h.extent;
    LayerTable& t = ws.Layers;
    auto setLayer = [](LayerParams& p, const Header::Layer& l) {
        p.LaserOnLead = roundToByte(l.lead);
        p.Power1 = p.Power2 = roundToByte(l.power);  // above 255 reads as 255, below 0 as 0
        p.MaxSpeed = toSingle(l.maxSpeed);
        p.StartSpeed = toSingle(l.startSpeed);
        p.Accel = toSingle(l.accel);
    };
    for (int i = 0; i < CuttingLayers; ++i) {
        LayerParams& p = t[static_cast<std::size_t>(i)];
        setLayer(p, h.cutting[static_cast<std::size_t>(i)]);
        p.Power1B = p.Power2B = 0;
    }
    for (int i = 0; i < 3; ++i)
        setLayer(t[static_cast<std::size_t>(FirstEngravingEntry + i)],
                 h.engraving[static_cast<std::size_t>(i)]);
    LayerParams& idle = t[IdleTravelEntry];
    idle.StartSpeed = toSingle(h.idleStart);
    idle.MaxSpeed = toSingle(h.idleMax);
    idle.Accel = toSingle(h.idleAccel);
    // Must follow the idle assignment: every cutting layer takes the idle travel's acceleration
    // and start speed, replacing the values setLayer read for it, along with the file's single
    // laser-off delay.
    for (int i = 0; i < CuttingLayers; ++i) {
        LayerParams& p = t[static_cast<std::size_t>(i)];
        p.LaserOffDelay = roundToByte(h.offDelay);
        p.Accel = idle.Accel;
        p.StartSpeed = idle.StartSpeed;
    }
    ws.Config.OvercutLength = toSingle(h.overcut);
    // Home is stored in mm and converted to pulses: 12.5 mm at 80 pulses per mm gives 1000.
    ws.Config.Device.HomeX = roundToInt32(h.homeX * ws.Config.PulsesPerMmX);
    ws.Config.Device.HomeY = roundToInt32(h.homeY * ws.Config.PulsesPerMmY);
}

// Reverses the direction of travel: vertex i swaps with vertex n + 1 - i,
// and the segment cache's first and last lengths change places.
void reverseShape(Shape& s) {
    // The vertex count is capped by the points present. With n = 4, vertices 1↔4 and 2↔3 swap;
    // with n = 5, vertex 3 stays put.
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(s.PointCount, 0)), s.Points.size() - 1);
    for (std::size_t i = 1; i <= n / 2; ++i) std::swap(s.Points[i], s.Points[n + 1 - i]);
    std::swap(s.Points[0].X, s.Points[0].Y);
}

// Reads one record at a time from the shared Lines; curveVertices totals the vertices built for
// arcs and ellipses across the whole file, checked against WxzCurveVertexBudget.
struct RecordReader {
    Workspace& ws;
    GeometryService& geometry;
    Lines& lines;
    WxzReadSummary& summary;
    std::int64_t curveVertices = 0;

    bool line(std::string_view& out) { return lines.next(out); }
    bool number(double& out) {
        std::string_view l;
        if (!lines.next(l)) return false;
        out = numberOr0(l);
        return true;
    }
    // The layer byte and the hidden bit that start the line, polyline, arc
    // and ellipse records.
    bool layerAndHidden(Shape& s) {
        double layer = 0, hidden = 0;
        if (!number(layer) || !number(hidden)) return false;
        // Layer and pen take the low three bits (a layer of 9 becomes 1); the hidden field
        // contributes only its low bit.
        s.Layer = s.Pen = static_cast<std::uint8_t>(roundToInt32(layer) & 7);
        s.Flags = static_cast<std::uint8_t>((roundToInt32(hidden) & 1) * ShapeHidden);
        return true;
    }

    // Shapes are numbered from 1, so the new shape's number is ShapeCount after the push. It
    // always joins MixLayer's group list, but gets a tree entry only if the tree has a node for
    // that layer.
    void append(Shape&& s) {
        Document& doc = ws.Doc;
        doc.Shapes.push_back(std::move(s));
        const std::int32_t index = doc.ShapeCount();
        doc.appendGroup(MixLayer, index);
        const NodeId mixNode = ws.Tree.find(cuttingLayerKey(MixLayer));
        const Shape& added = doc.Shapes.back();
        if (mixNode != NoNode)
            ws.Tree.add(mixNode, shapeKey(index), shapeText(added, index),
                        shapeTreeImage(added.Flags));
        ++summary.ShapesRead;
    }

    bool lineRecord() {
        Shape s;
        double v[4];
        if (!layerAndHidden(s)) return false;
        for (double& x : v)
            if (!number(x)) return false;
        // Element 0 stays default; vertices start at index 1.
        s.Points = {PointD{}, PointD{v[0], v[1]}, PointD{v[2], v[3]}};
        s.PointCount = 2;
        s.Kind = "Line";
        s.computeBounds();
        append(std::move(s));
        return true;
    }

    bool polylineRecord() {
        Shape s;
        std::string_view closed;
        double count = 0;
        if (!layerAndHidden(s) || !line(closed) || !number(count)) return false;
        if (parseWxzBoolean(closed)) s.Flags |= ShapeClosed;
        // The count must fit in what is left: two lines of at least one byte
        // per vertex. A larger count ends the reading without allocating.
        if (!(count >= 0) || count > static_cast<double>(lines.bytesLeft()) / 2) return false;
        const auto n = static_cast<std::size_t>(roundToInt32(count));
        // Checked again after rounding: 50.4 rounds to 50 and passes with 100 bytes left, while
        // 50.6 rounds to 51 and fails.
        if (n > lines.bytesLeft() / 2) return false;
        s.Points.resize(n + 1);
        for (std::size_t i = 1; i <= n; ++i)
            if (!number(s.Points[i].X) || !number(s.Points[i].Y)) return false;
        s.PointCount = static_cast<std::int32_t>(n);
        s.Kind = "PolyLine";
        s.computeBounds();
        append(std::move(s));
        return true;
    }

    // The total is cumulative, so many small curves together can exhaust the budget; the record
    // that crosses it is dropped and reading ends as truncated.
    bool withinBudget(const Shape& s) {
        curveVertices += std::max(s.PointCount, 0);
        return curveVertices <= WxzCurveVertexBudget;
    }

    bool arcRecord() {
        Shape s;
        std::string_view reversed;
        ArcSpec a;
        if (!layerAndHidden(s) || !line(reversed) || !number(a.CenterX) || !number(a.CenterY) ||
            !number(a.Radius) || !number(a.StartAngle) || !number(a.EndAngle))
            return false;
        // The record's hidden flag is put back after BuildArc fills the shape; reversal, when the
        // record asks for it, comes last.
        const std::uint8_t flags = s.Flags;
        geometry.BuildArc(a, s);
        if (!withinBudget(s)) return false;
        s.Flags = flags;
        if (parseWxzBoolean(reversed)) reverseShape(s);
        s.Kind = "Arc";
        s.computeBounds();
        append(std::move(s));
        return true;
    }

    bool ellipseRecord() {
        Shape s;
        EllipseSpec e;
        // One unused line follows the hidden field and another follows the semi-axes; both are
        // skipped without parsing.
        if (!layerAndHidden(s) || !lines.skip(1) || !number(e.CenterX) || !number(e.CenterY) ||
            !number(e.SemiAxisA) || !number(e.SemiAxisB) || !lines.skip(1) ||
            !number(e.Reserved) || !number(e.StartParam) || !number(e.EndParam))
            return false;
        const std::uint8_t flags = s.Flags;
        geometry.BuildEllipse(e, s);
        if (!withinBudget(s)) return false;
        s.Flags = flags;
        s.Kind = "Ellipse";
        s.computeBounds();
        append(std::move(s));
        return true;
    }

    // Non-numeric lines are passed over, as is a line with any code not handled here; WxzSkip
    // consumes the five lines that follow it.
    void run() {
        std::string_view l;
        while (lines.next(l)) {
            double v = 0;
            if (!parseWxzNumber(l, v)) continue;
            bool ok = true;
            if (v == WxzLine)
                ok = lineRecord();
            else if (v == WxzPolyline)
                ok = polylineRecord();
            else if (v == WxzArc)
                ok = arcRecord();
            else if (v == WxzEllipse)
                ok = ellipseRecord();
            else if (v == WxzSkip)
                ok = lines.skip(5);
            else if (v == WxzEnd) {
                summary.EndRecordSeen = true;
                return;
            }
            if (!ok) {
                summary.Truncated = true;
                return;
            }
        }
    }
};

}  // namespace

// %G keeps `digits` significant figures and switches to exponent form for large values: 12345678
// at 7 digits gives "1.234568E+07", and 0.1 gives ".1".
std::string formatWxzNumber(double v, int digits) {
    if (v == 0.0) return "0";  // also -0
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    std::string s = buf;
    // "0.5" -> ".5", "-0.25" -> "-.25"
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

// The single leading '+' is removed because from_chars rejects one; an exponent sign such as
// "1E+20" passes the filter and is parsed. Overflow fails through from_chars' error code.
bool parseWxzNumber(std::string_view line, double& out) {
    std::string_view s = trim(line);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // Only decimal digits, a period, a sign and an exponent: from_chars
    // would also take "inf" and "nan".
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Accepts TRUE or FALSE in any case, with or without the surrounding #, or a number that counts as
// true when non-zero ("#1#" is true); any other text reads as false.
bool parseWxzBoolean(std::string_view line) {
    std::string_view s = trim(line);
    if (s.size() >= 2 && s.front() == '#' && s.back() == '#') s = s.substr(1, s.size() - 2);
    std::string upper(s);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "TRUE") return true;
    if (upper == "FALSE") return false;
    double v = 0;
    return parseWxzNumber(s, v) && v != 0.0;
}

std::string encodeWxzFile(const Document& doc, const LayerTable& layers, const Settings& settings) {
    TextOut out;
    out.reserve(8192);
    const Extent& x = doc.DrawingExtent;
    out.dbl(x.MinX);
    out.dbl(x.MaxX);
    out.dbl(x.MinY);
    out.dbl(x.MaxY);
    for (int i = 0; i < CuttingLayers; ++i) {
        const LayerParams& p = layers[static_cast<std::size_t>(i)];
        out.integer(p.LaserOnLead);
        out.integer(p.Power1);
        out.single(p.MaxSpeed);
        out.single(p.StartSpeed);
        out.single(p.Accel);
    }
    for (int i = 0; i < FillerSlots; ++i) {
        out.integer(0);
        out.integer(50);
        out.integer(200);
        out.integer(10);
        out.integer(10);
    }
    const LayerParams& idle = layers[IdleTravelEntry];
    out.single(idle.StartSpeed);
    out.single(idle.MaxSpeed);
    out.single(idle.Accel);
    // Read back as the laser-off delay, so the delay always returns as 0.
    out.integer(0);
    out.single(settings.OvercutLength);
    for (int e = FirstEngravingEntry; e <= 10; ++e) {
        const LayerParams& p = layers[static_cast<std::size_t>(e)];
        out.single(p.StartSpeed);
        out.single(p.MaxSpeed);
        out.single(p.Accel);
        out.integer(p.Power1);
        // An unset step unit would divide by zero; 0 keeps the line.
        out.dbl(settings.EngraveStepUnit != 0.0 ? p.Density / settings.EngraveStepUnit : 0.0);
        out.integer(1);
        out.integer(1);
    }
    // The constants 1 and 0.1, together with the 21 engraving lines above, form the 23 lines the
    // reader skips.
    out.integer(1);
    out.dbl(0.1);
    // Home is converted from pulses back to mm, the inverse of applyHeader.
    out.dbl(settings.PulsesPerMmX != 0.0 ? settings.Device.HomeX / settings.PulsesPerMmX : 0.0);
    out.dbl(settings.PulsesPerMmY != 0.0 ? settings.Device.HomeY / settings.PulsesPerMmY : 0.0);

    // Only the cutting group lists are written, and a shape appears once for every group that
    // lists it; member numbers outside 1..ShapeCount are skipped.
    for (int list = 0; list < CuttingLayers; ++list) {
        const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
        const auto groups = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size());
        for (std::size_t g = 0; g < groups; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            const auto members = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)), grp.Members.size());
            for (std::size_t m = 0; m < members; ++m) {
                const std::int32_t n = grp.Members[m];
                if (n < 1 || n > doc.ShapeCount()) continue;
                const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
                if (s.Flags & ShapeDeleted) continue;
                const int hidden = (s.Flags & ShapeHidden) ? 1 : 0;
                const std::size_t count = std::min(
                    static_cast<std::size_t>(std::max(s.PointCount, 0)), s.Points.size() - 1);
                // Only shapes with exactly two vertices become line records; arcs, ellipses and
                // every other shape are written as polylines of their vertices and read back as
                // polylines.
                if (s.PointCount == 2 && count == 2) {
                    out.integer(WxzLine);
                    out.integer(s.Layer);
                    out.integer(hidden);
                    out.dbl(s.Points[1].X);
                    out.dbl(s.Points[1].Y);
                    out.dbl(s.Points[2].X);
                    out.dbl(s.Points[2].Y);
                } else {
                    out.integer(WxzPolyline);
                    out.integer(s.Layer);
                    out.integer(hidden);
                    out.boolean((s.Flags & ShapeClosed) != 0);
                    out.integer(static_cast<long long>(count));
                    for (std::size_t i = 1; i <= count; ++i) {
                        out.dbl(s.Points[i].X);
                        out.dbl(s.Points[i].Y);
                    }
                }
            }
        }
    }
    out.integer(WxzEnd);
    return out.take();
}

bool writeWxzFile(const std::filesystem::path& path, const Workspace& ws) {
    const std::string text = encodeWxzFile(ws.Doc, ws.Layers, ws.Config);
    return replaceFileContents(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A header that fails returns before the workspace is touched, so the summary's HeaderRead is left
// unset and nothing is changed.
WxzReadSummary decodeWxzFile(Workspace& ws, GeometryService& geometry, std::string_view text) {
    WxzReadSummary summary;
    Lines lines(text);
    Header header;
    if (!readHeader(lines, header)) return summary;
    summary.HeaderRead = true;
    applyHeader(ws, header);

    Document& doc = ws.Doc;
    const std::int32_t before = doc.ShapeCount();
    ws.Tree.beginBatch();
    RecordReader reader{ws, geometry, lines, summary};
    reader.run();
    ws.Tree.endBatch();

    // Starting at before + 1 restricts normalisation to the shapes this read appended.
    normalise(doc, before + 1, doc.DrawingExtent);
    for (auto& l : doc.Lists) l.assign(1, 0);
    return summary;
}

// An unreadable file returns a default-constructed summary, the same result as a missing header.
WxzReadSummary readWxzFile(const std::filesystem::path& path, Workspace& ws,
                           GeometryService& geometry) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return {};
    return decodeWxzFile(
        ws, geometry,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace lasmira
