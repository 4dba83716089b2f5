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

#include "imported_shapes.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Shape> shapes(1);
    dxf::importDxf(std::span<const std::uint8_t>(data, size), shapes);
    checkImportedShapes(shapes);

    constexpr std::string_view Sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
    std::vector<std::uint8_t> binary(Sentinel.begin(), Sentinel.end());
    binary.insert(binary.end(), data, data + size);
    std::vector<Shape> fromBinary(1);
    dxf::importDxf(binary, fromBinary);
    checkImportedShapes(fromBinary);
    return 0;
}
