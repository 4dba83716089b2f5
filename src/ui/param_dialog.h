// What the parameter dialogs share: boxes checked when the operator leaves
// them (a refused value keeps the focus with its text selected), "确定"
// checking the box being edited before it confirms, and the messages going
// through one replaceable function.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace lasmira {

class ParamDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParamDialog(QWidget* parent = nullptr);

    // How a validation message reaches the operator (text, caption); a
    // message box over the dialog unless replaced.
    std::function<void(const QString& text, const QString& title)> message;

    // Checks every box with an edit not taken yet (typed in and not left, or
    // refused); false (after the message) at the first refused value, which
    // then has the focus. "确定" runs this first.
    bool checkPending();

    void accept() override;

protected:
    // A box whose value is checked when it is left.
    QLineEdit* addBox(const char* objectName);
    // The value of `box` was left: check it (and take it where the dialog
    // stores at once). Returns the refusal message, empty when accepted.
    virtual QString leaveBox(QLineEdit* box) = 0;
    // "确定" after every check passed.
    virtual void confirm() = 0;

    // "确定" and "取消" (object names OKButton, CancelButton) on the right of
    // `row`.
    void addOkCancel(QHBoxLayout* row);
    void say(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool check(QLineEdit* box);

    std::vector<QLineEdit*> boxes_;
    QPushButton* cancel_ = nullptr;
    QLineEdit* left_ = nullptr;  // left by the operator, check pending
    bool checking_ = false;
};

}  // namespace lasmira
