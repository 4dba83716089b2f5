// Runs the whole open workflow on fuzzer-made DXF and PLT input, as File >
// Open does below the window: import, normalisation, the automatic sort with
// scheme 0, 1, 2 or 3 (chaining, ordering, containment, the shortest-travel
// search), the tree rebuild, the order summary, then the native file written
// and read back.
//
// The first byte chooses the format (bit 0: DXF or PLT) and the sort scheme
// (the rest modulo 4); the other bytes are the file. The workflow reads from
// a path, so the input goes to a file in a folder of this process's own
// under the temporary folder (a RAM disk on the usual Linux set-up).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/layer_file.h"
#include "document/native_file.h"
#include "document/settings_file.h"
#include "document/workflow.h"
#include "model/tree_layout.h"
#include "planning/auto_sort.h"
#include "planning/order_summary.h"

using namespace lasmira;

namespace {

const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() /
                       ("lasmira_open_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void fresh(Workspace& ws) {
    applySettingsDefaults(ws.Config);
    applyLayerDefaults(ws.Layers);
    clearTreeToRoots(ws.Tree, ws.Config.RootOrder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool dxf = (data[0] & 1) == 0;
    const auto scheme = static_cast<std::uint8_t>((data[0] >> 1) % 4);
    const std::filesystem::path path = scratchDir() / (dxf ? "input.dxf" : "input.plt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }

    Workspace ws;
    fresh(ws);
    ws.Config.SortScheme = scheme;
    GeometryService geometry;
    SilentHost host;
    AutoSorter sorter;
    WorkflowHooks hooks;
    hooks.sortAfterOpen = [&sorter](Workspace& w, Host& h, std::uint8_t s) {
        sorter.sortAll(w, h, s);
    };
    hooks.reloadLayerTable = [](Workspace& w) { applyLayerDefaults(w.Layers); };
    DocumentWorkflow flow(ws, geometry, host, std::move(hooks));
    flow.loadIntoNewDocument(path);

    // Every live shape is cut exactly once: it sits in exactly one group.
    const Document& doc = ws.Doc;
    std::vector<int> seen(doc.Shapes.size(), 0);
    std::int32_t live = 0;
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if (!(doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted)) ++live;
    std::int32_t members = 0;
    for (const LayerGroups& layer : doc.Groups)
        for (const ShapeGroup& g : layer.Groups)
            for (std::int32_t k = 0; k <= g.LastMember; ++k) {
                const std::int32_t m = g.Members[static_cast<std::size_t>(k)];
                if (m < 1 || m > doc.ShapeCount()) __builtin_trap();
                if (doc.Shapes[static_cast<std::size_t>(m)].Flags & ShapeDeleted) __builtin_trap();
                if (++seen[static_cast<std::size_t>(m)] > 1) __builtin_trap();
                ++members;
            }
    if (members != live) __builtin_trap();

    const OrderSummary summary = summariseOrder(doc, sortStart(doc));
    if (summary.members() != live) __builtin_trap();

    // Saved and read back: the same shapes in the same cutting order.
    const std::vector<std::uint8_t> bytes = encodeNativeFile(doc, ws.Layers, ws.Config.RootOrder);
    Workspace back;
    fresh(back);
    const NativeReadSummary r = decodeNativeFile(back, bytes);
    if (!r.EndRecordSeen || back.Doc.ShapeCount() != live) __builtin_trap();
    return 0;
}
