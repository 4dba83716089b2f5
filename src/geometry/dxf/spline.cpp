/*
 * Turns DXF spline data into point lists. makeValid repairs a Nurbs in place (weights, degree,
 * knot vector), after which evaluate and flatten can index it without further checks, since the
 * knot vector then has count + degree + 1 entries and a non-empty domain. evaluate computes one
 * point by de Boor's scheme on weighted coordinates, and flatten splits each knot span until the
 * chord lies within tolerance. interpolate builds a curve of degree at most 3 through fit points
 * by solving a dense linear system for its control points.
 */
#include "geometry/dxf/spline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lasmira::dxf {

namespace {

// Sizes the fixed arrays in basisFunctions and evaluate, so a degree above this would index past
// them; makeValid clamps to it.
constexpr int MaxDegree = 15;
// Caps subdivision of one knot span at 2^20 pieces.
constexpr int MaxDepth = 20;

bool finitePoint(const PointD& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Example: 4 control points, degree 2 give 7 knots [0, 0, 0, 0.5, 1, 1, 1], so the curve starts
// and ends on its end control points.
void clampedUniformKnots(Nurbs& n) {
    const std::size_t count = n.control.size();
    const int p = n.degree;
    n.knots.assign(count + static_cast<std::size_t>(p) + 1, 0.0);
    // makeValid clamps the degree to at most count - 1, so this is at least 1 and the division
    // below never divides by zero.
    const std::size_t inner = count - static_cast<std::size_t>(p);  // number of spans
    for (std::size_t i = 0; i < n.knots.size(); ++i) {
        if (i <= static_cast<std::size_t>(p)) {
            n.knots[i] = 0.0;
        } else if (i >= count) {
            n.knots[i] = 1.0;
        } else {
            n.knots[i] =
                static_cast<double>(i - static_cast<std::size_t>(p)) / static_cast<double>(inner);
        }
    }
}

// Usable means non-empty, finite, non-decreasing and not all equal.
bool knotsUsable(const std::vector<double>& k) {
    if (k.empty()) return false;
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (!std::isfinite(k[i])) return false;
        if (i > 0 && k[i] < k[i - 1]) return false;
    }
    return k.back() > k.front();
}

double segmentDistance(const PointD& p, const PointD& a, const PointD& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    // The projection is clamped to the segment ends; a zero-length segment measures the distance
    // to a.
    if (len2 > 0) t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

double dist(const PointD& a, const PointD& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// Index k of the knot span [U[k], U[k+1]) holding u, within [p, count-1].
std::size_t findSpan(const Nurbs& n, double u) {
    const std::size_t p = static_cast<std::size_t>(n.degree);
    const std::size_t last = n.control.size() - 1;
    // At or past the end of the domain, steps back over repeated end knots so the span is
    // non-empty. Example: knots [0, 0, 0, 0.5, 1, 1, 1] with 4 control points gives k = 3.
    if (u >= n.knots[last + 1]) {
        std::size_t k = last;
        while (k > p && n.knots[k] >= n.knots[last + 1]) --k;
        return k;
    }
    // The first knot above u among U[p..last], minus one, is the span. With the knots above, u =
    // 0.2 gives 2 and u = 0.5 gives 3.
    const auto it = std::upper_bound(n.knots.begin() + static_cast<std::ptrdiff_t>(p),
                                     n.knots.begin() + static_cast<std::ptrdiff_t>(last + 1), u);
    std::size_t k = static_cast<std::size_t>(it - n.knots.begin());
    return std::clamp(k == 0 ? 0 : k - 1, p, last);
}

// Shares the curve, the output and the stop limits across the recursion of piece.
struct Flattener {
    const Nurbs& n;
    std::vector<PointD>& out;
    double tol, minChord;
    std::size_t maxPoints;

    // Appends only the end point p1; the caller must already have appended p0. The midpoint sample
    // q2 is reused as the split point, so each level costs three evaluations.
    void piece(double u0, const PointD& p0, double u1, const PointD& p1, int depth) {
        const double h = u1 - u0;
        const PointD q1 = evaluate(n, u0 + 0.25 * h);
        const PointD q2 = evaluate(n, u0 + 0.5 * h);
        const PointD q3 = evaluate(n, u0 + 0.75 * h);
        const double deviation = std::max({segmentDistance(q1, p0, p1), segmentDistance(q2, p0, p1),
                                           segmentDistance(q3, p0, p1)});
        const double length = dist(p0, q1) + dist(q1, q2) + dist(q2, q3) + dist(q3, p1);
        // Stops when the quarter samples lie within tol of the chord, when the piece is shorter
        // than minChord, at the depth cap, or when fewer than two slots remain before maxPoints.
        if (deviation <= tol || length < minChord || depth >= MaxDepth ||
            out.size() + 2 > maxPoints) {
            out.push_back(p1);
            return;
        }
        piece(u0, p0, u0 + 0.5 * h, q2, depth + 1);
        piece(u0 + 0.5 * h, q2, u1, p1, depth + 1);
    }
};

// Values of the p + 1 basis functions that are non-zero at u in span k.
void basisFunctions(const std::vector<double>& U, std::size_t k, double u, int p,
                    std::array<double, MaxDegree + 1>& N) {
    std::array<double, MaxDegree + 1> left{}, right{};
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[static_cast<std::size_t>(j)] = u - U[k + 1 - static_cast<std::size_t>(j)];
        right[static_cast<std::size_t>(j)] = U[k + static_cast<std::size_t>(j)] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den =
                right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
            // Repeated knots make zero denominators; those terms are taken as 0 rather than
            // dividing.
            const double temp = den != 0.0 ? N[static_cast<std::size_t>(r)] / den : 0.0;
            N[static_cast<std::size_t>(r)] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
            saved = left[static_cast<std::size_t>(j - r)] * temp;
        }
        N[static_cast<std::size_t>(j)] = saved;
    }
}

}  // namespace

