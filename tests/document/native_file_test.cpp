/*
 * Tests the native drawing format: a 499-byte header followed by tagged shape and engraving
 * records and an end record. An Out helper lays down the expected bytes by hand, and a Sample
 * document covers every kind of record. The writer emits live shapes group by group in cutting
 * order, with Mix-layer shapes prefixed and engraving members turned into ordinals. The reader
 * appends into a Workspace and renumbers ordinals past the shapes already there. It tolerates
 * noise, bad counts, ordinals out of range and layers or pens out of range. The last tests cover
 * writing over an existing file.
 */
#include "document/native_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/tree_layout.h"

#ifdef __linux__
#include <csignal>
#include <sys/resource.h>
#endif

namespace lasmira {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes written out by hand from the file's definition.
struct Out {
    Bytes b;
    // Each writer returns the builder itself, so a whole record can be chained in one expression.
    Out& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // The low byte goes first; the high byte is the value shifted right by 8.
    Out& le16(std::uint16_t v) { return u8(v & 0xFF).u8(static_cast<std::uint8_t>(v >> 8)); }
    Out& le32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Out& le64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // bit_cast keeps the exact IEEE bits, so NaN payloads and negative zero are written unchanged.
    Out& f32(float v) { return le32(std::bit_cast<std::uint32_t>(v)); }
    Out& f64(double v) { return le64(std::bit_cast<std::uint64_t>(v)); }
    Out& ascii(const char* s) {
        while (*s) u8(static_cast<std::uint8_t>(*s++));
        return *this;
    }
    Out& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Out& append(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

LayerTable distinctTable() {
    LayerTable t{};
    for (int i = 0; i < LayerEntryCount; ++i) {
        LayerParams& p = t[static_cast<std::size_t>(i)];
        p.Accel = 1.5f + static_cast<float>(i);
        p.StartSpeed = 10.25f + static_cast<float>(i);
        p.MaxSpeed = 200.0f + static_cast<float>(i);
        p.Color = 0x010203 * (i + 1);
        p.Density = 100 + i;
        p.LaserOnLead = static_cast<std::uint8_t>(i + 1);
        p.LaserOffDelay = static_cast<std::uint8_t>(i + 2);
        p.Power1 = static_cast<std::uint8_t>(i + 3);
        p.Power2 = static_cast<std::uint8_t>(i + 4);
        p.Power1B = static_cast<std::uint8_t>(i + 5);
        p.Power2B = static_cast<std::uint8_t>(i + 6);
        p.Mode = static_cast<std::uint8_t>(i & 1);
        p.NoOutput = static_cast<std::uint8_t>((i >> 1) & 1);
    }
    return t;
}

// The header as the format defines it, records position and root order given.
Out header(const LayerTable& t, const Extent& x, std::int16_t recordsPosition,
           const RootOrderBytes& order) {
    // Layout: four magic bytes (0 to 3), twelve 28-byte layer records (4 to 339), four doubles for
    // the extent (340 to 371), the records position (372 to 373), a marker byte (374), three root
    // order bytes (375 to 377) and 121 zeros. That is 499 bytes in all.
    Out o;
    o.ascii("SLXQ");
    for (const LayerParams& p : t) {
        o.f32(p.Accel).f32(p.StartSpeed).f32(p.MaxSpeed);
        o.le32(static_cast<std::uint32_t>(p.Color)).le32(static_cast<std::uint32_t>(p.Density));
        o.u8(p.LaserOnLead).u8(p.LaserOffDelay).u8(p.Power1).u8(p.Power2);
        o.u8(p.Power1B).u8(p.Power2B).u8(p.Mode).u8(p.NoOutput);
    }
    o.f64(x.MaxX).f64(x.MinX).f64(x.MaxY).f64(x.MinY);
    // The position counts from 1, so 500 names index 499, the first byte after the header; the
    // decoy test depends on this.
    o.le16(static_cast<std::uint16_t>(recordsPosition));
    // The marker byte at index 374 tells the reader that the three bytes after it are a root
    // order.
    o.u8(0x8C).u8(order[0]).u8(order[1]).u8(order[2]);
    o.zeros(121);
    return o;
}

// Five bytes; the reader stops here and ignores anything after them.
Out& endRecord(Out& o) { return o.u8(0xFF).u8(0x00).u8(0x44).u8(0x4E).u8(0x45); }

struct ShapeFields {
    std::uint8_t type, flags, layer, pen;
    std::vector<PointD> points;  // element 0 is the segment cache
    Extent box;
};

// Tag byte, type, flags, layer and pen come first, then the count, then the box as MaxX, MinX,
// MaxY, MinY, then every point as X and Y.
Out& shapeRecord(Out& o, const ShapeFields& s) {
    o.u8(0xAA).u8(s.type).u8(s.flags).u8(s.layer).u8(s.pen);
    // The count excludes element 0, yet element 0 is still written among the points, so a shape
    // with n drawn points takes 16 * (n + 1) bytes.
    o.le32(static_cast<std::uint32_t>(s.points.size() - 1));
    o.f64(s.box.MaxX).f64(s.box.MinX).f64(s.box.MaxY).f64(s.box.MinY);
    for (const PointD& p : s.points) o.f64(p.X).f64(p.Y);
    return o;
}

Out& engraveRecord(Out& o, std::uint8_t flags, std::uint8_t service, std::uint8_t layer,
                   std::uint8_t pen, double originY, const std::vector<std::int32_t>& entries) {
    // Tag, flags, service byte, layer and pen, then eight service data bytes, the scan origin, the
    // member count and the member entries.
    o.u8(0xA0).u8(flags).u8(service).u8(layer).u8(pen);
    for (int i = 0; i < 8; ++i) o.u8(static_cast<std::uint8_t>(0x10 + i));
    o.f64(originY);
    // As with shapes, the count leaves out entry 0 while entry 0 is still written.
    o.le32(static_cast<std::uint32_t>(entries.size() - 1));
    for (std::int32_t e : entries) o.le32(static_cast<std::uint32_t>(e));
    return o;
}

Shape makeShape(std::string kind, std::uint8_t flags, std::uint8_t layer, std::uint8_t pen,
                std::vector<PointD> pts) {
    Shape s;
    s.Kind = std::move(kind);
    s.Flags = flags;
    s.Layer = layer;
    s.Pen = pen;
    s.Points = std::move(pts);
    // PointCount is kept one below the vector's size, matching the element 0 convention the
    // records use.
    s.PointCount = static_cast<std::int32_t>(s.Points.size()) - 1;
    s.computeBounds();
    return s;
}

Extent boxOf(const Shape& s) { return {s.MaxX, s.MinX, s.MaxY, s.MinY}; }

void freshWorkspace(Workspace& ws) {
    // Shapes are then indexed from 1 (Shapes[1] is the first real shape after reset), and the tree
    // holds only the three roots in the default order.
    ws.Doc.reset();
    ws.Config.RootOrder = DefaultRootOrder;
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
}

std::string parentKey(const ObjectTree& t, const std::string& key) {
    // Returns an empty string for an unknown key or a root, so a missing node fails the comparison
    // rather than crashing.
    const NodeId n = t.find(key);
    if (n == NoNode || t.parent(n) == NoNode) return "";
    return t.node(t.parent(n)).Key;
}

// A document exercising every kind of record: shapes in two cutting layers
// and the Mix layer in their group order, a deleted shape, a selected one,
// and engraving objects (one deleted, one selected) whose members include the
// deleted shape.
struct Sample {
    Workspace ws;
    Sample() {
        freshWorkspace(ws);
        ws.Layers = distinctTable();
        ws.Doc.DrawingExtent = {300.5, -2.25, 150.0, 0.125};
        // The workspace's order differs from DefaultRootOrder, so the header must carry 3 1 2
        // rather than 1 2 3.
        ws.Config.RootOrder = {3, 1, 2};
        Document& d = ws.Doc;
        d.Shapes.push_back(makeShape("Line", 0, 2, 2, {{1, 4}, {0, 0}, {1, 2}}));            // 1
        d.Shapes.push_back(makeShape("Polyline", ShapeDeleted, 0, 0, {{0, 0}, {5, 5}, {6, 6}}));  // 2
        d.Shapes.push_back(makeShape("PolyLine", ShapeSelected | ShapeClosed, 0x10, 11,
                                     {{2, 3}, {0, 0}, {4, 0}, {4, 4}, {0, 0}}));          // 3
        d.Shapes.push_back(makeShape("arc", ShapeHidden | ShapeShielded, 1, 1,
                                     {{0.5, 0.25}, {-1, -1}, {-2, -3}}));                   // 4
        // Layer 0 lists shape 2 before shape 3, and shape 2 is deleted, so shape 3 is the first
        // record written; layer 2 and the Mix layer follow.
        d.appendGroup(0, 2);
        d.appendGroup(0, 3);
        d.appendGroup(2, 1);
        d.appendGroup(MixLayer, 4);
        auto object = [&](std::uint8_t flags, std::uint8_t layer, std::vector<std::int32_t> m) {
            EngraveObject e;
            e.Flags = flags;
            e.Layer = e.Pen = layer;
            e.ServiceByte = 0x5A;
            for (int i = 0; i < 8; ++i) e.ServiceData[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(0x10 + i);
            e.ScanOriginY = -7.5;
            e.MemberCount = static_cast<std::int32_t>(m.size());
            // Entry 0 comes before the members, so Members holds MemberCount + 1 values.
            e.Members = {0};
            e.Members.insert(e.Members.end(), m.begin(), m.end());
            d.EngraveObjects.push_back(e);
        };
        // Object 1 names shapes 3, 2 and 4, which become ordinals 1, 0 (deleted) and 3. Object 2
        // carries flag 0x01 and is not written. Object 3 carries flag 0x04, loses it on writing,
        // and its member 1 becomes ordinal 2.
        object(0, 9, {3, 2, 4});
        object(0x01, 8, {1});
        object(0x04, 10, {1});
    }
};

// The sample's bytes built from the definition: ordinals 1 = shape 3,
// 2 = shape 1, 3 = shape 4 (Mix); shape 2 is deleted and not written.
Bytes sampleBytes(const Sample& s) {
    const Document& d = s.ws.Doc;
    Out o = header(s.ws.Layers, d.DrawingExtent, 500, {3, 1, 2});
    const Shape& s3 = d.Shapes[3];
    // Shape 3 is written as type 1 with the selected bit dropped and pen 8 in place of its stored
    // pen 11.
    shapeRecord(o, {1, ShapeClosed, 0x10, 8, s3.Points, boxOf(s3)});  // deselected: pen by rule
    const Shape& s1 = d.Shapes[1];
    shapeRecord(o, {2, 0, 2, 2, s1.Points, boxOf(s1)});
    const Shape& s4 = d.Shapes[4];
    // This byte marks the next shape as belonging to the Mix layer.
    o.u8(0x96);
    shapeRecord(o, {5, ShapeHidden | ShapeShielded, 1, 1, s4.Points, boxOf(s4)});
    // The deleted object 2 leaves no record, so the second record written is object 3 with flags
    // 0.
    engraveRecord(o, 0, 0x5A, 9, 9, -7.5, {0, 1, 0, 3});
    engraveRecord(o, 0, 0x5A, 10, 10, -7.5, {0, 2});
    return endRecord(o).b;
}

// ---------------------------------------------------------------------------
// Writing

TEST(NativeWriter, emptyDocumentIsTheHeaderFollowedByTheEndRecord) {
    Workspace ws;
    freshWorkspace(ws);
    ws.Layers = distinctTable();
    ws.Doc.DrawingExtent = {600, 0, 400, 0};
    const Bytes bytes = encodeNativeFile(ws.Doc, ws.Layers, ws.Config.RootOrder);
    Out expected = header(ws.Layers, ws.Doc.DrawingExtent, 500, {1, 2, 3});
    EXPECT_EQ(bytes, endRecord(expected).b);
    // The header (499 bytes) plus the end record (5 bytes) makes 504.
    ASSERT_EQ(bytes.size(), 504u);
    // A few fields pinned as literal bytes.
    EXPECT_EQ(bytes[372], 0xF4);
    EXPECT_EQ(bytes[373], 0x01);
    EXPECT_EQ(bytes[374], 0x8C);
    EXPECT_EQ(Bytes(bytes.begin() + 340, bytes.begin() + 348),
              (Bytes{0, 0, 0, 0, 0, 0xC0, 0x82, 0x40}));  // MaxX 600.0
    EXPECT_EQ(Bytes(bytes.end() - 5, bytes.end()), (Bytes{0xFF, 0x00, 0x44, 0x4E, 0x45}));
}

TEST(NativeWriter, writesLiveShapesInCuttingOrderWithMixPrefixAndMemberOrdinals) {
    Sample s;
    EXPECT_EQ(encodeNativeFile(s.ws.Doc, s.ws.Layers, s.ws.Config.RootOrder), sampleBytes(s));
}

TEST(NativeWriter, typeCodeFollowsTheKindInAnyCase) {
    // The case of the kind is ignored; kinds with no code of their own, and the empty kind, fall
    // back to 1.
    const std::pair<const char*, int> cases[] = {
        {"Polyline", 1}, {"PolyLine", 1}, {"Line", 2},    {"SPLINE", 3}, {"Circle", 4},
        {"arc", 5},      {"Ellipse", 6},  {"Bezier", 1}, {"", 1}};
    for (const auto& [kind, code] : cases) EXPECT_EQ(nativeTypeCode(kind), code) << kind;
}

// ---------------------------------------------------------------------------
// Reading

TEST(NativeReader, readsEveryFieldIntoAnEmptyDocument) {
    Sample s;
    Workspace ws;
    freshWorkspace(ws);
    // Reading into an empty workspace takes the layers, the extent and the root order from the
    // header, unlike the append test below.
    const NativeReadSummary r = decodeNativeFile(ws, sampleBytes(s));
    EXPECT_TRUE(r.Recognised);
    EXPECT_TRUE(r.EndRecordSeen);
    EXPECT_FALSE(r.Truncated);

    EXPECT_EQ(ws.Layers, s.ws.Layers);
    EXPECT_EQ(ws.Doc.DrawingExtent, s.ws.Doc.DrawingExtent);
    EXPECT_EQ(ws.Config.RootOrder, (RootOrderBytes{3, 1, 2}));
    ASSERT_EQ(ws.Tree.childCount(NoNode), 3);
    // The roots are rebuilt in the file's order 3 1 2, so the first root's key is O3.
    EXPECT_EQ(ws.Tree.node(ws.Tree.childAt(NoNode, 0)).Key, "O3");

    const Document& d = ws.Doc;
    // Shape 2 was deleted and never written, so three shapes come back, numbered 1 to 3 in file
    // order.
    ASSERT_EQ(d.ShapeCount(), 3);
    const Shape& a = d.Shapes[1];  // was shape 3, selected
    EXPECT_EQ(a.Kind, "Polyline");
    EXPECT_EQ(a.Flags, ShapeClosed);
    EXPECT_EQ(a.Layer, 0x10);
    // The stored pen 8 is kept as read, and the selected bit is already gone from the file.
    EXPECT_EQ(a.Pen, 8);
    EXPECT_EQ(a.PointCount, 4);
    EXPECT_EQ(a.Points, s.ws.Doc.Shapes[3].Points);
    EXPECT_EQ(boxOf(a), boxOf(s.ws.Doc.Shapes[3]));
    EXPECT_EQ(d.Shapes[2].Kind, "Line");
    EXPECT_EQ(d.Shapes[2].Points, s.ws.Doc.Shapes[1].Points);
    // Type code 5 reads back as Arc, capitalised, whatever case the original kind used.
    EXPECT_EQ(d.Shapes[3].Kind, "Arc");
    EXPECT_EQ(d.Shapes[3].Flags, ShapeHidden | ShapeShielded);

    // One group per shape: the cutting order survives, the grouping does not.
    EXPECT_EQ(d.Groups[0].LastGroup, 0);
    EXPECT_EQ(d.Groups[0].Groups[0].Members, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(d.Groups[2].Groups[0].Members, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(d.Groups[MixLayer].Groups[0].Members, (std::vector<std::int32_t>{3}));
    // Each shape's tree node hangs under its layer's node: P1 and P2 under cutting layers 0 and 2,
    // and the Mix shape under C8.
    EXPECT_EQ(parentKey(ws.Tree, "P1"), "C0");
    EXPECT_EQ(parentKey(ws.Tree, "P2"), "C2");
    EXPECT_EQ(parentKey(ws.Tree, "P3"), "C8");
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P3")).Text, "Arc3");
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("P3")).Image, "S6");

    ASSERT_EQ(d.EngraveObjectCount(), 2);
    // Engraving objects also count from 1, so index 1 is the first record read.
    const EngraveObject& e = d.EngraveObjects[1];
    EXPECT_EQ(e.Layer, 9);
    EXPECT_EQ(e.ServiceByte, 0x5A);
    EXPECT_EQ(e.ServiceData[7], 0x17);
    EXPECT_EQ(e.ScanOriginY, -7.5);
    EXPECT_EQ(e.MemberCount, 3);
    // The deleted member refers to shape 0.
    EXPECT_EQ(e.Members, (std::vector<std::int32_t>{0, 1, 0, 3}));
    // Flag 0x04 was cleared when writing, so the second object reads back with flags 0.
    EXPECT_EQ(d.EngraveObjects[2].Flags, 0);
    EXPECT_EQ(parentKey(ws.Tree, "V1"), "E9");
    EXPECT_EQ(ws.Tree.node(ws.Tree.find("V2")).Text, "Engraving2");
    EXPECT_EQ(parentKey(ws.Tree, "V2"), "E10");
}

TEST(NativeReader, writingWhatWasReadGivesTheSameBytes) {
    Sample s;
    const Bytes first = sampleBytes(s);
    Workspace ws;
    freshWorkspace(ws);
    decodeNativeFile(ws, first);
    // What was read encodes to the same bytes, so neither direction drops or changes a field of
    // the sample.
    EXPECT_EQ(encodeNativeFile(ws.Doc, ws.Layers, ws.Config.RootOrder), first);
}

TEST(NativeReader, appendsAfterExistingShapesAndIgnoresTheHeader) {
    Sample s;
    Workspace ws;
    freshWorkspace(ws);
    // Ten shapes already in the drawing mean the file's ordinals 1 to 3 become 11 to 13.
    for (int i = 0; i < 10; ++i) {
        ws.Doc.Shapes.push_back(makeShape("Line", 0, 0, 0, {{}, {0, 0}, {1, 1}}));
        ws.Doc.appendGroup(0, ws.Doc.ShapeCount());
    }
    const LayerTable before = ws.Layers;
    ws.Doc.DrawingExtent = {1, 2, 3, 4};
    decodeNativeFile(ws, sampleBytes(s));

    // Appending leaves the header alone: layers, extent and root order stay as they were before
    // the read.
    EXPECT_EQ(ws.Layers, before);
    EXPECT_EQ(ws.Doc.DrawingExtent, (Extent{1, 2, 3, 4}));
    EXPECT_EQ(ws.Config.RootOrder, DefaultRootOrder);
    ASSERT_EQ(ws.Doc.ShapeCount(), 13);
    EXPECT_EQ(ws.Doc.Shapes[11].Points, s.ws.Doc.Shapes[3].Points);
    // The first record read, at ordinal 1, is now shape 11 and gets its own group at the end of
    // layer 0.
    EXPECT_EQ(ws.Doc.Groups[0].Groups.back().Members, (std::vector<std::int32_t>{11}));
    EXPECT_EQ(parentKey(ws.Tree, "P13"), "C8");
    // Ordinals 1 and 3 become 11 and 13; the entry of the deleted member
    // stays 0 instead of naming shape 10 of the earlier drawing.
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Members, (std::vector<std::int32_t>{0, 11, 0, 13}));
}

TEST(NativeReader, engravingObjectUnderTheMixRootKeepsZeroEntries) {
    Workspace ws;
    freshWorkspace(ws);
    ws.Doc.Shapes.push_back(makeShape("Line", 0, 0, 0, {{}, {0, 0}, {1, 1}}));
    ws.Doc.appendGroup(0, 1);
    Out o = header(distinctTable(), {}, 500, {1, 2, 3});
    // Type 2 on layer 3, pen 3, with a box of 2 0 2 0.
    shapeRecord(o, {2, 0, 3, 3, {{}, {0, 0}, {2, 2}}, {2, 0, 2, 0}});
    o.u8(0x96);
    // Entry 1 is 0 and stays 0, while ordinal 1 becomes 2 because one shape was already in the
    // drawing.
    engraveRecord(o, 0x05, 0, 8, 8, 0.0, {0, 0, 1});
    endRecord(o);
    decodeNativeFile(ws, o.b);
    ASSERT_EQ(ws.Doc.EngraveObjectCount(), 1);
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Members, (std::vector<std::int32_t>{0, 0, 2}));
    // Flag 0x04 is dropped on reading and flag 0x01 is kept.
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Flags, 0x01);  // selected bit cleared
    // An object that follows the Mix prefix hangs under a root node (O3 here) instead of an
    // engraving layer node.
    EXPECT_EQ(parentKey(ws.Tree, "V1"), "O3");
}

TEST(NativeReader, honoursARecordsPositionOtherThan500) {
    // A complete decoy record sits at position 500; the header points past it.
    Out decoy;
    shapeRecord(decoy, {2, 0, 0, 0, {{}, {9, 9}, {8, 8}}, {}});
    // The position counts from 1, so 500 plus the decoy's size points at the first byte after the
    // decoy.
    const auto position = static_cast<std::int16_t>(500 + decoy.b.size());
    Out o = header(distinctTable(), {}, position, {1, 2, 3});
    o.append(decoy.b);
    shapeRecord(o, {4, 0, 6, 6, {{}, {1, 1}, {2, 2}, {1, 1}}, {}});
    endRecord(o);
    Workspace ws;
    freshWorkspace(ws);
    decodeNativeFile(ws, o.b);
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    // Only the real record is read: type 4 is a Circle on layer 6, and the decoy at 500 is
    // skipped.
    EXPECT_EQ(ws.Doc.Shapes[1].Kind, "Circle");
    EXPECT_EQ(ws.Doc.Shapes[1].Layer, 6);
}

TEST(NativeReader, typeCodesNameTheKindAndUnknownCodesLeaveItEmpty) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {1, "Polyline"}, {2, "Line"}, {3, "Spline"}, {4, "Circle"},
        {5, "Arc"},      {6, "Ellipse"}, {7, ""},    {0, ""}};
    Out o = header(distinctTable(), {}, 500, {1, 2, 3});
    // Every case is one record of type code, flags 0, layer 1, pen 1, the cache point, then (0, 0)
    // and (3, 4).
    for (const auto& [code, name] : cases)
        shapeRecord(o, {code, 0, 1, 1, {{}, {0, 0}, {3, 4}}, {3, 0, 4, 0}});
    endRecord(o);
    Workspace ws;
    freshWorkspace(ws);
    decodeNativeFile(ws, o.b);
    ASSERT_EQ(ws.Doc.ShapeCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Shape& s = ws.Doc.Shapes[i + 1];
        // Unknown codes 7 and 0 still produce a shape, with the points and box read as usual.
        EXPECT_EQ(s.Kind, cases[i].second) << int(cases[i].first);
        EXPECT_EQ(s.PointCount, 2);
        EXPECT_EQ(s.Points[2], (PointD{3, 4}));
        EXPECT_EQ(s.MaxX, 3);
    }
}

