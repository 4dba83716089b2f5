/*
 * Creates engraving objects from the selection, deletes selected engraving objects and bitmaps,
 * and turns an object's scan lines or a bitmap's rows into horizontal canvas pixel runs. The
 * caller's builder writes scan lines into the document's shared ScanLines and ScanLineTop.
 * createEngraveObject and selectedEngravingRuns therefore each overwrite what the other left
 * there. Deletion never erases an entry from its vector: it sets a flag and removes the tree node,
 * and the run producers skip flagged entries. Document lists are read from index 1.
 */
#include "planning/engraving.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/numeric.h"
#include "model/tree_layout.h"
#include "planning/grouping.h"

namespace lasmira {

namespace {

// A view of pathological scale could ask for billions of rows; no screen has
// more than this many.
constexpr std::int64_t MaxBitmapRowsShown = 1'000'000;

}  // namespace

double engravePitch(const Workspace& ws, int entry) {
    if (entry < FirstEngravingEntry || entry > 10) return 0.0;
    return ws.Layers[static_cast<std::size_t>(entry)].Density * ws.Config.EngraveStepUnit;
}

EngraveCreate createEngraveObject(Workspace& ws, int entry, const ScanLineBuilder& build) {
    Document& d = ws.Doc;
    if (d.SelectionCount() <= 0 || entry < FirstEngravingEntry || entry > 10 || !build)
        return EngraveCreate::Nothing;

    // The object is pushed before building because the builder writes ScanOriginY and its bytes
    // into this element through back(). When the build leaves ScanLineTop at 0 or less, the
    // element is popped again and the list is as it was.
    EngraveObject obj;
    obj.Layer = obj.Pen = static_cast<std::uint8_t>(entry);
    obj.Members = d.Selection;
    obj.MemberCount = d.SelectionCount();
    d.EngraveObjects.push_back(std::move(obj));
    build(d.ScanLines, d.ScanLineTop, d.EngraveObjects.back(), d.Shapes, engravePitch(ws, entry));
    if (d.ScanLineTop <= 0) {
        d.EngraveObjects.pop_back();
        return EngraveCreate::Empty;
    }

    // n is the object count after the push and numbers the "V" key that deleteSelectedEngraving
    // later looks up. Without the layer node no tree node is added, yet the object stays and
    // Created is returned.
    shieldSelection(ws);
    const std::int32_t n = d.EngraveObjectCount();
    const NodeId layerNode = ws.Tree.find(engravingLayerKey(entry));
    if (layerNode != NoNode)
        ws.Tree.add(layerNode, "V" + std::to_string(n), "Engraving" + std::to_string(n), "S5");
    return EngraveCreate::Created;
}

bool deleteSelectedEngraving(Workspace& ws, Host& host) {
    Document& d = ws.Doc;
    if (d.EngraveSelectionCount() < 1 && d.BitmapSelectionCount() < 1) {
        host.message(SelectEngravingText, MessageButtons::Ok);
        return false;
    }
    ObjectTree& tree = ws.Tree;
    tree.beginBatch();
    // Each object is only flagged with bit 0x01, not erased, so the other objects keep their
    // indices and "V" keys. selectedEngravingRuns skips objects that carry this bit.
    for (std::int32_t i = 1; i <= d.EngraveSelectionCount(); ++i) {
        const std::int32_t o = d.EngraveSelection[static_cast<std::size_t>(i)];
        if (o < 1 || o > d.EngraveObjectCount()) continue;
        EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(o)];
        for (std::int32_t k = 1; k <= obj.MemberCount; ++k) {
            // A Members vector shorter than MemberCount claims ends the loop early.
            if (static_cast<std::size_t>(k) >= obj.Members.size()) break;
            const std::int32_t n = obj.Members[static_cast<std::size_t>(k)];
            if (n < 1 || n > d.ShapeCount()) continue;
            Shape& s = d.Shapes[static_cast<std::size_t>(n)];
            s.Flags &= 0x3F;
            s.Layer &= 0x0F;
            const NodeId node = tree.find(shapeKey(n));
            if (node != NoNode) tree.setImage(node, shapeTreeImage(s.Flags));
        }
        obj.Flags |= 0x01;
        const NodeId node = tree.find("V" + std::to_string(o));
        if (node != NoNode) tree.remove(node);
    }
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
        const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
        if (b < 1 || b > d.BitmapCount()) continue;
        d.Bitmaps[static_cast<std::size_t>(b)].Flags |= BitmapDeleted;
        const NodeId node = tree.find("B" + std::to_string(b));
        if (node != NoNode) tree.remove(node);
    }
    tree.endBatch();
    // Both lists are cut back to slot 0, which the loops above never read.
    d.BitmapSelection.assign(1, 0);
    d.EngraveSelection.assign(1, 0);
    return true;
}

