// The shape records every importer must deliver, whatever the input: vertex
// lists sized to PointCount with element 0, finite vertices, a cutting layer
// 0..7 with its pen, flags cleared. A violation aborts the fuzzer.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "model/drawing.h"

namespace lasmira {

inline void checkImportedShapes(const std::vector<Shape>& shapes) {
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (s.PointCount < 2 || s.Points.size() != static_cast<std::size_t>(s.PointCount) + 1)
            std::abort();
        if (s.Layer > 7 || s.Pen != s.Layer || s.Flags != 0) std::abort();
        for (const PointD& p : s.Points)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) std::abort();
    }
}

}  // namespace lasmira
