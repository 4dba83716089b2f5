/*
 * Moves selected shapes into one new Mix group, and sets or clears their shield and hidden flags,
 * keeping each shape's tree image in step. groupSelection finds its shapes through their
 * ShapeSelected flag. Shield and unshield instead walk the 1-based Selection list. All three first
 * return false on an empty Selection.
 */
#include "planning/grouping.h"

#include <algorithm>
#include <vector>

#include "model/tree_layout.h"

namespace lasmira {

namespace {

bool validShape(const Document& d, std::int32_t n) { return n >= 1 && n <= d.ShapeCount(); }

void setShapeImage(ObjectTree& tree, std::int32_t n, const char* image) {
    const NodeId node = tree.find(shapeKey(n));
    if (node != NoNode) tree.setImage(node, image);
}

// Takes the selected members out of every group of `list`, in order.
void gatherFrom(Document& d, int list, std::vector<std::int32_t>& gathered) {
    // Only the slots 0..LastGroup that exist are walked. Each group is rebuilt from its unselected
    // members in their old order, so an emptied group stays in place with LastMember -1.
    LayerGroups& lg = d.Groups[static_cast<std::size_t>(list)];
    const auto groups = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(lg.LastGroup + 1, 0)), lg.Groups.size());
    for (std::size_t g = 0; g < groups; ++g) {
        ShapeGroup& grp = lg.Groups[g];
        if (grp.LastMember < 0) continue;
        const auto members =
            std::min<std::size_t>(static_cast<std::size_t>(grp.LastMember) + 1, grp.Members.size());
        std::vector<std::int32_t> rest;
        rest.reserve(members);
        for (std::size_t m = 0; m < members; ++m) {
            const std::int32_t n = grp.Members[m];
            if (validShape(d, n) && (d.Shapes[static_cast<std::size_t>(n)].Flags & ShapeSelected))
                gathered.push_back(n);
            else
                rest.push_back(n);
        }
        grp.LastMember = static_cast<std::int32_t>(rest.size()) - 1;
        grp.Members = std::move(rest);
    }
}

}  // namespace

bool groupSelection(Workspace& ws) {
    Document& d = ws.Doc;
    if (d.SelectionCount() <= 0) return false;
    std::vector<std::int32_t> gathered;
    gatherFrom(d, MixLayer, gathered);
    for (int l = 0; l < 8; ++l) gatherFrom(d, l, gathered);
    if (gathered.empty()) return false;

    LayerGroups& mix = d.Groups[MixLayer];
    // Slots held past LastGroup are dropped so the new group comes right after the last counted
    // one. Example: LastGroup 2 with five held slots leaves three, and the new group lands at
    // index 3.
    mix.Groups.resize(static_cast<std::size_t>(std::max(mix.LastGroup + 1, 0)));
    ShapeGroup g;
    g.LastMember = static_cast<std::int32_t>(gathered.size()) - 1;
    g.Members = std::move(gathered);
    mix.Groups.push_back(std::move(g));
    mix.LastGroup = static_cast<std::int32_t>(mix.Groups.size()) - 1;

    rebuildTreeFull(ws.Tree, d, ws.Config.RootOrder);
    return true;
}

bool shieldSelection(Workspace& ws) {
    Document& d = ws.Doc;
    if (d.SelectionCount() <= 0) return false;
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        // Numbers outside 1..ShapeCount are skipped without ending the loop.
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        if (s.Flags & ShapeEngraved) {
            s.Flags |= ShapeShielded;
            setShapeImage(ws.Tree, n, "S3");
        } else {
            s.Flags |= ShapeShielded | ShapeHidden;
            setShapeImage(ws.Tree, n, "S6");
        }
    }
    return true;
}

bool unshieldSelection(Workspace& ws) {
    Document& d = ws.Doc;
    if (d.SelectionCount() <= 0) return false;
    for (std::int32_t i = 1; i <= d.SelectionCount(); ++i) {
        const std::int32_t n = d.Selection[static_cast<std::size_t>(i)];
        if (!validShape(d, n)) continue;
        Shape& s = d.Shapes[static_cast<std::size_t>(n)];
        s.Flags &= 0x7D;
        setShapeImage(ws.Tree, n, (s.Flags & ShapeEngraved) ? "S4" : "S1");
    }
    return true;
}

}  // namespace lasmira
