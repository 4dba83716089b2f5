#include "planning/smoothing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>

#include "model/numeric.h"

namespace lasmira {

double squaredLimitBelow(float limit) {
    if (!(limit > 0)) return -1;
    const auto passes = [limit](double x) { return asSingle(std::sqrt(x)) < limit; };
    // Non-negative doubles order like their bit patterns: search those.
    std::uint64_t lo = 0;  // passes
    std::uint64_t hi = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (passes(std::bit_cast<double>(mid)))
            lo = mid;
        else
            hi = mid;
    }
    return std::bit_cast<double>(lo);
}

namespace {

constexpr double Pi = 3.14159265358979;
constexpr double HalfPi = 1.5707963267949;
// Below this cosine the angle at a vertex counts as a straight line.
constexpr double StraightCosine = -0.999999999999;
// Segments this short (mm) get no curve point.
constexpr double MinCurvedSegment = 0.16;

double dist(const PointD& a, const PointD& b) { return std::sqrt(sq(b.X - a.X) + sq(b.Y - a.Y)); }

PointD midpoint(const PointD& a, const PointD& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// Whether p is closer than the tolerance to the infinite line through a and
// b, the distance taken in double and compared in single precision.
// `limit` is the tolerance, `limitSq` its squaredLimitBelow.
bool nearLine(const PointD& p, const PointD& a, const PointD& b, float limit, double limitSq) {
    if (a.X == b.X) return asSingle(std::fabs(p.X - a.X)) < limit;
    if (a.Y == b.Y) return asSingle(std::fabs(p.Y - a.Y)) < limit;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy);
    const PointD foot{a.X + t * dx, a.Y + t * dy};
    return sq(foot.X - p.X) + sq(foot.Y - p.Y) <= limitSq;
}

enum MeetCode { Crossing = 0, SameLine = 1, Parallel = 2 };

struct Meet {
    PointD X;
    MeetCode Code = Crossing;
};

// The line through p and q as slope and intercept. Slopes are taken as
// (dY * 10000) / (dX * 10000) so that equal slopes compare the way the stored
// drawings were made with.
struct Line {
    bool Vertical = false;
    double Slope = 0, Intercept = 0;
};

Line lineThrough(const PointD& p, const PointD& q) {
    Line l;
    l.Vertical = p.X == q.X;
    if (!l.Vertical) {
        l.Slope = ((q.Y - p.Y) * 10000) / ((q.X - p.X) * 10000);
        l.Intercept = p.Y - l.Slope * p.X;
    }
    return l;
}

// Where line 1 (through p1, p2) meets line 2 (through p3, p4); parallel lines
// meet at the midpoint of p2 and p3.
Meet intersect(const PointD& p1, const PointD& p2, const PointD& p3, const PointD& p4,
               const Line& l1, const Line& l2) {
    if (l1.Vertical && l2.Vertical) return {midpoint(p2, p3), p1.X == p4.X ? SameLine : Parallel};
    const double c = l1.Slope, d = l1.Intercept, f = l2.Slope, g = l2.Intercept;
    if (!l1.Vertical && !l2.Vertical && c == f)
        return {midpoint(p2, p3), d == g ? SameLine : Parallel};
    Meet m;
    if (l1.Vertical) {
        m.X.X = p1.X;
        m.X.Y = g + f * m.X.X;
    } else if (l2.Vertical) {
        m.X.X = p3.X;
        m.X.Y = d + c * m.X.X;
    } else {
        m.X.X = ((g - d) * 10000) / ((c - f) * 10000);
        m.X.Y = d + c * m.X.X;
    }
    return m;
}

// arccos through the arctangent; false when the argument is outside -1..1
// (or so close to it that the root vanishes).
bool arcCos(double a, double& out) {
    if (a == 1) {
        out = 0;
        return true;
    }
    if (a == -1) {
        out = Pi;
        return true;
    }
    const double rest = 1 - a * a;
    if (!(rest > 0)) return false;
    out = std::atan(-a / std::sqrt(rest)) + HalfPi;
    return true;
}

// The curve point of segment ri..rj (length len) whose neighbours' lines meet
// at x, ri and rj being the distances from x to the segment's ends. False on
// an arithmetic error.
bool curvePoint(const PointD& pi, const PointD& pj, const PointD& x, double ri, double rj,
                double len, PointD& out) {
    const double sum = ri + rj;
    const double twoProduct = 2 * ri * rj;
    if (sum == 0 || twoProduct == 0) return false;
    const double v = ri / sum;
    PointD b{pi.X + (pj.X - pi.X) * v, pi.Y + (pj.Y - pi.Y) * v};
    double angle = 0;
    if (!arcCos((ri * ri + rj * rj - len * len) / twoProduct, angle)) return false;
    const double s = std::sin(angle / 4);
    const double co = std::cos(angle / 4);
    const double den = 0.707106781186548 * (co - s) * (co * co - s * s);
    if (den == 0) return false;
    const double k = s * co * (2 - 1.4142135623731 * (s + co)) / den;
    if (!std::isfinite(k)) return false;
    b.X += (x.X - b.X) * k;
    b.Y += (x.Y - b.Y) * k;
    out = b;
    return true;
}

}  // namespace

