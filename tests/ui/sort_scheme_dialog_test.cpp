/*
 * Tests SortSchemeDialog, which lets the user pick a sort scheme and gather cutting layers into a
 * compound list. It offers two ways to move layers: the MoveToCompound and MoveToLayers buttons,
 * and drag-and-drop between the lists. OK writes the chosen scheme to ws_.Config.SortScheme and
 * Cancel does not. Start runs sorter_ over the whole drawing with the chosen scheme without
 * keeping it. The fixture creates the dialog on first use, so a test can prepare ws_ first. The
 * last test checks that three window routes open the dialog.
 */
#include "ui/sort_scheme_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "model/drawing.h"
#include "planning/auto_sort.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "window_fixture.h"

using namespace lasmira;

namespace {

// Returns item texts in list order, so whole lists can be compared, including their order.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Replaces the selection with every item whose text is named; names that match nothing are
// skipped.
void select(QListWidget* list, const QStringList& items) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (items.contains(list->item(i)->text())) list->item(i)->setSelected(true);
}

class SortSchemeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApp();
        label_ = std::make_unique<QLabel>();
        // The host is given label_, which the Start test later expects to be hidden.
        host_ = std::make_unique<QtHost>(nullptr, label_.get());
        ws_.Config.NodeSpacingSq = 0.01f;
        // Scheme 2 is the starting value, so a test can tell whether a choice was stored.
        ws_.Config.SortScheme = 2;
    }
    // Later calls return the same dialog, so result() reports its most recent close.
    SortSchemeDialog& dialog() {
        if (!dialog_)
            dialog_ = std::make_unique<SortSchemeDialog>(ws_, sorter_, *host_, label_.get());
        return *dialog_;
    }
    // Buttons are found by object name, so a renamed button fails here with its name printed.
    void click(const char* name) {
        auto* b = dialog().findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    Workspace ws_;
    AutoSorter sorter_;
    std::unique_ptr<QLabel> label_;
    std::unique_ptr<QtHost> host_;
    std::unique_ptr<SortSchemeDialog> dialog_;
};

// There are eight cutting-layer items, each carrying "L" plus its number as user data and an icon,
// with none in the compound list. The scheme box opens at Config.SortScheme.
TEST_F(SortSchemeDialogTest, opensWithEveryCuttingLayerOnItsOwnAndTheOpeningScheme) {
    SortSchemeDialog& d = dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("排序方案"));
    ASSERT_EQ(d.layerList()->count(), 8);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(d.layerList()->item(n)->text(), QStringLiteral("切割层%1").arg(n));
        EXPECT_EQ(d.layerList()->item(n)->data(Qt::UserRole).toString(),
                  QStringLiteral("L%1").arg(n));
        EXPECT_FALSE(d.layerList()->item(n)->icon().isNull());
    }
    EXPECT_EQ(d.compoundList()->count(), 0);
    EXPECT_EQ(texts(d.compoundList()), QStringList{});
    EXPECT_EQ(d.schemeBox()->currentIndex(), 2);
    EXPECT_EQ(d.schemeBox()->itemText(0), QStringLiteral("源作图顺序"));
}

// Layers 2 and 5 arrive as 5 then 2, so compoundLayers reads {5, 2}. When 5 is moved back, it
// lands at the end of the layer list, while the compound list it left is sorted.
TEST_F(SortSchemeDialogTest, arrowsMoveTheSelectedItemsLastFirstAndSortTheListTheyLeft) {
    SortSchemeDialog& d = dialog();
    select(d.layerList(), {QStringLiteral("切割层2"), QStringLiteral("切割层5")});
    click("MoveToCompound");
    EXPECT_EQ(texts(d.compoundList()),
              (QStringList{QStringLiteral("切割层5"), QStringLiteral("切割层2")}));
    EXPECT_EQ(d.compoundLayers(), (std::vector<int>{5, 2}));
    EXPECT_EQ(d.layerList()->count(), 6);

    select(d.compoundList(), {QStringLiteral("切割层5")});
    click("MoveToLayers");
    EXPECT_EQ(texts(d.compoundList()), QStringList{QStringLiteral("切割层2")});
    // Only the list the items left is sorted; the other keeps them at its end.
    QStringList expected;
    for (int n : {0, 1, 3, 4, 6, 7, 5}) expected << QStringLiteral("切割层%1").arg(n);
    EXPECT_EQ(texts(d.layerList()), expected);
}

