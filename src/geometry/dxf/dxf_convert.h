// Turns a read Drawing into shapes: block references expanded, object
// coordinates (extrusion) and drawing units resolved to millimetres, curves
// flattened, cutting layers assigned by colour.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/dxf/dxf_drawing.h"
#include "geometry/geometry_service.h"
#include "model/drawing.h"

namespace lasmira::dxf {

// Source entity types counted in the conversion statistics.
enum class SourceType { Line, Arc, Circle, Ellipse, LwPolyline, Polyline, Spline, Count };
const char* sourceTypeName(SourceType t);

// Bounds on what one file may make us do; a file that reaches one is
// imported up to it. `maxWork` bounds the effort whatever comes of it: one
// unit per entity visited (inside every block instance too), one per vertex
// computed or copied, whether the shape is kept or not, eight per shape
// made, and the equivalent for spline fitting and subdivision. It keeps a
// small file that expands into millions of instances or curves from
// running for minutes (about a second of work on this machine; a drawing
// of 200,000 entities and 7.8 million vertices takes about 9.6 million units).
struct ConvertOptions {
    bool includeHiddenLayers = false;  // entities on layers off or frozen are imported too
};

struct ConvertLimits {
    std::size_t maxShapes = 2'000'000;
    std::size_t maxPoints = 20'000'000;
    std::size_t maxInstances = 4'000'000;  // block references expanded, all levels
    int maxNesting = 16;
    std::size_t maxPointsPerCurve = 100'000;
    std::size_t maxPointsPerPolyline = 4'000'000;  // a longer one is dropped
    std::size_t maxWork = 16'000'000;
};

struct ConvertResult {
    std::size_t shapesAdded = 0;
    std::array<std::size_t, static_cast<std::size_t>(SourceType::Count)> taken{};
    bool limited = false;  // a limit was reached
    double mmPerUnit = 1.0;
    std::size_t work = 0;       // units of work done, as counted against maxWork
    std::size_t instances = 0;  // block references expanded, all levels
    // Entities left out because their layer is off or frozen, per layer
    // (by nameKey; inside blocks, once per instance).
    std::unordered_map<std::string, std::size_t> hiddenSkipped;
};

// Appends the drawing's shapes to `shapes` (element 0 must exist). Progress
// text "正在读取数据，已取得图形单元:" and the running shape count every
// ProgressInterval shapes.
inline constexpr std::size_t ProgressInterval = 4096;
ConvertResult convertDrawing(const Drawing& drawing, std::vector<Shape>& shapes,
                             const ProgressFn& progress = {}, const ConvertLimits& limits = {},
                             const ConvertOptions& options = {});

}  // namespace lasmira::dxf