Smoother::Smoother(const SmoothParams& params)
    : cosLimit_(std::cos(static_cast<double>(params.MinAngle) * Pi / 180)),
      maxDev_(params.MaxDeviation),
      maxDevSq_(squaredLimitBelow(params.MaxDeviation)) {}

void Smoother::put(const PointD& p) {
    ++m_;
    q_[m_] = p;
}

std::int32_t Smoother::pass(const std::vector<PointD>& in, std::int32_t n,
                            std::vector<PointD>& out) {
    // Every input vertex yields at most itself and one curve point.
    // The buffers only grow, so smoothing many shapes reallocates rarely.
    const auto cap = static_cast<std::size_t>(n) * 2 + 2;
    if (out.size() < cap) out.resize(cap);
    if (r_.size() < static_cast<std::size_t>(n) + 2) {
        r_.resize(static_cast<std::size_t>(n) + 2);
        lr_.resize(static_cast<std::size_t>(n) + 2);
    }
    q_ = out.data();
    m_ = 1;
    out[1] = in[1];
    if (n < 2) return m_;

    r_[1] = in[1];
    lr_[1] = dist(in[1], in[2]);
    std::size_t b = 1;
    // The cosine at the vertex before is kept when the one at this vertex
    // cannot be computed (a repeated vertex).
    double cosine = 0;
    for (std::int32_t i = 2; i <= n - 1; ++i) {
        const PointD& p = in[static_cast<std::size_t>(i)];
        const PointD& next = in[static_cast<std::size_t>(i) + 1];
        const double root = dist(r_[b], next);
        if (lr_[b] == 0) {
            lr_[b] = root;  // p repeats the run's last vertex
            continue;
        }
        const double seg = dist(p, next);
        const double den = 2 * lr_[b] * seg;
        if (den != 0) cosine = (lr_[b] * lr_[b] + seg * seg - root * root) / den;
        if (cosine < StraightCosine) {
            lr_[b] = root;  // p lies on the straight line
            continue;
        }
        r_[b + 1] = p;
        lr_[b + 1] = seg;
        if (cosine <= cosLimit_) {
            ++b;
            continue;
        }
        // p is a corner: it ends this run and starts the next.
        flushRun(static_cast<std::int32_t>(b + 1));
        r_[1] = p;
        lr_[1] = seg;
        b = 1;
    }
    r_[b + 1] = in[static_cast<std::size_t>(n)];
    flushRun(static_cast<std::int32_t>(b + 1));
    return m_;
}

void Smoother::flushRun(std::int32_t d) {
    if (d > 3) {
        curveRun(d);
        return;
    }
    // R[1] is already the last output vertex.
    for (std::int32_t k = 2; k <= d; ++k) put(r_[static_cast<std::size_t>(k)]);
}

