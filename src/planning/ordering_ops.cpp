#include "planning/ordering_ops.h"

#include <utility>

namespace lasmira {

void reverseShape(Document& doc, std::int32_t n) {
    if (n < 1 || n > doc.ShapeCount()) return;
    Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
    if (s.Points.empty()) return;
    const std::int32_t count = usableVertexCount(s);
    for (std::int32_t i = 1, j = count; i < j; ++i, --j)
        std::swap(s.Points[static_cast<std::size_t>(i)], s.Points[static_cast<std::size_t>(j)]);
    std::swap(s.Points[0].X, s.Points[0].Y);
}

}  // namespace lasmira
