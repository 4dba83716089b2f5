#include "geometry/dxf/dxf_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <variant>

#include "geometry/curves.h"
#include "geometry/dxf/colour_layers.h"
#include "geometry/dxf/dxf_units.h"
#include "geometry/dxf/spline.h"
#include "geometry/huge_pages.h"

namespace lasmira::dxf {

const char* sourceTypeName(SourceType t) {
    switch (t) {
        case SourceType::Line:
            return "LINE";
        case SourceType::Arc:
            return "ARC";
        case SourceType::Circle:
            return "CIRCLE";
        case SourceType::Ellipse:
            return "ELLIPSE";
        case SourceType::LwPolyline:
            return "LWPOLYLINE";
        case SourceType::Polyline:
            return "POLYLINE";
        case SourceType::Spline:
            return "SPLINE";
        case SourceType::Count:
            break;
    }
    return "";
}

namespace {

constexpr double DegToRad = curves::Pi / 180.0;
const std::string ProgressText = "正在读取数据，已取得图形单元:";

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    PointD map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

    // This transform applied after `in`.
    Affine operator*(const Affine& in) const {
        return {a * in.a + c * in.b, b * in.a + d * in.b,     a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.e + c * in.f + e, b * in.e + d * in.f + f};
    }

    // Largest stretch of a length (largest singular value).
    double maxScale() const {
        const double s = a * a + b * b + c * c + d * d;
        const double det = a * d - b * c;
        return std::sqrt((s + std::sqrt(std::max(0.0, s * s - 4 * det * det))) / 2);
    }

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotate(double rad) {
        const double cs = std::cos(rad), sn = std::sin(rad);
        return {cs, sn, -sn, cs, 0, 0};
    }
};

struct Vec3 {
    double x, y, z;
};

Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

bool normalised(Vec3& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0) || !std::isfinite(len)) return false;
    v = {v.x / len, v.y / len, v.z / len};
    return true;
}

Vec3 normalOf(const Extrusion& e) {
    Vec3 n{e.x, e.y, e.z};
    if (!normalised(n)) n = {0, 0, 1};
    return n;
}

// Object coordinates to world XY by the arbitrary axis rule; a plane tilted
// out of XY is projected onto it.
Affine ocsToWorld(const Extrusion& e) {
    const Vec3 n = normalOf(e);
    if (n.x == 0 && n.y == 0 && n.z > 0) return {};
    constexpr double Limit = 1.0 / 64.0;
    Vec3 ax = (std::fabs(n.x) < Limit && std::fabs(n.y) < Limit) ? cross({0, 1, 0}, n)
                                                                 : cross({0, 0, 1}, n);
    normalised(ax);
    const Vec3 ay = cross(n, ax);
    return {ax.x, ax.y, ay.x, ay.y, e.elevation * n.x, e.elevation * n.y};
}

// Whether every coordinate is finite (neither infinite nor NaN): its
// exponent field is not all ones. Adding one unit to the exponent field
// carries into the top bit exactly for those that are, so the whole check
// is integer masks, adds and ors, without a branch per vertex.
bool finitePoints(const std::vector<PointD>& pts) {
    constexpr std::uint64_t Exponent = 0x7FF0000000000000;
    constexpr std::uint64_t ExponentUnit = 0x0010000000000000;
    std::uint64_t carried = 0;
    for (const PointD& p : pts)
        carried |= ((std::bit_cast<std::uint64_t>(p.X) & Exponent) + ExponentUnit) |
                   ((std::bit_cast<std::uint64_t>(p.Y) & Exponent) + ExponentUnit);
    return (carried >> 63) == 0;
}

// Largest magnitude a curve's coordinates may reach, file or world: far
// beyond any drawing, and far enough below the largest double that the
// sums and products of flattening stay finite.
constexpr double MaxCoordinate = 1e300;

bool bounded(double v) { return std::fabs(v) <= MaxCoordinate; }  // false for NaN

