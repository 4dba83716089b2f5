// The object tree (TreeView1) as a Qt item model: a view of the ObjectTree
// model that follows it through its observer notifications and never copies
// nodes. Each index carries its node id; a node's parent and row come from
// the tree itself (rows are renumbered lazily), so nothing here scans
// siblings, and a rebuild of 200,000 shape nodes reaches the view as one reset.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

#include <string>
#include <string_view>

#include "model/object_tree.h"
#include "ui/image_list.h"
#include "ui/translations.h"

namespace lasmira {

// The text a node shows in the Chinese interface for the text the tree
// keeps ("C-Layer3" -> "切割层3", "Circle2" -> "圆2"); texts it does not
// know are shown as kept. The kept texts (the English names) are what the
// English interface shows; files and keys never see the shown ones.
std::string chineseNodeText(std::string_view kept);

class ObjectTreeModel : public QAbstractItemModel, public TreeObserver {
    Q_OBJECT
public:
    // The role that gives a node's key ("P12", "C3", ...).
    static constexpr int KeyRole = Qt::UserRole + 1;

    // Decorations come from `treeImages` (ImageList4) by the node's image key.
    ObjectTreeModel(ObjectTree& tree, const ImageList& treeImages, QObject* parent = nullptr);
    ~ObjectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QModelIndex indexOf(NodeId node) const;
    QModelIndex indexOfKey(const QString& key) const;
    NodeId nodeOf(const QModelIndex& index) const;

    // The tree images were rebuilt (IniColor, LoadColor): repaint decorations.
    void refreshImages();
    // The interface language the node texts are shown in.
    void setLanguage(Language language);

    // TreeObserver
    void aboutToReset() override;
    void resetDone() override;
    void aboutToInsert(NodeId parent, int row) override;
    void inserted() override;
    void aboutToRemove(NodeId parent, int row) override;
    void removed() override;
    void changed(NodeId node) override;

private:
    QIcon iconFor(const std::string& imageKey) const;

    ObjectTree& tree_;
    const ImageList& images_;
    mutable QHash<QString, QIcon> iconCache_;
    Language language_ = Language::Chinese;
};

}  // namespace lasmira
