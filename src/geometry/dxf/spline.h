// NURBS curves as polylines.
//
// A spline is evaluated with de Boor's algorithm in homogeneous coordinates
// (rational splines, e.g. exact circular arcs, come out exact) and flattened
// by adaptive subdivision of each knot span: a piece is split while a point
// at a quarter, half or three quarters of it strays more than the chord
// tolerance (0.01 mm) from its chord, unless the piece is already shorter
// than the minimum chord (0.08 mm). The same rule as for arcs, so a spline
// that traces a circle gets about the vertices the circle would.
#pragma once

#include <cstddef>
#include <vector>

#include "model/drawing.h"

namespace lasmira::dxf {

struct Nurbs {
    int degree = 3;
    std::vector<double> knots;  // control.size() + degree + 1 values, non-decreasing
    std::vector<PointD> control;
    std::vector<double> weights;  // one per control point, positive
};

// Repairs what files get wrong: a degree above what the control points
// allow, missing or inconsistent weights, a knot vector of the wrong length
// or not non-decreasing (replaced by a clamped uniform one). False when no
// curve can be made (fewer than two control points, non-finite values).
bool makeValid(Nurbs& n);

PointD evaluate(const Nurbs& n, double u);

// Appends the flattened curve (both ends included), at most maxPoints points.
void flatten(const Nurbs& n, std::vector<PointD>& out, double tolerance, double minChord,
             std::size_t maxPoints);

// A cubic spline through fit points (chord-length parameters, averaged
// knots, the curve's own end conditions; end tangents are not imposed).
// False for fewer than two points and for more than MaxFitPoints, which the
// dense solver does not take: the caller then joins the fit points straight.
inline constexpr std::size_t MaxFitPoints = 500;
bool interpolate(const std::vector<PointD>& fit, Nurbs& out);

}  // namespace lasmira::dxf
