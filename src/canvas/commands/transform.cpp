/*
 * Implements the editing transforms on a document's shapes: each selected shape is captured as
 * distances and angles about a base point, its vertices are rebuilt from them, and the changes are
 * committed in place or as appended copies and arrays with their groups; it also handles delete,
 * undo and redo. beginTransform fills the previews and resets PendingOp to an identity transform,
 * the caller adjusts PendingOp, and commitTransform or commitArray applies it and pushes an undo
 * record. undoLast inverts or cuts that work and files a RedoEntry stamped with the undo and shape
 * counts, which redoLast checks before replaying. Shapes, Selection, ShapeList and Points are all
 * 1-based, with slot 0 as a placeholder.
 */
#include "canvas/commands/transform.h"

#include <algorithm>
#include <cmath>

#include "model/tree_layout.h"

namespace lasmira {

namespace {

// Slot 0 of Shapes is a placeholder, so index 0 and anything past ShapeCount are rejected.
bool validShape(const Document& d, std::int32_t n) { return n >= 1 && n <= d.ShapeCount(); }

Shape& shapeAt(Document& d, std::int32_t n) { return d.Shapes[static_cast<std::size_t>(n)]; }

// A shape with no vertex gets all-zero bounds instead of going through computeBounds.
void boundsOrZero(Shape& s) {
    if (s.PointCount < 1) {
        s.MaxX = s.MinX = s.MaxY = s.MinY = 0.0;
        return;
    }
    s.computeBounds();
}

// A shape without a tree node is skipped silently.
void setNodeImage(ObjectTree& tree, std::int32_t n, const char* image) {
    const NodeId node = tree.find(shapeKey(n));
    if (node != NoNode) tree.setImage(node, image);
}

// A copy as the copy and array commands make it: pen and layer without the
// selection or engraving nibble, not engraved.
Shape copyOf(const Shape& s) {
    // Only the slot-0 point is carried over; the caller fills in the vertices (ApplyTransform, or
    // a full Points copy in commitArray). Example: Layer 0x93 becomes 0x03, and Flags 0xC1 becomes
    // 0x81 because 0xBF clears bit 0x40.
    Shape c;
    c.Layer = static_cast<std::uint8_t>(s.Layer & 0x0F);
    c.Pen = static_cast<std::uint8_t>(s.Pen & 0x0F);
    c.Flags = static_cast<std::uint8_t>(s.Flags & 0xBF);
    c.Kind = s.Kind;
    c.PointCount = s.PointCount;
    c.Points.assign(1, s.Points.empty() ? PointD{} : s.Points[0]);
    return c;
}

void clearPending(Document& d, std::vector<PreviewRecord>& previews) {
    d.PendingOp.ShapeCount = 0;
    // The list goes back to just its placeholder slot, so ShapeList[1..] is empty again.
    d.PendingOp.ShapeList.assign(1, 0);
    previews.clear();
}

// Removes the last `count` shapes from the table and from the groups;
// emptied groups are dropped. What was removed goes to `keep` when given.
void cutAppended(Document& d, std::int32_t count, RedoEntry* keep) {
    // Clamped at 0, so a count larger than the table removes every shape. The moved-out shapes run
    // from newCount+1 to the end, in table order.
    const std::int32_t newCount = std::max(0, d.ShapeCount() - count);
    if (keep)
        keep->Shapes.assign(std::make_move_iterator(d.Shapes.begin() + newCount + 1),
                            std::make_move_iterator(d.Shapes.end()));
    d.Shapes.resize(static_cast<std::size_t>(newCount) + 1);
    for (int list = 0; list < GroupListCount; ++list) {
        LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
        // Only groups up to LastGroup and members up to LastMember are looked at; stale slots past
        // them are dropped by the resize. Example: with newCount 10, members {3, 11, 12} keep {3},
        // and {11, 12} are saved under this list index so redo can append them as a group.
        const auto groups =
            std::min<std::size_t>(static_cast<std::size_t>(lg.LastGroup + 1), lg.Groups.size());
        for (std::size_t g = 0; g < groups; ++g) {
            ShapeGroup& grp = lg.Groups[g];
            const auto members = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(grp.LastMember + 1, 0)), grp.Members.size());
            grp.Members.resize(members);
            ShapeGroup removed;
            std::erase_if(grp.Members, [&](std::int32_t m) {
                if (m <= newCount) return false;
                removed.Members.push_back(m);
                return true;
            });
            grp.LastMember = static_cast<std::int32_t>(grp.Members.size()) - 1;
            if (keep && !removed.Members.empty()) {
                removed.LastMember = static_cast<std::int32_t>(removed.Members.size()) - 1;
                keep->Groups.emplace_back(list, std::move(removed));
            }
        }
    }
    compactGroupLists(d);
}

