/*
 * Tests the recent-file list at two levels: RecentFiles::save and load on an INI QSettings store,
 * and the main window's entries numFilename_0 to Count-1 with their separator mnuFileBar3. In the
 * store, each path becomes a key through encodeKey, and its value is the entry index as text.
 * Store tests write through one QSettings and read through a fresh one on the same file. Menu
 * tests seed the WindowTest store before loadedWindow runs windowLoad, so the menu is built from
 * what was written.
 */
#include "ui/recent_files.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include "document/native_file.h"
#include "model/tree_layout.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

using test::WindowTest;

// Each test gets its own temporary folder, so store.ini always starts absent.
class RecentFilesStore : public ::testing::Test {
protected:
    // Every path below lives in dir_, so a folder that could not be made ends the test here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.filePath(QStringLiteral("store.ini")); }
    QTemporaryDir dir_;
};

// Slots 3 and 5 stay empty, and the paths mix spaces, non-Latin text, percent signs, doubled
// separators and INI-special characters.
TEST_F(RecentFilesStore, anyPathRoundTripsThroughTheStore) {
    RecentFiles::Captions captions;
    captions[0] = QStringLiteral("/home/op/My Drawings/plate 1.qxl");
    captions[1] = QStringLiteral("C:\\Drawings\\面板\\part.qxl");
    captions[2] = QStringLiteral("/tmp/100%/a%2Fb%5c.qxl");  // literal escapes stay literal
    captions[4] = QStringLiteral("//server/share//x.qxl");   // doubled separators are kept
    captions[6] = QStringLiteral("/work/a=b;c,d&e#f[g].qxl");
    {
        // The writer lives in its own scope so it is destroyed, writing the file, before reread
        // opens it.
        QSettings store(path(), QSettings::IniFormat);
        RecentFiles::save(store, captions);
    }
    QSettings reread(path(), QSettings::IniFormat);
    // The whole array is compared, so the empty slots must also load back empty.
    EXPECT_EQ(RecentFiles::load(reread), captions);
    // One value per path, none hidden in a sub-group by a '/'.
    reread.beginGroup(RecentFiles::sectionName());
    // Five keys for the five filled slots 0, 1, 2, 4 and 6 shows that empty slots write nothing.
    EXPECT_EQ(reread.childKeys().size(), 5);
    EXPECT_TRUE(reread.childGroups().isEmpty());
}

// The raw values "7", "-1" and "two" must leave their slots empty, while "3" puts /d.qxl in slot
// 3.
TEST_F(RecentFilesStore, valuesWhoseDataIsNotAnEntryIndexAreIgnored) {
    {
        QSettings store(path(), QSettings::IniFormat);
        // The section is written by its literal name, so load only finds these values if it reads
        // this same group.
        store.beginGroup(QStringLiteral("OpenHistory"));
        store.setValue(RecentFiles::encodeKey("/a.qxl"), "7");
        store.setValue(RecentFiles::encodeKey("/b.qxl"), "-1");
        store.setValue(RecentFiles::encodeKey("/c.qxl"), "two");
        store.setValue(RecentFiles::encodeKey("/d.qxl"), "3");
        store.endGroup();
    }
    QSettings store(path(), QSettings::IniFormat);
    const RecentFiles::Captions captions = RecentFiles::load(store);
    for (int i = 0; i < RecentFiles::Count; ++i)
        EXPECT_EQ(captions[static_cast<std::size_t>(i)],
                  i == 3 ? QStringLiteral("/d.qxl") : QString())
            << i;
}

// The second save holds only slot 2, so both keys from the first save must be gone and the single
// value must be the index "2".
TEST_F(RecentFilesStore, savingReplacesTheWholeSectionAndDropsEmptyEntries) {
    QSettings store(path(), QSettings::IniFormat);
    RecentFiles::Captions first;
    first[0] = "/old/a.qxl";
    first[1] = "/old/b.qxl";
    RecentFiles::save(store, first);
    RecentFiles::Captions second;
    second[2] = "/new/c.qxl";
    RecentFiles::save(store, second);
    store.beginGroup(RecentFiles::sectionName());
    ASSERT_EQ(store.childKeys().size(), 1);
    EXPECT_EQ(store.value(store.childKeys().first()).toString(), QStringLiteral("2"));
}

using RecentFilesMenu = WindowTest;

// A single stored value of "4" must make only entry 4 visible, with the path as its text, and the
// separator shown because one entry shows.
TEST_F(RecentFilesMenu, aValueWithData4ShowsOnlyEntry4) {
    store_->beginGroup("OpenHistory");
    store_->setValue(RecentFiles::encodeKey("/work/My Drawings/plate.qxl"), "4");
    store_->endGroup();
    MainWindow& w = loadedWindow();
    for (int i = 0; i < RecentFiles::Count; ++i) {
        QAction* a = w.action(QStringLiteral("numFilename_%1").arg(i));
        EXPECT_EQ(a->isVisible(), i == 4) << i;
    }
    EXPECT_EQ(w.recentFile(4), QStringLiteral("/work/My Drawings/plate.qxl"));
    EXPECT_EQ(w.action("numFilename_4")->text(), QStringLiteral("/work/My Drawings/plate.qxl"));
    EXPECT_TRUE(w.action("mnuFileBar3")->isVisible());
}

TEST_F(RecentFilesMenu, noValuesLeaveTheEntriesAndTheirSeparatorHidden) {
    MainWindow& w = loadedWindow();
    EXPECT_FALSE(w.action("mnuFileBar3")->isVisible());
    for (int i = 0; i < RecentFiles::Count; ++i)
        EXPECT_FALSE(w.action(QStringLiteral("numFilename_%1").arg(i))->isVisible()) << i;
}

// Opening needs a real readable drawing, so a one-shape native file is written inside a folder
// whose name holds '&'.
TEST_F(RecentFilesMenu, anEntryOpensItsFileAndAnAmpersandIsNoMnemonic) {
    MainWindow& w = loadedWindow();
    // A drawing that is there (an unreadable one would stay off the list).
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("R&D")));
    const QString file = dir_.filePath(QStringLiteral("R&D/a.qxl"));
    Workspace drawing;
    clearTreeToRoots(drawing.Tree, drawing.Config.RootOrder);
    appendShape(drawing.Doc, {{0, 0}, {10, 10}}, 0, "Line", false);
    ASSERT_TRUE(writeNativeFile(fromQtPath(file), drawing));
    w.setRecentFile(2, file);
    // '&' is doubled so the menu shows it literally, e.g. R&D becomes R&&D.
    EXPECT_EQ(w.action("numFilename_2")->text(), QString(file).replace("&", "&&"));
    w.action("numFilename_2")->trigger();
    // Triggering the entry moves the file to slot 0, which hides entry 2; clearing slot 0 then
    // leaves no entry, so the separator hides too.
    EXPECT_EQ(w.fileOpenRequests(), QStringList{file});
    // Opening moved it to the top of the list.
    EXPECT_EQ(w.recentFile(0), file);
    EXPECT_FALSE(w.action("numFilename_2")->isVisible());
    w.setRecentFile(0, QString());
    EXPECT_FALSE(w.action("numFilename_0")->isVisible());
    EXPECT_FALSE(w.action("mnuFileBar3")->isVisible());
}

}  // namespace
}  // namespace lasmira