// Whether every point within `reach` of (x, y) in both axes maps to bounded
// world coordinates: |a x + c y + e| and |b x + d y + f| over that square.
// Checked before a curve is flattened, so a curve that would come out
// non-finite costs nothing.
bool mapsBounded(const Affine& m, double x, double y, double reach) {
    const double ax = std::fabs(x) + std::fabs(reach), ay = std::fabs(y) + std::fabs(reach);
    return bounded(ax) && bounded(ay) &&
           bounded(std::fabs(m.a) * ax + std::fabs(m.c) * ay + std::fabs(m.e)) &&
           bounded(std::fabs(m.b) * ax + std::fabs(m.d) * ay + std::fabs(m.f));
}

// A curve may be flattened when its rational control points (x w, y w) are
// bounded: the curve lies in their hull.
bool boundedNurbs(const Nurbs& n) {
    for (std::size_t i = 0; i < n.control.size(); ++i) {
        const double w = n.weights[i];
        if (!bounded(n.control[i].X * w) || !bounded(n.control[i].Y * w) || !bounded(w))
            return false;
    }
    return true;
}

// Work units of a fit-point spline: the solve is dense in the fit points.
std::size_t fittingWork(std::size_t fitPoints) { return fitPoints + fitPoints * fitPoints / 8; }
// Work units per vertex of a subdivided spline (about six evaluations each).
constexpr std::size_t SplineWorkPerPoint = 8;
// Work units per shape made (its allocations), besides its vertices.
constexpr std::size_t ShapeWork = 8;

struct Context {
    Affine toWorld;
    int byBlockColour = 7;                    // colour an entity "by block" takes
    const std::string* blockLayer = nullptr;  // layer that layer "0" stands for inside a block
    int depth = 0;
};

// A curve of a block flattened under the linear part of an instance's
// transform: every instance with the same rotation and scale (all of an
// array, repeated references of the same block) takes these vertices and
// moves them, instead of flattening (or fitting) the curve again.
struct CurveKey {
    const Entity* entity = nullptr;
    double a = 1, b = 0, c = 0, d = 1;
    bool operator==(const CurveKey&) const = default;
};

struct CurveKeyHash {
    std::size_t operator()(const CurveKey& k) const {
        std::size_t h = std::hash<const Entity*>{}(k.entity);
        for (double v : {k.a, k.b, k.c, k.d})
            h = h * 1000003u ^ std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(v));
        return h;
    }
};

// Drawings of this many shapes or more append their vertex lists to a heap
// that grows in steps of HeapGrowthStep on huge pages (geometry/huge_pages.h):
// the vertices of a large drawing are most of the memory an open touches.
constexpr std::size_t LargeImportShapes = 20'000;
constexpr std::size_t HeapGrowthStep = std::size_t{64} << 20;

// Bounds on the flattened curves kept for reuse.
constexpr std::size_t MaxCachedPoints = 4'000'000;
constexpr std::size_t MaxCachedCurves = 200'000;

// Bound on the cosines and sines of full turns kept for reuse (16 bytes each).
constexpr std::size_t MaxTurnEntries = 1'000'000;

// Cosine and sine of the angles 2 pi i / n, i = 0 .. n - 1, of full turns
// cut into n steps. Every circle with the same step count is drawn at these
// same angles (its start angle is 0), so the values are worked out once per
// step count instead of once per circle: the same calls on the same
// arguments, hence the same points.
class TurnTable {
public:
    struct CosSin {
        double c, s;
    };

