// The object tree as a model: nodes with a key, text, image key, parent,
// ordered children and an expanded state, looked up by key in constant time.
// The tree view of the user interface is only a view of it and follows it
// through the TreeObserver notifications.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lasmira {

using NodeId = std::int32_t;
inline constexpr NodeId NoNode = -1;

struct TreeNode {
    std::string Key;
    std::string Text;
    std::string Image;
    NodeId Parent = NoNode;
    std::vector<NodeId> Children;
    bool Expanded = false;
    bool Alive = false;
    mutable std::int32_t Row = 0;  // position among the siblings (kept lazily)
};

// Notifications in the shape of a Qt item model: structural changes are
// announced before and after; a batch (rebuild) collapses into one reset.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
    virtual void aboutToInsert(NodeId parent, int row) = 0;
    virtual void inserted() = 0;
    virtual void aboutToRemove(NodeId parent, int row) = 0;
    virtual void removed() = 0;
    virtual void changed(NodeId node) = 0;
};

class ObjectTree {
public:
    void setObserver(TreeObserver* obs) { observer_ = obs; }

    // Everything between beginBatch and endBatch is announced as one reset.
    // Batches nest.
    void beginBatch();
    void endBatch();

    void clear();

    // Takes over the nodes of `other` (a tree built elsewhere, without an
    // observer), announced as one reset; this tree keeps its observer and
    // `other` is left holding this tree's previous nodes.
    void adopt(ObjectTree&& other);

    // Adds a node as the last child of parent (NoNode: a top-level node).
    // A key already in use is refused (returns NoNode).
    NodeId add(NodeId parent, std::string key, std::string text, std::string image);
    // Inserts at position row among parent's children (clamped).
    NodeId insert(NodeId parent, int row, std::string key, std::string text, std::string image);
    // Removes the node and its whole subtree.
    void remove(NodeId node);
    // Moves an existing node (with its subtree) to position row under newParent.
    void move(NodeId node, NodeId newParent, int row);

    NodeId find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != NoNode; }

    const TreeNode& node(NodeId id) const { return nodes_[static_cast<std::size_t>(id)]; }
    const std::vector<NodeId>& children(NodeId parent) const;
    NodeId parent(NodeId id) const { return node(id).Parent; }
    int rowOf(NodeId id) const;
    int childCount(NodeId parent) const { return static_cast<int>(children(parent).size()); }
    NodeId childAt(NodeId parent, int row) const;
    std::size_t size() const { return byKey_.size(); }

    void setKey(NodeId id, std::string key);
    void setText(NodeId id, std::string text);
    void setImage(NodeId id, std::string image);
    void setExpanded(NodeId id, bool expanded);

    NodeId selected() const { return selected_; }
    void setSelected(NodeId id) { selected_ = id; }

    void reserve(std::size_t n);

private:
    std::vector<NodeId>& childrenMut(NodeId parent);
    void markRowsDirty(NodeId parent) const;
    void renumber(NodeId parent) const;
    void dropSubtree(NodeId id);
    NodeId allocate();

    std::vector<TreeNode> nodes_;
    std::vector<NodeId> free_;
    std::vector<NodeId> top_;
    std::unordered_map<std::string, NodeId> byKey_;
    // Parents whose children's Row fields are stale (NoNode stands for top_).
    mutable std::vector<char> rowsDirty_;
    mutable bool topDirty_ = false;
    NodeId selected_ = NoNode;
    TreeObserver* observer_ = nullptr;
    int batch_ = 0;
};

}  // namespace lasmira
