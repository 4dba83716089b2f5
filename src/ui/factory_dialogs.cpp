/*
 * Two modal forms for factory setup. LoginDialog stays open until the given check accepts the
 * typed password or the operator cancels, and it records which of the two happened. FactoryDialog
 * closes with OpenResult when one of its six parameter buttons is pressed, leaving the choice in
 * requested(). Its Save button works only after the confirmation box is ticked.
 */
#include "ui/factory_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/translations.h"

namespace lasmira {

LoginDialog::LoginDialog(std::function<bool(const QString&)> check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(uiText("登录"));
    setModal(true);
    // By default the message is a warning box over this dialog. Replacing it changes how the
    // invalid-password text is shown.
    message = [this](const QString& text, const QString& title) {
        QMessageBox::warning(this, title, text);
    };
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiText("登录口令："), this));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("txtPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMinimumWidth(160);
    row->addWidget(password_);
    outer->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(uiText("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK takes Enter, so Enter also goes through the password check.
    ok->setDefault(true);
    auto* cancel = new QPushButton(uiText("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &LoginDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &LoginDialog::reject);
}

void LoginDialog::accept() {
    // A missing check fails the same way as a wrong password. The dialog stays open, and the whole
    // password is selected so the next typing replaces it.
    if (!check_ || !check_(password_->text())) {
        if (message) message(uiText("口令无效，请重试！"), uiText("登录"));
        password_->setFocus(Qt::OtherFocusReason);
        password_->selectAll();
        return;
    }
    succeeded_ = true;
    QDialog::accept();
}

void LoginDialog::reject() {
    // Cancel and Escape both clear the flag, so a later cancel undoes an earlier success.
    succeeded_ = false;
    QDialog::reject();
}

FactoryDialog::FactoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FactoryDialog"));
    setWindowTitle(uiText("出厂参数"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* captions[6] = {"设备参数", "系统参数", "切割参数",
                               "雕刻参数", "综合参数", "通讯参数"};
    const char* names[6] = {"DeviceButton",    "SystemButton",  "CuttingButton",
                            "EngravingButton", "GeneralButton", "SerialButton"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QString::fromLatin1(names[i]));
        // With auto-default off, Enter does not press a parameter button.
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        buttons_[i] = b;
        // The buttons fill two rows of three: i = 4 lands in row 1, column 1. The cast to Opens
        // relies on the arrays following the enum's order.
        grid->addWidget(b, i / 3, i % 3);
        const auto which = static_cast<Opens>(i);
        connect(b, &QPushButton::clicked, this, [this, which] {
            requested_ = which;
            // OpenResult is 2, which is distinct from Rejected (0) and Accepted (1), so the caller
            // can tell an open request from Save or Cancel.
            done(OpenResult);
        });
    }
    outer->addLayout(grid);

    confirm_ = new QCheckBox(uiText("所有参数都设置好了吗？"), this);
    confirm_->setObjectName(QStringLiteral("Check1"));
    outer->addWidget(confirm_);
    auto* note = new QLabel(uiText("注意：必须保证设备连接正常，设备处于就绪状态。设置好所有参数，"
                                   "参数设置确认打上勾，才能保存所有参数。"),
                            this);
    note->setObjectName(QStringLiteral("Label1"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red;"));
    outer->addWidget(note);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    save_ = new QPushButton(uiText("保存"), this);
    save_->setObjectName(QStringLiteral("SaveButton"));
    save_->setEnabled(false);
    auto* cancel = new QPushButton(uiText("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    row->addWidget(save_);
    row->addWidget(cancel);
    outer->addLayout(row);
    // Save is enabled only while the box is ticked, and unticking disables it again.
    connect(confirm_, &QCheckBox::toggled, save_, &QPushButton::setEnabled);
    connect(save_, &QPushButton::clicked, this, [this] {
        // The dialog is accepted even when no save hook is set.
        if (save) save();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(360);
}

QPushButton* FactoryDialog::button(Opens which) const { return buttons_[static_cast<int>(which)]; }

}  // namespace lasmira
