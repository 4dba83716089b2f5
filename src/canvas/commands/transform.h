// The edit transforms on the document: capturing the selection at a base
// point as polar coordinates, rebuilding vertices from them (preview, commit
// and the command-line tool all go through ApplyTransform), copies and
// arrays with their groups, delete, undo and redo. No pixels are drawn here;
// the command session draws the previews and repaints.
//
// Undo records hold shape indices and the transform's parameters only, never
// vertex copies: undoing a transform inverts it from the record.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/view_transform.h"
#include "model/workspace.h"

namespace lasmira {

inline constexpr double QuarterTurn = 1.570796326794895;
inline constexpr double HalfTurn = 3.14159265358979;

// Command codes, also stored as Op of undo records.
enum EditOp : std::uint8_t {
    OpMove = 1,
    OpCopy = 2,
    OpVFlip = 3,  // mirror left-right
    OpHFlip = 4,  // mirror top-bottom
    OpRotate = 5,
    OpScale = 6,
    OpArray = 7,
    OpDelete = 8,
    OpPlace = 9,  // placing shapes just imported
    OpLine = 10,
    OpRect = 11,
    OpArc = 12,
    OpCircle = 13,
    OpEllipse = 14,
};

// Whether records of this Op appended ShapeCount shapes at the end of the table.
inline bool opAppends(std::int32_t op) {
    return op == OpCopy || op == OpArray || (op >= 9 && op <= 14);
}

// Angle in radians of the direction from (x0, y0) to (x, y), in (-pi/2, 3pi/2);
// 0 when the points coincide.
double AngleOf(double x0, double y0, double x, double y);

// One captured shape: its vertices as previewed (pixels) and as distance
// (single precision, mm) and angle about the base point. Index i holds
// vertex i + 1 of the shape.
struct PreviewRecord {
    std::vector<PixelPoint> PixelPoints;
    std::vector<double> Angles;
    std::vector<float> Radii;
    std::int32_t VertexCount = 0;
};

// Captures shape n about (bx, by) into r.
void capturePreview(const Shape& s, double bx, double by, const ViewTransform& v, PreviewRecord& r);

// The distances and angles of capturePreview alone (PixelPoints left empty):
// shapes first.. of `shapes` about (bx, by), one record each. Needs no
// view, so an import works it out on its worker before its shapes join the
// drawing.
std::vector<PreviewRecord> capturePolar(const std::vector<Shape>& shapes, std::int32_t first,
                                        double bx, double by);

// The pixels of a record captured by capturePolar, from the vertices of the
// shape it was captured from (still the same), as capturePreview sets them.
void capturePixels(const Shape& s, const ViewTransform& v, PreviewRecord& r);

// BeginTransform's work on the document: every selected shape loses its
// selected bit (pen by the pen rule) and is captured about (bx, by), in the
// order of Selection; PendingOp becomes the identity transform of `op` over
// those shapes; Selection is emptied (CurrentShape stays).
// `captured`, when given and holding one record per selected shape, is
// taken as the capture (capturePolar's records, no pixels).
void beginTransform(Document& d, double bx, double by, std::uint8_t op, const ViewTransform& v,
                    std::vector<PreviewRecord>& previews,
                    std::vector<PreviewRecord>* captured = nullptr);

// Rebuilds the shape's vertices from the record with the transform of
// `op` (base + offset + rotated, scaled, mirrored polar vector) and its
// bounds (all 0 when it has no vertex). The segment cache stays.
void ApplyTransform(Shape& s, const PreviewRecord& r, const UndoRecord& op);

// The group list (0..8) a copy of shape n goes to: the cutting layer (or
// Mix) the shape's tree node sits under; its cutting layer when it has no node.
int groupListOf(const Workspace& ws, std::int32_t n);

// Gives the shapes first+1 .. first+n one new group per group list that
// received some of them, appended to that list, members in table order.
// lists[i] is the group list of shape first+1+i.
void AppendCopyGroups(Document& d, std::int32_t first, std::int32_t n,
                      const std::vector<int>& lists);

// Pushes a record onto the undo stack. Every new record ends what redo could
// bring back.
void pushUndo(Document& d, const UndoRecord& r);

// CommitTransform: applies PendingOp (move, flips, rotate, scale, placement:
// the captured shapes change; copy: transformed copies are appended with
// their groups and the tree is rebuilt), pushes the record, and empties
// PendingOp's shape list and the previews.
void commitTransform(Workspace& ws, std::vector<PreviewRecord>& previews);

// CommitArray with PendingOp holding column and row spacing in OffsetX/Y and
// the column and row counts in SignX/SignY: appends (cols x rows - 1) copies
// of the captured shapes cell by cell in serpentine order, one group per
// list per cell; nothing (and no record) for one cell or fewer than one row
// or column. Empties the shape list and previews.
void commitArray(Workspace& ws, std::vector<PreviewRecord>& previews);

// DeleteSelection's work on the document: every selected shape is marked
// deleted (tree image "S7", pen rule, not selected), an Op 8 record is pushed
// and the selection emptied. Returns the deleted shapes (nothing to do: empty).
std::vector<std::int32_t> deleteSelection(Workspace& ws);

struct UndoOutcome {
    bool Done = false;
    std::int32_t Op = 0;
    // Shapes to be shown selected again (an undone delete, a redone nothing).
    std::vector<std::int32_t> Reselect;
};

// Undoes the last record (the caller has cleared the selection). Appends are
// cut off the table and out of the groups (the tree is rebuilt); a delete is
// taken back (the shapes are returned to be selected); a transform is
// inverted from its record. With keepForRedo the undone work can be redone.
UndoOutcome undoLast(Workspace& ws, bool keepForRedo = true);

// Applies again what the last undo took back and pushes its record again.
// Nothing when the undo stack or the shape table changed since.
UndoOutcome redoLast(Workspace& ws);

// The caption of Edit > Undo / Redo: "撤消" or "重做" followed by the name of
// the command the top record came from ("撤消 移动"); the bare verb when
// there is nothing to undo or redo.
const char* opName(std::int32_t op);

}  // namespace lasmira
