/*
 * Turns arcs and ellipses into polylines. ccwSweep turns a start and end angle into a
 * counter-clockwise sweep in (0, 2π], and stepCount chooses how many equal steps that sweep needs
 * on a given radius. appendArc and appendEllipse then sample the curve at those steps into a point
 * vector. BuildArc and BuildEllipse chain these for a spec and store the result through fillShape.
 * The other service methods forward single-point queries to the same helpers.
 */
#include "geometry/curves.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry_service.h"

namespace lasmira::curves {

namespace {

// Maps a finite angle into [0, 2π). fmod keeps the sign of a, so a negative remainder is lifted by
// one turn: -π/2 gives 3π/2.
double reduce(double a) {
    double r = std::fmod(a, TwoPi);
    if (r < 0) r += TwoPi;
    return r;
}

}  // namespace

double ccwSweep(double start, double end) {
    double s = reduce(end) - reduce(start);
    // Equal reduced angles give 0, which becomes a full turn. Start 3π/2 and end π/2 give -π,
    // which is lifted to π.
    if (s <= 0) s += TwoPi;
    // Angles that differ by a rounding error are the same angle: a full turn.
    if (s > TwoPi - 1e-12) s = TwoPi;
    return s;
}

int stepCount(double radius, double sweep) {
    radius = std::fabs(radius);
    sweep = std::fabs(sweep);
    // A zero, NaN or infinite radius or sweep falls back to a single step, one chord from start to
    // end.
    if (!(radius > 0) || !(sweep > 0) || !std::isfinite(radius) || !std::isfinite(sweep))
        return 1;
    // Step allowed by the chord tolerance.
    double step = radius > ChordTolerance / 2 ? 2.0 * std::acos(1.0 - ChordTolerance / radius)
                                              : Pi;
    // Never a chord shorter than MinChord (chord = 2 r sin(step / 2)).
    if (2.0 * radius > MinChord) {
        // Solves 2 r sin(step/2) = MinChord for the step. For r = 1 mm this gives about 0.080 rad,
        // while the tolerance step 2 acos(0.99) is about 0.283 rad and wins, so a full circle
        // takes ceil(6.283 / 0.283) = 23 steps.
        const double minStep = 2.0 * std::asin(MinChord / (2.0 * radius));
        step = std::max(step, minStep);
    } else {
        // A circle no wider than MinChord gets a half-turn step; a full turn on it is then raised
        // to 3 steps below.
        step = Pi;
    }
    // The small subtraction keeps a sweep that is an exact multiple of the step, up to rounding,
    // from gaining an extra step.
    const double n = std::ceil(sweep / step - 1e-9);
    // A cap keeps absurd inputs (a 1e9 mm circle) from exhausting memory.
    int count = static_cast<int>(std::clamp(n, 1.0, 100000.0));
    // With 2 steps a full turn would be a segment drawn there and back; 3 steps give at least a
    // triangle.
    if (sweep >= TwoPi - 1e-12) count = std::max(count, 3);
    return count;
}

void appendArc(std::vector<PointD>& out, double cx, double cy, double r, double start,
               double sweep, bool skipFirst) {
    const int n = stepCount(r, sweep);
    out.reserve(out.size() + static_cast<std::size_t>(n) + 1);
    // n steps give n + 1 points with both ends included. skipFirst starts at i = 1, so the arc can
    // extend a polyline that already ends at the start point.
    for (int i = skipFirst ? 1 : 0; i <= n; ++i) {
        const double a = start + sweep * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

void appendEllipse(std::vector<PointD>& out, double cx, double cy, double a, double b,
                   double rotation, double t0, double sweep, bool skipFirst) {
    // Uses the step count of a circle with the larger absolute semi-axis.
    const int n = stepCount(std::max(std::fabs(a), std::fabs(b)), sweep);
    const double cr = std::cos(rotation), sr = std::sin(rotation);
    out.reserve(out.size() + static_cast<std::size_t>(n) + 1);
    for (int i = skipFirst ? 1 : 0; i <= n; ++i) {
        const double t = t0 + sweep * i / n;
        const double x = a * std::cos(t), y = b * std::sin(t);
        // Rotates the axis-aligned point (x, y) by rotation about the centre.
        out.push_back({cx + x * cr - y * sr, cy + x * sr + y * cr});
    }
}

double pointAngle(double cx, double cy, double x, double y) {
    // A point on the centre has no direction, so 0 is returned instead of calling atan2.
    if (x == cx && y == cy) return 0.0;
    return reduce(std::atan2(y - cy, x - cx));
}

double polarToParam(double angle, double ratioBA) {
    // Direction of (A cos t, B sin t) equals angle when
    // t = atan2(A sin(angle), B cos(angle)) = atan2(sin(angle), (B/A) cos(angle)).
    if (ratioBA == 0.0) return reduce(angle);
    // With ratio 0.5 and angle π/4 this is atan2(0.707, 0.354), about 1.107 rad.
    return reduce(std::atan2(std::sin(angle), ratioBA * std::cos(angle)));
}

}  // namespace lasmira::curves

namespace lasmira {

namespace {
void fillShape(Shape& shape, std::vector<PointD>&& pts) {
    // Points gets one default point ahead of the curve points, and PointCount counts only the
    // curve points. An empty curve leaves that single entry and a count of 0.
    shape.Points.assign(1, PointD{});
    shape.Points.insert(shape.Points.end(), pts.begin(), pts.end());
    shape.PointCount = static_cast<std::int32_t>(pts.size());
}
}  // namespace

void GeometryService::BuildArc(const ArcSpec& arc, Shape& shape) {
    std::vector<PointD> pts;
    // A non-positive or non-finite radius yields an empty shape rather than an error.
    if (arc.Radius > 0 && std::isfinite(arc.Radius)) {
        curves::appendArc(pts, arc.CenterX, arc.CenterY, arc.Radius, arc.StartAngle,
                          curves::ccwSweep(arc.StartAngle, arc.EndAngle));
    }
    fillShape(shape, std::move(pts));
}

void GeometryService::BuildEllipse(const EllipseSpec& ellipse, Shape& shape) {
    std::vector<PointD> pts;
    const double a = ellipse.SemiAxisA, b = ellipse.SemiAxisB;
    // Both semi-axes zero, or either one non-finite, leaves the shape empty. The ellipse is always
    // built unrotated here.
    if ((a != 0 || b != 0) && std::isfinite(a) && std::isfinite(b)) {
        curves::appendEllipse(pts, ellipse.CenterX, ellipse.CenterY, a, b, 0.0, ellipse.StartParam,
                              curves::ccwSweep(ellipse.StartParam, ellipse.EndParam));
    }
    fillShape(shape, std::move(pts));
}

PointD GeometryService::EllipsePoint(double cx, double cy, double a, double b, double,
                                     double t) const {
    return {cx + a * std::cos(t), cy + b * std::sin(t)};
}

double GeometryService::PolarToParam(double angle, double ratioBA) const {
    return curves::polarToParam(angle, ratioBA);
}

double GeometryService::PointAngle(double cx, double cy, double x, double y) const {
    return curves::pointAngle(cx, cy, x, y);
}

}  // namespace lasmira
