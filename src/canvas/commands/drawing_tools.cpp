/*
 * Implements the five drawing tools and the shape makers they call. start() builds the snap index
 * and hands the command session a ToolCommand that forwards clicks, pointer moves, typed answers
 * and repaints to this object. Clicks (pointerDown) and answers (answer) both become a pair (a, b)
 * for FeedDrawingInput, which switches on CanvasState::CommandStep, stores picks in s_, then
 * advances the step or commits a shape through an Add* maker, and ends with finish(). Rubber bands
 * come from figures() and are drawn by inverting pixels, so the polylines drawn are kept in drawn_
 * and inverted once more to erase them before anything they depend on changes.
 */
#include "canvas/commands/drawing_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "model/numeric.h"
#include "model/tree_layout.h"

namespace lasmira {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

// Angle of p about (cx, cy) in [0, 2π), quadrant by quadrant.
double angleAbout(double cx, double cy, const PointD& p) {
    const double dx = p.X - cx, dy = p.Y - cy;
    // A point straight above or below the centre would make atan divide by zero, so it is handled
    // first: dy < 0 gives 3π/2, otherwise π/2.
    if (dx == 0.0) return dy < 0.0 ? 1.5 * Pi : 0.5 * Pi;
    if (dy == 0.0) return dx < 0.0 ? Pi : 0.0;
    // atan yields (-π/2, π/2), so the lines below shift it into the right quadrant. Example: dx =
    // 1, dy = -1 gives -π/4, then +2π gives 7π/4.
    const double a = std::atan(dy / dx);
    if (dx < 0.0) return a + Pi;     // second and third quadrants
    if (dy < 0.0) return a + TwoPi;  // fourth
    return a;
}

// Counter-clockwise sweep from t0 to t1 in (0, 2π]; equal angles: a full turn.
double sweepOf(double t0, double t1) {
    // fmod keeps the sign of t1 - t0, so a negative or zero remainder is lifted by one turn.
    // Example: t0 = 3π/2, t1 = π/2 gives fmod(-π) = -π, then π.
    double s = std::fmod(t1 - t0, TwoPi);
    if (s <= 0.0) s += TwoPi;
    return s;
}

double sqDist(const PointD& a, const PointD& b) { return sq(b.X - a.X) + sq(b.Y - a.Y); }

// A length of 0.08 mm or less, compared squared in single precision.
bool tooShort(double squared) { return asSingle(squared) <= MinVertexSpacingSq; }

// Appends a finished shape on the current drawing layer: its undo record,
// its one-member group and its tree node.
std::int32_t commitShape(Workspace& ws, Shape&& s, std::uint8_t op) {
    Document& d = ws.Doc;
    // A current layer of 8 or more puts the shape on layer 0.
    const std::uint8_t layer = d.CurrentLayer < 8 ? d.CurrentLayer : 0;
    s.Layer = layer;
    applyPenRule(s);
    UndoRecord r;
    r.Op = op;
    r.ShapeCount = 1;
    // The undo record is pushed before the shape is appended and names index ShapeCount() + 1, the
    // index that is read back as n after the push.
    r.ShapeList = {0, d.ShapeCount() + 1};
    pushUndo(d, r);
    d.Shapes.push_back(std::move(s));
    const std::int32_t n = d.ShapeCount();
    d.appendGroup(layer, n);
    addShapeNode(ws.Tree, d, n);
    return n;
}

// Vertices 1..n after a cache slot, with bounds and the segment cache.
Shape polylineShape(std::initializer_list<PointD> vertices, const char* kind, std::uint8_t flags) {
    Shape s;
    // The vertices go after whatever Points already holds, so index 0 must be the cache slot for
    // the indexing below to line up.
    s.Points.insert(s.Points.end(), vertices.begin(), vertices.end());
    s.PointCount = static_cast<std::int32_t>(vertices.size());
    s.computeBounds();
    const auto n = static_cast<std::size_t>(s.PointCount);
    // Slot 0 holds the squared lengths of the first segment (vertices 1→2) and the last one
    // (n-1→n). Example: rectangle corners (0,0) and (10,5) give five vertices and {100, 25}.
    s.Points[0] = {sqDist(s.Points[1], s.Points[2]), sqDist(s.Points[n - 1], s.Points[n])};
    s.Flags = flags;
    s.Kind = kind;
    return s;
}

// A pixel polyline of the ellipse (or circle) about (cx, cy) with pixel
// half-axes rx, ry from parameter t0 over `sweep`, chords of about 4 pixels.
std::vector<PixelPoint> curvePixels(double cx, double cy, double rx, double ry, double t0,
                                    double sweep) {
    std::vector<PixelPoint> out;
    const double r = std::max(std::fabs(rx), std::fabs(ry));
    // A zero, NaN or infinite radius or angle gives no points; figures() later drops such empty
    // figures.
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(t0) || !std::isfinite(sweep)) return out;
    // sweep × r is the arc length in pixels along the larger half-axis, so dividing by 4 gives
    // chords of about 4 px, clamped to 8..1024. Example: a full turn at r = 50 gives ceil(78.5) =
    // 79 chords and 80 points.
    const int n = static_cast<int>(std::clamp(std::ceil(sweep * r / 4.0), 8.0, 1024.0));
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + sweep * i / n;
        // The sine is subtracted because pixel y grows downward while the model angle turns
        // counter-clockwise.
        out.push_back({roundToInt32(cx + rx * std::cos(t)), roundToInt32(cy - ry * std::sin(t))});
    }
    return out;
}

