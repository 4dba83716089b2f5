#include "document/native_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <string>

#include "document/layer_file.h"
#include "geometry/file_bytes.h"
#include "model/bytes.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

constexpr char Magic[4] = {'S', 'L', 'X', 'Q'};
constexpr std::size_t LayerTableOffset = 4;
constexpr std::size_t ExtentOffset = 340;
constexpr std::size_t RecordsPositionOffset = 372;
constexpr std::size_t MarkerOffset = 374;
constexpr std::size_t RootOrderOffset = 375;

// Fixed part of a shape record after its tag: type, Flags, Layer, Pen,
// PointCount, bounding box.
constexpr std::size_t ShapeFixedSize = 1 + 1 + 1 + 1 + 4 + 32;
// Fixed part of an engraving object record after its tag: Flags,
// ServiceByte, Layer, Pen, ServiceData, ScanOriginY, MemberCount.
constexpr std::size_t EngraveFixedSize = 1 + 1 + 1 + 1 + 8 + 8 + 4;

const char* const KindNames[] = {"Polyline", "Line", "Spline", "Circle", "Arc", "Ellipse"};
const char* const KindUpper[] = {"POLYLINE", "LINE", "SPLINE", "CIRCLE", "ARC", "ELLIPSE"};

void putShape(ByteWriter& w, const Shape& s) {
    std::uint8_t flags = s.Flags;
    std::uint8_t pen = s.Pen;
    if (flags & ShapeSelected) {
        flags = static_cast<std::uint8_t>(flags & ~ShapeSelected);
        pen = penFor(s.Layer, flags);
    }
    const std::int32_t n = std::max<std::int32_t>(s.PointCount, 0);
    w.u8(NativeShapeTag);
    w.u8(nativeTypeCode(s.Kind));
    w.u8(flags);
    w.u8(s.Layer);
    w.u8(pen);
    w.i32(n);
    w.f64(s.MaxX);
    w.f64(s.MinX);
    w.f64(s.MaxY);
    w.f64(s.MinY);
    // Exactly n + 1 points, whatever the vertex table holds.
    const std::size_t want = static_cast<std::size_t>(n) + 1;
    const std::size_t have = std::min(want, s.Points.size());
    for (std::size_t i = 0; i < have; ++i) {
        w.f64(s.Points[i].X);
        w.f64(s.Points[i].Y);
    }
    for (std::size_t i = have; i < want; ++i) {
        w.f64(0.0);
        w.f64(0.0);
    }
}

// Everything the decoder needs besides the data.
struct Reader {
    Workspace& ws;
    ByteReader& r;
    std::int32_t base;
    NativeReadSummary& summary;
};

// Keeps what was read usable by the rest of the program: the engraving
// nibble of a shape's layer names engraving layers 0..2 only, and a pen
// outside the twelve layer pens is recomputed by the pen rule.
void sanitiseShape(Shape& s) {
    if ((s.Layer >> 4) > 3) s.Layer = static_cast<std::uint8_t>(s.Layer & 0x0F);
    if (s.Pen > 11) s.Pen = penFor(s.Layer, s.Flags);
}

// Reads a shape record after its 0xAA tag. False when the record does not
// fit in the rest of the data (nothing is appended then).
bool readShape(Reader& rd, bool mix) {
    ByteReader& r = rd.r;
    if (r.remaining() < ShapeFixedSize) return false;
    Shape s;
    s.Kind = nativeKindName(r.u8());
    s.Flags = static_cast<std::uint8_t>(r.u8() & ~ShapeSelected);
    s.Layer = r.u8();
    s.Pen = r.u8();
    const std::int32_t n = r.i32();
    s.MaxX = r.f64();
    s.MinX = r.f64();
    s.MaxY = r.f64();
    s.MinY = r.f64();
    if (n < 0) return false;
    const std::size_t points = static_cast<std::size_t>(n) + 1;
    if (points > r.remaining() / 16) return false;
    s.PointCount = n;
    s.Points.resize(points);
    for (PointD& p : s.Points) {
        p.X = r.f64();
        p.Y = r.f64();
    }
    sanitiseShape(s);

    Document& doc = rd.ws.Doc;
    doc.Shapes.push_back(std::move(s));
    const std::int32_t index = doc.ShapeCount();
    const Shape& added = doc.Shapes.back();
    if (mix) {
        doc.appendGroup(MixLayer, index);
        const NodeId mixNode = rd.ws.Tree.find(cuttingLayerKey(MixLayer));
        if (mixNode != NoNode)
            rd.ws.Tree.add(mixNode, shapeKey(index), shapeText(added, index),
                           shapeTreeImage(added.Flags));
    } else {
        doc.appendGroup(added.Layer & 7, index);
        addShapeNode(rd.ws.Tree, doc, index);
    }
    ++rd.summary.ShapesRead;
    return true;
}

