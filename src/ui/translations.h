// The interface language. Chinese is the source text of every caption and
// message and the default whatever the system locale; English comes from
// the translation built from translations/lasmira_en.ts and embedded in the
// program (":/i18n/lasmira_en.qm"). Qt's own Chinese translations give the
// standard buttons of message boxes and the colour and file dialogs.
#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>
#include <string_view>

class QCoreApplication;
class QEvent;
class QObject;
class QSettings;

namespace lasmira {

enum class Language { Chinese, English };

// The per-user settings key and its values ("zh_CN", "en"); anything else
// reads as Chinese.
inline constexpr const char* LanguageKey = "language";
Language storedLanguage(const QSettings& store);
void storeLanguage(QSettings& store, Language language);

// Installs "qtbase_zh_CN" from Qt's translations folder. False when the
// translation is not installed (the dialogs then keep Qt's English texts).
bool installQtTranslations(QCoreApplication& app);

// Owns the program's translators while it lives: Qt's Chinese one in
// Chinese, ours in English. Switching installs and removes them, which sends
// every widget a LanguageChange event. While it lives, every window (dialog,
// message box, pop-up menu) is re-labelled (`retranslateTree`) as it is
// shown, so windows built from Chinese texts appear in the current language.
class LanguageSwitch : public QObject {
    Q_OBJECT
public:
    LanguageSwitch();
    ~LanguageSwitch() override;
    LanguageSwitch(const LanguageSwitch&) = delete;
    LanguageSwitch& operator=(const LanguageSwitch&) = delete;

    // False when English was asked for and its translation cannot be loaded
    // (the interface then stays Chinese).
    bool apply(Language language);
    Language current() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTranslator qt_;
    QTranslator ours_;
    bool qtLoaded_ = false;
    bool oursLoaded_ = false;
    Language current_ = Language::Chinese;
};

// A fixed text of the modules below the window (messages, prompts, status
// texts; UTF-8 Chinese) as the operator reads it in the current language.
// Texts put together from fixed pieces and numbers or names are translated
// piece by piece: each run of non-ASCII characters is looked up on its own.
QString uiText(std::string_view chinese);

// The translation context of the texts `uiText` looks up.
inline constexpr const char* MessageContext = "lasmira";

// Re-labels `root` and every object under it in the current language: the
// texts, titles, tool tips, tab captions, header and list items of widgets
// and actions. The first call records each text as its Chinese source (so
// it must come while the window is still Chinese); later calls translate
// the recorded source again. A text the program changed since the last
// call is taken as its new source when it is Chinese and left alone when it
// is not (the program sets it again on its next update).
void retranslateTree(QObject& root);

}  // namespace lasmira