// Inverts a transform record on its shapes.
void invertTransform(Document& d, const UndoRecord& r) {
    // The pivot is where the base point ended up (base plus offset). A single mirror reverses the
    // direction of rotation, so the angle is negated when SignX*SignY is -1; for example, Angle
    // 0.5 with SignX -1 gives turn -0.5. Dividing by the sign equals multiplying by it for ±1. The
    // work is done in double from the current vertices, while the commit used float radii, so the
    // restored vertices can differ from the originals by rounding.
    const double px = r.BaseX + r.OffsetX, py = r.BaseY + r.OffsetY;
    const double turn = r.Angle * r.SignX * r.SignY;
    const double fx = r.SignX / r.ScaleX, fy = r.SignY / r.ScaleY;
    for (std::int32_t i = 1; i <= r.ShapeCount; ++i) {
        const std::int32_t n = r.ShapeList[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = shapeAt(d, n);
        const std::int32_t count =
            std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
        for (std::int32_t k = 1; k <= count; ++k) {
            PointD& p = s.Points[static_cast<std::size_t>(k)];
            const double dist = std::hypot(p.X - px, p.Y - py);
            const double a = AngleOf(px, py, p.X, p.Y) - turn;
            p.X = r.BaseX + dist * std::cos(a) * fx;
            p.Y = r.BaseY + dist * std::sin(a) * fy;
        }
        boundsOrZero(s);
    }
}

// Applies a transform record to its shapes as the commit did: captured about
// the base point in single precision, rebuilt with the record.
void reapplyTransform(Document& d, const UndoRecord& r) {
    // A default view is enough because only the polar capture feeds ApplyTransform; recapturing
    // rounds the radii to float just as the commit did.
    PreviewRecord rec;
    const ViewTransform v{};
    for (std::int32_t i = 1; i <= r.ShapeCount; ++i) {
        const std::int32_t n = r.ShapeList[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        capturePreview(shapeAt(d, n), r.BaseX, r.BaseY, v, rec);
        ApplyTransform(shapeAt(d, n), rec, r);
    }
}

}  // namespace

double AngleOf(double x0, double y0, double x, double y) {
    // A vertical direction is handled apart, which avoids dividing by zero.
    if (x0 == x) {
        if (y0 > y) return -QuarterTurn;
        if (y0 < y) return QuarterTurn;
        return 0.0;
    }
    if (x0 < x) return std::atan((y - y0) / (x - x0));
    // Left-pointing directions add a half turn. Example: from (0,0) to (-1,1), atan(-1) = -pi/4
    // and adding pi gives 3pi/4.
    return HalfTurn + std::atan((y - y0) / (x - x0));
}

namespace {

std::size_t capturedVertexCount(const Shape& s) {
    // Bounded by both PointCount and the stored points minus slot 0, and never negative.
    return static_cast<std::size_t>(std::max(
        0, std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1)));
}

void capturePolarOf(const Shape& s, double bx, double by, PreviewRecord& r) {
    const std::size_t un = capturedVertexCount(s);
    r.VertexCount = static_cast<std::int32_t>(un);
    r.Angles.resize(un);
    r.Radii.resize(un);
    const PointD* p = s.Points.data() + 1;
    for (std::size_t i = 0; i < un; ++i) {
        const double x = p[i].X, y = p[i].Y;
        // Radii are rounded to single precision here; every rebuild and inversion carries that
        // rounding.
        r.Radii[i] = static_cast<float>(std::sqrt((bx - x) * (bx - x) + (by - y) * (by - y)));
        r.Angles[i] = AngleOf(bx, by, x, y);
    }
}

}  // namespace

