// The drawing tools: line (a chain of two-vertex segments), rectangle, arc
// through three points, circle (centre and radius) and ellipse or elliptic
// arc. Each runs in the command session as commands 10..14, fed by clicks
// (snapped to the selected shapes' vertices) and typed answers, with rubber
// bands drawn inverted while the pointer moves. New shapes go on the
// current drawing layer, each with its one-member group, its tree node and
// its own undo record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "canvas/commands/command_line.h"
#include "canvas/commands/snap.h"
#include "canvas/view_transform.h"
#include "model/curve_service.h"
#include "model/workspace.h"

namespace lasmira {

class Canvas;

// Steps of the drawing tools (their prompts are in command_line.cpp).
enum DrawStep : std::uint8_t {
    StepLineStart = 16,
    StepLineNext = 17,
    StepRectCorner = 18,
    StepRectOpposite = 19,
    StepArcStart = 20,
    StepArcEnd = 21,
    StepArcThrough = 22,
    StepCircleCentre = 23,
    StepEllipseCentre = 24,
    StepEllipseAxes = 25,
    StepCircleRadius = 26,
    StepEllipseStart = 27,
    StepEllipseEnd = 28,
};

// Snap distance of a click, pixels.
inline constexpr double SnapRadiusPx = 30.0;
// Start and end picks of the arc tool closer than this (squared, mm²) make
// a full circle.
inline constexpr double ArcClosesSq = 0.05;

// ArcThroughPoints' result: the counter-clockwise arc and whether it runs
// from the end pick to the start pick (Reversed -1) or not (1).
struct ArcThrough {
    ArcSpec Arc;
    std::int16_t Reversed = 1;
};

// The arc that starts at p1, passes through p2 and ends at p3. Nothing when
// the three points are collinear or two of them coincide (no circle passes
// through them).
std::optional<ArcThrough> ArcThroughPoints(const PointD& p1, const PointD& p2, const PointD& p3);

// The shape makers. Each appends one shape on doc.CurrentLayer with its
// one-member group and tree node, pushes an undo record with Op 10..14 and
// ShapeCount 1, and returns the new shape's index; 0 (and nothing changed)
// for a degenerate figure.
//
// A segment of 0.08 mm or less.
std::int32_t AddLine(Workspace& ws, const PointD& a, const PointD& b);
// Corners a and b: (a.X, a.Y), (b.X, a.Y), (b.X, b.Y), (a.X, b.Y), (a.X, a.Y),
// closed, "Polyline". Degenerate: a side of 0.08 mm or less.
std::int32_t AddRectangle(Workspace& ws, const PointD& a, const PointD& b);
// The circle tool's shape (Op 13, kind "Arc", a full turn); degenerate when
// the polyline keeps one vertex or none.
std::int32_t AddCircle(Workspace& ws, CurveService& curves, const ArcSpec& arc);
// The arc tool's shape (Op 12): "Arc", or a closed "Circle" when the start
// and end picks lie closer than ArcClosesSq; it runs from the start pick to
// the end pick.
std::int32_t AddArc(Workspace& ws, CurveService& curves, const ArcThrough& arc,
                    const PointD& startPick, const PointD& endPick);
// Op 14, kind "Ellipse"; closed when start and end meet.
std::int32_t AddEllipse(Workspace& ws, CurveService& curves, const EllipseSpec& ellipse);

// What the running tool has been given so far; the values stay after the
// tool ends.
struct DrawingState {
    PointD PickPoint1, PickPoint2;
    double AuxX = 0.0, AuxY = 0.0;  // arc's third point; ellipse half-axes; circle pointer
    std::int32_t AuxPixelX = 0, AuxPixelY = 0;
    std::int32_t ArcStartPixelX = 0, ArcStartPixelY = 0;
    ArcSpec Arc;
    EllipseSpec Ellipse;
    std::int16_t ArcReversed = 1;
};

class DrawingTools {
public:
    DrawingTools(Canvas& canvas, CurveService& curves) : c_(canvas), curves_(curves) {}

    // A shape was added (the window refreshes its caption).
    std::function<void()> shapeAdded;

    // Starts tool `mode` (10..14) when no command or canvas mode runs.
    void start(std::uint8_t mode);

    // Advances the running tool with a point (a, b) in mm or a value in a.
    void FeedDrawingInput(double a, double b);
    // Snaps a pointer position (pixels) to the nearest snap point within
    // SnapRadiusPx: true and x, y replaced by its pixel, the marker shown;
    // otherwise false, x, y unchanged and the marker hidden.
    bool SnapPointer(double& x, double& y);

    // ---- the running tool's input (the session's EditCommand) ----
    void pointerDown(double px, double py);
    void pointerMove(std::int32_t px, std::int32_t py);
    void answer(const CommandAnswer& a);
    // The canvas was repainted: draw the rubber band again.
    void drawPreview();
    void cancel();

    const DrawingState& state() const { return s_; }
    const SnapIndex& snapPoints() const { return snap_; }

private:
    using Figure = std::vector<PixelPoint>;
    std::vector<Figure> figures() const;
    void eraseFigures();
    void drawFigures();
    void showShape(std::int32_t n);
    void finish(bool ended);
    PointD pointerPosition() const;

    Canvas& c_;
    CurveService& curves_;
    DrawingState s_;
    SnapIndex snap_;
    std::vector<Figure> drawn_;               // inverted on the canvas image now
    double pointerX_ = 0.0, pointerY_ = 0.0;  // last (snapped) pointer, pixels
    std::optional<PointD> snapped_;           // mm of the snap point under it
    std::optional<PixelPoint> marker_;
};

}  // namespace lasmira