TEST(NativeReader, skipsUnknownBytesAndStopsAtTheEndRecord) {
    Out o = header(distinctTable(), {}, 500, {1, 2, 3});
    // A 0x96 followed by an unknown byte makes no shape; both bytes are passed over.
    o.u8(0x01).u8(0x96).u8(0x42).u8(0x00);             // noise, a 0x96 before an unknown byte
    // A 0xFF not followed by the rest of the end record is treated as noise rather than as the
    // end.
    o.u8(0xFF).u8(0x01).u8(0x02).u8(0x03).u8(0x04);  // 0xFF without the end value
    shapeRecord(o, {2, 0, 0, 0, {{}, {0, 0}, {1, 0}}, {}});
    endRecord(o);
    // This record sits after the end record and must not be read.
    shapeRecord(o, {2, 0, 0, 0, {{}, {5, 5}, {6, 5}}, {}});  // stale bytes after the end
    Workspace ws;
    freshWorkspace(ws);
    const NativeReadSummary r = decodeNativeFile(ws, o.b);
    EXPECT_TRUE(r.EndRecordSeen);
    ASSERT_EQ(ws.Doc.ShapeCount(), 1);
    EXPECT_EQ(ws.Doc.Shapes[1].Points[2], (PointD{1, 0}));
}