void capturePixels(const Shape& s, const ViewTransform& v, PreviewRecord& r) {
    // Bounded by VertexCount, so PixelPoints is never longer than the polar arrays; the polar
    // capture has to run first.
    const std::size_t un =
        std::min(capturedVertexCount(s), static_cast<std::size_t>(std::max(0, r.VertexCount)));
    r.PixelPoints.resize(un);
    const PointD* p = s.Points.data() + 1;
    for (std::size_t i = 0; i < un; ++i) r.PixelPoints[i] = toPixel(v, p[i].X, p[i].Y);
}

void capturePreview(const Shape& s, double bx, double by, const ViewTransform& v,
                    PreviewRecord& r) {
    capturePolarOf(s, bx, by, r);
    capturePixels(s, v, r);
}

std::vector<PreviewRecord> capturePolar(const std::vector<Shape>& shapes, std::int32_t first,
                                        double bx, double by) {
    // A `first` below 1 starts at slot 1, so slot 0 is never captured; out[i] belongs to
    // shapes[from + i].
    const std::size_t from = static_cast<std::size_t>(std::max(first, 1));
    std::vector<PreviewRecord> out(shapes.size() > from ? shapes.size() - from : 0);
    for (std::size_t i = 0; i < out.size(); ++i) capturePolarOf(shapes[from + i], bx, by, out[i]);
    return out;
}

void beginTransform(Document& d, double bx, double by, std::uint8_t op, const ViewTransform& v,
                    std::vector<PreviewRecord>& previews, std::vector<PreviewRecord>* captured) {
    const std::int32_t count = d.SelectionCount();
    UndoRecord& p = d.PendingOp;
    if (count > 0) {
        // Records handed in are taken only when there is exactly one per selected shape; otherwise
        // everything is captured fresh.
        const bool takeCaptured =
            captured != nullptr && captured->size() == static_cast<std::size_t>(count);
        if (takeCaptured)
            previews = std::move(*captured);
        else
            previews.assign(static_cast<std::size_t>(count), PreviewRecord{});
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
            if (!validShape(d, n)) {
                // An invalid selection entry gets an empty record, which keeps previews[i-1]
                // aligned with ShapeList[i]; a copy of it becomes a shape with no vertices.
                if (takeCaptured) previews[static_cast<std::size_t>(i - 1)] = PreviewRecord{};
                continue;
            }
            Shape& s = shapeAt(d, n);
            s.Flags &= static_cast<std::uint8_t>(~ShapeSelected);
            applyPenRule(s);
            if (!takeCaptured)
                capturePreview(s, bx, by, v, previews[static_cast<std::size_t>(i - 1)]);
        }
        // The copy keeps slot 0 of Selection, so ShapeList[i] pairs with previews[i-1].
        p.ShapeList = d.Selection;
        p.ShapeCount = count;
        d.Selection.assign(1, 0);
    }
    // The pending record is reset even when nothing is selected.
    p.BaseX = bx;
    p.BaseY = by;
    p.OffsetX = p.OffsetY = 0.0;
    p.Angle = 0.0;
    p.SignX = p.SignY = 1;
    p.ScaleX = p.ScaleY = 1.0;
    p.Op = op;
}

void ApplyTransform(Shape& s, const PreviewRecord& r, const UndoRecord& op) {
    // The vertex count comes from the record, not the shape. Example: base (10,0), offset (5,0),
    // radius 2, captured angle 0, Angle pi/2 and unit scales give (15, 2).
    const auto n = static_cast<std::size_t>(std::max(0, r.VertexCount));
    s.Points.resize(n + 1);
    s.PointCount = static_cast<std::int32_t>(n);
    const double ox = op.BaseX + op.OffsetX, oy = op.BaseY + op.OffsetY;
    const double fx = op.ScaleX * op.SignX, fy = op.ScaleY * op.SignY;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = op.Angle + r.Angles[i];
        const double rad = r.Radii[i];
        s.Points[i + 1] = {ox + rad * std::cos(a) * fx, oy + rad * std::sin(a) * fy};
    }
    boundsOrZero(s);
}

