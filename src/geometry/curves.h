// Arcs, circles and ellipses as polylines.
//
// Vertex density: a curve is cut into equal steps such that the chord never
// strays more than ChordTolerance (0.01 mm) from the true curve, and no chord
// is shorter than MinChord (0.08 mm, the minimum vertex spacing of the
// drawing, below which normalisation would drop the vertex anyway). For a
// circle of radius r the step angle is 2 acos(1 - tol / r): a 1 m circle gets
// about 500 vertices, a 1 mm circle 16. An ellipse is stepped uniformly in
// its parameter with the step of a circle of its larger semi-axis; being that
// circle squeezed along one axis, its chord error is no larger.
#pragma once

#include <vector>

#include "model/drawing.h"

namespace lasmira::curves {

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double TwoPi = 2.0 * Pi;
inline constexpr double ChordTolerance = 0.01;  // mm
inline constexpr double MinChord = 0.08;        // mm

// Counter-clockwise sweep from start to end in (0, 2π]; equal angles (after
// reduction) give a full turn.
double ccwSweep(double start, double end);

// Number of equal steps for a sweep (radians) on a circle of radius r (mm);
// at least 1, and at least 3 for a full turn.
int stepCount(double radius, double sweep);

// Appends the arc counter-clockwise from `start` over `sweep` radians,
// both ends included (the first one left out when skipFirst is set).
void appendArc(std::vector<PointD>& out, double cx, double cy, double r, double start,
               double sweep, bool skipFirst = false);

// Appends an ellipse arc from parameter t0 over `sweep` (may be negative for
// clockwise), with semi-axes a (along the rotated X axis) and b, rotated by
// `rotation` radians about the centre.
void appendEllipse(std::vector<PointD>& out, double cx, double cy, double a, double b,
                   double rotation, double t0, double sweep, bool skipFirst = false);

// Angle of (x, y) about (cx, cy) in [0, 2π).
double pointAngle(double cx, double cy, double x, double y);

// Parameter t in [0, 2π) of the ellipse point in direction `angle`, for an
// ellipse with semi-axis ratio b / a.
double polarToParam(double angle, double ratioBA);

}  // namespace lasmira::curves