TEST_F(SortSchemeDialogTest, droppingItemsOnTheOtherListMovesThemAndOnTheirOwnListDoesNothing) {
    SortSchemeDialog& d = dialog();
    select(d.layerList(), {QStringLiteral("切割层3")});
    // A drag entering the list, then the drop, as the drag manager delivers them.
    auto drop = [](QListWidget* target, const QString& source) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(LayerItemList::MimeType), source.toUtf8());
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &enter);
        if (!enter.isAccepted()) return;
        QDropEvent event(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &event);
    };
    // A drop on the list the items came from must leave all eight items in place.
    drop(d.layerList(), d.layerList()->objectName());
    EXPECT_EQ(d.layerList()->count(), 8);
    drop(d.compoundList(), d.layerList()->objectName());
    EXPECT_EQ(texts(d.compoundList()), QStringList{QStringLiteral("切割层3")});
    EXPECT_EQ(d.layerList()->count(), 7);
}

// One dialog is closed twice: Cancel keeps scheme 2 although 1 was picked, then OK stores 0.
TEST_F(SortSchemeDialogTest, confirmKeepsTheChosenSchemeAndCancelDoesNot) {
    dialog().schemeBox()->setCurrentIndex(1);
    click("CancelButton");
    EXPECT_EQ(ws_.Config.SortScheme, 2);
    EXPECT_EQ(dialog().result(), QDialog::Rejected);
    dialog().schemeBox()->setCurrentIndex(0);
    click("OkButton");
    EXPECT_EQ(ws_.Config.SortScheme, 0);
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
}

// a and b on layer 0 share the point (10,0), and c lies apart on layer 4. With layer 4 made
// compound and Start pressed, layer 0 gets group 0 with LastMember 1 and layer 4 gets no group
// (LastGroup -1). c becomes the first member of MixLayer group 0, and the stored scheme stays 2.
TEST_F(SortSchemeDialogTest, startSortsTheWholeDrawingWithTheChosenSchemeForThisRunOnly) {
    Document& doc = ws_.Doc;
    const auto a = appendShape(doc, {{0, 0}, {10, 0}}, 0, "Line", false);
    const auto b = appendShape(doc, {{10, 0}, {10, 10}}, 0, "Line", false);
    const auto c = appendShape(doc, {{50, 0}, {60, 0}}, 4, "Line", false);
    normalise(doc, 1, doc.DrawingExtent);
    dialog().schemeBox()->setCurrentIndex(1);
    select(dialog().layerList(), {QStringLiteral("切割层4")});
    click("MoveToCompound");
    dialog().show();
    click("StartButton");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    EXPECT_EQ(ws_.Config.SortScheme, 2);
    ASSERT_EQ(doc.Groups[0].LastGroup, 0);
    EXPECT_EQ(doc.Groups[0].Groups[0].LastMember, 1);
    EXPECT_EQ(doc.Groups[4].LastGroup, -1);
    ASSERT_EQ(doc.Groups[MixLayer].LastGroup, 0);
    EXPECT_EQ(doc.Groups[MixLayer].Groups[0].Members[0], c);
    EXPECT_NE(ws_.Tree.find("F00"), NoNode);
    EXPECT_FALSE(label_->isVisible());
    (void)a;
    (void)b;
}

// The group appended on layer 3 has member 0 and no shapes; Start just accepts and leaves that
// group as it was.
TEST_F(SortSchemeDialogTest, startOnAnEmptyDrawingJustCloses) {
    ws_.Doc.appendGroup(3, 0);
    click("StartButton");
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    EXPECT_EQ(ws_.Doc.Groups[3].LastGroup, 0);
}

class SortSchemeWiringTest : public test::WindowTest {};

// The dialog runs its own event loop, so a zero-delay timer queued before each trigger fires while
// the dialog is shown, counts it and rejects it. Three counts means the menu action, the Taxis
// button and Command16_4 each opened it. No dialog child remains afterwards.
TEST_F(SortSchemeWiringTest, theMenuTheToolBarKeyAndTheResortButtonOpenTheDialog) {
    MainWindow& w = window();
    int opened = 0;
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, &w, [&] {
            if (auto* d = w.findChild<SortSchemeDialog*>()) {
                ++opened;
                d->reject();
            }
        });
    };
    closeWhenShown();
    w.action(QStringLiteral("mnuAutoTaxis"))->trigger();
    closeWhenShown();
    w.buttonClick(QStringLiteral("Taxis"));
    closeWhenShown();
    auto* resort = w.findChild<QToolButton*>(QStringLiteral("Command16_4"));
    ASSERT_NE(resort, nullptr);
    resort->click();
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(w.findChild<SortSchemeDialog*>(), nullptr);
}

}  // namespace
