// The drawing held in memory: shapes, cutting order, engraving objects, scan
// lines, bitmaps, undo records and the document-wide values.
//
// Conventions shared by every module:
// - lengths are millimetres as doubles, Y grows upwards;
// - tables keep element 0 empty; the count kept with a table is the index of
//   its last element, so indices never move while a document is open;
// - bounding boxes are stored maximum before minimum: MaxX, MinX, MaxY, MinY.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lasmira {

struct PointD {
    double X = 0.0;
    double Y = 0.0;
    friend bool operator==(const PointD&, const PointD&) = default;
};

// Shape flag bits.
enum ShapeFlag : std::uint8_t {
    ShapeDeleted = 0x01,
    ShapeHidden = 0x02,
    ShapeSelected = 0x04,
    ShapeClosed = 0x08,
    ShapeVisited = 0x10,
    ShapeEngraved = 0x40,
    ShapeShielded = 0x80,
};

// Squared minimum vertex spacing (0.08 mm) in mm², compared in single precision.
inline constexpr float MinVertexSpacingSq = 0.0064f;

struct Shape {
    // Vertices 1..PointCount; element 0 is the segment cache: X = squared
    // length of the first segment, Y = squared length of the last one (mm²).
    std::vector<PointD> Points{PointD{}};
    std::int32_t PointCount = 0;
    double MaxX = 0.0, MinX = 0.0, MaxY = 0.0, MinY = 0.0;
    std::uint8_t Flags = 0;
    // Low nibble: cutting layer 0..7; high nibble: engraving layer + 1.
    std::uint8_t Layer = 0;
    std::uint8_t Pen = 0;
    std::string Kind;

    int cuttingLayer() const { return Layer & 7; }
    bool isDrawn() const { return (Flags & 0x03) == 0; }
    // Recomputes the bounding box from vertices 1..PointCount.
    void computeBounds();
};

// Pen of a shape: 11 while selected, the cutting layer's pen for Layer < 16,
// otherwise the pen of its engraving layer (8..10).
inline std::uint8_t penFor(std::uint8_t layer, std::uint8_t flags) {
    if (flags & ShapeSelected) return 11;
    if (layer < 16) return layer;
    return static_cast<std::uint8_t>(layer / 16 + 7);
}
inline void applyPenRule(Shape& s) { s.Pen = penFor(s.Layer, s.Flags); }

// Object-tree image key of a shape, from its flags.
const char* shapeTreeImage(std::uint8_t flags);

struct Extent {
    double MaxX = 0.0, MinX = 0.0, MaxY = 0.0, MinY = 0.0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

struct ShapeGroup {
    // Index of the last member; -1 marks a group emptied by regrouping.
    std::int32_t LastMember = -1;
    std::vector<std::int32_t> Members;  // 0..LastMember: shape indices in cutting order
};

struct LayerGroups {
    std::int32_t LastGroup = -1;  // -1: the layer has no group
    std::vector<ShapeGroup> Groups;
};

// Cutting layers 0..7 and the Mix layer (index 8).
inline constexpr int MixLayer = 8;
inline constexpr int GroupListCount = 9;
using GroupLists = std::array<LayerGroups, GroupListCount>;

// Flat work lists of the sort: element 0 holds the count, 1..n shape indices.
using LayerLists = std::array<std::vector<std::int32_t>, GroupListCount>;

struct EngraveObject {
    std::uint8_t Layer = 8;  // layer table index 8..10
    std::uint8_t Pen = 8;
    std::uint8_t Flags = 0;  // 0x01 deleted, 0x04 selected
    std::uint8_t ServiceByte = 0;
    std::array<std::uint8_t, 8> ServiceData{};
    double ScanOriginY = 0.0;
    std::vector<std::int32_t> Members{0};  // 1..MemberCount
    std::int32_t MemberCount = 0;
};

struct ScanLine {
    std::int32_t RefLine = 0;
    std::vector<double> Xs;
    std::int32_t XCount = -1;  // index of the last value; <= 0: nothing to burn
};

// A decoded picture, 32-bit ARGB rows top to bottom. Kept free of any GUI
// type so the model stays plain data.
struct Picture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Argb;
};

enum BitmapFlag : std::uint8_t {
    BitmapDeleted = 0x01,
    BitmapSelected = 0x04,
    BitmapBuilding = 0x08,
    BitmapPositive = 0x40,
    BitmapCutOutline = 0x80,
};

struct BitmapObject {
    std::uint8_t Layer = 8;
    std::uint8_t Pen = 8;
    std::uint8_t Flags = 0;
    std::uint8_t CutLayer = 0;
    std::int32_t PixelWidth = 0, PixelHeight = 0;
    double Left = 0.0, Bottom = 0.0, Width = 0.0, Height = 0.0;
    // How grey becomes dots when the job is compiled (DitherMode of
    // geometry/dither.h, 0 the 50 % threshold). Chosen for the session: no
    // drawing file has a field for it, so a reopened picture is thresholded.
    std::uint8_t Dither = 0;
    std::vector<ScanLine> Rows;
    std::shared_ptr<const Picture> Pic;
};

