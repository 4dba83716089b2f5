/*
 * Edits one shape's vertex list in place, reversing its direction or moving a closed outline's
 * start, and keeps element 0 holding the squared lengths of the first and last segments.
 */
#include "planning/ordering_ops.h"

#include <algorithm>
#include <utility>

namespace lasmira {

void reverseShape(Document& doc, std::int32_t n) {
    if (n < 1 || n > doc.ShapeCount()) return;
    Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    // Guards the element-0 access below; a shape with zero or one usable vertex still gets its
    // cache halves swapped.
    if (s.Points.empty()) return;
    const std::int32_t count = usableVertexCount(s);
    for (std::int32_t i = 1, j = count; i < j; ++i, --j)
        std::swap(s.Points[static_cast<std::size_t>(i)], s.Points[static_cast<std::size_t>(j)]);
    std::swap(s.Points[0].X, s.Points[0].Y);
}

void moveStartPoint(Document& doc, std::int32_t n) {
    if (n < 1 || n > doc.ShapeCount()) return;
    Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    if ((s.Flags & ShapeClosed) == 0) return;
    const std::int32_t count = usableVertexCount(s);
    if (count < 2) return;
    const auto last = static_cast<std::size_t>(count);
    // Closed square A B C D A (count 5) becomes B C D A A here, then the copy of the new first
    // gives B C D A B.
    for (std::size_t i = 1; i < last; ++i) s.Points[i] = s.Points[i + 1];
    s.Points[last] = s.Points[1];
    const auto sqDist = [](const PointD& a, const PointD& b) {
        return (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
    };
    s.Points[0].X = sqDist(s.Points[1], s.Points[2]);
    s.Points[0].Y = sqDist(s.Points[last - 1], s.Points[last]);
}

void rotateStart(Document& doc, std::int32_t n, std::int32_t steps) {
    if (n < 1 || n > doc.ShapeCount()) return;
    Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    if ((s.Flags & ShapeClosed) == 0) return;
    const std::int32_t count = usableVertexCount(s);
    if (count < 2) return;
    // Vertices 1..count-1 go round; the last is the copy of the first.
    const std::int32_t k = ((steps % (count - 1)) + (count - 1)) % (count - 1);
    if (k == 0) return;
    const auto last = static_cast<std::size_t>(count);
    std::rotate(s.Points.begin() + 1, s.Points.begin() + 1 + k,
                s.Points.begin() + static_cast<std::ptrdiff_t>(last));
    s.Points[last] = s.Points[1];
    const auto sqDist = [](const PointD& a, const PointD& b) {
        return (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
    };
    s.Points[0].X = sqDist(s.Points[1], s.Points[2]);
    s.Points[0].Y = sqDist(s.Points[last - 1], s.Points[last]);
}

}  // namespace lasmira