// The tool as the command session runs it.
class ToolCommand final : public EditCommand {
public:
    explicit ToolCommand(DrawingTools& tools) : t_(tools) {}
    void pointerDown(double x, double y) override { t_.pointerDown(x, y); }
    void pointerMove(std::int32_t x, std::int32_t y) override { t_.pointerMove(x, y); }
    bool key(char32_t) override { return false; }
    void answer(const CommandAnswer& a) override { t_.answer(a); }
    void drawPreview() override { t_.drawPreview(); }
    void cancel() override { t_.cancel(); }

private:
    // Holds the DrawingTools by reference, so the tools object must outlive the command the
    // session keeps.
    DrawingTools& t_;
};

}  // namespace

// ------------------------------------------------------------------ geometry

std::optional<ArcThrough> ArcThroughPoints(const PointD& p1, const PointD& p2, const PointD& p3) {
    // All three points on one vertical or one horizontal line.
    if ((p1.X == p2.X && p2.X == p3.X) || (p1.Y == p2.Y && p2.Y == p3.Y)) return std::nullopt;
    // Collinear or coincident points: no circle passes through them.
    const double ux = p2.X - p1.X, uy = p2.Y - p1.Y, vx = p3.X - p1.X, vy = p3.Y - p1.Y;
    const double cross = ux * vy - uy * vx;
    // The cross product is compared with the product of both lengths, so the test does not depend
    // on the drawing's scale. Coincident points make the right side 0, and the strict > then
    // fails.
    if (!(std::fabs(cross) > 1e-12 * std::hypot(ux, uy) * std::hypot(vx, vy))) return std::nullopt;

    // Subtracting the circle equation at p2 (and at p3) from the one at p1 gives two linear
    // equations: r·cx + o·cy + s = 0 and u·cx + t·cy + g = 0. The branches solve them for the
    // centre, taking cy from the first equation when o ≠ 0 and cx from it when o = 0.
    const double s = sq(p1.X) - sq(p2.X) + sq(p1.Y) - sq(p2.Y);
    const double g = sq(p1.X) - sq(p3.X) + sq(p1.Y) - sq(p3.Y);
    const double o = 2.0 * (p2.Y - p1.Y), r = 2.0 * (p2.X - p1.X);
    const double t = 2.0 * (p3.Y - p1.Y), u = 2.0 * (p3.X - p1.X);
    double cx = 0.0, cy = 0.0;
    if (o != 0.0) {
        const double d = o * u - r * t;
        cx = d != 0.0 ? (s * t - o * g) / d : 0.0;
        cy = -(cx * r + s) / o;
    } else {
        const double d = r * t - o * u;
        cy = d != 0.0 ? (s * u - r * g) / d : 0.0;
        cx = -s / r;
    }
    // Example: p1 (0,0), p2 (1,1), p3 (2,0) give s = -2, g = -4, o = 2, r = 2, t = 0, u = 4, d =
    // 8, centre (1, 0) and radius 1.
    const double radius = std::hypot(p3.X - cx, p3.Y - cy);
    // Near-singular determinants can leave the centre non-finite; such input yields no arc.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(radius > 0) || !std::isfinite(radius))
        return std::nullopt;

    const double a1 = angleAbout(cx, cy, p1), a2 = angleAbout(cx, cy, p2),
                 a3 = angleAbout(cx, cy, p3);
    ArcThrough out;
    out.Arc.CenterX = cx;
    out.Arc.CenterY = cy;
    out.Arc.Radius = radius;
    // The counter-clockwise run from p1 to p3 misses p2: the arc runs from p3 to p1.
    if ((a2 > a3 && a1 < a3) || (a1 > a2 && (a2 > a3 || a1 < a3))) {
        // In the example above, a1 = π, a2 = π/2 and a3 = 0. The second test holds, so the arc
        // runs counter-clockwise from 0 to π and passes p2 at π/2.
        out.Reversed = -1;
        out.Arc.StartAngle = a3;
        out.Arc.EndAngle = a1;
    } else {
        out.Reversed = 1;
        out.Arc.StartAngle = a1;
        out.Arc.EndAngle = a3;
    }
    return out;
}

