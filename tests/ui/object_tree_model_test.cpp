/*
 * Checks that ObjectTreeModel mirrors an ObjectTree as a Qt item model: each test edits or
 * rebuilds the tree through the tree functions, then reads rows, parents, keys, texts and icons
 * back through the model. A QAbstractItemModelTester watches the model in every test but the large
 * one. Its warnings go through a message handler into complaints_, which TearDown requires to be
 * empty. The fixture gives the model an image list of two solid-colour pixmaps and sets English,
 * so display texts equal the stored node texts.
 */
#include "ui/object_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTreeView>

#include "model/tree_layout.h"
#include "qt_app.h"

namespace lasmira {
namespace {

// Collects the model tester's complaints, so a broken notification or a
// parent/row mismatch fails the test instead of only printing.
QStringList* complaints = nullptr;
// A plain function-pointer handler carries no context, so it reaches the fixture's list through
// the global; debug output and other categories are dropped, and nothing is collected while the
// pointer is null.
void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (complaints && type != QtDebugMsg && QByteArray(ctx.category) == "qt.modeltest")
        complaints->append(msg);
}

// A 16x16 pixmap of one colour; the decoration check samples its centre pixel (8,8) to tell which
// image a node got.
QPixmap solid(const QColor& c) {
    QPixmap pm(16, 16);
    pm.fill(c);
    return pm;
}

class ObjectTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first: the pixmaps, model and view below need an application object.
        test::testApp();
        complaints = &complaints_;
        // The handler is in place before the tester is built, so complaints from its first walk of
        // the model are caught; the old handler is kept for TearDown.
        previous_ = qInstallMessageHandler(collect);
        images_.add("S9", solid(Qt::red));
        images_.add("S1", solid(Qt::blue));
        model_ = std::make_unique<ObjectTreeModel>(tree_, images_);
        // The kept texts, shown as they are in English: the structure tests
        // read them.
        model_->setLanguage(Language::English);
        // Warning mode makes the tester report through warnings instead of aborting, which is what
        // lets collect() gather them.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model_.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override {
        // Tester and model go before the handler is restored, so anything reported while they are
        // destroyed is still collected; the pointer is cleared before the check so later messages
        // cannot touch the list.
        tester_.reset();
        model_.reset();
        qInstallMessageHandler(previous_);
        complaints = nullptr;
        EXPECT_TRUE(complaints_.isEmpty()) << complaints_.join('\n').toStdString();
    }

    // Display texts of the parent's rows in column 0, in row order; an invalid parent gives the
    // top-level roots.
    QStringList childTexts(const QModelIndex& parent) const {
        QStringList out;
        for (int r = 0; r < model_->rowCount(parent); ++r) out << model_->index(r, 0, parent).data().toString();
        return out;
    }

    QStringList complaints_;
    QtMessageHandler previous_ = nullptr;
    // Declared before the model, so the tree and image list are destroyed after it.
    ObjectTree tree_;
    ImageList images_;
    std::unique_ptr<ObjectTreeModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ObjectTreeModelTest, rowsFollowClearingToRootsAndTheFullRebuild) {
    // Roots appear in the order the list gives; here the cutting root O2 comes first, with its
    // eight layer nodes.
    clearTreeToRoots(tree_, {2, 3, 1});
    EXPECT_EQ(childTexts({}), (QStringList{"Cutting", "Mix", "Engraving"}));
    const QModelIndex cutting = model_->indexOfKey("O2");
    EXPECT_EQ(cutting.row(), 0);
    EXPECT_EQ(childTexts(cutting).size(), 8);
    // Row 3 of the cutting root is layer 3, so layer rows follow their numbers from 0.
    EXPECT_EQ(model_->index(3, 0, cutting).data().toString(), QStringLiteral("C-Layer3"));
    // Decoration by the node's image key; a key the list lacks has none.
    EXPECT_EQ(cutting.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage().pixelColor(8, 8),
              QColor(Qt::red));
    EXPECT_TRUE(model_->index(0, 0, cutting).data(Qt::DecorationRole).value<QIcon>().isNull());

    Document doc;
    // Four lines on layer 3 become shapes 1 to 4; a shape node's key is P plus that number.
    for (int i = 0; i < 4; ++i) appendShape(doc, {{0, 0}, {1.0 + i, 0}}, 3, "Line", false);
    // Shapes 2 and 3 form one group; the group of shape 3 is emptied.
    auto& lg = doc.Groups[3];
    // LastMember is the index of the last member, so 1 for two members; -1 leaves group 2 with
    // none.
    lg.Groups[1].Members = {2, 3};
    lg.Groups[1].LastMember = 1;
    lg.Groups[2].LastMember = -1;
    // The full rebuild replaces every node; layer 3's rows become shape 1, a Pontes node for the
    // two-shape group, then shape 4, and the emptied group adds no row.
    rebuildTreeFull(tree_, doc, {1, 2, 3});
    const QModelIndex c3 = model_->indexOfKey("C3");
    EXPECT_EQ(childTexts(c3), (QStringList{"Line1", "Pontes1", "Line4"}));
    const QModelIndex group = model_->index(1, 0, c3);
    EXPECT_EQ(childTexts(group), (QStringList{"Line2", "Line3"}));
    // A node two levels below a layer must report the group row as its parent, or the tester and
    // views lose their place.
    EXPECT_EQ(model_->parent(model_->index(1, 0, group)), group);
    EXPECT_EQ(model_->index(0, 0, c3).data(ObjectTreeModel::KeyRole).toString(), QStringLiteral("P1"));
}

