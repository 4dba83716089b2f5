// Operations on the cutting order shared by the automatic sort and the
// manual ordering commands.
#pragma once

#include <cstdint>

#include "model/drawing.h"

namespace lasmira {

// Reverses the direction of shape n: vertex i and vertex PointCount + 1 - i
// trade places and the two halves of the segment cache (element 0: squared
// first and last segment lengths) swap. Reversing twice restores the shape.
// An index outside the shape table does nothing.
void reverseShape(Document& doc, std::int32_t n);

// Moves the start of closed shape n one vertex on in the direction of travel:
// every vertex moves one place to the front and the last vertex becomes a
// copy of the new first, so the outline stays closed; the segment cache is
// recomputed (squared first and last segment lengths). A shape without the
// closed bit, with fewer than two vertices or outside the table is left alone.
void moveStartPoint(Document& doc, std::int32_t n);

// Moves the start of closed shape n `steps` vertices on, as that many calls
// of moveStartPoint would (steps taken modulo the outline's length).
void rotateStart(Document& doc, std::int32_t n, std::int32_t steps);

// Number of usable vertices of a shape: PointCount, limited to the vertices
// actually held (a shape read from a damaged file may claim more).
inline std::int32_t usableVertexCount(const Shape& s) {
    const auto held = static_cast<std::int32_t>(s.Points.size()) - 1;
    return s.PointCount < held ? s.PointCount : held;
}

}  // namespace lasmira