// Returns false, leaving the curve unusable, for fewer than 2 control points or any non-finite
// one. Missing, non-positive or non-finite weights become 1.
bool makeValid(Nurbs& n) {
    const std::size_t count = n.control.size();
    if (count < 2) return false;
    if (!std::all_of(n.control.begin(), n.control.end(), finitePoint)) return false;
    if (n.weights.size() != count) n.weights.assign(count, 1.0);
    for (double& w : n.weights)
        if (!(w > 0) || !std::isfinite(w)) w = 1.0;
    // A knot vector that fits the control points tells the degree best.
    if (knotsUsable(n.knots) && n.knots.size() > count + 1 &&
        n.knots.size() - count - 1 != static_cast<std::size_t>(n.degree)) {
        // Example: 4 control points with 8 knots give degree 3, whatever degree the record claims.
        n.degree = static_cast<int>(n.knots.size() - count - 1);
    }
    // If the knots implied a degree above 15 or count - 1, the clamp makes their size wrong and
    // the next check replaces them.
    n.degree = std::clamp(n.degree, 1, std::min<int>(MaxDegree, static_cast<int>(count) - 1));
    const std::size_t p = static_cast<std::size_t>(n.degree);
    // Knots that don't fit, or whose domain U[p]..U[count] is empty, are replaced by clamped
    // uniform ones.
    if (n.knots.size() != count + p + 1 || !knotsUsable(n.knots) ||
        !(n.knots[count] > n.knots[p])) {
        clampedUniformKnots(n);
    }
    return true;
}

// u is clamped to the domain, so values outside it give the end points.
PointD evaluate(const Nurbs& n, double u) {
    const int p = n.degree;
    const double lo = n.knots[static_cast<std::size_t>(p)];
    const double hi = n.knots[n.control.size()];
    u = std::clamp(u, lo, hi);
    const std::size_t k = findSpan(n, u);
    // Each entry holds x·w, y·w and w of one of the p + 1 control points acting on span k, so the
    // blend stays rational and is divided by the weight at the end.
    std::array<std::array<double, 3>, MaxDegree + 1> d{};
    for (int j = 0; j <= p; ++j) {
        const std::size_t i = k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
        const double w = n.weights[i];
        d[static_cast<std::size_t>(j)] = {n.control[i].X * w, n.control[i].Y * w, w};
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const std::size_t i = k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
            const double den = n.knots[i + static_cast<std::size_t>(p - r) + 1] - n.knots[i];
            // A zero-length knot interval gives alpha 0 instead of dividing by zero.
            const double alpha = den != 0.0 ? (u - n.knots[i]) / den : 0.0;
            auto& dj = d[static_cast<std::size_t>(j)];
            const auto& dm = d[static_cast<std::size_t>(j - 1)];
            for (int c = 0; c < 3; ++c)
                dj[static_cast<std::size_t>(c)] = (1.0 - alpha) * dm[static_cast<std::size_t>(c)] +
                                                  alpha * dj[static_cast<std::size_t>(c)];
        }
    }
    const auto& r = d[static_cast<std::size_t>(p)];
    if (r[2] == 0.0) return {r[0], r[1]};
    return {r[0] / r[2], r[1] / r[2]};
}

