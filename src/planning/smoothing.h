// Polyline smoothing: replaces the gently bending stretches of a polyline by
// a denser chain of vertices while keeping its sharp corners, and drops the
// vertices that lie on a straight line or repeat the one before.
//
// One pass walks the vertices once:
// - a vertex whose interior angle is smaller than MinAngle (degrees) is a
//   corner; corners and the two end points stay exactly where they are;
// - a vertex on the straight line between its neighbours (cosine below
//   -0.999999999999), or equal to the vertex kept before it, is dropped;
// - a run of four or more vertices between two corners is curved: a segment
//   whose neighbours' extensions meet near it gets one curve point pulled
//   towards that meeting point (segments longer than 0.16 mm only, and only
//   when the point stays closer than MaxDeviation mm to the segment); a short
//   segment between two long ones has its two ends merged into its midpoint
//   when both neighbours then move less than MaxDeviation mm.
// Tolerance comparisons are made in single precision. A statement of a pass
// that meets an arithmetic error (a division by a zero length) leaves the
// value it would have set unchanged and the pass goes on; when the curving of
// a segment meets one (a meeting point on a segment end, a cosine pushed just
// outside -1..1), the segment keeps its start vertex and gets no curve point,
// so no vertex of the run is lost.
//
// Five passes make one smoothing; shapes with three vertices or fewer are
// never touched.
#pragma once

#include <cstdint>
#include <vector>

#include "model/drawing.h"
#include "model/settings.h"

namespace lasmira {

struct SmoothParams {
    float MinAngle = 135.0f;     // degrees
    float MaxDeviation = 0.02f;  // mm
};

inline SmoothParams smoothParamsOf(const Settings& s) {
    return SmoothParams{s.SmoothMinAngle, s.SmoothMaxDeviation};
}

// The largest squared distance x whose root, rounded to single precision, is
// below `limit` (float(sqrt(x)) < limit exactly when x <= the result, since
// that rounding never decreases as x grows), so the tolerance tests need no
// root. Negative when no distance passes (a limit of 0 or less).
double squaredLimitBelow(float limit);

// Work buffers of a smoothing, kept between shapes so that smoothing many
// shapes does not allocate per shape.
class Smoother {
public:
    explicit Smoother(const SmoothParams& params);

    // One pass over in[1..n] (element 0 unused), writing out[1..m]; returns m.
    // n >= 2; out is resized as needed.
    std::int32_t pass(const std::vector<PointD>& in, std::int32_t n, std::vector<PointD>& out);

    // Five passes over the shape's vertices; the shape's Points and
    // PointCount become the result. Nothing when PointCount <= 3. The bounds,
    // flags and segment cache are left as they were (see tidySmoothedShape).
    void smoothShape(Shape& s);

private:
    void flushRun(std::int32_t d);
    void curveRun(std::int32_t c);
    void put(const PointD& p);

    double cosLimit_;
    float maxDev_;
    double maxDevSq_;  // the largest squared distance that passes maxDev_
    std::vector<PointD> a_, b_;
    // The run being built: R[1..] with the lengths Lr[k] = |R[k] R[k+1]|.
    std::vector<PointD> r_;
    std::vector<double> lr_;
    PointD* q_ = nullptr;  // output of the running pass
    std::int32_t m_ = 0;
};

// The tidy step after the smoothing command: drops every vertex within
// 0.08 mm of the vertex kept before it (the last vertex too), marks a shape
// reduced to one vertex deleted (all other flags cleared), sets the bounds,
// sets the closed bit when the ends meet and at least three vertices remain
// (never clears it) and recomputes the segment cache.
void tidySmoothedShape(Shape& s);

// The command: for each shape of `shapes` (indices into doc.Shapes) with
// more than three vertices, five passes and the tidy step. Invalid and
// deleted indices are skipped. Returns the number of shapes smoothed.
std::int32_t smoothShapes(Document& doc, const std::vector<std::int32_t>& shapes,
                          const SmoothParams& params);

// After opening a DST drawing: five passes on every shape 1..ShapeCount with
// more than three vertices, without the tidy step (the opener normalises).
void smoothAllShapes(Document& doc, const SmoothParams& params);

}  // namespace lasmira
