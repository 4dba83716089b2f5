#include "model/drawing.h"

#include <algorithm>

#include "model/numeric.h"

namespace lasmira {

void Shape::computeBounds() {
    if (PointCount < 1 || Points.size() < 2) {
        MaxX = MinX = MaxY = MinY = 0.0;
        return;
    }
    // Kept in locals: stores to the members could alias the vertices (both
    // are doubles), which would hold the loop to one vertex at a time.
    double maxX = Points[1].X, minX = maxX;
    double maxY = Points[1].Y, minY = maxY;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(PointCount), Points.size() - 1);
    for (std::size_t i = 2; i <= n; ++i) {
        const PointD& p = Points[i];
        maxX = std::max(maxX, p.X);
        minX = std::min(minX, p.X);
        maxY = std::max(maxY, p.Y);
        minY = std::min(minY, p.Y);
    }
    MaxX = maxX;
    MinX = minX;
    MaxY = maxY;
    MinY = minY;
}

const char* shapeTreeImage(std::uint8_t flags) {
    if (flags & ShapeDeleted) return "S7";
    if (flags & ShapeHidden) return "S6";
    if (flags < 64) return "S1";
    if (flags >= 192) return "S3";
    return "S4";
}

Document::Document() { reset(); }

void Document::reset() {
    for (auto& g : Groups) {
        g.LastGroup = -1;
        g.Groups.clear();
    }
    for (auto& l : Lists) l.assign(1, 0);
    Shapes.assign(1, Shape{});
    ScanLines.assign(1, ScanLine{});
    Bitmaps.assign(1, BitmapObject{});
    EngraveObjects.assign(1, EngraveObject{});
    EngraveSelection.assign(1, 0);
    Selection.assign(1, 0);
    BitmapSelection.assign(1, 0);
    ScanLineTop = 0;
    CurrentShape = 0;
    // Undo records name shapes by index; none of them survives the drawing.
    UndoStack.assign(1, UndoRecord{});
    RedoStack.clear();
}

void Document::appendGroup(int list, std::int32_t n) {
    LayerGroups& lg = Groups[static_cast<std::size_t>(list)];
    // Slots past LastGroup may be left over from a compaction; reuse them.
    lg.LastGroup += 1;
    lg.Groups.resize(static_cast<std::size_t>(lg.LastGroup) + 1);
    ShapeGroup& g = lg.Groups.back();
    g.LastMember = 0;
    g.Members.assign(1, n);
}

std::int32_t appendShape(Document& doc, const std::vector<PointD>& vertices, std::uint8_t layer,
                         std::string kind, bool closed) {
    Shape s;
    s.Points.reserve(vertices.size() + 1);
    s.Points.insert(s.Points.end(), vertices.begin(), vertices.end());
    s.PointCount = static_cast<std::int32_t>(vertices.size());
    s.computeBounds();
    s.Flags = closed ? ShapeClosed : 0;
    s.Layer = layer;
    s.Pen = layer;
    s.Kind = std::move(kind);
    doc.Shapes.push_back(std::move(s));
    const std::int32_t n = doc.ShapeCount();
    doc.appendGroup(layer & 7, n);
    return n;
}