// Reads an engraving object record after its 0xA0 tag. Member entries are
// ordinals of the file's shape records: they become indices by adding the
// index of the last shape before reading. An entry 0 (a member that was not
// written) stays 0 rather than pointing at an unrelated shape of the
// document read into.
bool readEngraveObject(Reader& rd, bool mixRoot) {
    ByteReader& r = rd.r;
    if (r.remaining() < EngraveFixedSize) return false;
    EngraveObject e;
    e.Flags = static_cast<std::uint8_t>(r.u8() & ~0x04);
    e.ServiceByte = r.u8();
    e.Layer = r.u8();
    e.Pen = r.u8();
    for (auto& b : e.ServiceData) b = r.u8();
    e.ScanOriginY = r.f64();
    const std::int32_t m = r.i32();
    if (m < 0) return false;
    const std::size_t entries = static_cast<std::size_t>(m) + 1;
    if (entries > r.remaining() / 4) return false;
    e.MemberCount = m;
    e.Members.resize(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        const std::int32_t q = r.i32();
        // In 64 bits: an entry near the largest ordinal would overflow once
        // the drawing's count is added; such an entry names no shape and
        // becomes 0 like any other out-of-range entry.
        const std::int64_t index = static_cast<std::int64_t>(rd.base) + q;
        e.Members[k] = (k == 0 || q < 1 || index > std::numeric_limits<std::int32_t>::max())
                           ? 0
                           : static_cast<std::int32_t>(index);
    }
    if (e.Layer < FirstEngravingEntry || e.Layer > 10) e.Layer = FirstEngravingEntry;
    if (e.Pen > 11) e.Pen = e.Layer;

    Document& doc = rd.ws.Doc;
    doc.EngraveObjects.push_back(std::move(e));
    const std::int32_t index = doc.EngraveObjectCount();
    const NodeId parent = mixRoot ? rd.ws.Tree.find("O3")
                                  : rd.ws.Tree.find(engravingLayerKey(doc.EngraveObjects.back().Layer));
    if (parent != NoNode)
        rd.ws.Tree.add(parent, "V" + std::to_string(index), "Engraving" + std::to_string(index),
                       "S5");
    ++rd.summary.EngraveObjectsRead;
    return true;
}

void readRecords(Reader& rd) {
    ByteReader& r = rd.r;
    while (!r.atEnd()) {
        const std::uint8_t tag = r.u8();
        bool ok = true;
        switch (tag) {
        case NativeShapeTag:
            ok = readShape(rd, false);
            break;
        case NativeEngraveTag:
            ok = readEngraveObject(rd, false);
            break;
        case NativeMixPrefix: {
            if (r.atEnd()) break;
            const std::uint8_t next = r.u8();
            if (next == NativeShapeTag)
                ok = readShape(rd, true);
            else if (next == NativeEngraveTag)
                ok = readEngraveObject(rd, true);
            break;
        }
        case NativeEndTag:
            if (r.remaining() < 4) {
                r.skip(r.remaining());
                break;
            }
            if (r.u32() == NativeEndValue) {
                rd.summary.EndRecordSeen = true;
                return;
            }
            break;
        default:
            break;  // unknown byte: resynchronise on the next known tag
        }
        if (!ok) {
            rd.summary.Truncated = true;
            return;
        }
    }
}

}  // namespace

std::uint8_t nativeTypeCode(const std::string& kind) {
    std::string upper = kind;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::uint8_t i = 0; i < 6; ++i)
        if (upper == KindUpper[i]) return static_cast<std::uint8_t>(i + 1);
    return 1;
}

const char* nativeKindName(std::uint8_t code) {
    return (code >= 1 && code <= 6) ? KindNames[code - 1] : "";
}

