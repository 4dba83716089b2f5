/*
 * Builds the command panel at the foot of the canvas, which serves as the command session's
 * CommandPanel, and binds the Edit menu items and buttons to that session. The session drives the
 * panel through showPanel, setBoxText and focusBox, and keys typed in the command box go back to
 * it through the event filter. The Undo and Redo captions are rebuilt from the session after each
 * undo change, each panel change and each document replacement.
 */
#include "ui/edit_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <any>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "document/workflow.h"
#include "ui/actions.h"
#include "ui/array_scale_dialog.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

constexpr const char* UndoCaption = "撤消(&U)";
constexpr const char* RedoCaption = "重做(&O)";

}  // namespace

// The frame, prompt and separator are children of the canvas widget and start hidden. The frame is
// stacked under the prompt so its filled background does not cover the text.
EditCommands::EditCommands(EditParts parts, QObject* parent) : QObject(parent), p_(parts) {
    QWidget* canvas = &p_.picture1;
    box_ = &p_.text1;
    frame_ = new QFrame(canvas);
    frame_->setObjectName(QStringLiteral("CommandFrame"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setAutoFillBackground(true);
    prompt_ = new QLabel(canvas);
    prompt_->setObjectName(QStringLiteral("CommandPrompt"));
    prompt_->setFont(box_->font());
    prompt_->setWordWrap(true);
    prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    separator_ = new QFrame(canvas);
    separator_->setObjectName(QStringLiteral("CommandSeparator"));
    separator_->setFrameShape(QFrame::HLine);
    frame_->hide();
    prompt_->hide();
    separator_->hide();
    frame_->stackUnder(prompt_);
    box_->raise();
    box_->installEventFilter(this);

    CommandSession& s = p_.canvas.commands();
    // From here on the session calls showPanel and the box methods on this object. The scale and
    // array requests share one dialog class, which is filled from the request it is given.
    s.setPanel(this);
    s.scaleDialog = [this](ScaleRequest& r) {
        ArrayScaleDialog d(r, p_.dialogParent);
        return runDialog(d);
    };
    s.arrayDialog = [this](ArrayRequest& r) {
        ArrayScaleDialog d(r, p_.dialogParent);
        return runDialog(d);
    };
    s.undoChanged = [this] { showUndoState(); };

    using A = ActionId;
    ActionSet& a = p_.actions;
    a.bind(A::EditMove, A::ButtonMove, this, [&s] { s.startMove(); });
    a.bind(A::EditCopy, A::ButtonCopy, this, [this] { copy(); });
    a.bind(A::EditVFlip, A::ButtonVFlip, this, [this] { verticalFlip(); });
    a.bind(A::EditHFlip, A::ButtonHFlip, this, [&s] { s.startHFlip(); });
    a.bind(A::EditRotate, A::ButtonRotate, this, [&s] { s.startRotate(); });
    a.bind(A::EditScale, A::ButtonScale, this, [&s] { s.startScale(); });
    a.bind(A::EditArray, A::ButtonArray, this, [&s] { s.startArray(); });
    a.bind(A::EditDelete, A::ButtonDelete, this, [&s] { s.DeleteSelection(); });
    a.bind(A::EditUndo, A::ButtonUndo, this, [&s] { s.Undo(); });
    // Redo has only a menu item, while every other edit is bound to both a menu item and a button.
    a.onTriggered(A::EditRedo, this, [&s] { s.Redo(); });

    // The file commands end the running command first; imported shapes are
    // placed by the pointer.
    p_.fileHooks.endCommand = [&s] { s.EndCommand(); };
    // A drawing replaced by an open or New comes without undo history: the
    // Undo and Redo captions follow.
    p_.fileHooks.documentReplaced = [this, replaced = p_.fileHooks.documentReplaced] {
        // The hook present at construction is captured and run first, then the captions refresh. A
        // hook assigned to documentReplaced later would replace this whole chain.
        if (replaced) replaced();
        showUndoState();
    };
    // The capture of imported foreign shapes about the base point is made
    // on the import's worker, so that even millions of vertices cost the
    // window nothing when the placement starts.
    p_.fileHooks.preparePlacement = [](const std::vector<Shape>& shapes, std::int32_t first,
                                       double x, double y) {
        return std::any(capturePolar(shapes, first, x, y));
    };
    p_.fileHooks.startPlacement = [&s](double x, double y, std::any prepared) {
        // any_cast on a pointer yields null when prepared is empty or holds another type, so the
        // session then gets a null capture instead of an exception.
        auto* captured = std::any_cast<std::vector<PreviewRecord>>(&prepared);
        s.startPlacement(x, y, captured);
    };
    showUndoState();
}

bool EditCommands::runDialog(ArrayScaleDialog& d) {
    // A test runner, when one is set, takes the place of the modal exec. Either way the dialog's
    // result code decides, and only Accepted gives true.
    if (dialogRunner) {
        dialogRunner(d);
        return d.result() == QDialog::Accepted;
    }
    return d.exec() == QDialog::Accepted;
}

void EditCommands::copy() {
    // In a text box Ctrl+C copies its selected text.
    QApplication::clipboard()->clear();
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QApplication::clipboard()->setText(edit->selectedText());
        return;
    }
    p_.canvas.commands().startCopy();
}

void EditCommands::verticalFlip() {
    // In a text box Ctrl+V pastes.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        edit->insert(QApplication::clipboard()->text());
        return;
    }
    p_.canvas.commands().startVFlip();
}