void appendScanLineRuns(const Document& doc, const EngraveObject& object,
                        const std::vector<ScanLine>& lines, std::int32_t top, double pitch,
                        std::vector<PixelRun>& out, std::int32_t rowLimit) {
    const double scale = doc.ViewScale;
    const double e = roundHalfEven(scale * object.ScanOriginY);
    for (std::int32_t i = 0; i <= top && static_cast<std::size_t>(i) < lines.size(); ++i) {
        const ScanLine& line = lines[static_cast<std::size_t>(i)];
        if (line.XCount <= 0) continue;
        const std::int32_t y = roundToInt32(doc.ViewOriginY - e - scale * i * pitch);
        if (y < 0 || y >= rowLimit) continue;
        // XCount is the last used index of Xs, capped by the vector's size. Each odd j gives the
        // run Xs[j-1]..Xs[j], so XCount 3 yields Xs[0]..Xs[1] and Xs[2]..Xs[3].
        const auto last =
            std::min<std::int64_t>(line.XCount, static_cast<std::int64_t>(line.Xs.size()) - 1);
        for (std::int64_t j = 1; j <= last; j += 2) {
            out.push_back(
                {object.Pen, y,
                 roundToInt32(doc.ViewOriginX + scale * line.Xs[static_cast<std::size_t>(j - 1)]),
                 roundToInt32(doc.ViewOriginX + scale * line.Xs[static_cast<std::size_t>(j)])});
        }
    }
}

void appendBitmapRuns(const Document& doc, const BitmapObject& bitmap, double pitch,
                      std::vector<PixelRun>& out, std::int32_t rowLimit) {
    if (bitmap.PixelHeight <= 0 || bitmap.PixelWidth <= 0 || !(bitmap.Height > 0)) return;
    const double scale = doc.ViewScale;
    const double cx = roundHalfEven(scale * bitmap.Left);
    // Example: a pitch of 0.1 mm on a bitmap 20 mm high with 400 pixel rows gives a step of 2, so
    // every second pixel row is sampled.
    const double step = pitch * bitmap.PixelHeight / bitmap.Height;  // pixel rows per scan line
    const double column = bitmap.Width / bitmap.PixelWidth;          // mm per pixel column
    // A zero, negative, NaN or infinite step draws nothing. MaxBitmapRowsShown bounds the loop
    // when the step is tiny.
    if (!(step > 0) || !std::isfinite(step)) return;
    const bool positive = (bitmap.Flags & BitmapPositive) != 0;
    const auto xOf = [&](double c) {
        return roundToInt32(cx + doc.ViewOriginX + scale * c * column);
    };
    std::int64_t shown = 0;
    std::int32_t lastY = -1;
    for (double r = 0; r <= bitmap.PixelHeight && shown < MaxBitmapRowsShown; r += step, ++shown) {
        const std::int32_t v = roundToInt32(r);
        if (v < 0 || static_cast<std::size_t>(v) >= bitmap.Rows.size()) continue;
        const ScanLine& row = bitmap.Rows[static_cast<std::size_t>(v)];
        const std::int32_t y = roundToInt32(doc.ViewOriginY - scale * bitmap.Bottom -
                                            scale * r * (bitmap.Height / bitmap.PixelHeight));
        // lastY is recorded before the row's own checks. A row that shares a canvas row with the
        // previous sample is dropped even if that sample drew nothing.
        if (y < 0 || y >= rowLimit || y == lastY) continue;
        lastY = y;
        const auto last =
            std::min<std::int64_t>(row.XCount, static_cast<std::int64_t>(row.Xs.size()) - 1);
        if (positive) {
            if (!(row.XCount == 1 || row.XCount > 2)) continue;
            for (std::int64_t j = 1; j <= last; j += 2)
                out.push_back({bitmap.Pen, y, xOf(row.Xs[static_cast<std::size_t>(j - 1)]),
                               xOf(row.Xs[static_cast<std::size_t>(j)])});
        } else {
            // A gap needs at least two runs. Gaps are Xs[1]..Xs[2], Xs[3]..Xs[4], and so on up to
            // last - 1, so XCount 4 gives only Xs[1]..Xs[2].
            if (row.XCount <= 2) continue;
            for (std::int64_t j = 2; j <= last - 1; j += 2)
                out.push_back({bitmap.Pen, y, xOf(row.Xs[static_cast<std::size_t>(j - 1)]),
                               xOf(row.Xs[static_cast<std::size_t>(j)])});
        }
    }
}

std::vector<PixelRun> selectedEngravingRuns(Workspace& ws, const ScanLineBuilder& build,
                                            std::int32_t rowLimit) {
    Document& d = ws.Doc;
    std::vector<PixelRun> runs;
    // The builder test sits in the loop condition, so without a builder no object is drawn but
    // selected bitmaps still are. Each object is rebuilt at its layer's current pitch.
    for (std::int32_t i = 1; i <= d.EngraveSelectionCount() && build; ++i) {
        const std::int32_t o = d.EngraveSelection[static_cast<std::size_t>(i)];
        if (o < 1 || o > d.EngraveObjectCount()) continue;
        EngraveObject& obj = d.EngraveObjects[static_cast<std::size_t>(o)];
        if (obj.Flags & 0x01) continue;
        const double pitch = engravePitch(ws, obj.Layer);
        build(d.ScanLines, d.ScanLineTop, obj, d.Shapes, pitch);
        if (d.ScanLineTop > 0)
            appendScanLineRuns(d, obj, d.ScanLines, d.ScanLineTop, pitch, runs, rowLimit);
    }
    for (std::int32_t i = 1; i <= d.BitmapSelectionCount(); ++i) {
        const std::int32_t b = d.BitmapSelection[static_cast<std::size_t>(i)];
        if (b < 1 || b > d.BitmapCount()) continue;
        const BitmapObject& bm = d.Bitmaps[static_cast<std::size_t>(b)];
        if (bm.Flags & BitmapDeleted) continue;
        appendBitmapRuns(d, bm, engravePitch(ws, bm.Layer), runs, rowLimit);
    }
    return runs;
}

}  // namespace lasmira