int groupListOf(const Workspace& ws, std::int32_t n) {
    const ObjectTree& t = ws.Tree;
    NodeId parent = NoNode;
    if (const NodeId node = t.find(shapeKey(n)); node != NoNode) parent = t.parent(node);
    // Looks at the node's parent and, if that key lacks the 'C' prefix, at the grandparent; the
    // first 'C' node found there decides the list.
    if (parent != NoNode && !t.node(parent).Key.starts_with('C')) parent = t.parent(parent);
    if (parent != NoNode && t.node(parent).Key.starts_with('C')) {
        if (const auto k = keyIndex(t.node(parent).Key); k && *k >= 0 && *k < GroupListCount)
            return *k;
    }
    // The fallback is Layer & 7, so it only ever yields lists 0 to 7.
    return validShape(ws.Doc, n) ? ws.Doc.Shapes[static_cast<std::size_t>(n)].Layer & 7 : 0;
}

void AppendCopyGroups(Document& d, std::int32_t first, std::int32_t n,
                      const std::vector<int>& lists) {
    std::array<std::vector<std::int32_t>, GroupListCount> byList;
    for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(lists.size()); ++i) {
        // Out-of-range list numbers are clamped. Example: first 20 and lists {2, 0, 2} give list 2
        // the group {21, 23} and list 0 the group {22}.
        const int list = std::clamp(lists[static_cast<std::size_t>(i)], 0, GroupListCount - 1);
        byList[static_cast<std::size_t>(list)].push_back(first + 1 + i);
    }
    for (int list = 0; list < GroupListCount; ++list) {
        auto& members = byList[static_cast<std::size_t>(list)];
        if (members.empty()) continue;
        LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
        lg.LastGroup += 1;
        // The new group sits at LastGroup + 1; any stale slots past it are dropped.
        lg.Groups.resize(static_cast<std::size_t>(lg.LastGroup) + 1);
        ShapeGroup& g = lg.Groups.back();
        g.LastMember = static_cast<std::int32_t>(members.size()) - 1;
        g.Members = std::move(members);
    }
}

namespace {

// After a transform the drawing's extent is the live shapes' again (the
// table outline hangs from it and a saved drawing stores it); an emptied
// drawing keeps the last one.
void refreshDrawingExtent(Document& d) {
    if (const std::optional<Extent> e = liveExtentOf(d)) d.DrawingExtent = *e;
}

// Move through Array, plus Place; delete and the drawing ops leave the extent as it is.
bool isTransform(std::int32_t op) { return (op >= OpMove && op <= OpArray) || op == OpPlace; }

}  // namespace

void pushUndo(Document& d, const UndoRecord& r) {
    d.UndoStack.push_back(r);
    // Clearing redo here is what keeps redoLast from replaying over newer work.
    d.RedoStack.clear();
}

void commitTransform(Workspace& ws, std::vector<PreviewRecord>& previews) {
    Document& d = ws.Doc;
    UndoRecord& p = d.PendingOp;
    // Capped by the previews, so a short previews vector is never indexed past its end.
    const std::int32_t n =
        std::min<std::int32_t>(p.ShapeCount, static_cast<std::int32_t>(previews.size()));
    if (p.Op == OpCopy) {
        // Shape count before appending, so the copies become shapes m+1 to m+n.
        const std::int32_t m = d.ShapeCount();
        std::vector<int> lists;
        lists.reserve(static_cast<std::size_t>(n));
        d.Shapes.reserve(d.Shapes.size() + static_cast<std::size_t>(n));
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::int32_t src = p.ShapeList[static_cast<std::size_t>(i)];
            Shape c = validShape(d, src) ? copyOf(shapeAt(d, src)) : Shape{};
            lists.push_back(groupListOf(ws, src));
            ApplyTransform(c, previews[static_cast<std::size_t>(i - 1)], p);
            d.Shapes.push_back(std::move(c));
        }
        AppendCopyGroups(d, m, n, lists);
        UndoRecord r = p;
        // The copies are identified by count from the end of the table (opAppends), so the record
        // holds no indices.
        r.ShapeList.assign(1, 0);
        r.ShapeCount = n;
        if (n > 0) pushUndo(d, r);
        clearPending(d, previews);
        rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
        refreshDrawingExtent(d);
        return;
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t s = p.ShapeList[static_cast<std::size_t>(i)];
        if (validShape(d, s))
            ApplyTransform(shapeAt(d, s), previews[static_cast<std::size_t>(i - 1)], p);
    }
    // The record is pushed with its ShapeList before clearPending empties it.
    if (p.ShapeCount > 0) pushUndo(d, p);
    clearPending(d, previews);
    refreshDrawingExtent(d);
}