void Smoother::curveRun(std::int32_t c) {
    q_[m_] = r_[1];
    // Step i needs the lines through R[i-1] R[i] and R[i+1] R[i+2]; the
    // second is the first of step i + 2, so it is kept (by the parity of its
    // index) unless a merge moves R[i+1].
    Line lines[2];
    std::int32_t lineAt[2] = {-1, -1};
    std::int32_t i = 2;
    while (i <= c - 2) {
        const auto u = static_cast<std::size_t>(i);
        const PointD ri = r_[u];
        const PointD rj = r_[u + 1];
        const double len = lr_[u];
        const std::size_t slot = static_cast<std::size_t>(i + 1) & 1;
        const Line before = lineAt[slot] == i - 1 ? lines[slot] : lineThrough(r_[u - 1], ri);
        lines[slot] = lineThrough(rj, r_[u + 2]);
        lineAt[slot] = i + 1;
        const Meet meet = intersect(r_[u - 1], ri, rj, r_[u + 2], before, lines[slot]);
        if (meet.Code == SameLine) {
            put(ri);
            i += 2;
            continue;
        }
        if (meet.Code == Crossing) {
            const double di = dist(meet.X, ri);
            const double dj = dist(meet.X, rj);
            if (di < len && dj < len) {
                put(ri);
                PointD b;
                if (len > MinCurvedSegment && curvePoint(ri, rj, meet.X, di, dj, len, b) &&
                    nearLine(b, ri, rj, maxDev_, maxDevSq_))
                    put(b);
                ++i;
                continue;
            }
        }
        // Parallel neighbours, or a meeting point away from the segment: a
        // short segment between long ones may shrink to its midpoint.
        if (dist(r_[u - 1], r_[u + 2]) > 3 * len) {
            const PointD mid = midpoint(ri, rj);
            if (nearLine(ri, r_[u - 1], mid, maxDev_, maxDevSq_) &&
                nearLine(rj, r_[u + 2], mid, maxDev_, maxDevSq_)) {
                put(mid);
                r_[u + 1] = mid;
                lineAt[slot] = -1;
                lr_[u + 1] = dist(mid, r_[u + 2]);
                i += 2;
                continue;
            }
        }
        put(ri);
        ++i;
    }
    put(r_[static_cast<std::size_t>(i)]);
    if (i < c) put(r_[static_cast<std::size_t>(c)]);
}

void Smoother::smoothShape(Shape& s) {
    const std::int32_t n =
        std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(s.Points.size()) - 1);
    if (n <= 3) return;
    if (a_.size() < static_cast<std::size_t>(n) + 1) a_.resize(static_cast<std::size_t>(n) + 1);
    std::copy(s.Points.begin(), s.Points.begin() + n + 1, a_.begin());
    std::int32_t count = n;
    count = pass(a_, count, b_);
    count = pass(b_, count, a_);
    count = pass(a_, count, b_);
    count = pass(b_, count, a_);
    count = pass(a_, count, b_);
    const PointD cache = s.Points[0];
    s.Points.assign(b_.begin(), b_.begin() + count + 1);
    s.Points[0] = cache;
    s.PointCount = count;
}

void tidySmoothedShape(Shape& s) {
    std::vector<PointD>& pts = s.Points;
    const std::int32_t n =
        std::min<std::int32_t>(s.PointCount, static_cast<std::int32_t>(pts.size()) - 1);
    if (n < 1) {
        s.Flags = ShapeDeleted;
        return;
    }
    std::size_t k = 1;
    for (std::size_t j = 2; j <= static_cast<std::size_t>(n); ++j) {
        if (asSingle(sq(pts[j].X - pts[k].X) + sq(pts[j].Y - pts[k].Y)) > MinVertexSpacingSq) {
            ++k;
            pts[k] = pts[j];
        }
    }
    if (k == 1) {
        s.Flags = ShapeDeleted;
        return;
    }
    pts.resize(k + 1);
    s.PointCount = static_cast<std::int32_t>(k);
    s.computeBounds();
    const PointD& first = pts[1];
    const PointD& last = pts[k];
    if (asSingle(sq(last.X - first.X) + sq(last.Y - first.Y)) < MinVertexSpacingSq && k > 2)
        s.Flags |= ShapeClosed;
    pts[0].X = sq(pts[2].X - first.X) + sq(pts[2].Y - first.Y);
    pts[0].Y = sq(last.X - pts[k - 1].X) + sq(last.Y - pts[k - 1].Y);
}

