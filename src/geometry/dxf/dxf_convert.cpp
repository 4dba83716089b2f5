#include "geometry/dxf/dxf_convert.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/curves.h"
#include "geometry/dxf/colour_layers.h"
#include "geometry/dxf/dxf_units.h"
#include "geometry/dxf/spline.h"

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

bool finitePoints(const std::vector<PointD>& pts) {
    return std::all_of(pts.begin(), pts.end(),
                       [](const PointD& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

struct Context {
    Affine toWorld;
    int byBlockColour = 7;                    // colour an entity "by block" takes
    const std::string* blockLayer = nullptr;  // layer that layer "0" stands for inside a block
    int depth = 0;
};

class Converter {
public:
    Converter(const Drawing& d, std::vector<Shape>& shapes, const ProgressFn& progress,
              const ConvertLimits& limits)
        : d_(d), shapes_(shapes), progress_(progress), limits_(limits) {
        if (shapes_.empty()) shapes_.emplace_back();
    }

    ConvertResult run() {
        result_.mmPerUnit = millimetresPerUnit(d_.insunits);
        Context root;
        root.toWorld = Affine::scale(result_.mmPerUnit, result_.mmPerUnit);
        for (const Entity& e : d_.model) {
            if (stopped_) break;
            entity(e, root);
        }
        return result_;
    }

private:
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
        pts_.clear();
        std::visit([&](const auto& s) { shape(e, s, ctx); }, e.shape);
    }

    void shape(const Entity& e, const LineEntity& l, const Context& ctx) {
        pts_.push_back(ctx.toWorld.map(l.x1, l.y1));
        pts_.push_back(ctx.toWorld.map(l.x2, l.y2));
        emit(e, ctx, SourceType::Line, "Line");
    }

    void arcPoints(const Affine& m, double cx, double cy, double r, double start, double sweep) {
        const int n = curves::stepCount(r * m.maxScale(), sweep);
        for (int i = 0; i <= n; ++i) {
            const double a = start + sweep * i / n;
            pts_.push_back(m.map(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
    }

    void shape(const Entity& e, const ArcEntity& a, const Context& ctx) {
        if (!(a.radius > 0)) return;
        const double start = a.startDeg * DegToRad;
        arcPoints(ctx.toWorld * ocsToWorld(e.ocs), a.cx, a.cy, a.radius, start,
                  curves::ccwSweep(start, a.endDeg * DegToRad));
        emit(e, ctx, SourceType::Arc, "Arc");
    }

    void shape(const Entity& e, const CircleEntity& c, const Context& ctx) {
        if (!(c.radius > 0)) return;
        arcPoints(ctx.toWorld * ocsToWorld(e.ocs), c.cx, c.cy, c.radius, 0.0, curves::TwoPi);
        pts_.back() = pts_.front();
        emit(e, ctx, SourceType::Circle, "Circle");
    }

    void shape(const Entity& e, const EllipseEntity& el, const Context& ctx) {
        const Vec3 major{el.majorX, el.majorY, el.majorZ};
        const double majorLength =
            std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
        if (!(majorLength > 0) || !(el.ratio > 0)) return;
        const Vec3 n = normalOf(e.ocs);
        const Vec3 dir = cross(n, major);
        const Vec3 minor{dir.x * el.ratio, dir.y * el.ratio, dir.z * el.ratio};
        const double sweep = curves::ccwSweep(el.startParam, el.endParam);
        const Affine& m = ctx.toWorld;
        const int steps =
            curves::stepCount(majorLength * std::max(1.0, el.ratio) * m.maxScale(), sweep);
        for (int i = 0; i <= steps; ++i) {
            const double t = el.startParam + sweep * i / steps;
            const double ct = std::cos(t), st = std::sin(t);
            pts_.push_back(
                m.map(el.cx + ct * major.x + st * minor.x, el.cy + ct * major.y + st * minor.y));
        }
        if (sweep >= curves::TwoPi) pts_.back() = pts_.front();
        emit(e, ctx, SourceType::Ellipse, "Ellipse");
    }

    // Straight or bulged segment from a to b, a already in pts_.
    void segment(const Affine& m, const PolylineVertex& a, const PolylineVertex& b, bool bulges) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double chord = std::hypot(dx, dy);
        if (!bulges || std::fabs(a.bulge) < 1e-9 || !(chord > 0)) {
            pts_.push_back(m.map(b.x, b.y));
            return;
        }
        const double bulge = a.bulge;
        const double sweep = 4.0 * std::atan(bulge);
        // Centre on the left of the chord for a counter-clockwise bulge.
        const double h = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
        const double cx = (a.x + b.x) / 2 - dy / chord * h;
        const double cy = (a.y + b.y) / 2 + dx / chord * h;
        const double r = std::hypot(a.x - cx, a.y - cy);
        const double start = std::atan2(a.y - cy, a.x - cx);
        const int n = curves::stepCount(r * m.maxScale(), sweep);
        for (int i = 1; i < n; ++i) {
            const double t = start + sweep * i / n;
            pts_.push_back(m.map(cx + r * std::cos(t), cy + r * std::sin(t)));
        }
        pts_.push_back(m.map(b.x, b.y));
    }

    void shape(const Entity& e, const PolylineEntity& p, const Context& ctx) {
        const auto& v = p.vertices;
        if (v.size() < 2) return;
        const Affine m = p.world ? ctx.toWorld : ctx.toWorld * ocsToWorld(e.ocs);
        const bool bulges = !p.world;
        pts_.push_back(m.map(v[0].x, v[0].y));
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            segment(m, v[i], v[i + 1], bulges);
            if (points_ + pts_.size() > limits_.maxPoints) {
                result_.limited = true;
                stopped_ = true;
                return;
            }
        }
        if (p.closed) {
            segment(m, v.back(), v.front(), bulges);
            pts_.back() = pts_.front();
        }
        emit(e, ctx, p.lightweight ? SourceType::LwPolyline : SourceType::Polyline, "Polyline");
    }

    void shape(const Entity& e, const SplineEntity& s, const Context& ctx) {
        const Affine& m = ctx.toWorld;
        Nurbs n;
        if (s.control.size() >= 2) {
            n.degree = s.degree;
            n.knots = s.knots;
            n.control.reserve(s.control.size());
            n.weights.reserve(s.control.size());
            for (const auto& c : s.control) {
                n.control.push_back(m.map(c.x, c.y));
                n.weights.push_back(c.w);
            }
            if (!makeValid(n)) return;
        } else if (s.fit.size() >= 2) {
            std::vector<PointD> fit;
            fit.reserve(s.fit.size());
            for (const auto& f : s.fit) fit.push_back(m.map(f.x, f.y));
            if (!interpolate(fit, n) || !makeValid(n)) {
                pts_ = std::move(fit);
                emit(e, ctx, SourceType::Spline, "Spline");
                return;
            }
        } else {
            return;
        }
        flatten(n, pts_, curves::ChordTolerance, curves::MinChord, limits_.maxPointsPerCurve);
        emit(e, ctx, SourceType::Spline, "Spline");
    }

    void shape(const Entity& e, const InsertEntity& ins, const Context& ctx) {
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
        stack_.push_back(&block);
        for (int r = 0; r < rows && !stopped_; ++r) {
            for (int c = 0; c < cols && !stopped_; ++c) {
                if (++instances_ > limits_.maxInstances) {
                    result_.limited = true;
                    stopped_ = true;
                    break;
                }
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
        if (pts_.size() < 2 || !finitePoints(pts_)) return;
        if (shapes_.size() > limits_.maxShapes || points_ + pts_.size() > limits_.maxPoints) {
            result_.limited = true;
            stopped_ = true;
            return;
        }
        points_ += pts_.size();
        Shape s;
        s.Points.reserve(pts_.size() + 1);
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
    ConvertResult result_;
    ColourLayerMap colours_;
    std::vector<const Block*> stack_;
    std::vector<PointD> pts_;
    std::size_t points_ = 0;
    std::size_t instances_ = 0;
    bool stopped_ = false;
    std::string cachedLayer_;
    int cachedColour_ = 7;
    bool cacheValid_ = false;
};

}  // namespace

ConvertResult convertDrawing(const Drawing& drawing, std::vector<Shape>& shapes,
                             const ProgressFn& progress, const ConvertLimits& limits) {
    return Converter(drawing, shapes, progress, limits).run();
}

}  // namespace lasmira::dxf