void commitArray(Workspace& ws, std::vector<PreviewRecord>& previews) {
    Document& d = ws.Doc;
    UndoRecord& p = d.PendingOp;
    p.Op = OpArray;
    // SignX and SignY hold the counts here. Example: 3 columns by 2 rows of 4 shapes gives cells =
    // 5 and total = 20 copies.
    const std::int32_t cols = p.SignX, rows = p.SignY, n = p.ShapeCount;
    const std::int64_t cells = static_cast<std::int64_t>(cols) * rows - 1;
    const std::int64_t total = cols < 1 || rows < 1 ? 0 : cells * n;
    std::vector<std::int32_t> sources(p.ShapeList.begin() + 1, p.ShapeList.end());
    // Keeps the table size within int32 after all copies are appended.
    if (total > 0 && total < 0x7FFFFFFF - d.ShapeCount()) {
        std::vector<int> lists;
        for (std::int32_t src : sources) lists.push_back(groupListOf(ws, src));
        d.Shapes.reserve(d.Shapes.size() + static_cast<std::size_t>(total));
        for (std::int32_t k = 0; k < rows; ++k) {
            for (std::int32_t step = 0; step < cols; ++step) {
                // Serpentine: even rows left to right, odd rows right to left.
                const std::int32_t j = k % 2 == 0 ? step : cols - 1 - step;
                if (j == 0 && k == 0) continue;  // the source shapes themselves
                const double dx = j * p.OffsetX, dy = k * p.OffsetY;
                const std::int32_t first = d.ShapeCount();
                for (std::int32_t src : sources) {
                    if (!validShape(d, src)) {
                        // An invalid source still takes a slot, so each cell's copies line up with
                        // `lists`.
                        d.Shapes.emplace_back();
                        continue;
                    }
                    const Shape& s = shapeAt(d, src);
                    Shape c = copyOf(s);
                    // Array copies keep the full vertex list and shifted bounds; the previews are
                    // not used.
                    c.Points = s.Points;
                    for (std::size_t v = 1; v < c.Points.size(); ++v) {
                        c.Points[v].X += dx;
                        c.Points[v].Y += dy;
                    }
                    c.MaxX = s.MaxX + dx;
                    c.MinX = s.MinX + dx;
                    c.MaxY = s.MaxY + dy;
                    c.MinY = s.MinY + dy;
                    d.Shapes.push_back(std::move(c));
                }
                AppendCopyGroups(d, first, n, lists);
            }
        }
        // Undo cuts this many shapes off the end.
        p.ShapeCount = static_cast<std::int32_t>(total);
        pushUndo(d, p);
        rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
        refreshDrawingExtent(d);
    }
    clearPending(d, previews);
}

std::vector<std::int32_t> deleteSelection(Workspace& ws) {
    Document& d = ws.Doc;
    std::vector<std::int32_t> gone;
    if (d.SelectionCount() <= 0) return gone;
    UndoRecord r;
    r.Op = OpDelete;
    // Deleted shapes stay in the table, flagged, so undo only has to clear the flag.
    r.ShapeList = d.Selection;
    r.ShapeCount = d.SelectionCount();
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = shapeAt(d, n);
        s.Flags = static_cast<std::uint8_t>((s.Flags | ShapeDeleted) & ~ShapeSelected);
        applyPenRule(s);
        setNodeImage(ws.Tree, n, "S7");
        gone.push_back(n);
    }
    pushUndo(d, r);
    d.Selection.assign(1, 0);
    return gone;
}

