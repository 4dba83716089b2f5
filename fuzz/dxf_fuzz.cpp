// Feeds arbitrary bytes to the DXF importer, as they are and behind the
// binary DXF sentinel (so the transcoder sees every input too), and checks
// what comes out: every shape has its vertex list sized to PointCount with
// element 0, finite vertices and a cutting layer 0..7.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/dxf/dxf_import.h"

using namespace lasmira;

namespace {

void check(const std::vector<Shape>& shapes) {
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (s.PointCount < 2 || s.Points.size() != static_cast<std::size_t>(s.PointCount) + 1)
            std::abort();
        if (s.Layer > 7 || s.Pen != s.Layer || s.Flags != 0) std::abort();
        for (const PointD& p : s.Points)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Shape> shapes(1);
    dxf::importDxf(std::span<const std::uint8_t>(data, size), shapes);
    check(shapes);

    constexpr std::string_view Sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
    std::vector<std::uint8_t> binary(Sentinel.begin(), Sentinel.end());
    binary.insert(binary.end(), data, data + size);
    std::vector<Shape> fromBinary(1);
    dxf::importDxf(binary, fromBinary);
    check(fromBinary);
    return 0;
}
