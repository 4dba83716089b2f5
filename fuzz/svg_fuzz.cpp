// Feeds arbitrary bytes to the SVG import (Qt's parser and renderer behind
// our document filter and recording engine); checks the shapes it appends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "geometry/svg/svg_import.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Shape> shapes(1);
    ImportReport report;
    svg::importSvg(std::span<const std::uint8_t>(data, size), shapes, {}, &report);
    if (shapes.empty()) std::abort();
    for (std::size_t n = 1; n < shapes.size(); ++n) {
        const Shape& s = shapes[n];
        if (s.PointCount < 2 || s.Points.size() != static_cast<std::size_t>(s.PointCount) + 1 ||
            s.Layer > 7)
            std::abort();
        for (std::int32_t i = 1; i <= s.PointCount; ++i)
            if (!std::isfinite(s.Points[static_cast<std::size_t>(i)].X) ||
                !std::isfinite(s.Points[static_cast<std::size_t>(i)].Y))
                std::abort();
    }
    for (const auto& [name, count] : report.read)
        if (count < 1) std::abort();
    return 0;
}