UndoOutcome undoLast(Workspace& ws, bool keepForRedo) {
    Document& d = ws.Doc;
    UndoOutcome out;
    if (d.UndoCount() < 1) return out;
    RedoEntry entry;
    entry.Record = d.UndoStack.back();
    const UndoRecord& r = entry.Record;
    out.Done = true;
    out.Op = r.Op;
    if (opAppends(r.Op)) {
        // The cut shapes and groups go into the entry only when redo is wanted.
        cutAppended(d, r.ShapeCount, keepForRedo ? &entry : nullptr);
        rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
    } else if (r.Op == OpDelete) {
        for (std::int32_t i = 1; i <= r.ShapeCount; ++i) {
            const std::int32_t n = r.ShapeList[static_cast<std::size_t>(i)];
            if (!validShape(d, n)) continue;
            Shape& s = shapeAt(d, n);
            s.Flags &= static_cast<std::uint8_t>(~(ShapeDeleted | ShapeSelected));
            applyPenRule(s);
            // The tree image is chosen by the engraved bit: "S4" when set, "S1" otherwise.
            setNodeImage(ws.Tree, n, (s.Flags & ShapeEngraved) ? "S4" : "S1");
            out.Reselect.push_back(n);
        }
    } else {
        invertTransform(d, r);
    }
    if (isTransform(r.Op)) refreshDrawingExtent(d);
    d.UndoStack.pop_back();
    if (keepForRedo) {
        // Stamped after the pop. Example: with 5 records the stamp is 4; a later push clears redo,
        // and any other change to the counts makes redoLast give up.
        entry.UndoCountAfter = d.UndoCount();
        entry.ShapeCountAfter = d.ShapeCount();
        d.RedoStack.push_back(std::move(entry));
    }
    return out;
}

UndoOutcome redoLast(Workspace& ws) {
    Document& d = ws.Doc;
    UndoOutcome out;
    if (d.RedoStack.empty()) return out;
    RedoEntry& e = d.RedoStack.back();
    // Example: a shape added without a record moves ShapeCount from 12 to 13, so the whole redo
    // stack is dropped.
    if (e.UndoCountAfter != d.UndoCount() || e.ShapeCountAfter != d.ShapeCount()) {
        // The drawing moved on without an undo record: nothing to redo safely.
        d.RedoStack.clear();
        return out;
    }
    RedoEntry entry = std::move(e);
    d.RedoStack.pop_back();
    const UndoRecord& r = entry.Record;
    out.Done = true;
    out.Op = r.Op;
    if (opAppends(r.Op)) {
        // The table size matches the stamp, so the shapes come back under their old indices and
        // the groups go back to their old lists.
        for (Shape& s : entry.Shapes) d.Shapes.push_back(std::move(s));
        for (auto& [list, group] : entry.Groups) {
            LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
            lg.LastGroup += 1;
            lg.Groups.resize(static_cast<std::size_t>(lg.LastGroup) + 1);
            lg.Groups.back() = std::move(group);
        }
        rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
    } else if (r.Op == OpDelete) {
        for (std::int32_t i = 1; i <= r.ShapeCount; ++i) {
            const std::int32_t n = r.ShapeList[static_cast<std::size_t>(i)];
            if (!validShape(d, n)) continue;
            Shape& s = shapeAt(d, n);
            s.Flags = static_cast<std::uint8_t>((s.Flags | ShapeDeleted) & ~ShapeSelected);
            applyPenRule(s);
            setNodeImage(ws.Tree, n, "S7");
        }
    } else {
        reapplyTransform(d, r);
    }
    if (isTransform(r.Op)) refreshDrawingExtent(d);
    // Back onto the undo stack without touching what is left to redo.
    d.UndoStack.push_back(r);
    return out;
}

const char* opName(std::int32_t op) {
    // Returns string literals; an unknown op gives an empty name.
    switch (op) {
        case OpMove:
            return "移动";
        case OpCopy:
            return "复制";
        case OpVFlip:
            return "垂直翻转";
        case OpHFlip:
            return "水平翻转";
        case OpRotate:
            return "旋转";
        case OpScale:
            return "缩放";
        case OpArray:
            return "阵列";
        case OpDelete:
            return "删除";
        case OpPlace:
            return "导入";
        case OpLine:
            return "线段";
        case OpRect:
            return "距形";
        case OpArc:
            return "圆弧";
        case OpCircle:
            return "整圆";
        case OpEllipse:
            return "椭圆";
        default:
            return "";
    }
}

}  // namespace lasmira
