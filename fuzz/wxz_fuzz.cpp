// Feeds arbitrary text to the WXZ reader, then writes what was read and reads
// it back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/wxz_file.h"
#include "model/tree_layout.h"

using namespace lasmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GeometryService geometry;

    Workspace ws;
    ws.Config.PulsesPerMmX = ws.Config.PulsesPerMmY = 100;
    ws.Config.EngraveStepUnit = 0.01;
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
    appendShape(ws.Doc, {{0, 0}, {1, 1}}, 2, "Line", false);
    decodeWxzFile(ws, geometry, text);

    // The writer takes the cutting layers' shapes; move the ones read there.
    Document& doc = ws.Doc;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        doc.appendGroup(doc.Shapes[static_cast<std::size_t>(n)].Layer & 7, n);
    const std::string again = encodeWxzFile(doc, ws.Layers, ws.Config);
    Workspace back;
    clearTreeToRoots(back.Tree, back.Config.RootOrder);
    const WxzReadSummary r = decodeWxzFile(back, geometry, again);
    if (!r.HeaderRead || !r.EndRecordSeen) __builtin_trap();
    return 0;
}
