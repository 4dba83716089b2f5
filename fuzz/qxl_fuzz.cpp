// Feeds arbitrary bytes to the native drawing reader, into an empty document
// and into one that already holds shapes, then writes what was read and reads
// it back: every live shape read must come back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "document/native_file.h"
#include "model/tree_layout.h"

using namespace lasmira;

namespace {

std::int32_t liveShapes(const Document& doc) {
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= doc.ShapeCount(); ++i)
        if (!(doc.Shapes[static_cast<std::size_t>(i)].Flags & ShapeDeleted)) ++n;
    return n;
}

void fresh(Workspace& ws) {
    ws.Doc.reset();
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    Workspace ws;
    fresh(ws);
    decodeNativeFile(ws, bytes);

    const std::vector<std::uint8_t> again = encodeNativeFile(ws.Doc, ws.Layers, ws.Config.RootOrder);
    Workspace back;
    fresh(back);
    const NativeReadSummary r = decodeNativeFile(back, again);
    if (!r.EndRecordSeen || back.Doc.ShapeCount() != liveShapes(ws.Doc)) __builtin_trap();

    // Into a document that holds shapes: base offsets, header ignored.
    Workspace busy;
    fresh(busy);
    appendShape(busy.Doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    appendShape(busy.Doc, {{2, 2}, {3, 3}}, 8, "Line", false);
    decodeNativeFile(busy, bytes);
    for (std::size_t e = 1; e < busy.Doc.EngraveObjects.size(); ++e)
        for (std::int32_t m : busy.Doc.EngraveObjects[e].Members)
            if (m < 0 || m > busy.Doc.ShapeCount()) __builtin_trap();
    return 0;
}