// maxPoints limits the points this call appends, not the total in out, hence the offset by start.
void flatten(const Nurbs& n, std::vector<PointD>& out, double tolerance, double minChord,
             std::size_t maxPoints) {
    const std::size_t p = static_cast<std::size_t>(n.degree);
    const std::size_t last = n.control.size();
    const std::size_t start = out.size();
    maxPoints += start;
    Flattener f{n, out, tolerance, minChord, maxPoints};
    double u0 = n.knots[p];
    PointD p0 = evaluate(n, u0);
    out.push_back(p0);
    for (std::size_t k = p + 1; k <= last; ++k) {
        const double u1 = n.knots[k];
        // Repeated knots give empty spans, which are skipped.
        if (!(u1 > u0)) continue;
        const PointD p1 = evaluate(n, u1);
        f.piece(u0, p0, u1, p1, 0);
        u0 = u1;
        p0 = p1;
        if (out.size() >= maxPoints) break;
    }
}

// out is replaced only on success. Returns false for fewer than 2 or more than MaxFitPoints
// points, a non-finite point, all points coinciding, or a singular system, which repeated
// consecutive points can cause by giving equal parameters.
bool interpolate(const std::vector<PointD>& fit, Nurbs& out) {
    const std::size_t m = fit.size();
    if (m < 2 || m > MaxFitPoints) return false;
    if (!std::all_of(fit.begin(), fit.end(), finitePoint)) return false;
    const int p = static_cast<int>(std::min<std::size_t>(3, m - 1));
    // Chord-length parameters.
    std::vector<double> params(m, 0.0);
    // Example: (0,0), (3,0), (3,4) have chords 3 and 4, so params are 0, 3/7, 1.
    double total = 0.0;
    for (std::size_t i = 1; i < m; ++i) total += dist(fit[i - 1], fit[i]);
    if (!(total > 0)) return false;
    double run = 0.0;
    for (std::size_t i = 1; i < m; ++i) {
        run += dist(fit[i - 1], fit[i]);
        params[i] = run / total;
    }
    // Forces the last parameter to exactly 1 despite rounding, so it maps to the final span.
    params[m - 1] = 1.0;
    // Averaged, clamped knots.
    std::vector<double> U(m + static_cast<std::size_t>(p) + 1, 0.0);
    for (std::size_t i = m; i < U.size(); ++i) U[i] = 1.0;
    // Each interior knot averages p consecutive parameters; with m = 5 and p = 3 the only one is
    // U[4] = (t1 + t2 + t3) / 3. For m ≤ p + 1 there are none and the curve is a single Bézier
    // piece.
    for (std::size_t j = 1; j + static_cast<std::size_t>(p) < m; ++j) {
        double s = 0.0;
        for (std::size_t i = j; i < j + static_cast<std::size_t>(p); ++i) s += params[i];
        U[j + static_cast<std::size_t>(p)] = s / p;
    }
    // Solve N * P = Q (dense, partial pivoting).
    Nurbs shape;
    shape.degree = p;
    shape.knots = U;
    // Sized m because findSpan reads the control point count.
    shape.control.assign(m, PointD{});
    std::vector<double> A(m * m, 0.0);
    std::vector<PointD> rhs = fit;
    // Row r holds the basis values at params[r]; only the p + 1 columns from k - p can be
    // non-zero.
    for (std::size_t r = 0; r < m; ++r) {
        const std::size_t k = findSpan(shape, params[r]);
        std::array<double, MaxDegree + 1> N{};
        basisFunctions(U, k, params[r], p, N);
        for (int j = 0; j <= p; ++j)
            A[r * m + k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j)] =
                N[static_cast<std::size_t>(j)];
    }
    for (std::size_t c = 0; c < m; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < m; ++r)
            if (std::fabs(A[r * m + c]) > std::fabs(A[pivot * m + c])) pivot = r;
        // A pivot this small is treated as a singular system.
        if (std::fabs(A[pivot * m + c]) < 1e-14) return false;
        if (pivot != c) {
            for (std::size_t j = 0; j < m; ++j) std::swap(A[c * m + j], A[pivot * m + j]);
            std::swap(rhs[c], rhs[pivot]);
        }
        for (std::size_t r = c + 1; r < m; ++r) {
            const double f = A[r * m + c] / A[c * m + c];
            if (f == 0.0) continue;
            for (std::size_t j = c; j < m; ++j) A[r * m + j] -= f * A[c * m + j];
            rhs[r].X -= f * rhs[c].X;
            rhs[r].Y -= f * rhs[c].Y;
        }
    }
    // Back substitution solves the X and Y systems together, from the last control point up.
    for (std::size_t c = m; c-- > 0;) {
        PointD v = rhs[c];
        for (std::size_t j = c + 1; j < m; ++j) {
            v.X -= A[c * m + j] * shape.control[j].X;
            v.Y -= A[c * m + j] * shape.control[j].Y;
        }
        shape.control[c] = {v.X / A[c * m + c], v.Y / A[c * m + c]};
    }
    shape.weights.assign(m, 1.0);
    out = std::move(shape);
    return true;
}

}  // namespace lasmira::dxf
