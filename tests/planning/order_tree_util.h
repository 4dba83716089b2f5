// Small drawings laid out in the object tree, and the check that the group
// lists hold the order the tree shows.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/tree_layout.h"
#include "model/workspace.h"

namespace lasmira::test {

using Members = std::vector<std::int32_t>;
using Layout = std::vector<Members>;  // groups of one list, in order

// Appends a two-vertex line from (x1,y1) to (x2,y2) on `layer` without a
// group of its own (the caller lays out the groups).
inline std::int32_t addLine(Workspace& ws, double x1, double y1, double x2, double y2,
                            std::uint8_t layer = 0) {
    const std::int32_t n = appendShape(ws.Doc, {{x1, y1}, {x2, y2}}, layer, "Line", false);
    LayerGroups& lg = ws.Doc.Groups[layer & 7];
    lg.Groups.pop_back();
    lg.LastGroup = static_cast<std::int32_t>(lg.Groups.size()) - 1;
    return n;
}

inline void setGroups(Workspace& ws, int list, const Layout& groups) {
    LayerGroups& lg = ws.Doc.Groups[static_cast<std::size_t>(list)];
    lg.Groups.clear();
    for (const Members& m : groups) {
        ShapeGroup g;
        g.Members = m;
        g.LastMember = static_cast<std::int32_t>(m.size()) - 1;
        lg.Groups.push_back(g);
    }
    lg.LastGroup = static_cast<std::int32_t>(lg.Groups.size()) - 1;
}

inline Layout groupsOf(const Workspace& ws, int list, bool withEmptied = true) {
    Layout out;
    const LayerGroups& lg = ws.Doc.Groups[static_cast<std::size_t>(list)];
    for (std::int32_t g = 0; g <= lg.LastGroup; ++g) {
        const ShapeGroup& grp = lg.Groups[static_cast<std::size_t>(g)];
        if (grp.LastMember < 0 && !withEmptied) continue;
        out.emplace_back(grp.Members.begin(), grp.Members.begin() + (grp.LastMember + 1));
    }
    return out;
}

inline std::vector<std::string> childKeys(const Workspace& ws, const std::string& key) {
    std::vector<std::string> out;
    const NodeId n = ws.Tree.find(key);
    if (n == NoNode) return out;
    for (NodeId c : ws.Tree.children(n)) out.push_back(ws.Tree.node(c).Key);
    return out;
}

inline std::vector<std::string> rootKeys(const Workspace& ws) {
    std::vector<std::string> out;
    for (NodeId c : ws.Tree.children(NoNode)) out.push_back(ws.Tree.node(c).Key);
    return out;
}

// The order the tree shows for list j: per item of "C"j, the shape numbers
// of a group node's children or of the shape node itself; items that show
// no shape (emptied group nodes) are left out, as are emptied groups.
inline Layout treeOrder(const Workspace& ws, int list) {
    Layout out;
    const NodeId layer = ws.Tree.find(cuttingLayerKey(list));
    for (NodeId item : ws.Tree.children(layer)) {
        Members m;
        const TreeNode& t = ws.Tree.node(item);
        if (t.Children.empty()) {
            if (t.Key[0] == 'P') m.push_back(*keyIndex(t.Key));
        } else {
            for (NodeId c : t.Children) m.push_back(*keyIndex(ws.Tree.node(c).Key));
        }
        if (!m.empty()) out.push_back(m);
    }
    return out;
}

// Empty when Document::Groups and the tree tell the same cutting order.
inline std::string orderMismatch(const Workspace& ws) {
    std::ostringstream why;
    for (int j = 0; j < GroupListCount; ++j) {
        if (treeOrder(ws, j) != groupsOf(ws, j, false)) why << "list " << j << " differs; ";
    }
    return why.str();
}

inline void expectTreeMatchesGroups(const Workspace& ws) { EXPECT_EQ(orderMismatch(ws), ""); }

inline void selectShapes(Workspace& ws, const Members& shapes) {
    for (std::int32_t n : shapes) {
        ws.Doc.Shapes[static_cast<std::size_t>(n)].Flags |= ShapeSelected;
        ws.Doc.Shapes[static_cast<std::size_t>(n)].Pen = 11;
        ws.Doc.Selection.push_back(n);
    }
}

}  // namespace lasmira::test
