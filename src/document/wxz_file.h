// The WXZ drawing file: a line-oriented text interchange format holding a
// drawing and a set of process parameters, one value per line, each line
// ended by CR LF.
//
// Numbers are written in their shortest general form with a period as the
// decimal separator: up to 15 significant digits for doubles, 7 for singles,
// no zero before the point below 1 (".5", "-.25"), an exponent outside
// 1e-4 <= |v| < 10^digits ("1E-05", "1.5E+20"). Booleans are "#TRUE#" and
// "#FALSE#".
//
// Layout as written (249 header lines, then the shape records):
//   4      DrawingExtent MinX, MaxX, MinY, MaxY
//   8 x 5  cutting layers 0..7: LaserOnLead, Power1, MaxSpeed, StartSpeed, Accel
//   35 x 5 filler slots 8..42: 0, 50, 200, 10, 10
//   3      idle travel (entry 11): StartSpeed, MaxSpeed, Accel
//   1      0
//   1      OvercutLength
//   3 x 7  engraving layers 8..10: StartSpeed, MaxSpeed, Accel, Power1,
//          Density / EngraveStepUnit, 1, 1
//   1      1
//   1      .1
//   2      home position X, Y in mm
//   records: -10 line (layer byte, hidden 0/1, X1, Y1, X2, Y2)
//            -20 polyline (layer byte, hidden 0/1, closed, n, n pairs X, Y)
//            -60 end
// The reader also accepts -30 arc, -40 ellipse and -50 skip records, and
// takes the engraving parameters from filler slots 40..42, so writing and
// reading do not mirror each other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "geometry/geometry_service.h"
#include "model/workspace.h"

namespace lasmira {

// Record tags.
inline constexpr int WxzLine = -10;
inline constexpr int WxzPolyline = -20;
inline constexpr int WxzArc = -30;
inline constexpr int WxzEllipse = -40;
inline constexpr int WxzSkip = -50;
inline constexpr int WxzEnd = -60;
inline constexpr int WxzHeaderLines = 249;

// The shortest general form of a number with at most `digits` significant
// digits (15 for doubles, 7 for singles).
std::string formatWxzNumber(double v, int digits);
inline std::string formatWxzDouble(double v) { return formatWxzNumber(v, 15); }
inline std::string formatWxzSingle(float v) { return formatWxzNumber(static_cast<double>(v), 7); }

// A line as a number: optional blanks, an optional sign, digits with an
// optional period, an optional exponent. False for anything else
// (including infinities and NaN).
bool parseWxzNumber(std::string_view line, double& out);

// A line as a Boolean: "#TRUE#" / "#FALSE#", "True" / "False" in any case,
// or a number (non-zero is true). Anything else is false.
bool parseWxzBoolean(std::string_view line);

// The file's text. Only the shapes of cutting layers 0..7 are written (not
// the Mix layer, not deleted shapes, not engraving objects).
std::string encodeWxzFile(const Document& doc, const LayerTable& layers, const Settings& settings);

// Writes the file next to `path` and renames it over `path` when complete.
bool writeWxzFile(const std::filesystem::path& path, const Workspace& ws);

struct WxzReadSummary {
    bool HeaderRead = false;  // the 249 header lines were there and numeric
    std::int32_t ShapesRead = 0;
    bool EndRecordSeen = false;
    bool Truncated = false;  // a record ran past the end or beyond a limit
};

// Most vertices that arc and ellipse records of one file may produce. A
// single record can ask for a curve of 100,000 vertices in a dozen bytes;
// past this total the reading ends as for a truncated file.
inline constexpr std::int64_t WxzCurveVertexBudget = 8'000'000;

// Replaces the parameters the file carries (extent, cutting and engraving
// layer speeds and powers, idle travel, laser-off delay, overcut length,
// home position) and appends its shapes to the document, each in a
// one-member group of the Mix layer with its node under "C8"; then
// normalises the new shapes into DrawingExtent and empties the layer work
// lists. Text whose header is short or not numeric changes nothing.
WxzReadSummary decodeWxzFile(Workspace& ws, GeometryService& geometry, std::string_view text);

// Reads a whole file and decodes it; a file that cannot be read changes
// nothing.
WxzReadSummary readWxzFile(const std::filesystem::path& path, Workspace& ws,
                           GeometryService& geometry);

}  // namespace lasmira