void EditCommands::showUndoState() {
    const CommandSession& s = p_.canvas.commands();
    // An empty caption from the session falls back to the fixed text. Redo is disabled then, while
    // Undo stays enabled whatever its caption.
    const std::string undo = s.undoCaption(), redo = s.redoCaption();
    QAction* u = p_.actions[ActionId::EditUndo];
    u->setText(undo.empty() ? uiText(UndoCaption) : uiText(undo));
    QAction* r = p_.actions[ActionId::EditRedo];
    r->setText(redo.empty() ? uiText(RedoCaption) : uiText(redo));
    r->setEnabled(!redo.empty());
}

// ---------------------------------------------------------------- panel

void EditCommands::showPanel(bool inCommand, const std::string& text) {
    // Each call clears the box and shows or hides the frame, prompt, separator and box together.
    inCommand_ = inCommand;
    prompt_->setText(uiText(text));
    box_->clear();
    frame_->setVisible(inCommand);
    prompt_->setVisible(inCommand);
    separator_->setVisible(inCommand);
    box_->setVisible(inCommand);
    layOut();
    showUndoState();
}

void EditCommands::relayout() { layOut(); }

void EditCommands::layOut() {
    QWidget* canvas = &p_.picture1;
    const QFontMetrics fm(prompt_->font());
    const int lineHeight = fm.lineSpacing();
    const CommandPanelLayout l =
        commandPanelLayout(canvas->width(), canvas->height(), inCommand_,
                           fm.horizontalAdvance(prompt_->text()), lineHeight);
    // The box is at least 18 pixels high: a 12-pixel line gives 18, and a 20-pixel line gives 24.
    const int boxHeight = std::max(lineHeight + 4, 18);
    if (inCommand_) {
        frame_->setGeometry(l.FrameLeft, l.FrameTop, l.FrameWidth, l.FrameHeight);
        // The label's height leaves the box's line free below the prompt.
        prompt_->setGeometry(l.LabelLeft, l.LabelTop, l.LabelWidth,
                             std::max(lineHeight, l.LabelHeight - 30));
        separator_->setGeometry(l.SeparatorX1, l.SeparatorY, l.SeparatorX2 - l.SeparatorX1, 1);
    } else {
        // Outside a command only the prompt's position follows the layout. The hidden frame and
        // separator keep their last geometry.
        prompt_->move(l.LabelLeft, l.LabelTop);
    }
    // The box top is clamped so the box stays inside the canvas. For example, a 400-pixel canvas,
    // an 18-pixel box and a BoxTop of 390 give a top of 382.
    box_->setGeometry(l.BoxLeft, std::min(l.BoxTop, canvas->height() - boxHeight), l.BoxWidth,
                      boxHeight);
}

std::string EditCommands::boxText() const { return box_->text().toStdString(); }

void EditCommands::setBoxText(const std::string& text) { box_->setText(uiText(text)); }

void EditCommands::focusBox() {
    box_->setFocus(Qt::OtherFocusReason);
    // end(false) puts the cursor after the text without selecting it, so typing adds to what
    // setBoxText wrote.
    box_->end(false);
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Keys with Shift, Control or Alt pass to the box unhandled, as does any key that is neither
    // Enter nor a letter.
    if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    CommandSession& s = p_.canvas.commands();
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return s.boxKey(CanvasKey::Enter, 0);
    // Letters count as options only while the box is empty. The letter is sent in upper case, so
    // Qt::Key_C gives 'C'.
    if (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z && box_->text().isEmpty()) {
        // An option letter: the canvas takes the focus and the key.
        p_.picture1.setFocus(Qt::OtherFocusReason);
        return s.boxKey(CanvasKey::Other, static_cast<char32_t>(U'A' + (k->key() - Qt::Key_A)));
    }
    return false;
}

}  // namespace lasmira
