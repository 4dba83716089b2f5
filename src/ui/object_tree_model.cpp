/*
 * Adapts the ObjectTree to Qt's item model. Each QModelIndex holds its node id as the internal id,
 * and index, parent, rowCount and data ask the tree by that id, so no row data is stored here. The
 * tree's observer calls are passed one to one into Qt's begin/end pairs for reset, insert and
 * remove, so the tree must call each aboutTo... before its change and the matching completion
 * after it. Icons are taken from the image list on first use and cached by image key until
 * refreshImages clears them.
 */
#include "ui/object_tree_model.h"

#include "ui/translations.h"

namespace lasmira {

namespace {

// An invalid index is the invisible root, so the top level is asked for with NoNode.
NodeId idOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<NodeId>(index.internalId()) : NoNode;
}

// Kept names and their Chinese forms. A name followed by a number is an
// object of that kind (shape kinds, groups, engraving objects, pictures,
// layers); the roots and the Mix layer stand alone.
struct NodeName {
    std::string_view kept, chinese;
};
constexpr NodeName Roots[] = {
    {"Engraving", "雕刻"}, {"Cutting", "切割"}, {"Mix", "混合"}, {"M-Layer", "混合层"}};
constexpr NodeName Numbered[] = {
    {"E-Layer", "雕刻层"}, {"C-Layer", "切割层"}, {"Pontes", "群组"},     {"Engraving", "雕刻对象"},
    {"Bitmap", "位图"},    {"Line", "线段"},      {"Polyline", "多段线"}, {"PolyLine", "多段线"},
    {"Arc", "圆弧"},       {"Circle", "圆"},      {"Ellipse", "椭圆"},    {"Spline", "样条曲线"},
};

}  // namespace

// Roots are matched whole first, so "Engraving" alone shows as 雕刻 while "Engraving4" goes on to
// Numbered and shows as 雕刻对象4.
std::string chineseNodeText(std::string_view kept) {
    for (const NodeName& n : Roots)
        if (kept == n.kept) return std::string(n.chinese);
    // Steps back over the trailing digits: for "C-Layer3" this stops at 7, giving the name
    // "C-Layer" and the suffix "3", shown as 切割层3.
    std::size_t digits = kept.size();
    while (digits > 0 && kept[digits - 1] >= '0' && kept[digits - 1] <= '9') --digits;
    // A text with no trailing number that is not a root is shown as kept; so is one whose name
    // part is not in Numbered, such as "M-Layer2".
    if (digits == kept.size()) return std::string(kept);
    const std::string_view name = kept.substr(0, digits);
    for (const NodeName& n : Numbered)
        if (name == n.kept) return std::string(n.chinese) + std::string(kept.substr(digits));
    return std::string(kept);
}

// The model registers as the tree's only observer here, and the destructor clears it so the tree
// never calls a destroyed model.
ObjectTreeModel::ObjectTreeModel(ObjectTree& tree, const ImageList& treeImages, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), images_(treeImages) {
    tree_.setObserver(this);
}

ObjectTreeModel::~ObjectTreeModel() { tree_.setObserver(nullptr); }

QModelIndex ObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists; a row past the end gives NoNode from the tree and so an invalid index.
    if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
    const NodeId child = tree_.childAt(idOf(parent), row);
    if (child == NoNode) return {};
    return createIndex(row, 0, static_cast<quintptr>(child));
}

QModelIndex ObjectTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // indexOf asks the tree for the parent's row, so no siblings are scanned; a top-level node's
    // NoNode parent gives the invalid root index.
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
            // Only the shown text follows the language; KeyRole always gives the kept key.
            return language_ == Language::Chinese ? QString::fromStdString(chineseNodeText(n.Text))
                                                  : QString::fromStdString(n.Text);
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

// An empty image key means no icon. The cache is mutable because data() is const and fills it on
// first use.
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
    // Only the top-level rows are named in the range.
    if (roots > 0) emit dataChanged(index(0, 0), index(roots - 1, 0), {Qt::DecorationRole});
}

void ObjectTreeModel::aboutToReset() { beginResetModel(); }
void ObjectTreeModel::resetDone() { endResetModel(); }

void ObjectTreeModel::aboutToInsert(NodeId parent, int row) {
    // Rows are inserted one at a time; the tree must call inserted() before any other
    // notification.
    beginInsertRows(indexOf(parent), row, row);
}
void ObjectTreeModel::inserted() { endInsertRows(); }

void ObjectTreeModel::aboutToRemove(NodeId parent, int row) {
    beginRemoveRows(indexOf(parent), row, row);
}
void ObjectTreeModel::removed() { endRemoveRows(); }

void ObjectTreeModel::setLanguage(Language language) {
    // The same language returns early, so nothing repaints; otherwise the layout pair makes views
    // re-read every text while keeping their rows.
    if (language == language_) return;
    // Every shown text changes, no node moves.
    emit layoutAboutToBeChanged();
    language_ = language;
    emit layoutChanged();
}

void ObjectTreeModel::changed(NodeId node) {
    const QModelIndex i = indexOf(node);
    // A changed node repaints both its text and its icon, since either may differ.
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::DecorationRole});
}

}  // namespace lasmira
