#include "ui/object_tree_model.h"

#include "ui/translations.h"

namespace lasmira {

namespace {

NodeId idOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<NodeId>(index.internalId()) : NoNode;
}

}  // namespace

ObjectTreeModel::ObjectTreeModel(ObjectTree& tree, const ImageList& treeImages, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), images_(treeImages) {
    tree_.setObserver(this);
}

ObjectTreeModel::~ObjectTreeModel() { tree_.setObserver(nullptr); }

QModelIndex ObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
    const NodeId child = tree_.childAt(idOf(parent), row);
    if (child == NoNode) return {};
    return createIndex(row, 0, static_cast<quintptr>(child));
}

QModelIndex ObjectTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indexOf(tree_.parent(idOf(child)));
}

int ObjectTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return tree_.childCount(idOf(parent));
}

int ObjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool ObjectTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant ObjectTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TreeNode& n = tree_.node(idOf(index));
    switch (role) {
        case Qt::DisplayRole:
            return uiText(n.Text);
        case Qt::DecorationRole:
            return iconFor(n.Image);
        case KeyRole:
            return QString::fromStdString(n.Key);
        default:
            return {};
    }
}

QModelIndex ObjectTreeModel::indexOf(NodeId node) const {
    if (node == NoNode) return {};
    return createIndex(tree_.rowOf(node), 0, static_cast<quintptr>(node));
}

QModelIndex ObjectTreeModel::indexOfKey(const QString& key) const {
    return indexOf(tree_.find(key.toStdString()));
}

NodeId ObjectTreeModel::nodeOf(const QModelIndex& index) const { return idOf(index); }

QIcon ObjectTreeModel::iconFor(const std::string& imageKey) const {
    if (imageKey.empty()) return {};
    const QString key = QString::fromStdString(imageKey);
    auto it = iconCache_.find(key);
    if (it == iconCache_.end()) it = iconCache_.insert(key, images_.icon(key));
    return *it;
}

void ObjectTreeModel::refreshImages() {
    iconCache_.clear();
    // Any row's decoration may have changed. A change spanning several
    // top-level rows makes a view repaint everything it shows, without
    // relaying out or losing its selection and expansion.
    const int roots = rowCount();
    if (roots > 0) emit dataChanged(index(0, 0), index(roots - 1, 0), {Qt::DecorationRole});
}

void ObjectTreeModel::aboutToReset() { beginResetModel(); }
void ObjectTreeModel::resetDone() { endResetModel(); }

void ObjectTreeModel::aboutToInsert(NodeId parent, int row) {
    beginInsertRows(indexOf(parent), row, row);
}
void ObjectTreeModel::inserted() { endInsertRows(); }

void ObjectTreeModel::aboutToRemove(NodeId parent, int row) {
    beginRemoveRows(indexOf(parent), row, row);
}
void ObjectTreeModel::removed() { endRemoveRows(); }

void ObjectTreeModel::changed(NodeId node) {
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::DecorationRole});
}

}  // namespace lasmira
