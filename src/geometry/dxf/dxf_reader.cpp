#include "geometry/dxf/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "geometry/dxf/binary_dxf.h"

namespace lasmira::dxf {

std::string nameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

namespace {

// Longest value handed on; longer ones (text, binary chunks) are cut. Well
// below dxflib's own line limit.
constexpr std::size_t MaxValueLength = 1000;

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

// Splits ASCII DXF text into group code / value pairs.
class GroupTokenizer {
public:
    explicit GroupTokenizer(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool next(int& code, std::string_view& value) {
        for (;;) {
            std::string_view codeLine;
            if (!line(codeLine)) return false;
            const auto c = parseCode(trim(codeLine));
            // Not a group code: skip the line, so the pairs line up again.
            if (!c) continue;
            std::string_view valueLine;
            if (!line(valueLine)) return false;
            code = *c;
            value = trim(valueLine);
            if (value.size() > MaxValueLength) value = value.substr(0, MaxValueLength);
            return true;
        }
    }

private:
    bool line(std::string_view& out) {
        if (pos_ >= text_.size()) return false;
        const std::size_t start = pos_;
        std::size_t end = start;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
        out = text_.substr(start, end - start);
        pos_ = end;
        if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Receives dxflib's entities and fills the Drawing.
class Builder : public DL_CreationAdapter {
public:
    explicit Builder(Drawing& drawing) : d_(drawing) {}

    // The filter follows every code 0 with a comment naming the record type
    // (the file's own comments are dropped): dxflib does not say whether a
    // polyline was an LWPOLYLINE or a POLYLINE.
    void addComment(const std::string& type) override { recordType_ = type; }

    void finish() { flush(); }

    void addLayer(const DL_LayerData& data) override {
        const int signedColour = getAttributes().getColor();
        const bool off = data.off || signedColour < 0;
        const bool frozen = (data.flags & 1) != 0;
        if (off || frozen)
            d_.hiddenLayers.insert_or_assign(
                nameKey(data.name),
                std::make_pair(data.name, std::string(off && frozen ? "off, frozen"
                                                      : off         ? "off"
                                                                    : "frozen")));
        else
            d_.hiddenLayers.erase(nameKey(data.name));
        int colour = std::abs(signedColour);
        if (colour < 1 || colour > 255) colour = 7;
        d_.layerColours.insert_or_assign(nameKey(data.name), colour);
    }

    void addBlock(const DL_BlockData& data) override {
        flush();
        const std::string key = nameKey(data.name);
        auto [it, inserted] = d_.blocks.try_emplace(key);
        if (inserted) {
            it->second.name = data.name;
            it->second.baseX = finite({data.bpx}) ? data.bpx : 0.0;
            it->second.baseY = finite({data.bpy}) ? data.bpy : 0.0;
            block_ = &it->second.entities;
        } else {
            // A second definition under a taken name is not used.
            discard_.clear();
            block_ = &discard_;
        }
    }

    void endBlock() override {
        flush();
        block_ = nullptr;
    }

    void setVariableInt(const std::string& key, int value, int) override {
        if (key == "$INSUNITS") d_.insunits = value;
    }

    void addLine(const DL_LineData& l) override {
        flush();
        if (!finite({l.x1, l.y1, l.x2, l.y2})) return;
        store(entity(LineEntity{l.x1, l.y1, l.x2, l.y2}));
    }

    void addArc(const DL_ArcData& a) override {
        flush();
        if (!finite({a.cx, a.cy, a.radius, a.angle1, a.angle2})) return;
        store(entity(ArcEntity{a.cx, a.cy, a.radius, a.angle1, a.angle2}));
    }

    void addCircle(const DL_CircleData& c) override {
        flush();
        if (!finite({c.cx, c.cy, c.radius})) return;
        store(entity(CircleEntity{c.cx, c.cy, c.radius}));
    }

    void addEllipse(const DL_EllipseData& e) override {
        flush();
        if (!finite({e.cx, e.cy, e.mx, e.my, e.mz, e.ratio, e.angle1, e.angle2})) return;
        store(entity(EllipseEntity{e.cx, e.cy, e.mx, e.my, e.mz, e.ratio, e.angle1, e.angle2}));
    }

    void addPolyline(const DL_PolylineData& p) override {
        flush();
        // Polygon and polyface meshes (flags 16, 64) are 3D surfaces.
        if (p.flags & (16 | 64)) return;
        PolylineEntity poly;
        poly.closed = (p.flags & 1) != 0;
        poly.world = (p.flags & 8) != 0;
        poly.lightweight = recordType_ == "LWPOLYLINE";
        pending_ = entity(std::move(poly));
    }

    void addVertex(const DL_VertexData& v) override {
        if (!pending_) return;
        auto* poly = std::get_if<PolylineEntity>(&pending_->shape);
        if (!poly) return;
        if (!finite({v.x, v.y, v.bulge})) return;
        poly->vertices.push_back({v.x, v.y, v.bulge});
    }

    void addSpline(const DL_SplineData& s) override {
        flush();
        SplineEntity spline;
        spline.degree = static_cast<int>(std::min(s.degree, 64u));
        spline.flags = s.flags;
        if (finite({s.tangentStartX, s.tangentStartY, s.tangentEndX, s.tangentEndY})) {
            spline.startTangentX = s.tangentStartX;
            spline.startTangentY = s.tangentStartY;
            spline.endTangentX = s.tangentEndX;
            spline.endTangentY = s.tangentEndY;
        }
        pending_ = entity(std::move(spline));
    }

    void addControlPoint(const DL_ControlPointData& c) override {
        if (auto* s = pendingSpline()) s->control.push_back({c.x, c.y, c.w});
    }
    void addFitPoint(const DL_FitPointData& f) override {
        if (auto* s = pendingSpline()) s->fit.push_back({f.x, f.y});
    }
    void addKnot(const DL_KnotData& k) override {
        if (auto* s = pendingSpline()) s->knots.push_back(k.k);
    }

    void addInsert(const DL_InsertData& i) override {
        flush();
        if (!finite({i.ipx, i.ipy, i.ipz, i.sx, i.sy, i.angle, i.colSp, i.rowSp})) return;
        InsertEntity ins;
        ins.block = i.name;
        ins.x = i.ipx;
        ins.y = i.ipy;
        ins.z = i.ipz;
        ins.scaleX = i.sx;
        ins.scaleY = i.sy;
        ins.angleDeg = i.angle;
        ins.columns = i.cols;
        ins.rows = i.rows;
        ins.columnSpacing = i.colSp;
        ins.rowSpacing = i.rowSp;
        store(entity(std::move(ins)));
    }

    void endEntity() override { flush(); }
    void endSequence() override { flush(); }

private:
    template <typename T>
    Entity entity(T&& shape) {
        Entity e;
        const DL_Attributes a = getAttributes();
        e.layer = a.getLayer();
        e.colour = a.getColor();
        e.paperSpace = a.isInPaperSpace();
        double dir[3] = {0, 0, 1};
        getExtrusion()->getDirection(dir);
        if (finite({dir[0], dir[1], dir[2], getExtrusion()->getElevation()}))
            e.ocs = {dir[0], dir[1], dir[2], getExtrusion()->getElevation()};
        e.shape = std::forward<T>(shape);
        return e;
    }

    SplineEntity* pendingSpline() {
        return pending_ ? std::get_if<SplineEntity>(&pending_->shape) : nullptr;
    }

    void flush() {
        if (!pending_) return;
        Entity e = std::move(*pending_);
        pending_.reset();
        store(std::move(e));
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

    Drawing& d_;
    std::vector<Entity>* block_ = nullptr;
    std::vector<Entity> discard_;
    std::string recordType_;
    std::optional<Entity> pending_;
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };

}  // namespace

bool isReadEntityType(std::string_view t) {
    return t == "LINE" || t == "ARC" || t == "CIRCLE" || t == "ELLIPSE" || t == "LWPOLYLINE" ||
           t == "POLYLINE" || t == "SPLINE" || t == "INSERT";
}

namespace {

bool isKeptEntity(std::string_view t) {
    return t == "LINE" || t == "ARC" || t == "CIRCLE" || t == "ELLIPSE" || t == "LWPOLYLINE" ||
           t == "POLYLINE" || t == "VERTEX" || t == "SEQEND" || t == "SPLINE" || t == "INSERT";
}

// Groups of a record that dxflib needs: everything below 300 except handles
// and subclass / application markers (no extended data, no comments).
bool isKeptCode(int code) {
    return code > 0 && code < 300 && code != 5 && code != 100 && code != 102;
}

int toInt(std::string_view s) {
    int v = 0;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000; ++i)
        v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

// Filters and repairs the group stream into clean ASCII DXF for dxflib.
class Feeder {
public:
    Feeder(std::string& out, std::vector<std::pair<std::string, std::size_t>>& types)
        : out_(out), types_(types) {}

    // Returns false once the EOF marker was seen.
    bool group(int code, std::string_view value) {
        if (code == 0) {
            endRecord();
            const std::string type = nameKey(value);
            if (type == "EOF") return false;
            startRecord(type);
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
                if (keepVariable_) emit(9, "$INSUNITS");
            } else if (keepVariable_ && code == 70) {
                emit(70, value);
                keepVariable_ = false;
            }
            return true;
        }
        if (keep_ && isKeptCode(code)) record_.emplace_back(code, std::string(value));
        return true;
    }

    // A record the input stops in the middle of (no code 0 after it) is
    // dropped: a cut-off file would otherwise end with a half-read entity.
    void finish(bool reachedEof) {
        if (!reachedEof) keep_ = false;
        endRecord();
        closeBlock();
        emitZero("EOF");
    }

private:
    void startRecord(const std::string& type) {
        record_.clear();
        keep_ = false;
        type_ = type;
        if (type == "SECTION") {
            closeBlock();
            expectSectionName_ = true;
            section_ = Section::None;
            return;
        }
        if (type == "ENDSEC") {
            closeBlock();
            section_ = Section::None;
            return;
        }
        switch (section_) {
            case Section::Header:
            case Section::Other:
                return;
            case Section::Tables:
                keep_ = type == "LAYER";
                return;
            case Section::Entities:
                if (type != "VERTEX" && type != "SEQEND" && type != "ATTRIB") countType(type);
                [[fallthrough]];
            case Section::None:
            case Section::Blocks:
                keep_ = type == "BLOCK" || type == "ENDBLK" || isKeptEntity(type);
                return;
        }
    }

    void endRecord() {
        if (!keep_) return;
        keep_ = false;
        if (type_ == "LWPOLYLINE") {
            emitLwPolyline();
        } else if (type_ == "SPLINE") {
            emitSpline();
        } else if (type_ == "VERTEX") {
            // Frame points of a spline-fitted polyline are not on the curve.
            int flags = 0;
            for (const auto& [c, v] : record_)
                if (c == 70) flags = toInt(v);
            if ((polylineFlags_ & 4) && (flags & 16)) return;
            emitRecord();
        } else {
            if (type_ == "POLYLINE") {
                polylineFlags_ = 0;
                for (const auto& [c, v] : record_)
                    if (c == 70) polylineFlags_ = toInt(v);
            }
            if (type_ == "BLOCK") blockOpen_ = true;
            if (type_ == "ENDBLK") blockOpen_ = false;
            emitRecord();
        }
    }

    void emitRecord() {
        emitZero(type_);
        for (const auto& [c, v] : record_) emit(c, v);
    }

    // Vertex count first (dxflib sizes its array by it and restarts the
    // vertex list when it comes), then the vertices; a bulge before the
    // first vertex has no vertex to belong to.
    void emitLwPolyline() {
        int count = 0;
        for (const auto& [c, v] : record_)
            if (c == 10) ++count;
        emitZero(type_);
        for (const auto& [c, v] : record_)
            if (c != 10 && c != 20 && c != 30 && c != 40 && c != 41 && c != 42 && c != 90 &&
                c != 91)
                emit(c, v);
        emit(90, std::to_string(count));
        bool seenVertex = false;
        for (const auto& [c, v] : record_) {
            if (c == 10) seenVertex = true;
            if ((c == 10 || c == 20 || c == 42) && seenVertex) emit(c, v);
        }
    }

    // Knot, control point and fit point counts as present, before the data.
    void emitSpline() {
        int knots = 0, control = 0, fit = 0;
        for (const auto& [c, v] : record_) {
            knots += c == 40;
            control += c == 10;
            fit += c == 11;
        }
        auto isData = [](int c) {
            return c == 40 || c == 41 || c == 10 || c == 20 || c == 30 || c == 11 || c == 21 ||
                   c == 31 || c == 72 || c == 73 || c == 74;
        };
        emitZero(type_);
        for (const auto& [c, v] : record_)
            if (!isData(c)) emit(c, v);
        emit(72, std::to_string(knots));
        emit(73, std::to_string(control));
        emit(74, std::to_string(fit));
        bool seenControl = false, seenFit = false;
        for (const auto& [c, v] : record_) {
            if (c == 10) seenControl = true;
            if (c == 11) seenFit = true;
            if (c == 40 || c == 41 || ((c == 10 || c == 20 || c == 30) && seenControl) ||
                ((c == 11 || c == 21 || c == 31) && seenFit))
                emit(c, v);
        }
    }

    // A block left open by a missing ENDBLK ends with its section.
    void closeBlock() {
        if (!blockOpen_) return;
        blockOpen_ = false;
        emitZero("ENDBLK");
    }

    void emitZero(const std::string& type) {
        emit(0, type);
        emit(999, type);
    }

    void emit(int code, std::string_view value) {
        out_ += std::to_string(code);
        out_ += '\n';
        out_ += value;
        out_ += '\n';
    }

    void countType(const std::string& type) {
        for (auto& [name, n] : types_)
            if (name == type) {
                ++n;
                return;
            }
        if (types_.size() < 200) types_.emplace_back(type, 1);  // a hostile file's names end here
    }

    std::string& out_;
    std::vector<std::pair<std::string, std::size_t>>& types_;
    Section section_ = Section::None;
    bool expectSectionName_ = false;
    bool keepVariable_ = false;
    bool keep_ = false;
    bool blockOpen_ = false;
    int polylineFlags_ = 0;
    std::string type_;
    std::vector<std::pair<int, std::string>> record_;
};

}  // namespace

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

    std::string clean;
    clean.reserve(text.size() / 2);
    {
        Feeder feeder(clean, inf.entityTypes);
        GroupTokenizer tokens(text);
        int code = 0;
        std::string_view value;
        while (tokens.next(code, value)) {
            ++inf.groups;
            if (!feeder.group(code, value)) {
                inf.reachedEof = true;
                break;
            }
        }
        feeder.finish(inf.reachedEof);
    }
    transcoded.clear();
    transcoded.shrink_to_fit();

    Builder builder(drawing);
    try {
        DL_Dxf dxf;
        std::istringstream stream(std::move(clean));
        dxf.in(stream, &builder);
    } catch (const std::exception&) {
        // Keep what was read before the damage.
    }
    builder.finish();
    return drawing;
}

}  // namespace lasmira::dxf
