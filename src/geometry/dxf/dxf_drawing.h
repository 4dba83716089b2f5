// What the DXF reader keeps of a file before it is turned into shapes: the
// model-space entities that can be cut, the block definitions they insert,
// the layer colours and the drawing unit. Coordinates are the file's own
// (drawing units; object coordinate system where the entity type uses one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace lasmira::dxf {

// Extrusion direction (normal of the entity's plane) and elevation along it.
struct Extrusion {
    double x = 0.0, y = 0.0, z = 1.0;
    double elevation = 0.0;
};

struct LineEntity {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // world coordinates
};

struct ArcEntity {  // object coordinates; angles in degrees
    double cx = 0, cy = 0, radius = 0, startDeg = 0, endDeg = 0;
};

struct CircleEntity {  // object coordinates
    double cx = 0, cy = 0, radius = 0;
};

struct EllipseEntity {  // world coordinates; parameters in radians
    double cx = 0, cy = 0;
    double majorX = 0, majorY = 0, majorZ = 0;  // end point of the major axis, from the centre
    double ratio = 1;                           // minor / major
    double startParam = 0, endParam = 0;
};

struct PolylineVertex {
    double x = 0, y = 0;
    double bulge = 0;  // tan(included angle / 4); positive: counter-clockwise
};

struct PolylineEntity {
    std::vector<PolylineVertex> vertices;
    bool closed = false;
    bool lightweight = false;  // LWPOLYLINE (else POLYLINE)
    bool world = false;        // 3D polyline: world coordinates, no bulges
};

struct SplineEntity {  // world coordinates
    int degree = 3;
    int flags = 0;
    std::vector<double> knots;
    struct ControlPoint {
        double x = 0, y = 0, w = 1;
    };
    std::vector<ControlPoint> control;
    struct FitPoint {
        double x = 0, y = 0;
    };
    std::vector<FitPoint> fit;
    double startTangentX = 0, startTangentY = 0, endTangentX = 0, endTangentY = 0;
};

struct InsertEntity {
    std::string block;           // name as written
    double x = 0, y = 0, z = 0;  // insertion point, object coordinates
    double scaleX = 1, scaleY = 1;
    double angleDeg = 0;
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
};

struct Entity {
    std::string layer;
    int colour = 256;  // ACI: 0 = by block, 256 = by layer
    Extrusion ocs;
    bool paperSpace = false;  // group 67: drawn on a layout, not in the model
    std::variant<LineEntity, ArcEntity, CircleEntity, EllipseEntity, PolylineEntity, SplineEntity,
                 InsertEntity>
        shape;
};

struct Block {
    std::string name;
    double baseX = 0, baseY = 0;
    std::vector<Entity> entities;
};

// Names of blocks and layers compare without regard to case.
std::string nameKey(std::string_view name);

struct Drawing {
    std::vector<Entity> model;
    std::unordered_map<std::string, Block> blocks;      // by nameKey
    std::unordered_map<std::string, int> layerColours;  // by nameKey; ACI 1..255
    // Layers switched off (negative colour) or frozen (flag 1), by nameKey:
    // the name as written and why ("off", "frozen", "off, frozen").
    std::unordered_map<std::string, std::pair<std::string, std::string>> hiddenLayers;
    std::size_t paperSpaceEntities = 0;  // drawn on a layout, left out
    int insunits = 0;                    // $INSUNITS, 0 when absent
};

}  // namespace lasmira::dxf
