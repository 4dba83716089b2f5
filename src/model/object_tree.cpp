/*
 * Stores nodes in a vector indexed by NodeId, reuses the slots of removed nodes through a free
 * list, keeps a key-to-id map for lookup and a separate list for top-level children. Structural
 * edits notify the observer before and after the change unless a batch is open, and only the
 * outermost beginBatch/endBatch pair announces a reset. Each node caches its position among its
 * siblings: an insertion mid-list or a removal marks the parent stale, and rowOf renumbers that
 * parent's children on the next query. Removing a node frees its whole subtree.
 */
#include "model/object_tree.h"

#include <algorithm>
#include <utility>

namespace lasmira {

void ObjectTree::beginBatch() {
    // Only the outermost begin notifies: with batch_ at 0 the observer hears aboutToReset and the
    // counter becomes 1, while nested begins just count.
    if (batch_++ == 0 && observer_) observer_->aboutToReset();
}

void ObjectTree::endBatch() {
    // An extra endBatch with batch_ already 0 does nothing; resetDone fires only when the counter
    // returns to 0, pairing with the outermost begin.
    if (batch_ > 0 && --batch_ == 0 && observer_) observer_->resetDone();
}

void ObjectTree::clear() {
    beginBatch();
    nodes_.clear();
    free_.clear();
    top_.clear();
    byKey_.clear();
    rowsDirty_.clear();
    topDirty_ = false;
    selected_ = NoNode;
    endBatch();
}

void ObjectTree::adopt(ObjectTree&& other) {
    beginBatch();
    // Swapped: `other` is left with the previous nodes, so that whoever owns
    // it decides where they are freed.
    std::swap(nodes_, other.nodes_);
    std::swap(free_, other.free_);
    std::swap(top_, other.top_);
    std::swap(byKey_, other.byKey_);
    std::swap(rowsDirty_, other.rowsDirty_);
    std::swap(topDirty_, other.topDirty_);
    std::swap(selected_, other.selected_);
    endBatch();
}

void ObjectTree::reserve(std::size_t n) {
    nodes_.reserve(n);
    byKey_.reserve(n);
    rowsDirty_.reserve(n);
}

NodeId ObjectTree::allocate() {
    // A reused slot is reset to a default node (Alive false) and its dirty flag is cleared;
    // otherwise rowsDirty_ grows with nodes_, so both stay indexed by the same NodeId.
    if (!free_.empty()) {
        const NodeId id = free_.back();
        free_.pop_back();
        nodes_[static_cast<std::size_t>(id)] = TreeNode{};
        rowsDirty_[static_cast<std::size_t>(id)] = 0;
        return id;
    }
    nodes_.emplace_back();
    rowsDirty_.push_back(0);
    return static_cast<NodeId>(nodes_.size() - 1);
}

const std::vector<NodeId>& ObjectTree::children(NodeId parent) const {
    return parent == NoNode ? top_ : nodes_[static_cast<std::size_t>(parent)].Children;
}

std::vector<NodeId>& ObjectTree::childrenMut(NodeId parent) {
    return parent == NoNode ? top_ : nodes_[static_cast<std::size_t>(parent)].Children;
}

void ObjectTree::markRowsDirty(NodeId parent) const {
    if (parent == NoNode)
        topDirty_ = true;
    else
        rowsDirty_[static_cast<std::size_t>(parent)] = 1;
}

// Row becomes the index in the parent's list, so children [7, 3, 9] get Rows 0, 1, 2; the fields
// are mutable, which lets const queries call this.
void ObjectTree::renumber(NodeId parent) const {
    const auto& ch = children(parent);
    for (std::size_t i = 0; i < ch.size(); ++i)
        nodes_[static_cast<std::size_t>(ch[i])].Row = static_cast<std::int32_t>(i);
    if (parent == NoNode)
        topDirty_ = false;
    else
        rowsDirty_[static_cast<std::size_t>(parent)] = 0;
}

int ObjectTree::rowOf(NodeId id) const {
    const NodeId p = node(id).Parent;
    // Row is trusted only while the parent is clean: after node 5 is inserted at row 0 before [7,
    // 3], node 3 still holds Row 1 until this renumbers it to 2.
    const bool dirty = p == NoNode ? topDirty_ : rowsDirty_[static_cast<std::size_t>(p)] != 0;
    if (dirty) renumber(p);
    return node(id).Row;
}

NodeId ObjectTree::childAt(NodeId parent, int row) const {
    const auto& ch = children(parent);
    if (row < 0 || row >= static_cast<int>(ch.size())) return NoNode;
    return ch[static_cast<std::size_t>(row)];
}

NodeId ObjectTree::find(std::string_view key) const {
    // Heterogeneous lookup needs C++20 transparent hashing; a temporary key
    // is cheap here (short keys fit the small-string buffer).
    const auto it = byKey_.find(std::string(key));
    return it == byKey_.end() ? NoNode : it->second;
}

NodeId ObjectTree::add(NodeId parent, std::string key, std::string text, std::string image) {
    return insert(parent, childCount(parent), std::move(key), std::move(text), std::move(image));
}

NodeId ObjectTree::insert(NodeId parent, int row, std::string key, std::string text,
                          std::string image) {
    // A duplicate key is refused before any notification is sent, and so is a parent that is out
    // of range or not alive.
    if (byKey_.count(key)) return NoNode;
    if (parent != NoNode && (parent < 0 || static_cast<std::size_t>(parent) >= nodes_.size() ||
                             !nodes_[static_cast<std::size_t>(parent)].Alive))
        return NoNode;
    const int n = childCount(parent);
    // A row past the end appends: with 3 children, row 10 becomes 3.
    row = std::clamp(row, 0, n);
    if (batch_ == 0 && observer_) observer_->aboutToInsert(parent, row);
    const NodeId id = allocate();
    TreeNode& t = nodes_[static_cast<std::size_t>(id)];
    t.Key = std::move(key);
    t.Text = std::move(text);
    t.Image = std::move(image);
    t.Parent = parent;
    t.Alive = true;
    t.Row = row;
    // The map key is copied from t.Key because key was moved from just above.
    byKey_.emplace(t.Key, id);
    auto& ch = childrenMut(parent);
    // Appending leaves every earlier sibling's Row correct, so only an insertion in the middle,
    // which shifts the later siblings, marks the parent dirty.
    if (row == n) {
        ch.push_back(id);
    } else {
        ch.insert(ch.begin() + row, id);
        markRowsDirty(parent);
    }
    if (batch_ == 0 && observer_) observer_->inserted();
    return id;
}

// Children are dropped before the node itself; each freed slot loses its key, any selection on it
// and Alive, so insert and remove reject it until allocate hands it out again.
void ObjectTree::dropSubtree(NodeId id) {
    TreeNode& t = nodes_[static_cast<std::size_t>(id)];
    for (NodeId c : t.Children) dropSubtree(c);
    byKey_.erase(t.Key);
    if (selected_ == id) selected_ = NoNode;
    t = TreeNode{};
    free_.push_back(id);
}

void ObjectTree::remove(NodeId id) {
    if (id < 0 || static_cast<std::size_t>(id) >= nodes_.size() ||
        !nodes_[static_cast<std::size_t>(id)].Alive)
        return;
    const NodeId p = node(id).Parent;
    // The row is read before the erase and passed to aboutToRemove; the parent's list loses the
    // node before its slot is reset.
    const int row = rowOf(id);
    if (batch_ == 0 && observer_) observer_->aboutToRemove(p, row);
    auto& ch = childrenMut(p);
    ch.erase(ch.begin() + row);
    markRowsDirty(p);
    dropSubtree(id);
    if (batch_ == 0 && observer_) observer_->removed();
}

void ObjectTree::move(NodeId id, NodeId newParent, int row) {
    // A move is announced as a reset: views rarely see it and it keeps the
    // notification contract simple.
    beginBatch();
    const NodeId p = node(id).Parent;
    auto& from = childrenMut(p);
    from.erase(from.begin() + rowOf(id));
    markRowsDirty(p);
    auto& to = childrenMut(newParent);
    // The clamp counts rows without the moved node: moving a from [a, b, c] to row 2 of the same
    // parent gives [b, c, a].
    row = std::clamp(row, 0, static_cast<int>(to.size()));
    to.insert(to.begin() + row, id);
    markRowsDirty(newParent);
    nodes_[static_cast<std::size_t>(id)].Parent = newParent;
    endBatch();
}

void ObjectTree::setKey(NodeId id, std::string key) {
    TreeNode& t = nodes_[static_cast<std::size_t>(id)];
    // A key equal to the current one, or already used by any node, leaves the key unchanged; key
    // changes are not reported to the observer.
    if (t.Key == key || byKey_.count(key)) return;
    byKey_.erase(t.Key);
    t.Key = std::move(key);
    byKey_.emplace(t.Key, id);
}

void ObjectTree::setText(NodeId id, std::string text) {
    nodes_[static_cast<std::size_t>(id)].Text = std::move(text);
    if (batch_ == 0 && observer_) observer_->changed(id);
}

void ObjectTree::setImage(NodeId id, std::string image) {
    nodes_[static_cast<std::size_t>(id)].Image = std::move(image);
    if (batch_ == 0 && observer_) observer_->changed(id);
}

void ObjectTree::setExpanded(NodeId id, bool expanded) {
    nodes_[static_cast<std::size_t>(id)].Expanded = expanded;
}

}  // namespace lasmira
