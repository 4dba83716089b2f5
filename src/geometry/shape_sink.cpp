/*
 * Collects one polyline at a time from pen moves and appends it to the shape table when it ends,
 * counting vertices against a budget shared by the whole import. moveTo and any lineTo that does
 * not continue the open polyline end it through finish, and flush builds the Shape. The destructor
 * finishes whatever is still open. Once the budget is used up the sink is full and ignores every
 * later move.
 */
#include "geometry/shape_sink.h"

#include <utility>

namespace lasmira {

// A progressEvery of 0 becomes 1, so the modulo in flush never divides by zero.
ShapeSink::ShapeSink(std::vector<Shape>& shapes, const ProgressFn& progress,
                     std::size_t vertexBudget, std::size_t progressEvery)
    : shapes_(shapes),
      progress_(progress),
      budget_(vertexBudget),
      progressEvery_(progressEvery == 0 ? 1 : progressEvery) {
    // Tables always hold their element 0.
    if (shapes_.empty()) shapes_.emplace_back();
}

ShapeSink::~ShapeSink() { finish(); }

void ShapeSink::moveTo(PointD p, std::uint8_t layer, std::string_view kind) {
    finish();
    if (full_) return;
    open_ = true;
    layer_ = layer;
    kind_ = kind;
    points_.clear();
    points_.push_back(p);
}

void ShapeSink::lineTo(PointD from, PointD p, std::uint8_t layer, std::string_view kind) {
    if (full_) return;
    if (!open_ || layer != layer_ || kind != kind_ || !(points_.back() == from)) {
        moveTo(from, layer, kind);
    }
    if (full_) return;
    // A zero-length segment adds nothing.
    if (points_.back() == p) return;
    // budget_ holds what remains for the whole import. Past it, p is dropped, but the vertices
    // already collected are still appended.
    if (points_.size() >= budget_) {
        full_ = true;
        flush();
        return;
    }
    points_.push_back(p);
}

void ShapeSink::finish() {
    flush();
    open_ = false;
}

void ShapeSink::flush() {
    if (!open_) return;
    open_ = false;
    if (points_.size() < 2) {
        points_.clear();
        return;
    }
    budget_ = points_.size() >= budget_ ? 0 : budget_ - points_.size();
    if (budget_ == 0) full_ = true;

    Shape s;
    s.Points.reserve(points_.size() + 1);
    s.Points.insert(s.Points.end(), points_.begin(), points_.end());
    s.PointCount = static_cast<std::int32_t>(points_.size());
    s.computeBounds();
    s.Flags = 0;
    s.Layer = static_cast<std::uint8_t>(layer_ & 7);
    s.Pen = s.Layer;
    s.Kind = std::string(kind_);
    shapes_.push_back(std::move(s));
    points_.clear();

    ++appended_;
    if (progress_ && appended_ % progressEvery_ == 0) {
        progress_(std::string(ImportProgressText) + std::to_string(appended_));
    }
}

}  // namespace lasmira