namespace {

// Shapes are smoothed independently of each other, so a large command is
// cut into contiguous slices of about equal vertex counts, each smoothed on
// its own thread with its own buffers; the result is the same as one pass
// over the list. Below this many vertices per thread one thread does it all.
constexpr std::int64_t VerticesPerThread = 200'000;
constexpr unsigned MaxThreads = 8;

// Smooths doc.Shapes[todo[k]] for every k (the indices valid and distinct),
// with the tidy step when `tidy` is set.
void smoothList(Document& doc, const std::vector<std::int32_t>& todo, const SmoothParams& params,
                bool tidy) {
    const auto smoothRange = [&](std::size_t begin, std::size_t end) {
        Smoother smoother(params);
        for (std::size_t k = begin; k < end; ++k) {
            Shape& s = doc.Shapes[static_cast<std::size_t>(todo[k])];
            smoother.smoothShape(s);
            if (tidy) tidySmoothedShape(s);
        }
    };
    std::int64_t total = 0;
    for (const std::int32_t n : todo) total += doc.Shapes[static_cast<std::size_t>(n)].PointCount;
    const std::int64_t wanted = std::min<std::int64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), MaxThreads, total / VerticesPerThread});
    if (wanted <= 1) {
        smoothRange(0, todo.size());
        return;
    }
    // Slice ends at every total / wanted vertices.
    std::vector<std::size_t> ends;
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < todo.size(); ++k) {
        sum += doc.Shapes[static_cast<std::size_t>(todo[k])].PointCount;
        if (sum * wanted >= total * static_cast<std::int64_t>(ends.size() + 1) &&
            static_cast<std::int64_t>(ends.size()) + 1 < wanted)
            ends.push_back(k + 1);
    }
    ends.push_back(todo.size());
    std::vector<std::exception_ptr> failures(ends.size());
    std::vector<std::thread> workers;
    workers.reserve(ends.size() - 1);
    const auto guarded = [&](std::size_t slice, std::size_t begin) {
        try {
            smoothRange(begin, ends[slice]);
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    };
    for (std::size_t slice = 1; slice < ends.size(); ++slice)
        workers.emplace_back(guarded, slice, ends[slice - 1]);
    guarded(0, 0);
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

}  // namespace

std::int32_t smoothShapes(Document& doc, const std::vector<std::int32_t>& shapes,
                          const SmoothParams& params) {
    std::vector<std::int32_t> todo;
    todo.reserve(shapes.size());
    std::vector<bool> seen(doc.Shapes.size(), false);
    bool repeated = false;
    for (const std::int32_t n : shapes) {
        if (n < 1 || n > doc.ShapeCount()) continue;
        const Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if ((s.Flags & ShapeDeleted) || s.PointCount <= 3) continue;
        repeated = repeated || seen[static_cast<std::size_t>(n)];
        seen[static_cast<std::size_t>(n)] = true;
        todo.push_back(n);
    }
    if (!repeated) {
        smoothList(doc, todo, params, true);
        return static_cast<std::int32_t>(todo.size());
    }
    // A shape listed twice is smoothed again after its first smoothing (and
    // skipped if that deleted it or left three vertices or fewer): one
    // thread, in list order.
    Smoother smoother(params);
    std::int32_t done = 0;
    for (const std::int32_t n : shapes) {
        if (n < 1 || n > doc.ShapeCount()) continue;
        Shape& s = doc.Shapes[static_cast<std::size_t>(n)];
        if ((s.Flags & ShapeDeleted) || s.PointCount <= 3) continue;
        smoother.smoothShape(s);
        tidySmoothedShape(s);
        ++done;
    }
    return done;
}

void smoothAllShapes(Document& doc, const SmoothParams& params) {
    std::vector<std::int32_t> todo;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if (doc.Shapes[static_cast<std::size_t>(n)].PointCount > 3) todo.push_back(n);
    smoothList(doc, todo, params, false);
}

}  // namespace lasmira
