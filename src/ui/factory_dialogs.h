// The factory-setup forms: the login "登录" that guards the factory
// parameters, and the dialog "出厂参数" from which the machine builder opens
// the parameter dialogs and saves the factory copy.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lasmira {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // `check` compares a typed password with the one in effect.
    LoginDialog(std::function<bool(const QString&)> check, QWidget* parent = nullptr);

    // True after a correct password, false after "取消".
    bool LoginSucceeded() const { return succeeded_; }
    QLineEdit* passwordBox() const { return password_; }

    // How "口令无效，请重试！" reaches the operator (text, caption "登录").
    std::function<void(const QString& text, const QString& title)> message;

    void accept() override;
    void reject() override;

private:
    std::function<bool(const QString&)> check_;
    QLineEdit* password_ = nullptr;  // txtPassword
    bool succeeded_ = false;
};

class FactoryDialog : public QDialog {
    Q_OBJECT
public:
    // The six parameter dialogs, in the order of their buttons.
    enum class Opens { Device, System, Cutting, Engraving, General, Serial };

    explicit FactoryDialog(QWidget* parent = nullptr);

    // "保存": write the factory file and send the parameters.
    std::function<void()> save;

    QCheckBox* confirmBox() const { return confirm_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* button(Opens which) const;

    // The result with which a parameter button closes the dialog; the
    // caller runs `open` and then this dialog again.
    static constexpr int OpenResult = 2;
    // The dialog the last OpenResult asked for.
    Opens requested() const { return requested_; }

private:
    QCheckBox* confirm_ = nullptr;  // "所有参数都设置好了吗？"
    QPushButton* save_ = nullptr;
    QPushButton* buttons_[6] = {};
    Opens requested_ = Opens::Device;
};

}  // namespace lasmira