struct UndoRecord {
    double BaseX = 0.0, BaseY = 0.0, OffsetX = 0.0, OffsetY = 0.0, Angle = 0.0, ScaleX = 0.0,
           ScaleY = 0.0;
    std::int32_t Op = 0;
    std::int16_t SignX = 0, SignY = 0;
    std::int32_t ShapeCount = 0;
    std::vector<std::int32_t> ShapeList{0};  // 1..ShapeCount
};

// What an undo took back, kept so that a redo can apply it again. For
// appended shapes (copies, arrays, placements, drawn shapes) the shapes cut
// off the table and the groups that went with them move here; a transform or
// a delete needs only its record. Valid only while the undo stack and the
// shape table are as the undo left them.
struct RedoEntry {
    UndoRecord Record;
    std::vector<Shape> Shapes;
    std::vector<std::pair<int, ShapeGroup>> Groups;  // group list, group
    std::int32_t UndoCountAfter = 0;
    std::int32_t ShapeCountAfter = 0;
};

// Default order of the three object-tree roots: 1 Engraving, 2 Cutting, 3 Mix.
using RootOrderBytes = std::array<std::uint8_t, 3>;
inline constexpr RootOrderBytes DefaultRootOrder{1, 2, 3};

// The document-wide state. Counts are derived from the tables (the index of
// the last element), so they can never disagree with them.
struct Document {
    Document();

    std::vector<Shape> Shapes;  // element 0 holds no shape
    GroupLists Groups;
    LayerLists Lists;
    std::vector<EngraveObject> EngraveObjects;
    std::vector<ScanLine> ScanLines;  // 0..ScanLineTop
    std::int32_t ScanLineTop = 0;
    std::vector<BitmapObject> Bitmaps;  // element 0: staging slot of a bitmap header

    Extent DrawingExtent;
    Extent SelectionExtent;
    std::vector<std::int32_t> Selection{0};  // 1..SelectionCount
    std::vector<std::int32_t> EngraveSelection{0};
    std::vector<std::int32_t> BitmapSelection{0};
    std::int32_t CurrentShape = 0;

    std::vector<UndoRecord> UndoStack{UndoRecord{}};  // 1..UndoCount
    UndoRecord PendingOp;
    // Redo: the most recent undo last; emptied by every new undo record.
    std::vector<RedoEntry> RedoStack;

    double ViewScale = 1.0;
    std::int32_t ViewOriginX = 0;
    std::int32_t ViewOriginY = 0;
    std::uint8_t CurrentLayer = 0;
    double SpeedFactor = 1.0;

    std::int32_t ShapeCount() const { return static_cast<std::int32_t>(Shapes.size()) - 1; }
    std::int32_t EngraveObjectCount() const {
        return static_cast<std::int32_t>(EngraveObjects.size()) - 1;
    }
    std::int32_t BitmapCount() const { return static_cast<std::int32_t>(Bitmaps.size()) - 1; }
    std::int32_t SelectionCount() const { return static_cast<std::int32_t>(Selection.size()) - 1; }
    std::int32_t EngraveSelectionCount() const {
        return static_cast<std::int32_t>(EngraveSelection.size()) - 1;
    }
    std::int32_t BitmapSelectionCount() const {
        return static_cast<std::int32_t>(BitmapSelection.size()) - 1;
    }
    std::int32_t UndoCount() const { return static_cast<std::int32_t>(UndoStack.size()) - 1; }

    // Empties the tables to their element 0 and every group list (the caller
    // clears the object tree and hides the start marker).
    void reset();

    // Appends a one-member group for shape n to group list `list`.
    void appendGroup(int list, std::int32_t n);
};

// Fills a new shape from its vertices (1-based list given 0-based here) and
// appends it with its one-member group. Returns the new shape's index. The
// caller adds the tree node (see tree_layout.h: addShapeNode).
std::int32_t appendShape(Document& doc, const std::vector<PointD>& vertices, std::uint8_t layer,
                         std::string kind, bool closed);

// The normalisation pass run on every imported drawing: drops vertices closer
// than 0.08 mm to the previous kept one (the last vertex is always kept),
// deletes shapes reduced to one vertex, sets bounds, the closed bit and the
// segment cache, rebuilds the layer work lists from the processed shapes, and
// stores the running extent into `out` when it is not empty.
void normalise(Document& doc, std::int32_t from, Extent& out);

// Normalisation of one shape (vertex spacing, bounds, closed bit, segment
// cache); false, with the shape marked deleted, when it keeps one vertex or none.
bool normaliseShape(Shape& s);

// The selection in cutting order (group lists layer by layer, group by
// group, member by member): the shapes with the selected bit and without the
// deleted bit. doc.Selection becomes this list (element 0 kept).
void orderSelectionByGroups(Document& doc);

}  // namespace lasmira