// ------------------------------------------------------------------ shapes

std::int32_t AddLine(Workspace& ws, const PointD& a, const PointD& b) {
    // A rejected segment returns before the document, undo list or tree changes.
    if (tooShort(sqDist(a, b))) return 0;
    return commitShape(ws, polylineShape({a, b}, "Line", 0), OpLine);
}

std::int32_t AddRectangle(Workspace& ws, const PointD& a, const PointD& b) {
    // Both sides must be longer than the limit, so a flat rectangle is rejected as a whole.
    if (tooShort(sq(b.X - a.X)) || tooShort(sq(b.Y - a.Y))) return 0;
    return commitShape(
        ws, polylineShape({a, {b.X, a.Y}, b, {a.X, b.Y}, a}, "Polyline", ShapeClosed), OpRect);
}

std::int32_t AddCircle(Workspace& ws, CurveService& curves, const ArcSpec& arc) {
    Shape s;
    s.Kind = "Arc";
    curves.BuildArc(arc, s);
    // BuildArc fills the vertices. One vertex or none, or a false from normaliseShape, commits
    // nothing.
    if (s.PointCount <= 1 || !normaliseShape(s)) return 0;
    return commitShape(ws, std::move(s), OpCircle);
}

std::int32_t AddArc(Workspace& ws, CurveService& curves, const ArcThrough& arc,
                    const PointD& startPick, const PointD& endPick) {
    Shape s;
    s.Kind = "Arc";
    curves.BuildArc(arc.Arc, s);
    if (s.PointCount <= 1 || !normaliseShape(s)) return 0;
    // Vertices start at index 1, so PointCount is also the index of the last vertex.
    const auto last = static_cast<std::size_t>(s.PointCount);
    // The squared pick distance is compared in single precision. More than three vertices are
    // required before the arc is turned into a circle.
    if (asSingle(sqDist(startPick, endPick)) < static_cast<float>(ArcClosesSq) &&
        s.PointCount > 3) {
        // Start and end picks (nearly) meet: a full circle, closed exactly.
        s.Kind = "Circle";
        s.Flags = ShapeClosed;
        // Copying the first vertex onto the last closes the ring exactly. Bounds and the
        // last-segment length in slot 0 are recomputed because that vertex moved.
        s.Points[last] = s.Points[1];
        s.computeBounds();
        s.Points[0].Y = sqDist(s.Points[last - 1], s.Points[last]);
    }
    if (arc.Reversed == -1) {
        // The arc was built from the end pick round to the start pick.
        std::reverse(s.Points.begin() + 1,
                     s.Points.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        // Reversing vertices 1..last makes the first segment the former last one, so the two
        // cached lengths in slot 0 swap with it.
        std::swap(s.Points[0].X, s.Points[0].Y);
    }
    return commitShape(ws, std::move(s), OpArc);
}

std::int32_t AddEllipse(Workspace& ws, CurveService& curves, const EllipseSpec& ellipse) {
    Shape s;
    s.Kind = "Ellipse";
    curves.BuildEllipse(ellipse, s);
    if (s.PointCount <= 1 || !normaliseShape(s)) return 0;
    return commitShape(ws, std::move(s), OpEllipse);
}

// ------------------------------------------------------------------ the tools

void DrawingTools::start(std::uint8_t mode) {
    // Indexed by mode - OpLine, so the order must follow the op values of line, rectangle, arc,
    // circle and ellipse.
    static constexpr std::uint8_t FirstStep[] = {StepLineStart, StepRectCorner, StepArcStart,
                                                 StepCircleCentre, StepEllipseCentre};
    if (mode < OpLine || mode > OpEllipse) return;
    // With a command or canvas mode running, startTool gets no command object and no tool state is
    // touched.
    if (!c_.state().idle()) {
        c_.commands().startTool(mode, FirstStep[mode - OpLine], nullptr);  // says why not
        return;
    }
    // Leftovers from a previous run are cleared: the rubber bands, the snap point and the marker.
    drawn_.clear();
    snapped_.reset();
    marker_.reset();
    const CanvasState& st = c_.state();
    // The pointer is seeded from the canvas so the first rubber band starts where the pointer
    // really is.
    pointerX_ = st.PointerX;
    pointerY_ = st.PointerY;
    c_.commands().startTool(mode, FirstStep[mode - OpLine], std::make_unique<ToolCommand>(*this));
    Document& d = c_.doc();
    d.CurrentShape = 0;
    c_.ShowStartMarker();
    // The snap index is rebuilt from the document at each start.
    snap_.build(BuildSnapPoints(d));
    c_.canvasView().takeFocus();
}

bool DrawingTools::SnapPointer(double& x, double& y) {
    snapped_.reset();
    const ViewTransform v = c_.view();
    std::optional<PixelPoint> mark;
    if (!snap_.empty() && v.Scale > 0) {
        // The 30 px snap radius is converted to mm at the current scale. Example: at 2 px per mm
        // it is 15 mm, compared squared as 225.
        const double tol = SnapRadiusPx / v.Scale;
        // Pixel to mm conversion; y is flipped because the model's y grows upward.
        const double mx = (x - v.OriginX) / v.Scale, my = (v.OriginY - y) / v.Scale;
        const std::int64_t i = snap_.nearest(mx, my, tol * tol);
        if (i >= 0) {
            const PointD p = snap_.points()[static_cast<std::size_t>(i)];
            snapped_ = p;
            x = v.pixelX(p.X);
            y = v.pixelY(p.Y);
            mark = toPixel(v, p.X, p.Y);
        }
    }
    // The view is only told when the marker appears, moves or disappears.
    if (mark != marker_) {
        marker_ = mark;
        c_.canvasView().setSnapMarker(mark);
    }
    return snapped_.has_value();
}

PointD DrawingTools::pointerPosition() const {
    // A snapped pointer gives the snap point's exact mm. Otherwise the stored pixel position,
    // which may carry fractions, is converted to mm.
    if (snapped_) return *snapped_;
    const ViewTransform v = c_.view();
    return {(pointerX_ - v.OriginX) / v.Scale, (v.OriginY - pointerY_) / v.Scale};
}

void DrawingTools::pointerDown(double px, double py) {
    // A click is turned into the same (a, b) that a typed answer gives for the current step.
    SnapPointer(px, py);
    pointerX_ = px;
    pointerY_ = py;
    const PointD p = pointerPosition();
    double a = p.X, b = p.Y;
    switch (c_.state().CommandStep) {
        case StepEllipseAxes:
            // At the axes step the two half-axes are the x and y distances from the centre.
            // Example: centre (10, 0) and click (13, 4) give 3 and 4.
            a = std::fabs(p.X - s_.PickPoint1.X);
            b = std::fabs(p.Y - s_.PickPoint1.Y);
            break;
        case StepCircleRadius:
            a = std::sqrt(sqDist(s_.PickPoint1, p));
            b = 0.0;
            break;
        case StepEllipseStart:
        case StepEllipseEnd:
            // The click's polar angle is converted to the ellipse parameter using the ratio of its
            // half-axes AuxY / AuxX.
            a = curves_.PolarToParam(curves_.PointAngle(s_.PickPoint1.X, s_.PickPoint1.Y, p.X, p.Y),
                                     s_.AuxY / s_.AuxX);
            b = 0.0;
            break;
        default:
            break;
    }
    FeedDrawingInput(a, b);
}

void DrawingTools::pointerMove(std::int32_t px, std::int32_t py) {
    double x = px, y = py;
    SnapPointer(x, y);
    pointerX_ = x;
    pointerY_ = y;
    const std::uint8_t step = c_.state().CommandStep;
    // At these steps AuxX and AuxY follow the pointer; figures() draws the arc preview through
    // this point.
    if (step == StepArcThrough || step == StepCircleRadius) {
        const PointD p = pointerPosition();
        s_.AuxX = p.X;
        s_.AuxY = p.Y;
    }
    // The old band has to be inverted back before drawFigures replaces drawn_ with the new one.
    eraseFigures();
    drawFigures();
    c_.canvasView().showCanvas();
}

void DrawingTools::answer(const CommandAnswer& a) {
    const std::uint8_t step = c_.state().CommandStep;
    switch (a.kind) {
        case CommandAnswer::Default:
            if (step == StepLineNext) {
                // Enter at the next point ends the line tool.
                finish(true);
            } else if (step == StepRectCorner || step == StepArcStart || step == StepArcEnd ||
                       step == StepArcThrough || step == StepCircleCentre ||
                       step == StepEllipseCentre || step == StepEllipseStart ||
                       step == StepEllipseEnd) {
                // Enter alone at these steps feeds the point (0, 0), or the value 0.
                FeedDrawingInput(0.0, 0.0);
            }
            break;
        case CommandAnswer::Pair:
            FeedDrawingInput(a.X, a.Y);
            break;
        case CommandAnswer::Value:
            if (step == StepEllipseStart || step == StepEllipseEnd) {
                // Typed angles are polar degrees; the ellipse wants its parameter.
                FeedDrawingInput(curves_.PolarToParam(a.X * Pi / 180.0, s_.AuxY / s_.AuxX), 0.0);
            } else {
                // At the circle-radius step the value is the radius in mm.
                FeedDrawingInput(a.X, 0.0);
            }
            break;
        default:
            break;
    }
}

void DrawingTools::FeedDrawingInput(double a, double b) {
    CanvasState& st = c_.state();
    // Only the five tool modes are handled here.
    if (st.CommandMode < OpLine || st.CommandMode > OpEllipse) return;
    // A typed expression can overflow; such an answer changes nothing.
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    Workspace& ws = c_.workspace();
    const ViewTransform v = c_.view();
    // Stores the pick's pixel in the canvas state as the anchor.
    const auto anchorAt = [&](const PointD& p) {
        const PixelPoint q = toPixel(v, p.X, p.Y);
        st.AnchorX = q.x;
        st.AnchorY = q.y;
    };
    const PointD at{a, b};
    bool ended = false;
    // Erasing comes first because figures() depends on the step and on s_, both of which change
    // below; finish() draws again.
    eraseFigures();
    switch (st.CommandStep) {
        case StepLineStart:
            s_.PickPoint1 = at;
            anchorAt(at);
            st.CommandStep = StepLineNext;
            break;
        case StepLineNext:
            s_.PickPoint2 = at;
            if (const std::int32_t n = AddLine(ws, s_.PickPoint1, s_.PickPoint2)) {
                showShape(n);
                // The next segment starts where this one ended.
                s_.PickPoint1 = s_.PickPoint2;
                anchorAt(s_.PickPoint1);
            }
            // The step stays at the next point, so the tool keeps chaining segments. A segment too
            // short to add leaves PickPoint1 where it was.
            break;
        case StepRectCorner:
            s_.PickPoint1 = at;
            anchorAt(at);
            st.CommandStep = StepRectOpposite;
            break;
        case StepRectOpposite:
            s_.PickPoint2 = at;
            if (const std::int32_t n = AddRectangle(ws, s_.PickPoint1, s_.PickPoint2)) {
                showShape(n);
                ended = true;
            }
            // A rectangle too small to add keeps the step for another try.
            break;
        case StepArcStart:
            s_.PickPoint1 = at;
            anchorAt(at);
            st.CommandStep = StepArcEnd;
            break;
        case StepArcEnd: {
            s_.PickPoint2 = at;
            // The end pick also seeds the third point, so the arc preview starts from it.
            s_.AuxX = a;
            s_.AuxY = b;
            const PixelPoint q = toPixel(v, a, b);
            s_.AuxPixelX = q.x;
            s_.AuxPixelY = q.y;
            st.CommandStep = StepArcThrough;
            break;
        }
        case StepArcThrough: {
            // Points with no arc through them leave the prompt for another try.
            const std::optional<ArcThrough> arc =
                ArcThroughPoints(s_.PickPoint1, at, s_.PickPoint2);
            if (!arc) break;
            s_.AuxX = a;
            s_.AuxY = b;
            s_.Arc = arc->Arc;
            s_.ArcReversed = arc->Reversed;
            if (const std::int32_t n = AddArc(ws, curves_, *arc, s_.PickPoint1, s_.PickPoint2))
                showShape(n);
            // The tool ends even when AddArc rejects the arc.
            ended = true;
            break;
        }
        case StepCircleCentre:
            s_.PickPoint1 = at;
            anchorAt(at);
            s_.AuxPixelX = 0;
            st.CommandStep = StepCircleRadius;
            break;
        case StepEllipseCentre:
            s_.PickPoint1 = at;
            anchorAt(at);
            s_.AuxPixelX = std::abs(st.AnchorX - roundToInt32(pointerX_));
            s_.AuxPixelY = std::abs(st.AnchorY - roundToInt32(pointerY_));
            st.CommandStep = StepEllipseAxes;
            break;
        case StepEllipseAxes:
            // A zero half-axis ends the tool without a shape.
            if (a != 0.0 && b != 0.0 && std::isfinite(a) && std::isfinite(b)) {
                s_.AuxX = std::fabs(a);
                s_.AuxY = std::fabs(b);
                // Pixel half-axes at the current scale.
                s_.AuxPixelX = roundToInt32(v.Scale * s_.AuxX);
                s_.AuxPixelY = roundToInt32(v.Scale * s_.AuxY);
                st.CommandStep = StepEllipseStart;
            } else {
                ended = true;
            }
            break;
        case StepCircleRadius:
            // The centre is the first pick and the radius is a (a typed length or the click
            // distance); AddCircle's shape is a full turn.
            s_.Arc = {s_.PickPoint1.X, s_.PickPoint1.Y, a, 0.0, 0.0};
            if (const std::int32_t n = AddCircle(ws, curves_, s_.Arc)) showShape(n);
            ended = true;
            break;
        case StepEllipseStart: {
            s_.Ellipse.StartParam = a;
            s_.PickPoint2 =
                curves_.EllipsePoint(s_.PickPoint1.X, s_.PickPoint1.Y, s_.AuxX, s_.AuxY, 0.0, a);
            const PixelPoint q = toPixel(v, s_.PickPoint2.X, s_.PickPoint2.Y);
            s_.ArcStartPixelX = q.x;
            s_.ArcStartPixelY = q.y;
            st.CommandStep = StepEllipseEnd;
            break;
        }
        case StepEllipseEnd:
            s_.PickPoint2 =
                curves_.EllipsePoint(s_.PickPoint1.X, s_.PickPoint1.Y, s_.AuxX, s_.AuxY, 0.0, a);
            s_.Ellipse = {
                s_.PickPoint1.X, s_.PickPoint1.Y, s_.AuxX, s_.AuxY, s_.Ellipse.StartParam, a, 0.0};
            if (const std::int32_t n = AddEllipse(ws, curves_, s_.Ellipse)) showShape(n);
            ended = true;
            break;
        default:
            break;
    }
    // finish() either ends the command or redraws the band for the step now current.
    finish(ended);
}

void DrawingTools::finish(bool ended) {
    CanvasView& view = c_.canvasView();
    // The shape is already committed, so only the band and the marker remain to be cleared.
    if (ended) {
        eraseFigures();
        view.showCanvas();
        // Ends the command; the session also hides the snap marker.
        marker_.reset();
        c_.commands().ControlState(0);
        return;
    }
    drawFigures();
    view.showCanvas();
    c_.commands().ControlState(1);
}

void DrawingTools::showShape(std::int32_t n) {
    // Only the new shape is drawn, with its own pen. The undo and shape-added callbacks are
    // optional and run only when set.
    const Shape& s = c_.doc().Shapes[static_cast<std::size_t>(n)];
    c_.canvasView().drawShape(n, s.Pen);
    c_.canvasView().showCanvas();
    CommandSession& cs = c_.commands();
    if (cs.undoChanged) cs.undoChanged();
    if (shapeAdded) shapeAdded();
}

std::vector<DrawingTools::Figure> DrawingTools::figures() const {
    std::vector<Figure> out;
    const CanvasState& st = c_.state();
    const ViewTransform v = c_.view();
    // The anchor is recomputed from the current view on each call, so it follows zoom and pan.
    const PixelPoint anchor = toPixel(v, s_.PickPoint1.X, s_.PickPoint1.Y);
    const PixelPoint ptr{roundToInt32(pointerX_), roundToInt32(pointerY_)};
    const Figure line{anchor, ptr};
    const auto pointerParam = [&] {
        const PointD p = pointerPosition();
        return curves_.PolarToParam(curves_.PointAngle(s_.PickPoint1.X, s_.PickPoint1.Y, p.X, p.Y),
                                    s_.AuxY / s_.AuxX);
    };
    switch (st.CommandStep) {
        case StepLineNext:
        case StepArcEnd:
            out.push_back(line);
            break;
        case StepRectOpposite:
            // The closed five-point outline of the rectangle from the anchor to the pointer.
            out.push_back({anchor, {ptr.x, anchor.y}, ptr, {anchor.x, ptr.y}, anchor});
            break;
        case StepArcThrough:
            // The preview runs from the start pick through the pointer to the end pick. Collinear
            // points give no preview.
            if (const auto arc =
                    ArcThroughPoints(s_.PickPoint1, {s_.AuxX, s_.AuxY}, s_.PickPoint2)) {
                const ArcSpec& a = arc->Arc;
                out.push_back(curvePixels(v.pixelX(a.CenterX), v.pixelY(a.CenterY),
                                          a.Radius * v.Scale, a.Radius * v.Scale, a.StartAngle,
                                          sweepOf(a.StartAngle, a.EndAngle)));
            }
            break;
        case StepEllipseAxes:
            // The axes preview uses pixel distances directly, without snapping to mm.
            out.push_back(curvePixels(anchor.x, anchor.y, std::abs(ptr.x - anchor.x),
                                      std::abs(ptr.y - anchor.y), 0.0, TwoPi));
            break;
        case StepCircleRadius: {
            out.push_back(line);
            // The radius is measured in pixels from the anchor.
            const double r = std::hypot(ptr.x - anchor.x, ptr.y - anchor.y);
            out.push_back(curvePixels(anchor.x, anchor.y, r, r, 0.0, TwoPi));
            break;
        }
        case StepEllipseStart: {
            out.push_back(line);
            const double t = pointerParam();
            // Before the end is chosen, the preview runs from the pointer's parameter round to 2π.
            out.push_back(curvePixels(anchor.x, anchor.y, s_.AuxX * v.Scale, s_.AuxY * v.Scale, t,
                                      sweepOf(t, TwoPi)));
            break;
        }
        case StepEllipseEnd: {
            out.push_back(line);
            const double t0 = s_.Ellipse.StartParam;
            // The preview runs from the stored start parameter counter-clockwise to the pointer's
            // parameter.
            out.push_back(curvePixels(anchor.x, anchor.y, s_.AuxX * v.Scale, s_.AuxY * v.Scale, t0,
                                      sweepOf(t0, pointerParam())));
            break;
        }
        default:
            break;
    }
    // A polyline needs two points; this drops empty curves from curvePixels.
    std::erase_if(out, [](const Figure& f) { return f.size() < 2; });
    return out;
}

void DrawingTools::eraseFigures() {
    CanvasView& view = c_.canvasView();
    // Inverting the same polylines a second time restores the image under them.
    for (const Figure& f : drawn_) view.invertPolyline(f.data(), static_cast<int>(f.size()));
    drawn_.clear();
}

void DrawingTools::drawFigures() {
    drawn_ = figures();
    CanvasView& view = c_.canvasView();
    for (const Figure& f : drawn_) view.invertPolyline(f.data(), static_cast<int>(f.size()));
}

void DrawingTools::drawPreview() {
    // The image was just repainted: what was drawn before is gone already.
    drawn_.clear();
    drawFigures();
}

void DrawingTools::cancel() {
    // The rubber band and snap marker are removed; the values in s_ stay.
    eraseFigures();
    c_.canvasView().showCanvas();
    marker_.reset();
    c_.canvasView().setSnapMarker(std::nullopt);
}

}  // namespace lasmira
