/*
 * Chooses the interface language and translates texts that the code writes in Chinese. The choice
 * is a single value in the settings store. LanguageSwitch holds two translators, Qt's own Chinese
 * catalogue and the program's English one, and installs one or the other. uiText looks a text up
 * whole and, failing that, run by run, so texts with numbers or names filled in can still
 * translate. retranslateTree runs for each top-level window as it is shown and rewrites its
 * objects' visible texts, recording each text's Chinese source in a per-object property so later
 * passes translate from the source rather than from an earlier translation.
 */
#include "ui/translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariantMap>
#include <functional>

namespace lasmira {

Language storedLanguage(const QSettings& store) {
    // Only the exact value "en" selects English; a missing or any other value gives Chinese.
    return store.value(QLatin1String(LanguageKey)).toString() == QLatin1String("en")
               ? Language::English
               : Language::Chinese;
}

void storeLanguage(QSettings& store, Language language) {
    store.setValue(QLatin1String(LanguageKey),
                   language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN"));
    // The store is synced at once rather than left until it is destroyed.
    store.sync();
}

bool installQtTranslations(QCoreApplication& app) {
    // The translator is parented to the application, which deletes it with itself. On a failed
    // load it is deleted here and nothing is installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

LanguageSwitch::LanguageSwitch() {
    qtLoaded_ = qt_.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    oursLoaded_ = ours_.load(QStringLiteral(":/i18n/lasmira_en.qm"));
    // Filtering the whole application lets each window be retranslated as it is shown; without an
    // application instance no filter is installed.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool LanguageSwitch::eventFilter(QObject* watched, QEvent* event) {
    // Only Show events of top-level windows start a pass, and the tree walk from the window covers
    // its children. The event is passed on, never consumed.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        retranslateTree(*watched);
    return QObject::eventFilter(watched, event);
}

LanguageSwitch::~LanguageSwitch() {
    // Both translators are members, so they are removed from the application before they are
    // destroyed.
    QCoreApplication::removeTranslator(&qt_);
    QCoreApplication::removeTranslator(&ours_);
}

bool LanguageSwitch::apply(Language language) {
    // English needs the program's own catalogue. If that failed to load, the switch falls back to
    // Chinese and returns false. Chinese is always reported available, even when Qt's catalogue is
    // missing.
    const bool available = language != Language::English || oursLoaded_;
    if (!available) language = Language::Chinese;
    if (language == Language::English) {
        // With Qt's Chinese catalogue removed, Qt's built-in texts fall back to their untranslated
        // English.
        QCoreApplication::removeTranslator(&qt_);
        QCoreApplication::installTranslator(&ours_);
    } else {
        QCoreApplication::removeTranslator(&ours_);
        if (qtLoaded_) QCoreApplication::installTranslator(&qt_);
    }
    current_ = language;
    return available;
}

QString uiText(std::string_view chinese) {
    const QByteArray source(chinese.data(), qsizetype(chinese.size()));
    const QString original = QString::fromUtf8(source);
    // A whole-text match wins, so a catalogue entry for the full text takes precedence over
    // translating its pieces.
    const QString whole = QCoreApplication::translate(MessageContext, source.constData());
    if (whole != original) return whole;
    // Piece by piece: runs of non-ASCII characters between the numbers,
    // names and punctuation that were put in.
    QString out;
    out.reserve(original.size());
    qsizetype i = 0;
    // Runs alternate between characters at or above 0x80 and ASCII ones. A Chinese caption with
    // "3" filled in splits into the Chinese run and "3", and only non-ASCII runs are looked up.
    while (i < original.size()) {
        qsizetype j = i;
        const bool wide = original.at(i).unicode() >= 0x80;
        while (j < original.size() && (original.at(j).unicode() >= 0x80) == wide) ++j;
        const QString run = original.mid(i, j - i);
        const QString piece =
            wide ? QCoreApplication::translate(MessageContext, run.toUtf8().constData()) : run;
        // Chinese needs no space between a number and a word; English does.
        const auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
        // A space goes in only where an ASCII letter or digit meets another, as when a run
        // translated into a word ending in a letter is followed by "3". An untranslated Chinese
        // run starts with a wide character, so no space is added.
        if (!out.isEmpty() && !piece.isEmpty() && latin(out.back()) && latin(piece.front()))
            out += QLatin1Char(' ');
        out += piece;
        i = j;
    }
    return out;
}

namespace {

bool hasWide(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return true;
    return false;
}

// One translatable text of an object: its source and what was last shown,
// kept in the object's "lasmiraTr" property under `key`.
class TextSlots {
public:
    // The property is read once here and written back once by the destructor, and only if visit
    // changed a record.
    explicit TextSlots(QObject& o) : o_(o), map_(o.property("lasmiraTr").toMap()) {}
    ~TextSlots() {
        if (changed_) o_.setProperty("lasmiraTr", map_);
    }
    void visit(const QString& key, const QString& current,
               const std::function<void(const QString&)>& set) {
        QStringList entry = map_.value(key).toStringList();
        QString source;
        // The object still shows what was last set, so the stored source is translated again for
        // the current language.
        if (entry.size() == 2 && entry.at(1) == current) {
            source = entry.at(0);
        } else if (!current.isEmpty() && hasWide(current) &&
                   (entry.isEmpty() || isChinese(current))) {
            // Otherwise, text with non-ASCII characters becomes the new source when the object has
            // no record for this key, or when it contains CJK ideographs.
            source = current;
        } else if (entry.size() == 2 && !hasWide(current)) {
            // Not Chinese and not ours: a name or number the program put there.
            map_.remove(key);
            changed_ = true;
            return;
        } else {
            // Anything else, such as empty text with no record, is left as it is.
            return;
        }
        const QString shown = uiText(source.toStdString());
        // The setter is called only when the text really differs; the record is stored either way.
        if (shown != current) set(shown);
        map_.insert(key, QStringList{source, shown});
        changed_ = true;
    }

private:
    // 0x4E00 to 0x9FFF is the CJK Unified Ideographs block.
    static bool isChinese(const QString& s) {
        for (QChar c : s)
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
        return false;
    }
    QObject& o_;
    QVariantMap map_;
    bool changed_ = false;
};

void retranslateWidget(QWidget& w, TextSlots& t) {
    // Each kind of text has its own key, so one object can record several sources; window titles
    // are handled only for windows.
    t.visit(QStringLiteral("toolTip"), w.toolTip(), [&](const QString& s) { w.setToolTip(s); });
    if (w.isWindow())
        t.visit(QStringLiteral("windowTitle"), w.windowTitle(),
                [&](const QString& s) { w.setWindowTitle(s); });
    if (auto* l = qobject_cast<QLabel*>(&w))
        t.visit(QStringLiteral("text"), l->text(), [&](const QString& s) { l->setText(s); });
    if (auto* b = qobject_cast<QAbstractButton*>(&w))
        t.visit(QStringLiteral("text"), b->text(), [&](const QString& s) { b->setText(s); });
    if (auto* g = qobject_cast<QGroupBox*>(&w))
        t.visit(QStringLiteral("title"), g->title(), [&](const QString& s) { g->setTitle(s); });
    if (auto* e = qobject_cast<QLineEdit*>(&w))
        t.visit(QStringLiteral("placeholder"), e->placeholderText(),
                [&](const QString& s) { e->setPlaceholderText(s); });
    if (auto* tabs = qobject_cast<QTabWidget*>(&w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Tabs, combo items and tree entries are keyed by index, so a record follows the
            // position, not the text.
            t.visit(QStringLiteral("tab%1").arg(i), tabs->tabText(i),
                    [&](const QString& s) { tabs->setTabText(i, s); });
            t.visit(QStringLiteral("tabTip%1").arg(i), tabs->tabToolTip(i),
                    [&](const QString& s) { tabs->setTabToolTip(i, s); });
        }
    }
    if (auto* c = qobject_cast<QComboBox*>(&w)) {
        for (int i = 0; i < c->count(); ++i)
            t.visit(QStringLiteral("item%1").arg(i), c->itemText(i),
                    [&](const QString& s) { c->setItemText(i, s); });
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(&w)) {
        QTreeWidgetItem* h = tree->headerItem();
        for (int i = 0; h && i < h->columnCount(); ++i)
            t.visit(QStringLiteral("header%1").arg(i), h->text(i),
                    [&](const QString& s) { h->setText(i, s); });
        // Top-level items: the folders and groups the window names itself.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            t.visit(QStringLiteral("top%1").arg(i), item->text(0),
                    [&](const QString& s) { item->setText(0, s); });
        }
    }
    // A repaint is all a header view needs after its tree's header item text changed.
    if (auto* header = qobject_cast<QHeaderView*>(&w)) header->viewport()->update();
}

void retranslateAction(QAction& a, TextSlots& t) {
    t.visit(QStringLiteral("text"), a.text(), [&](const QString& s) { a.setText(s); });
    // A menu item's tool tip is derived from its text; a button's is its own.
    if (!a.text().contains(QLatin1Char('&')))
        t.visit(QStringLiteral("toolTip"), a.toolTip(), [&](const QString& s) { a.setToolTip(s); });
}

void retranslateOne(QObject& o) {
    // Each object gets one TextSlots, which goes out of scope at the end of this call and writes
    // its records back then.
    TextSlots t(o);
    if (auto* w = qobject_cast<QWidget*>(&o))
        retranslateWidget(*w, t);
    else if (auto* a = qobject_cast<QAction*>(&o))
        retranslateAction(*a, t);
}

}  // namespace

void retranslateTree(QObject& root) {
    retranslateOne(root);
    // findChildren searches recursively, so every descendant, actions parented inside the tree
    // included, is visited after the root.
    const QList<QObject*> all = root.findChildren<QObject*>();
    for (QObject* o : all) retranslateOne(*o);
}

}  // namespace lasmira
