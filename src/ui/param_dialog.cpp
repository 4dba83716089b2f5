#include "ui/param_dialog.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "ui/translations.h"

namespace lasmira {

ParamDialog::ParamDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
    message = [this](const QString& text, const QString& title) {
        QMessageBox::information(this, title, text);
    };
}

QLineEdit* ParamDialog::addBox(const char* objectName) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(objectName));
    box->installEventFilter(this);
    boxes_.push_back(box);
    return box;
}

void ParamDialog::addOkCancel(QHBoxLayout* row) {
    auto* ok = new QPushButton(uiText("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(uiText("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel_ = cancel;
    connect(ok, &QPushButton::clicked, this, &ParamDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
}

void ParamDialog::say(const QString& text) {
    if (message) message(text, windowTitle());
}

bool ParamDialog::check(QLineEdit* box) {
    if (checking_ || !box || box->isHidden()) return true;
    checking_ = true;
    const QString refusal = leaveBox(box);
    if (!refusal.isEmpty()) {
        say(refusal);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    checking_ = false;
    return refusal.isEmpty();
}

bool ParamDialog::checkPending() {
    // Every box holding an edit not taken yet: the one just left, the one
    // being typed in, and a refused one (which "确定" refuses again).
    left_ = nullptr;
    for (QLineEdit* box : boxes_)
        if (box->isModified() && !check(box)) return false;
    return true;
}

void ParamDialog::accept() {
    if (!checkPending()) return;
    confirm();
    QDialog::accept();
}

bool ParamDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Only the operator leaving a box is checked: focus taken by a
        // message box, another window or a refused box taking it back is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byOperator = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                                reason == Qt::BacktabFocusReason ||
                                reason == Qt::ShortcutFocusReason;
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (byOperator && box && std::find(boxes_.begin(), boxes_.end(), box) != boxes_.end()) {
            left_ = box;
            // After the focus change completes, so the message box does not
            // open in the middle of it; "确定" may have checked it already.
            // Leaving for "取消" checks nothing: the edit is dropped anyway,
            // and a message would swallow the click.
            QMetaObject::invokeMethod(
                this,
                [this, box] {
                    if (cancel_ && cancel_->hasFocus()) {
                        left_ = nullptr;
                        return;
                    }
                    if (left_ == box) {
                        left_ = nullptr;
                        check(box);
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lasmira
