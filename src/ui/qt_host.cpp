/*
 * Carries out the Host port with Qt widgets. Messages go first to an optional test answerer, then
 * to a modal QMessageBox whose buttons, escape button, default button and icon follow the
 * requested kinds. Its title comes from the untranslated text and its body is translated through
 * uiText. Progress texts show on one label; an empty text hides it. The clock counts milliseconds
 * from construction.
 */
#include "ui/qt_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <string_view>

#include "ui/translations.h"

namespace lasmira {

namespace {

// Out-of-range values fall back to Cancel.
QMessageBox::StandardButton standardButton(Answer a) {
    switch (a) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Retry:
            return QMessageBox::Retry;
    }
    return QMessageBox::Cancel;
}

// The boxes that carry a title of their own, known by the fixed parts of
// their text (the name in between is the operator's); every other box is
// titled with the program's name.
struct TitledMessage {
    std::string_view head, tail, title;
};
constexpr TitledMessage TitledMessages[] = {
    {"指定的文件名", "已存在。请指定另一文件名。", "重命名文件是出错"},
    {"无法重命名", ";指定的文件与现有文件重名。请指定另一文件名。", "重命名文件是出错"},
};

// A text matches when it starts with head and ends with tail and is long enough for both not to
// overlap; "指定的文件名 a.dxf 已存在。请指定另一文件名。" gets the rename title, translated.
QString messageTitle(std::string_view text) {
    for (const TitledMessage& m : TitledMessages)
        if (text.size() >= m.head.size() + m.tail.size() && text.starts_with(m.head) &&
            text.ends_with(m.tail))
            return uiText(m.title);
    return QStringLiteral("lasmira");
}

}  // namespace

QtHost::QtHost(QWidget* dialogParent, QLabel* progressLabel, std::function<void()> redraw)
    : parent_(dialogParent), label_(progressLabel), redraw_(std::move(redraw)) {
    // Started here, so nowMs counts from the host's construction.
    clock_.start();
}

Answer QtHost::message(const std::string& text, MessageButtons buttons, MessageIcon icon) {
    // An answerer returning nothing lets the real box show; without an answerer every message
    // shows a box.
    if (answerer_)
        if (const std::optional<Answer> a = answerer_(text, buttons)) return *a;
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
        case MessageButtons::Ok:
            set = QMessageBox::Ok;
            escape = QMessageBox::Ok;
            break;
        case MessageButtons::OkCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            set = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MessageButtons::RetryCancel:
            set = QMessageBox::Retry | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
    }
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::None:
            qicon = QMessageBox::NoIcon;
            break;
        case MessageIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case MessageIcon::Critical:
            qicon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qicon = QMessageBox::Question;
            break;
    }
    // The title is chosen from the untranslated text, because the fixed parts in TitledMessages
    // are matched in the source language.
    QMessageBox box(qicon, messageTitle(text), uiText(text), set, parent_.data());
    box.setEscapeButton(escape);
    // Set, not left to the style: Qt would make OK and Yes the default.
    box.setDefaultButton(standardButton(defaultAnswer(buttons)));
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // Closed otherwise: the answer the escape key gives.
    switch (escape) {
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Ok;
    }
}

void QtHost::progress(const std::string& text) {
    // Without a label, progress is a no-op; an empty text hides the label instead of showing a
    // blank one.
    if (!label_) return;
    if (text.empty()) {
        label_->hide();
        return;
    }
    label_->setText(uiText(text));
    label_->adjustSize();
    label_->show();
    // Raised so the label stays on top of its sibling widgets.
    label_->raise();
}

// Lets pending events run while a long task keeps the event loop busy.
void QtHost::processEvents() { QCoreApplication::processEvents(); }

void QtHost::redrawAll() {
    if (redraw_) redraw_();
}

std::int64_t QtHost::nowMs() { return clock_.elapsed(); }

}  // namespace lasmira