TEST(NativeReader, withoutTheRootOrderMarkerTheRootsStayAsTheyWere) {
    Out o = header(distinctTable(), {}, 500, {3, 2, 1});
    // Index 374 holds the marker; with it cleared, the three root order bytes are ignored.
    o.b[374] = 0;
    endRecord(o);
    Workspace ws;
    freshWorkspace(ws);
    ws.Config.RootOrder = {2, 3, 1};
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
    decodeNativeFile(ws, o.b);
    EXPECT_EQ(ws.Config.RootOrder, (RootOrderBytes{2, 3, 1}));
    EXPECT_EQ(ws.Tree.node(ws.Tree.childAt(NoNode, 0)).Key, "O2");
    // Without the marker, the header's layers are still taken.
    EXPECT_EQ(ws.Layers, distinctTable());
}

TEST(NativeReader, dataWithoutTheMagicOrAWholeHeaderChangesNothing) {
    Out good = header(distinctTable(), {5, 6, 7, 8}, 500, {1, 2, 3});
    shapeRecord(good, {2, 0, 0, 0, {{}, {0, 0}, {1, 1}}, {}});
    endRecord(good);
    Bytes wrongMagic = good.b;
    wrongMagic[0] = 'X';
    // 300 bytes stops short of the 499-byte header, so even the layers are not read.
    const Bytes shortHeader(good.b.begin(), good.b.begin() + 300);
    for (const Bytes& data : {wrongMagic, shortHeader, Bytes{'S', 'L'}, Bytes{}}) {
        Workspace ws;
        freshWorkspace(ws);
        const NativeReadSummary r = decodeNativeFile(ws, data);
        EXPECT_EQ(ws.Doc.ShapeCount(), 0);
        EXPECT_EQ(ws.Layers, LayerTable{});
        EXPECT_EQ(ws.Doc.DrawingExtent, Extent{});
        EXPECT_EQ(r.ShapesRead, 0);
    }
}