std::vector<std::uint8_t> encodeNativeFile(const Document& doc, const LayerTable& layers,
                                           const RootOrderBytes& rootOrder) {
    ByteWriter w;
    std::size_t estimate = NativeRecordsOffset + 5;
    for (const Shape& s : doc.Shapes) estimate += 42 + 16 * s.Points.size();
    w.data().reserve(estimate);

    for (char c : Magic) w.u8(static_cast<std::uint8_t>(c));
    for (const LayerParams& p : layers) writeLayerParams(w, p);
    const Extent& x = doc.DrawingExtent;
    w.f64(x.MaxX);
    w.f64(x.MinX);
    w.f64(x.MaxY);
    w.f64(x.MinY);
    w.i16(NativeRecordsPosition);
    w.u8(NativeRootOrderMarker);
    for (std::uint8_t v : rootOrder) w.u8(v);
    w.padTo(NativeRecordsOffset);

    // ordinalOf[s]: the first ordinal (1-based position among the shape
    // records written) of shape s, 0 when it was not written.
    std::vector<std::int32_t> ordinalOf(doc.Shapes.size(), 0);
    std::int32_t ordinal = 0;
    for (int list = 0; list < GroupListCount; ++list) {
        const LayerGroups& lg = doc.Groups[static_cast<std::size_t>(list)];
        const auto groups =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)),
                                  lg.Groups.size());
        for (std::size_t g = 0; g < groups; ++g) {
            const ShapeGroup& grp = lg.Groups[g];
            const auto members =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)),
                                      grp.Members.size());
            for (std::size_t i = 0; i < members; ++i) {
                const std::int32_t s = grp.Members[i];
                if (s < 1 || s > doc.ShapeCount()) continue;
                const Shape& shape = doc.Shapes[static_cast<std::size_t>(s)];
                if (shape.Flags & ShapeDeleted) continue;
                ++ordinal;
                auto& first = ordinalOf[static_cast<std::size_t>(s)];
                if (first == 0) first = ordinal;
                if (list == MixLayer) w.u8(NativeMixPrefix);
                putShape(w, shape);
            }
        }
    }

    for (std::int32_t e = 1; e <= doc.EngraveObjectCount(); ++e) {
        const EngraveObject& o = doc.EngraveObjects[static_cast<std::size_t>(e)];
        if (o.Flags & 0x01) continue;
        w.u8(NativeEngraveTag);
        w.u8(static_cast<std::uint8_t>(o.Flags & ~0x04));
        w.u8(o.ServiceByte);
        w.u8(o.Layer);
        w.u8(o.Pen);
        for (std::uint8_t b : o.ServiceData) w.u8(b);
        w.f64(o.ScanOriginY);
        const std::int32_t m = std::max<std::int32_t>(o.MemberCount, 0);
        w.i32(m);
        w.i32(0);
        for (std::int32_t k = 1; k <= m; ++k) {
            std::int32_t q = 0;
            if (static_cast<std::size_t>(k) < o.Members.size()) {
                const std::int32_t s = o.Members[static_cast<std::size_t>(k)];
                if (s >= 1 && static_cast<std::size_t>(s) < ordinalOf.size())
                    q = ordinalOf[static_cast<std::size_t>(s)];
            }
            w.i32(q);
        }
    }

    w.u8(NativeEndTag);
    w.u32(NativeEndValue);
    return std::move(w.data());
}

bool writeNativeFile(const std::filesystem::path& path, const Workspace& ws) {
    const std::vector<std::uint8_t> bytes = encodeNativeFile(ws.Doc, ws.Layers, ws.Config.RootOrder);
    return replaceFileContents(path, bytes);
}

NativeReadSummary decodeNativeFile(Workspace& ws, std::span<const std::uint8_t> data) {
    NativeReadSummary summary;
    if (data.size() < sizeof Magic || !std::equal(Magic, Magic + 4, data.begin())) return summary;
    summary.Recognised = true;
    // Without the records position there is nothing to read: a header cut
    // short changes nothing.
    if (data.size() < MarkerOffset) {
        summary.Truncated = true;
        return summary;
    }

    ByteReader r(data.data(), data.size());
    r.seek(LayerTableOffset);
    LayerTable table{};
    for (LayerParams& p : table) p = readLayerParams(r);
    r.seek(ExtentOffset);
    Extent extent;
    extent.MaxX = r.f64();
    extent.MinX = r.f64();
    extent.MaxY = r.f64();
    extent.MinY = r.f64();
    r.seek(RecordsPositionOffset);
    const std::int16_t recordsPosition = r.i16();

    Document& doc = ws.Doc;
    const std::int32_t base = doc.ShapeCount();
    const std::size_t firstNewObject = doc.EngraveObjects.size();

    ws.Tree.beginBatch();
    if (base == 0 && doc.BitmapCount() == 0) {
        ws.Layers = table;
        doc.DrawingExtent = extent;
        if (data.size() >= RootOrderOffset + 3 && data[MarkerOffset] == NativeRootOrderMarker) {
            const RootOrderBytes order{data[RootOrderOffset], data[RootOrderOffset + 1],
                                       data[RootOrderOffset + 2]};
            ws.Config.RootOrder = validRootOrder(order);
            clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
        }
    }

    if (recordsPosition >= 1 && static_cast<std::size_t>(recordsPosition - 1) <= data.size()) {
        r.seek(static_cast<std::size_t>(recordsPosition - 1));
        Reader rd{ws, r, base, summary};
        readRecords(rd);
    }

    // Member entries that name no shape of the document (ordinals beyond the
    // file's shape records) become 0, the "member not written" entry.
    const std::int32_t count = doc.ShapeCount();
    for (std::size_t e = firstNewObject; e < doc.EngraveObjects.size(); ++e)
        for (std::int32_t& m : doc.EngraveObjects[e].Members)
            if (m < 0 || m > count) m = 0;
    ws.Tree.endBatch();
    return summary;
}

NativeReadSummary readNativeFile(const std::filesystem::path& path, Workspace& ws) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return {};
    return decodeNativeFile(ws, bytes);
}

bool replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    return writeFileReplacing(path, bytes);
}

bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
    return true;
}

}  // namespace lasmira
