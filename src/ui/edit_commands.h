// The Edit menu's commands in the window: the command panel at the bottom
// of the canvas (prompt, Text1, separator) as the command session's
// CommandPanel, the keys of Text1, the menu items and Toolbar4 buttons of
// move, copy, the flips, rotate, scale, array, delete, undo and redo, the
// array / scale dialog, the Undo and Redo captions, and the hand-over of
// imported shapes from the file commands.
#pragma once

#include <QObject>
#include <functional>

#include "canvas/commands/session.h"

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace lasmira {

class ActionSet;
class ArrayScaleDialog;
class Canvas;
struct WorkflowHooks;

// What the edit commands use of the window.
struct EditParts {
    Canvas& canvas;
    ActionSet& actions;
    QWidget& picture1;         // the canvas widget: the panel's parent
    QLineEdit& text1;          // the command box
    WorkflowHooks& fileHooks;  // of the file commands: ending the command, placement
    QWidget* dialogParent = nullptr;
};

class EditCommands : public QObject, public CommandPanel {
    Q_OBJECT
public:
    explicit EditCommands(EditParts parts, QObject* parent = nullptr);

    // ---- CommandPanel ----
    void showPanel(bool inCommand, const std::string& prompt) override;
    void relayout() override;
    std::string boxText() const override;
    void setBoxText(const std::string& text) override;
    void focusBox() override;

    QLabel* prompt() const { return prompt_; }
    QFrame* frame() const { return frame_; }

    // Runs the array / scale dialog (tests fill it and press a button);
    // by default it runs modally.
    std::function<void(ArrayScaleDialog&)> dialogRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void copy();
    void verticalFlip();
    void showUndoState();
    bool runDialog(ArrayScaleDialog& d);

    EditParts p_;
    QFrame* frame_ = nullptr;
    QLabel* prompt_ = nullptr;
    QFrame* separator_ = nullptr;
    QLineEdit* box_ = nullptr;
    bool inCommand_ = false;
};

}  // namespace lasmira
