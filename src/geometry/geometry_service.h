// The geometry service: reads the foreign drawing formats into the shape
// table, writes HPGL, turns arcs and ellipses into polylines, builds the
// scan lines of engraving objects and loads bitmaps. One instance lives as
// long as the program. It never talks to the user: progress goes through the
// callback and failure shows in the tables (an unchanged shape count,
// PointCount <= 1, a negative ScanLineTop, non-zero header flags) and in the
// ReadProblem the readers return.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/curve_service.h"
#include "model/drawing.h"

namespace lasmira {

struct ImportReport;

// What a reader made of a file, beyond the shapes it appended: nothing
// wrong, or why the file could not be read in full. A file that is read
// only in part keeps the shapes read before the fault.
enum class ReadProblem {
    None,
    Unreadable,     // missing, a folder, or an error while reading it
    Empty,          // 0 bytes
    NotRecognised,  // no structure of the format at all
    Truncated,      // the data ends before the format says it should
    TooLarge,       // beyond the size limits of the reader
    Unsupported,    // no reader for this kind of file
};

// Receives the progress text ("正在读取数据，已取得图形单元:" and the count).
using ProgressFn = std::function<void(const std::string&)>;

class GeometryService : public CurveService {
public:
    // Set-up after the settings are loaded: mm per Y pulse, and the squared
    // minimum vertex spacing (mm², single precision).
    void SetPulseUnit(double engraveStepUnit) { pulseUnit_ = engraveStepUnit; }
    void SetMinSpacingSq(float minSpacingSq) { minSpacingSq_ = minSpacingSq; }
    double pulseUnit() const { return pulseUnit_; }
    float minSpacingSq() const { return minSpacingSq_; }

    // Imports append shapes after the current last one (Points 1..PointCount
    // with element 0 present, Kind, Layer, Flags 0); the caller normalises.
    ReadProblem ImportDxf(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {});
    // PLT, DST and SVG fill `report` (when given) with what was read and
    // left out (hpgl/hpgl_import.h, dst/dst_import.h, svg/svg_import.h).
    ReadProblem ImportPlt(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {}, ImportReport* report = nullptr);
    ReadProblem ImportDst(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {}, ImportReport* report = nullptr);
    // SVG (svg/svg_import.h); `report` receives what was read and left out.
    ReadProblem ImportSvg(const std::filesystem::path& path, std::vector<Shape>& shapes,
                          const ProgressFn& progress = {}, ImportReport* report = nullptr);
    // Writes every live shape as HPGL; false when the file cannot be written.
    bool ExportPlt(const std::filesystem::path& path, const Document& doc);

    // Fill shape.Points / PointCount; PointCount <= 1 means the shape is dropped.
    void BuildArc(const ArcSpec& arc, Shape& shape) override;
    void BuildEllipse(const EllipseSpec& ellipse, Shape& shape) override;
    PointD EllipsePoint(double cx, double cy, double a, double b, double reserved,
                        double t) const override;
    double PolarToParam(double angle, double ratioBA) const override;
    double PointAngle(double cx, double cy, double x, double y) const override;

    void BuildScanLines(std::vector<ScanLine>& scanLines, std::int32_t& scanLineTop,
                        EngraveObject& object, const std::vector<Shape>& shapes, double pitch);

    // A picture that cannot be decoded in full (its pixel data ends early)
    // is refused: no picture, and the problem says why.
    ReadProblem LoadBitmap(const std::filesystem::path& path, BitmapObject& bitmap);
    ReadProblem ReadBitmapHeader(const std::filesystem::path& path, BitmapObject& header);

private:
    double pulseUnit_ = 0.0;
    float minSpacingSq_ = MinVertexSpacingSq;
};

}  // namespace lasmira