TEST_F(ObjectTreeModelTest, singleInsertsRemovalsAndTextChangesReachTheModel) {
    clearTreeToRoots(tree_, DefaultRootOrder);
    const NodeId c0 = tree_.find("C0");
    // add appends and insert at 1 puts P2 between P1 and P3; each change must reach the model as
    // row signals for the tester to stay quiet.
    tree_.add(c0, "P1", "Line1", "S1");
    tree_.add(c0, "P3", "Line3", "S1");
    tree_.insert(c0, 1, "P2", "Line2", "S1");
    const QModelIndex layer = model_->indexOf(c0);
    EXPECT_EQ(childTexts(layer), (QStringList{"Line1", "Line2", "Line3"}));
    // Removing the first row shifts the rest up: P3 goes from row 2 to row 1.
    tree_.remove(tree_.find("P1"));
    EXPECT_EQ(childTexts(layer), (QStringList{"Line2", "Line3"}));
    EXPECT_EQ(model_->indexOfKey("P3").row(), 1);
    tree_.setText(tree_.find("P3"), "Arc3");
    // S7 is not in the image list; the text change must still show.
    tree_.setImage(tree_.find("P3"), "S7");
    EXPECT_EQ(model_->indexOfKey("P3").data().toString(), QStringLiteral("Arc3"));
    // Moving to row 0 of C1 reparents the node, and indexOfKey then finds it under the new parent.
    tree_.move(tree_.find("P3"), tree_.find("C1"), 0);
    EXPECT_EQ(model_->parent(model_->indexOfKey("P3")), model_->indexOfKey("C1"));
}

// The Chinese interface shows every node in Chinese; the kept texts (the
// English names files and keys are made of) do not change, and English
// shows them again.
TEST_F(ObjectTreeModelTest, nodesSpeakTheInterfacesLanguageWhileTheKeptTextsStay) {
    // Kept text against expected Chinese: names with a number keep it, M-Layer translates without
    // one, and bare Circle, bare C-Layer and the unknown Widget3 come back unchanged.
    const std::pair<const char*, const char*> names[] = {
        {"Engraving", "雕刻"},        {"Cutting", "切割"},          {"Mix", "混合"},
        {"M-Layer", "混合层"},        {"E-Layer0", "雕刻层0"},      {"C-Layer7", "切割层7"},
        {"Pontes12", "群组12"},       {"Engraving3", "雕刻对象3"},  {"Bitmap1", "位图1"},
        {"Line4", "线段4"},           {"Polyline270", "多段线270"}, {"PolyLine5", "多段线5"},
        {"Arc6", "圆弧6"},            {"Circle2", "圆2"},           {"Ellipse8", "椭圆8"},
        {"Spline9", "样条曲线9"},     {"Circle", "Circle"},         {"Widget3", "Widget3"},
        {"C-Layer", "C-Layer"},
    };
    for (const auto& [kept, chinese] : names)
        EXPECT_EQ(chineseNodeText(kept), chinese) << kept;

    clearTreeToRoots(tree_, DefaultRootOrder);
    tree_.add(tree_.find("C0"), "P1", "Circle1", "S1");
    // The language changes only what data() returns; the node texts in the tree stay English, as
    // the two checks after it show.
    model_->setLanguage(Language::Chinese);
    EXPECT_EQ(childTexts({}), (QStringList{"雕刻", "切割", "混合"}));
    const QModelIndex c0 = model_->indexOfKey("C0");
    EXPECT_EQ(c0.data().toString(), QStringLiteral("切割层0"));
    EXPECT_EQ(childTexts(c0), QStringList{"圆1"});
    EXPECT_EQ(tree_.node(tree_.find("C0")).Text, "C-Layer0");
    EXPECT_EQ(tree_.node(tree_.find("P1")).Text, "Circle1");
    model_->setLanguage(Language::English);
    EXPECT_EQ(model_->indexOfKey("C0").data().toString(), QStringLiteral("C-Layer0"));
    EXPECT_EQ(childTexts(model_->indexOfKey("C0")), QStringList{"Circle1"});
}

TEST_F(ObjectTreeModelTest, aRebuildWith200000ShapesShowsInTheView) {
    // The model tester walks every row after each change; it is not needed here.
    tester_.reset();
    constexpr int N = 200000;
    Document doc;
    doc.Shapes.reserve(N + 1);
    // Layer 0 gets every shape, numbered 1 to 200000.
    for (int i = 0; i < N; ++i) appendShape(doc, {{0, 0}, {1, 1}}, 0, "Line", false);
    // The view is attached before the rebuild, so it must take the rebuild's signals for 200000
    // rows; uniform row heights keep it from measuring each row.
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(model_.get());
    view.resize(300, 400);
    view.show();
    rebuildTreeFull(tree_, doc, DefaultRootOrder);

    const QModelIndex c0 = model_->indexOfKey("C0");
    ASSERT_EQ(model_->rowCount(c0), N);
    // Both the cutting root and layer 0 are expanded so the last shape has a row the view can
    // scroll to.
    view.expand(model_->indexOfKey("O2"));
    view.expand(c0);
    const QModelIndex last = model_->index(N - 1, 0, c0);
    EXPECT_EQ(last.data().toString(), QStringLiteral("Line200000"));
    EXPECT_EQ(model_->parent(last), c0);
    EXPECT_EQ(model_->indexOfKey("P200000"), last);
    view.scrollTo(last);
    // Lets the view lay out after scrollTo before its visual rect is read.
    QApplication::processEvents();
    EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(last)));
}

}  // namespace
}  // namespace lasmira