bool normaliseShape(Shape& s) {
    std::vector<PointD>& pts = s.Points;
    // Guard against a count that disagrees with the vertex table.
    std::int32_t n = s.PointCount;
    if (n > static_cast<std::int32_t>(pts.size()) - 1)
        n = static_cast<std::int32_t>(pts.size()) - 1;
    if (n < 1) {
        s.Flags = ShapeDeleted;
        return false;
    }

    // Compact in place: the kept index k never passes the read index j.
    const PointD last = pts[static_cast<std::size_t>(n)];
    double bMaxX = pts[1].X, bMinX = pts[1].X, bMaxY = pts[1].Y, bMinY = pts[1].Y;
    std::size_t k = 1;
    auto widen = [&](const PointD& p) {
        if (p.X > bMaxX) bMaxX = p.X;
        if (p.X < bMinX) bMinX = p.X;
        if (p.Y > bMaxY) bMaxY = p.Y;
        if (p.Y < bMinY) bMinY = p.Y;
    };
    // The usual case first: every vertex lies further than the spacing from
    // the one before it, so all are kept where they are and only the bounds
    // grow (the same tests in the same order as the loop below, without
    // its stores and branches).
    bool allApart = true;
    for (std::size_t j = 2; j <= static_cast<std::size_t>(n); ++j) {
        const PointD p = pts[j];
        const PointD q = pts[j - 1];
        allApart &= asSingle(sq(p.X - q.X) + sq(p.Y - q.Y)) > MinVertexSpacingSq;
        bMaxX = p.X > bMaxX ? p.X : bMaxX;
        bMinX = p.X < bMinX ? p.X : bMinX;
        bMaxY = p.Y > bMaxY ? p.Y : bMaxY;
        bMinY = p.Y < bMinY ? p.Y : bMinY;
    }
    if (allApart) {
        k = static_cast<std::size_t>(n);
    } else {
        bMaxX = bMinX = pts[1].X;
        bMaxY = bMinY = pts[1].Y;
        // `kept` is pts[k], held in a register across the stores.
        PointD kept = pts[1];
        for (std::size_t j = 2; j <= static_cast<std::size_t>(n); ++j) {
            const PointD pj = pts[j];
            const double d = sq(pj.X - kept.X) + sq(pj.Y - kept.Y);
            if (asSingle(d) > MinVertexSpacingSq) {
                ++k;
                pts[k] = pj;
                kept = pj;
                widen(pj);
            }
        }
    }
    if (pts[k].X != last.X || pts[k].Y != last.Y) {
        ++k;
        pts[k] = last;
        widen(last);
    }
    if (k <= 1) {
        s.Flags = ShapeDeleted;
        return false;
    }
    s.MaxX = bMaxX;
    s.MinX = bMinX;
    s.MaxY = bMaxY;
    s.MinY = bMinY;
    if (static_cast<std::int32_t>(k) != s.PointCount) {
        pts.resize(k + 1);
        s.PointCount = static_cast<std::int32_t>(k);
    }
    const PointD& p1 = pts[1];
    const PointD& pk = pts[k];
    if (asSingle(sq(pk.X - p1.X) + sq(pk.Y - p1.Y)) < MinVertexSpacingSq && k > 2) {
        s.Flags |= ShapeClosed;
    }
    pts[0].X = sq(pts[2].X - p1.X) + sq(pts[2].Y - p1.Y);
    pts[0].Y = sq(pk.X - pts[k - 1].X) + sq(pk.Y - pts[k - 1].Y);
    return true;
}

void normalise(Document& doc, std::int32_t from, Extent& out) {
    for (auto& l : doc.Lists) l.assign(1, 0);

    double minX = 1e136, minY = 1e136, maxX = -1e136, maxY = -1e136;
    const std::int32_t count = doc.ShapeCount();
    if (from < 1) from = 1;

    for (std::int32_t a = from; a <= count; ++a) {
        Shape& s = doc.Shapes[static_cast<std::size_t>(a)];
        if (!normaliseShape(s)) continue;

        auto& list = doc.Lists[static_cast<std::size_t>(s.Layer & 7)];
        list[0] += 1;
        list.push_back(a);

        if (s.MaxX > maxX) maxX = s.MaxX;
        if (s.MinX < minX) minX = s.MinX;
        if (s.MaxY > maxY) maxY = s.MaxY;
        if (s.MinY < minY) minY = s.MinY;
    }

    if (minX < maxX || minY < maxY) {
        out.MaxX = maxX;
        out.MinX = minX;
        out.MaxY = maxY;
        out.MinY = minY;
    }
}

void orderSelectionByGroups(Document& doc) {
    std::vector<std::int32_t> ordered{0};
    ordered.reserve(doc.Selection.size());
    for (const LayerGroups& lg : doc.Groups) {
        for (std::int32_t g = 0;
             g <= lg.LastGroup && g < static_cast<std::int32_t>(lg.Groups.size()); ++g) {
            const ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
            for (std::int32_t m = 0;
                 m <= grp.LastMember && m < static_cast<std::int32_t>(grp.Members.size()); ++m) {
                const std::int32_t n = grp.Members[static_cast<std::size_t>(m)];
                if (n < 1 || n > doc.ShapeCount()) continue;
                if ((doc.Shapes[static_cast<std::size_t>(n)].Flags & 0x05) == ShapeSelected)
                    ordered.push_back(n);
            }
        }
    }
    doc.Selection = std::move(ordered);
}

}  // namespace lasmira
