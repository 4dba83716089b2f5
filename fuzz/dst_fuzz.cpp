// Feeds arbitrary bytes to the DST importer (as they are, and behind a
// blank 512-byte header so that short inputs reach the stitch records) and
// checks what comes out: vertex lists sized to PointCount with element 0,
// vertices on the 0.1 mm grid, cutting layers 0..7.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "geometry/dst/dst_import.h"

using namespace lasmira;

namespace {

void check(const std::vector<Shape>& shapes) {
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (s.PointCount < 2 || s.Points.size() != static_cast<std::size_t>(s.PointCount) + 1)
            std::abort();
        if (s.Layer > 7 || s.Flags != 0 || s.Kind != "Polyline") std::abort();
        for (std::size_t k = 1; k < s.Points.size(); ++k) {
            const double x = s.Points[k].X * 10, y = s.Points[k].Y * 10;
            if (std::fabs(x - std::round(x)) > 1e-6 || std::fabs(y - std::round(y)) > 1e-6)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)dst::readHeader({data, size});
    std::vector<Shape> shapes(1);
    dst::importDst({data, size}, shapes);
    check(shapes);

    std::vector<std::uint8_t> withHeader(dst::HeaderSize, ' ');
    withHeader[0] = 'L';  // the label field every header starts with
    withHeader[1] = 'A';
    withHeader[2] = ':';
    withHeader.insert(withHeader.end(), data, data + size);
    std::vector<Shape> more(1);
    dst::importDst(withHeader, more);
    check(more);
    return 0;
}
