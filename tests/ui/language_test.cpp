// The English interface: the translation file is complete, and switching
// the language from the Settings menu re-labels the open window and is kept
// in the per-user settings store.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "document/workflow.h"
#include "ui/actions.h"
#include "ui/file_commands.h"
#include "ui/translations.h"
#include "window_fixture.h"

namespace lasmira {
namespace {

using test::WindowTest;

bool hasChinese(const QString& s) {
    for (QChar c : s)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
            return true;
    return false;
}

QString sourcePath(const char* relative) {
    return QStringLiteral(LASMIRA_SOURCE_DIR "/") + QLatin1String(relative);
}

// The list lupdate reads: every QT_TRANSLATE_NOOP text, its C escapes resolved.
QSet<QString> listedTexts() {
    QFile f(sourcePath("translations/interface_texts.cpp"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> texts;
    static const QRegularExpression entry(
        QStringLiteral(R"re(^QT_TRANSLATE_NOOP\("lasmira", "(.*)"\)$)re"));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) continue;
        QString t = m.captured(1);
        t.replace(QLatin1String("\\n"), QLatin1String("\n"))
            .replace(QLatin1String("\\r"), QLatin1String("\r"))
            .replace(QLatin1String("\\\""), QLatin1String("\""));
        texts.insert(t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    }
    return texts;
}

TEST(Translation, EveryListedTextHasAFinishedEnglishTranslation) {
    QFile f(sourcePath("translations/lasmira_en.ts"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument ts;
    ASSERT_TRUE(ts.setContent(&f));
    // lupdate writes a carriage return as <byte value="xd"/>; line breaks are
    // left out of the comparison below.
    const auto text = [](const QDomElement& e) {
        QString out;
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isText())
                out += n.toText().data();
            else if (n.isElement() && n.toElement().tagName() == QLatin1String("byte"))
                out += QChar(
                    n.toElement().attribute(QStringLiteral("value")).mid(1).toInt(nullptr, 16));
        }
        return out;
    };
    QSet<QString> sources;
    const QDomNodeList messages = ts.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement m = messages.at(i).toElement();
        const QString source = text(m.firstChildElement(QStringLiteral("source")));
        const QDomElement tr = m.firstChildElement(QStringLiteral("translation"));
        // (The reader drops the line breaks lupdate writes between elements.)
        sources.insert(QString(source).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        SCOPED_TRACE(source.toStdString());
        EXPECT_FALSE(tr.hasAttribute(QStringLiteral("type")))
            << tr.attribute(QStringLiteral("type")).toStdString();
        const QString english = text(tr);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_FALSE(hasChinese(english)) << english.toStdString();
    }
    // The file holds exactly the texts of the sources' list (lupdate was run
    // after the list was made).
    const QSet<QString> listed = listedTexts();
    for (const QString& s : listed - sources)
        ADD_FAILURE() << "not in the .ts: " << s.toStdString();
    for (const QString& s : sources - listed) ADD_FAILURE() << "not listed: " << s.toStdString();
    EXPECT_GT(sources.size(), 500);
}

TEST(Translation, MessagesFromBelowTheWindowAreTranslatedWholeOrPieceByPiece) {
    test::testApp();
    LanguageSwitch language;
    // Chinese: every text stays as it is.
    ASSERT_TRUE(language.apply(Language::Chinese));
    EXPECT_EQ(uiText(FinishCommandFirstText), QString::fromUtf8(FinishCommandFirstText));
    ASSERT_TRUE(language.apply(Language::English));
    struct Case {
        std::string chinese;
        const char* english;
    };
    const Case cases[] = {
        {FinishCommandFirstText, "Finish the command in progress first"},
        // A fixed text with a number put in.
        {"提取设备参数失败，错误号：7", "Reading the device parameters failed, error code: 7"},
        {"文件不完整，已读取 12 个图形单元", "The file is incomplete; read 12 shapes"},
        // Names and numbers without Chinese pass through.
        {"COM3", "COM3"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(uiText(c.chinese).toStdString(), c.english);
    // The file dialogs' filter captions are interface texts too.
    EXPECT_EQ(qtFilters(openDialogSpec({}).filter).value(3), QStringLiteral("All files (*)"));
    EXPECT_EQ(qtFilters(saveAsDialogSpec({}).filter).value(0),
              QStringLiteral("QXL drawings (*.qxl)"));
    ASSERT_TRUE(language.apply(Language::Chinese));
    EXPECT_EQ(qtFilters(openDialogSpec({}).filter).value(3), QString::fromUtf8("所有文件 (*)"));
    EXPECT_EQ(uiText("文件不完整，已读取 12 个图形单元"),
              QString::fromUtf8("文件不完整，已读取 12 个图形单元"));
}

// Every text of the window an operator reads: the menus (with their
// sub-menus), both tool bars, the side tabs and the visible labels, buttons,
// group boxes, lists and headers.
QStringList visibleTexts(MainWindow& w) {
    QStringList out;
    std::function<void(QMenu*)> walkMenu = [&](QMenu* m) {
        out << m->title();
        for (QAction* a : m->actions()) {
            out << a->text() << a->toolTip();
            if (a->menu()) walkMenu(a->menu());
        }
    };
    for (QAction* a : w.menuBar()->actions()) {
        out << a->text();
        if (a->menu()) walkMenu(a->menu());
    }
    for (QToolBar* bar : {w.toolbar3(), w.toolbar4()})
        for (QAction* a : bar->actions()) out << a->text() << a->toolTip();
    for (int i = 0; i < w.ssTab1()->count(); ++i) out << w.ssTab1()->tabText(i);
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&w)) continue;
        out << widget->toolTip();
        if (auto* l = qobject_cast<QLabel*>(widget)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(widget)) out << g->title();
        if (auto* c = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* t = qobject_cast<QTreeWidget*>(widget)) {
            for (int i = 0; i < t->headerItem()->columnCount(); ++i)
                out << t->headerItem()->text(i);
            for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(0);
        }
    }
    return out;
}

std::set<std::string> asSet(const QStringList& texts) {
    std::set<std::string> out;
    for (const QString& t : texts) out.insert(t.toStdString());
    return out;
}

class LanguageWindowTest : public WindowTest {};

// The texts the object tree shows: its roots, then the layers of the first.
QStringList treeTexts(MainWindow& w) {
    auto* tree = w.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    if (!tree) return {};
    QAbstractItemModel* m = tree->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
    const QModelIndex first = m->index(0, 0);
    for (int r = 0; r < m->rowCount(first); ++r) out << m->index(r, 0, first).data().toString();
    return out;
}

TEST_F(LanguageWindowTest, SwitchingReLabelsTheOpenWindowAndIsRemembered) {
    MainWindow& w = loadedWindow();
    w.show();
    ASSERT_EQ(w.language(), Language::Chinese);
    const QStringList chinese = visibleTexts(w);
    EXPECT_TRUE(std::any_of(chinese.begin(), chinese.end(), hasChinese));
    QAction* settings = w.action(QStringLiteral("mnuSet"));
    ASSERT_NE(settings, nullptr);
    const QString settingsCaption = settings->text();
    EXPECT_EQ(treeTexts(w), (QStringList{"雕刻", "切割", "混合", "雕刻层0", "雕刻层1", "雕刻层2"}));

    w.action(QStringLiteral("mnuLanguageEn"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.language(), Language::English);
    EXPECT_EQ(treeTexts(w),
              (QStringList{"Engraving", "Cutting", "Mix", "E-Layer0", "E-Layer1", "E-Layer2"}));
    EXPECT_TRUE(w.action(QStringLiteral("mnuLanguageEn"))->isChecked());
    EXPECT_FALSE(w.action(QStringLiteral("mnuLanguageZh"))->isChecked());
    EXPECT_EQ(settings->text(), QStringLiteral("&Settings"));
    EXPECT_EQ(w.action(QStringLiteral("Toolbar3_DataOut"))->toolTip(), QStringLiteral("Download"));
    for (const QString& t : visibleTexts(w)) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
    if (const char* out = std::getenv("LASMIRA_WINDOW_GRAB")) {
        w.ssTab1()->setCurrentIndex(1);  // the layer panel
        w.grab().save(QString::fromLocal8Bit(out));
        w.ssTab1()->setCurrentIndex(0);
    }
    // The longer English captions still leave every side tab inside the panel.
    EXPECT_LE(w.ssTab1()->tabBar()->sizeHint().width(), w.ssTab1()->width());
    // Every pop-up of the window (a menu shown on its own) is English too.
    QMenu* popup = w.menu(QStringLiteral("mnuLlayer"));
    ASSERT_NE(popup, nullptr);
    for (QAction* a : popup->actions())
        EXPECT_FALSE(hasChinese(a->text())) << a->text().toStdString();

    // Back to Chinese: the original captions return.
    w.action(QStringLiteral("mnuLanguageZh"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.language(), Language::Chinese);
    EXPECT_EQ(settings->text(), settingsCaption);
    EXPECT_EQ(asSet(visibleTexts(w)), asSet(chinese));
    EXPECT_FALSE(w.ssTab1()->tabIcon(3).isNull());  // the pictures are back

    // The choice is kept: English chosen, a fresh window starts in English.
    w.action(QStringLiteral("mnuLanguageEn"))->trigger();
    EXPECT_EQ(storedLanguage(*store_), Language::English);
    win_.reset();
    QSettings reread(storePath(), QSettings::IniFormat);
    EXPECT_EQ(storedLanguage(reread), Language::English);
    MainWindow& again = window();
    EXPECT_EQ(again.language(), Language::English);
    EXPECT_EQ(again.action(QStringLiteral("mnuFile"))->text(), QStringLiteral("&File"));
    EXPECT_TRUE(again.action(QStringLiteral("mnuLanguageEn"))->isChecked());
}

TEST_F(LanguageWindowTest, ChineseIsTheDefaultWhateverTheSystemLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainWindow& w = window();
    QLocale::setDefault(before);
    EXPECT_EQ(w.language(), Language::Chinese);
    EXPECT_EQ(w.action(QStringLiteral("mnuFile"))->text(), QString::fromUtf8("文件(&F)"));
}

}  // namespace
}  // namespace lasmira