    // The n values, or nothing once the table is full.
    const std::vector<CosSin>* find(int n) {
        const auto it = turns_.find(n);
        if (it != turns_.end()) return &it->second;
        if (entries_ + static_cast<std::size_t>(n) > MaxTurnEntries) return nullptr;
        std::vector<CosSin> values(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double a = 0.0 + curves::TwoPi * i / n;
            values[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        entries_ += values.size();
        return &turns_.emplace(n, std::move(values)).first->second;
    }

private:
    std::unordered_map<int, std::vector<CosSin>> turns_;
    std::size_t entries_ = 0;
};

struct KindOf {
    SourceType type;
    const char* kind;
};

KindOf kindOf(const Entity& e) {
    struct Visitor {
        KindOf operator()(const LineEntity&) const { return {SourceType::Line, "Line"}; }
        KindOf operator()(const ArcEntity&) const { return {SourceType::Arc, "Arc"}; }
        KindOf operator()(const CircleEntity&) const { return {SourceType::Circle, "Circle"}; }
        KindOf operator()(const EllipseEntity&) const { return {SourceType::Ellipse, "Ellipse"}; }
        KindOf operator()(const PolylineEntity& p) const {
            return {p.lightweight ? SourceType::LwPolyline : SourceType::Polyline, "Polyline"};
        }
        KindOf operator()(const SplineEntity&) const { return {SourceType::Spline, "Spline"}; }
        KindOf operator()(const InsertEntity&) const { return {SourceType::Count, ""}; }
    };
    return std::visit(Visitor{}, e.shape);
}

class Converter {
public:
    Converter(const Drawing& d, std::vector<Shape>& shapes, const ProgressFn& progress,
              const ConvertLimits& limits, const ConvertOptions& options)
        : d_(d), shapes_(shapes), progress_(progress), limits_(limits), options_(options) {
        if (shapes_.empty()) shapes_.emplace_back();
    }

    ConvertResult run() {
        result_.mmPerUnit = millimetresPerUnit(d_.insunits);
        Context root;
        root.toWorld = Affine::scale(result_.mmPerUnit, result_.mmPerUnit);
        const std::size_t expected = reserveShapes();
        HeapGrowthOnHugePages growth(expected >= LargeImportShapes ? HeapGrowthStep : 0);
        growth_ = &growth;
        for (const Entity& e : d_.model) {
            if (stopped_) break;
            entity(e, root);
        }
        growth_ = nullptr;
        result_.work = work_;
        result_.instances = instances_;
        return result_;
    }

private:
    // Every entity of the model space but a block reference makes one shape
    // at most: room for those up front, so the shape list is not moved as
    // it grows and holds no unused records (a block's content grows it as
    // usual). Returns that number of shapes.
    std::size_t reserveShapes() {
        std::size_t n = 0;
        for (const Entity& e : d_.model) n += !std::holds_alternative<InsertEntity>(e.shape);
        n = std::min(n, limits_.maxShapes);
        if (shapes_.capacity() - shapes_.size() >= n) return n;
        try {
            // The new list is advised before the shapes already there move
            // into it, so none of its pages has been touched yet.
            std::vector<Shape> grown;
            grown.reserve(shapes_.size() + n);
            adviseHugePages(grown);
            std::move(shapes_.begin(), shapes_.end(), std::back_inserter(grown));
            shapes_.swap(grown);
        } catch (const std::exception&) {
            // Grown as needed instead.
        }
        return n;
    }

    // Counts work; false (and the import stops) once the budget is spent.
    bool charge(std::size_t units) {
        if (stopped_) return false;
        work_ += units;
        if (work_ > limits_.maxWork) {
            result_.limited = true;
            stopped_ = true;
            return false;
        }
        return true;
    }

    std::size_t workLeft() const { return work_ < limits_.maxWork ? limits_.maxWork - work_ : 0; }

    int layerColour(const std::string& layer) {
        if (layer != cachedLayer_ || !cacheValid_) {
            const auto it = d_.layerColours.find(nameKey(layer));
            cachedColour_ = it != d_.layerColours.end() ? it->second : 7;
            cachedLayer_ = layer;
            cacheValid_ = true;
        }
        return cachedColour_;
    }

    const std::string& effectiveLayer(const Entity& e, const Context& ctx) const {
        return (ctx.blockLayer && e.layer == "0") ? *ctx.blockLayer : e.layer;
    }

    int effectiveColour(const Entity& e, const Context& ctx) {
        int c = e.colour;
        if (c == 0) return ctx.byBlockColour;
        if (c == 256) c = layerColour(effectiveLayer(e, ctx));
        c = std::abs(c);
        return (c >= 1 && c <= 255) ? c : 7;
    }

    void entity(const Entity& e, const Context& ctx) {
        if (!charge(1)) return;
        // A layer switched off or frozen is not shown, so it is not cut
        // either (a construction layer); a block reference on such a layer
        // hides its whole content.
        if (!options_.includeHiddenLayers && !d_.hiddenLayers.empty()) {
            const std::string key = nameKey(effectiveLayer(e, ctx));
            if (d_.hiddenLayers.count(key)) {
                ++result_.hiddenSkipped[key];
                return;
            }
        }
        if (const auto* ins = std::get_if<InsertEntity>(&e.shape)) {
            insert(e, *ins, ctx);
            return;
        }
        pts_.clear();
        if (ctx.depth == 0 || std::holds_alternative<LineEntity>(e.shape)) {
            build(e, ctx.toWorld);
        } else {
            Affine linear = ctx.toWorld;
            linear.e = linear.f = 0;
            const CurveKey key{&e, linear.a, linear.b, linear.c, linear.d};
            const auto it = curves_.find(key);
            if (it != curves_.end()) {
                if (!charge(it->second.size())) return;
                pts_ = it->second;
            } else {
                build(e, linear);
                if (stopped_) return;
                if (curves_.size() < MaxCachedCurves &&
                    cachedPoints_ + pts_.size() <= MaxCachedPoints) {
                    curves_.emplace(key, pts_);
                    cachedPoints_ += pts_.size();
                }
            }
            for (PointD& p : pts_) {
                p.X += ctx.toWorld.e;
                p.Y += ctx.toWorld.f;
            }
        }
        const KindOf k = kindOf(e);
        emit(e, ctx, k.type, k.kind);
    }

    // The vertices of a drawable entity under `m` into pts_ (left empty when
    // the entity makes no shape).
    void build(const Entity& e, const Affine& m) {
        std::visit([&](const auto& s) { shape(e, s, m); }, e.shape);
    }

    void shape(const Entity&, const LineEntity& l, const Affine& m) {
        pts_.push_back(m.map(l.x1, l.y1));
        pts_.push_back(m.map(l.x2, l.y2));
    }

    void shape(const Entity&, const InsertEntity&, const Affine&) {}

    // The n + 1 points of an arc; a full turn ends on a copy of its first
    // point instead of a point computed at the end angle.
    void arcPoints(const Affine& m, double cx, double cy, double r, double start, double sweep,
                   bool fullTurn = false) {
        if (!mapsBounded(m, cx, cy, r)) return;
        const int n = curves::stepCount(r * m.maxScale(), sweep);
        if (!charge(static_cast<std::size_t>(n) + 1)) return;
        const std::size_t first = pts_.size();
        if (fullTurn && start == 0.0 && sweep == curves::TwoPi) {
            if (const auto* turn = turns_.find(n)) {
                for (const TurnTable::CosSin& v : *turn)
                    pts_.push_back(m.map(cx + r * v.c, cy + r * v.s));
                pts_.push_back(pts_[first]);
                return;
            }
        }
        const int computed = fullTurn ? n - 1 : n;
        for (int i = 0; i <= computed; ++i) {
            const double a = start + sweep * i / n;
            pts_.push_back(m.map(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
        if (fullTurn) pts_.push_back(pts_[first]);
    }

    void shape(const Entity& e, const ArcEntity& a, const Affine& m) {
        if (!(a.radius > 0)) return;
        const double start = a.startDeg * DegToRad;
        arcPoints(m * ocsToWorld(e.ocs), a.cx, a.cy, a.radius, start,
                  curves::ccwSweep(start, a.endDeg * DegToRad));
    }

    void shape(const Entity& e, const CircleEntity& c, const Affine& m) {
        if (!(c.radius > 0)) return;
        arcPoints(m * ocsToWorld(e.ocs), c.cx, c.cy, c.radius, 0.0, curves::TwoPi, true);
    }

    void shape(const Entity& e, const EllipseEntity& el, const Affine& m) {
        const Vec3 major{el.majorX, el.majorY, el.majorZ};
        const double majorLength =
            std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
        if (!(majorLength > 0) || !(el.ratio > 0)) return;
        if (!mapsBounded(m, el.cx, el.cy, majorLength * std::max(1.0, el.ratio))) return;
        const Vec3 n = normalOf(e.ocs);
        const Vec3 dir = cross(n, major);
        const Vec3 minor{dir.x * el.ratio, dir.y * el.ratio, dir.z * el.ratio};
        const double sweep = curves::ccwSweep(el.startParam, el.endParam);
        const int steps =
            curves::stepCount(majorLength * std::max(1.0, el.ratio) * m.maxScale(), sweep);
        if (!charge(static_cast<std::size_t>(steps) + 1)) return;
        for (int i = 0; i <= steps; ++i) {
            const double t = el.startParam + sweep * i / steps;
            const double ct = std::cos(t), st = std::sin(t);
            pts_.push_back(
                m.map(el.cx + ct * major.x + st * minor.x, el.cy + ct * major.y + st * minor.y));
        }
        if (sweep >= curves::TwoPi) pts_.back() = pts_.front();
    }

    // Straight or bulged segment from a to b, a already in pts_. False when
    // the polyline cannot be made (an unbounded arc, the budget spent).
    bool segment(const Affine& m, const PolylineVertex& a, const PolylineVertex& b, bool bulges) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double chord = std::hypot(dx, dy);
        if (!bulges || std::fabs(a.bulge) < 1e-9 || !(chord > 0)) {
            if (!charge(1)) return false;
            pts_.push_back(m.map(b.x, b.y));
            return true;
        }
        const double bulge = a.bulge;
        const double sweep = 4.0 * std::atan(bulge);
        // Centre on the left of the chord for a counter-clockwise bulge.
        const double h = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
        const double cx = (a.x + b.x) / 2 - dy / chord * h;
        const double cy = (a.y + b.y) / 2 + dx / chord * h;
        const double r = std::hypot(a.x - cx, a.y - cy);
        if (!mapsBounded(m, cx, cy, r)) return false;
        const double start = std::atan2(a.y - cy, a.x - cx);
        const int n = curves::stepCount(r * m.maxScale(), sweep);
        if (!charge(static_cast<std::size_t>(n))) return false;
        for (int i = 1; i < n; ++i) {
            const double t = start + sweep * i / n;
            pts_.push_back(m.map(cx + r * std::cos(t), cy + r * std::sin(t)));
        }
        pts_.push_back(m.map(b.x, b.y));
        return true;
    }

    void shape(const Entity& e, const PolylineEntity& p, const Affine& world) {
        const auto& v = p.vertices;
        if (v.size() < 2) return;
        const Affine m = p.world ? world : world * ocsToWorld(e.ocs);
        const bool bulges = !p.world;
        if (!charge(1)) return;
        pts_.push_back(m.map(v[0].x, v[0].y));
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            if (!segment(m, v[i], v[i + 1], bulges)) {
                pts_.clear();
                return;
            }
            if (points_ + pts_.size() > limits_.maxPoints) {
                result_.limited = true;
                stopped_ = true;
                return;
            }
            if (pts_.size() > limits_.maxPointsPerPolyline) {
                result_.limited = true;
                pts_.clear();
                return;
            }
        }
        if (p.closed) {
            if (!segment(m, v.back(), v.front(), bulges)) {
                pts_.clear();
                return;
            }
            pts_.back() = pts_.front();
        }
    }

    void shape(const Entity&, const SplineEntity& s, const Affine& m) {
        Nurbs n;
        if (s.control.size() >= 2) {
            if (!charge(s.control.size())) return;
            n.degree = s.degree;
            n.knots = s.knots;
            n.control.reserve(s.control.size());
            n.weights.reserve(s.control.size());
            for (const auto& c : s.control) {
                n.control.push_back(m.map(c.x, c.y));
                n.weights.push_back(c.w);
            }
            if (!makeValid(n) || !boundedNurbs(n)) return;
        } else if (s.fit.size() >= 2) {
            std::vector<PointD> fit;
            fit.reserve(s.fit.size());
            for (const auto& f : s.fit) {
                fit.push_back(m.map(f.x, f.y));
                if (!bounded(fit.back().X) || !bounded(fit.back().Y)) return;
            }
            const bool solvable = fit.size() <= MaxFitPoints;
            if (!charge(solvable ? fittingWork(fit.size()) : fit.size())) return;
            if (!solvable || !interpolate(fit, n) || !makeValid(n) || !boundedNurbs(n)) {
                pts_ = std::move(fit);
                return;
            }
        } else {
            return;
        }
        const std::size_t cap =
            std::min(limits_.maxPointsPerCurve, workLeft() / SplineWorkPerPoint + 2);
        flatten(n, pts_, curves::ChordTolerance, curves::MinChord, cap);
        charge(pts_.size() * SplineWorkPerPoint);
    }

    void insert(const Entity& e, const InsertEntity& ins, const Context& ctx) {
        const auto it = d_.blocks.find(nameKey(ins.block));
        if (it == d_.blocks.end()) return;
        const Block& block = it->second;
        if (std::find(stack_.begin(), stack_.end(), &block) != stack_.end()) return;  // cycle
        if (ctx.depth >= limits_.maxNesting) {
            result_.limited = true;
            return;
        }
        if (ins.scaleX == 0 || ins.scaleY == 0) return;
        const int cols = std::max(1, ins.columns), rows = std::max(1, ins.rows);

        Context child;
        child.byBlockColour = effectiveColour(e, ctx);
        child.blockLayer = &effectiveLayer(e, ctx);
        child.depth = ctx.depth + 1;
        const Affine place = ctx.toWorld * ocsToWorld(e.ocs) * Affine::translate(ins.x, ins.y) *
                             Affine::rotate(ins.angleDeg * DegToRad);
        const Affine local =
            Affine::scale(ins.scaleX, ins.scaleY) * Affine::translate(-block.baseX, -block.baseY);
        // The whole array is paid for before its first cell is expanded: a
        // unit per cell, and in each cell at least a unit per entity of the
        // block. An array that cannot be afforded (32,767 x 32,767 cells of
        // a line would otherwise make millions of shapes before the budget
        // stops it) or holds more instances than are left is not begun.
        const auto cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
        const std::size_t perCell = 1 + block.entities.size();
        if (cells > workLeft() / perCell || cells > limits_.maxInstances - instances_) {
            result_.limited = true;
            stopped_ = true;
            return;
        }
        if (!charge(cells)) return;
        instances_ += cells;
        stack_.push_back(&block);
        for (int r = 0; r < rows && !stopped_; ++r) {
            for (int c = 0; c < cols && !stopped_; ++c) {
                child.toWorld =
                    place * Affine::translate(c * ins.columnSpacing, r * ins.rowSpacing) * local;
                for (const Entity& sub : block.entities) {
                    if (stopped_) break;
                    entity(sub, child);
                }
            }
        }
        stack_.pop_back();
    }

    void emit(const Entity& e, const Context& ctx, SourceType type, const char* kind) {
        if (stopped_ || pts_.size() < 2 || !finitePoints(pts_)) return;
        if (shapes_.size() > limits_.maxShapes || points_ + pts_.size() > limits_.maxPoints) {
            result_.limited = true;
            stopped_ = true;
            return;
        }
        if (!charge(ShapeWork)) return;
        points_ += pts_.size();
        Shape s;
        s.Points.reserve(pts_.size() + 1);
        if (growth_) growth_->grew(s.Points.data(), s.Points.capacity() * sizeof(PointD));
        s.Points.insert(s.Points.end(), pts_.begin(), pts_.end());
        s.PointCount = static_cast<std::int32_t>(pts_.size());
        s.computeBounds();
        s.Layer = colours_.layerFor(effectiveColour(e, ctx));
        s.Pen = s.Layer;
        s.Kind = kind;
        shapes_.push_back(std::move(s));
        ++result_.taken[static_cast<std::size_t>(type)];
        ++result_.shapesAdded;
        if (progress_ && result_.shapesAdded % ProgressInterval == 0)
            progress_(ProgressText + std::to_string(shapes_.size() - 1));
    }

    const Drawing& d_;
    std::vector<Shape>& shapes_;
    const ProgressFn& progress_;
    ConvertLimits limits_;
    ConvertOptions options_;
    ConvertResult result_;
    ColourLayerMap colours_;
    std::vector<const Block*> stack_;
    HeapGrowthOnHugePages* growth_ = nullptr;  // while run() converts
    std::vector<PointD> pts_;
    std::unordered_map<CurveKey, std::vector<PointD>, CurveKeyHash> curves_;
    std::size_t cachedPoints_ = 0;
    TurnTable turns_;
    std::size_t points_ = 0;
    std::size_t instances_ = 0;
    std::size_t work_ = 0;
    bool stopped_ = false;
    std::string cachedLayer_;
    int cachedColour_ = 7;
    bool cacheValid_ = false;
};

}  // namespace

ConvertResult convertDrawing(const Drawing& drawing, std::vector<Shape>& shapes,
                             const ProgressFn& progress, const ConvertLimits& limits,
                             const ConvertOptions& options) {
    return Converter(drawing, shapes, progress, limits, options).run();
}

}  // namespace lasmira::dxf
