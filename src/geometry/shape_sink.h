// Collects the polylines an importer reads and appends them to the shape
// table in the layout the rest of the program expects: Points element 0
// present, vertices 1..PointCount, Kind, Layer, Flags 0. Importers feed it
// pen moves; it reports progress and keeps a hostile file from growing the
// table without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry_service.h"
#include "model/drawing.h"

namespace lasmira {

// Progress text handed to the host while a file is read, followed by the
// running count of shapes.
inline constexpr const char* ImportProgressText = "正在读取数据，已取得图形单元:";

class ShapeSink {
public:
    // Every `progressEvery` appended shapes the progress callback receives
    // the text above and the count. `vertexBudget` caps the vertices one
    // import may append (about 16 bytes each); past it the sink is full and
    // the importer stops.
    explicit ShapeSink(std::vector<Shape>& shapes, const ProgressFn& progress = {},
                       std::size_t vertexBudget = DefaultVertexBudget,
                       std::size_t progressEvery = 2000);
    ~ShapeSink();
    ShapeSink(const ShapeSink&) = delete;
    ShapeSink& operator=(const ShapeSink&) = delete;

    static constexpr std::size_t DefaultVertexBudget = 10'000'000;

    // Starts a new polyline at p (ending the open one).
    void moveTo(PointD p, std::uint8_t layer, std::string_view kind = "Polyline");
    // Draws the segment from..p: extends the open polyline when it ends at
    // `from` on the same layer and kind, otherwise starts a new one at `from`.
    // `kind` must be a literal (the sink keeps a view of it).
    void lineTo(PointD from, PointD p, std::uint8_t layer, std::string_view kind = "Polyline");
    // Ends the open polyline; it is appended when it has two vertices or more.
    void finish();

    bool full() const { return full_; }
    std::size_t appended() const { return appended_; }

private:
    void flush();

    std::vector<Shape>& shapes_;
    ProgressFn progress_;
    std::size_t budget_;
    std::size_t progressEvery_;
    std::size_t appended_ = 0;
    bool full_ = false;
    bool open_ = false;
    std::uint8_t layer_ = 0;
    std::string_view kind_ = "Polyline";
    std::vector<PointD> points_;
};

}  // namespace lasmira