// A count that the rest of the data cannot hold ends the reading there; the
// records before it stay and nothing is allocated for it.
TEST(NativeReader, countsBeyondTheDataEndTheReadingKeepingEarlierRecords) {
    Out prefix = header(distinctTable(), {}, 500, {1, 2, 3});
    shapeRecord(prefix, {2, 0, 0, 0, {{}, {0, 0}, {1, 1}}, {}});

    struct Case {
        const char* what;
        Bytes tail;
    };
    auto shapeWithCount = [](std::uint32_t n) {
        Out o;
        // The count n claims n + 1 points of 16 bytes each, but only the box and four points'
        // worth of zeros follow. Read as signed, 0xFFFFFFF0 is -16.
        o.u8(0xAA).u8(1).u8(0).u8(0).u8(0).le32(n).zeros(32 + 16 * 4);
        return o.b;
    };
    auto objectWithCount = [](std::uint32_t m) {
        Out o;
        // The 20 zero bytes are flags, service byte, layer, pen, service data and scan origin; the
        // 64 zeros hold 16 entries, far short of the count.
        o.u8(0xA0).zeros(4 + 8 + 8).le32(m).zeros(64);
        return o.b;
    };
    Bytes cutShape;
    {
        Out o;
        shapeRecord(o, {2, 0, 0, 0, {{}, {0, 0}, {1, 1}}, {}});
        // Dropping the last 3 bytes cuts the final point's Y value short.
        cutShape.assign(o.b.begin(), o.b.end() - 3);
    }
    const Case cases[] = {
        {"two billion vertices", shapeWithCount(2'000'000'000u)},
        {"negative vertex count", shapeWithCount(0xFFFFFFF0u)},
        {"two billion members", objectWithCount(2'000'000'000u)},
        {"negative member count", objectWithCount(0xFFFFFFFEu)},
        {"record cut short", cutShape},
        {"header of a record cut short", Bytes{0xAA, 1, 0, 0}},
        {"Mix record cut short", Bytes{0x96, 0xAA, 1}},
    };
    for (const Case& c : cases) {
        Out o = prefix;
        o.append(c.tail);
        Workspace ws;
        freshWorkspace(ws);
        const NativeReadSummary r = decodeNativeFile(ws, o.b);
        // Each tail ends the reading as truncated, yet the complete shape before it stays and no
        // engraving object is created.
        EXPECT_TRUE(r.Truncated) << c.what;
        EXPECT_EQ(ws.Doc.ShapeCount(), 1) << c.what;
        EXPECT_EQ(ws.Doc.EngraveObjectCount(), 0) << c.what;
    }
}

TEST(NativeReader, memberOrdinalsBeyondTheFilesShapesBecomeZero) {
    Out o = header(distinctTable(), {}, 500, {1, 2, 3});
    engraveRecord(o, 0, 0, 8, 8, 0.0, {0, 1, 5, -3});  // before any shape record
    shapeRecord(o, {2, 0, 0, 0, {{}, {0, 0}, {1, 1}}, {}});
    endRecord(o);
    Workspace ws;
    freshWorkspace(ws);
    decodeNativeFile(ws, o.b);
    // The file holds one shape, so ordinal 1 is kept while 5 and -3 name no shape and become 0;
    // this holds even though the record comes before the shape.
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Members, (std::vector<std::int32_t>{0, 1, 0, 0}));
}

// Read into a drawing that has shapes, an entry near the largest ordinal
// would overflow 32 bits once the drawing's count is added.
TEST(NativeReader, memberOrdinalsNearTheLargestIntegerBecomeZeroAfterExistingShapes) {
    for (const bool mixRoot : {false, true}) {
        SCOPED_TRACE(mixRoot);
        Out o = header(distinctTable(), {}, 500, {1, 2, 3});
        shapeRecord(o, {2, 0, 0, 0, {{}, {0, 0}, {1, 1}}, {}});
        if (mixRoot) o.u8(0x96);
        // With three shapes already present, adding 3 to these ordinals would pass 2147483647;
        // they become 0, and only ordinal 1 maps to 4.
        engraveRecord(o, 0, 0, 8, 8, 0.0, {0, 2147483647, 2147483646, 1, 2147483645});
        endRecord(o);
        Workspace ws;
        freshWorkspace(ws);
        for (int i = 0; i < 3; ++i) {
            ws.Doc.Shapes.push_back(makeShape("Line", 0, 0, 0, {{}, {0, 0}, {1, 1}}));
            ws.Doc.appendGroup(0, ws.Doc.ShapeCount());
        }
        decodeNativeFile(ws, o.b);
        ASSERT_EQ(ws.Doc.EngraveObjectCount(), 1);
        EXPECT_EQ(ws.Doc.EngraveObjects[1].Members, (std::vector<std::int32_t>{0, 0, 0, 4, 0}));
    }
}

// Layers and pens outside the tables the program indexes with them would
// reach past the twelve layer pens or the three engraving layers.
TEST(NativeReader, repairsLayersAndPensThatNameNoTableEntry) {
    Out o = header(distinctTable(), {}, 500, {1, 2, 3});
    // The high nibble 5 names no engraving layer, so the layer becomes 0x02 and the pen, 200,
    // becomes 2.
    shapeRecord(o, {2, 0, 0x52, 200, {{}, {0, 0}, {1, 1}}, {}});  // engraving nibble 5
    shapeRecord(o, {2, 0, 0x23, 9, {{}, {0, 0}, {1, 1}}, {}});    // valid: kept as stored
    shapeRecord(o, {2, 0, 0x23, 12, {{}, {0, 0}, {1, 1}}, {}});
    engraveRecord(o, 0, 0, 42, 99, 0.0, {0, 1});
    endRecord(o);
    Workspace ws;
    freshWorkspace(ws);
    decodeNativeFile(ws, o.b);
    ASSERT_EQ(ws.Doc.ShapeCount(), 3);
    EXPECT_EQ(ws.Doc.Shapes[1].Layer, 0x02);
    EXPECT_EQ(ws.Doc.Shapes[1].Pen, 2);
    EXPECT_EQ(ws.Doc.Shapes[2].Layer, 0x23);
    EXPECT_EQ(ws.Doc.Shapes[2].Pen, 9);
    // Pen 12 is past the twelve pens and is replaced using the pen rule; the test expects 9 for
    // layer 0x23.
    EXPECT_EQ(ws.Doc.Shapes[3].Pen, 9);  // by the pen rule
    // Layer 42 and pen 99 both become 8, and the object's node moves under E8.
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Layer, 8);
    EXPECT_EQ(ws.Doc.EngraveObjects[1].Pen, 8);
    EXPECT_EQ(parentKey(ws.Tree, "V1"), "E8");
}

// ---------------------------------------------------------------------------
// Files

class NativeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("lasmira_qxl_") + info->name() + "_" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static Bytes slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const fs::path& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    fs::path dir_;
};

TEST_F(NativeFileTest, savingOverALongerDrawingLeavesNothingAfterTheEndRecord) {
    const fs::path file = dir_ / "drawing.qxl";
    // The existing file is longer than the drawing about to be written, so any leftover tail would
    // show up in the comparison.
    put(file, Bytes(5000, 0xAA));
    Sample s;
    ASSERT_TRUE(writeNativeFile(file, s.ws));
    EXPECT_EQ(slurp(file), sampleBytes(s));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind

    Workspace ws;
    freshWorkspace(ws);
    // Reading the saved file gives back the three live shapes and the two written engraving
    // objects.
    const NativeReadSummary r = readNativeFile(file, ws);
    EXPECT_EQ(r.ShapesRead, 3);
    EXPECT_EQ(ws.Doc.EngraveObjectCount(), 2);
}

TEST_F(NativeFileTest, aFileThatCannotBeReadChangesNothing) {
    Workspace ws;
    freshWorkspace(ws);
    const NativeReadSummary r = readNativeFile(dir_ / "missing.qxl", ws);
    EXPECT_FALSE(r.Recognised);
    EXPECT_EQ(ws.Doc.ShapeCount(), 0);
    // A missing parent folder makes the write fail and return false.
    EXPECT_FALSE(writeNativeFile(dir_ / "no" / "such" / "folder.qxl", ws));
}

#ifdef __linux__
// The file size limit makes the write fail half-way, as a full disk would.
TEST_F(NativeFileTest, aWriteThatFailsHalfWayLeavesThePreviousDrawingIntact) {
    const fs::path file = dir_ / "drawing.qxl";
    const Bytes previous(3000, 0x5A);
    put(file, previous);
    Workspace ws;
    freshWorkspace(ws);
    for (int i = 0; i < 200; ++i) {
        // Each record is 5 + 4 + 32 + 4 * 16 = 105 bytes, so 200 shapes come to about 21 000
        // bytes, well past the 4096-byte limit.
        ws.Doc.Shapes.push_back(makeShape("Line", 0, 0, 0, {{}, {0, 0}, {1, 1}, {2, 0}}));
        ws.Doc.appendGroup(0, ws.Doc.ShapeCount());
    }
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Without ignoring SIGXFSZ, going over the size limit would kill the test process instead of
    // making the write return an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = writeNativeFile(file, ws);
    // The old limit and signal handler are restored before any check, so a failing check cannot
    // leave them changed.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // The 3000 bytes of the earlier drawing survive unchanged, and no partly written file is left
    // in the folder.
    EXPECT_EQ(slurp(file), previous);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1u);
}
#endif

}  // namespace
}  // namespace lasmira
