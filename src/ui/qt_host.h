// The Host port of the modules below the user interface, done with Qt:
// modal message boxes (with the default button set by defaultAnswer), the
// progress label (Label2), letting pending events run, the full redraw and
// a monotonic millisecond clock.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "model/host.h"

class QLabel;
class QWidget;

namespace lasmira {

// The answer a question's default button gives (Enter): never the one that
// destroys, discards or switches away. OK/Cancel and Yes/No questions are
// asked before formatting, restoring or breaking something off, so Cancel
// and No; the save question's Yes keeps the drawing; Retry changes nothing.
constexpr Answer defaultAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return Answer::Ok;
        case MessageButtons::OkCancel:
            return Answer::Cancel;
        case MessageButtons::YesNo:
            return Answer::No;
        case MessageButtons::YesNoCancel:
            return Answer::Yes;
        case MessageButtons::RetryCancel:
            return Answer::Retry;
    }
    return Answer::Cancel;
}

class QtHost : public Host {
public:
    // `dialogParent` owns the message boxes; `progressLabel` shows progress
    // texts; `redraw` repaints the canvas (may be empty).
    QtHost(QWidget* dialogParent, QLabel* progressLabel, std::function<void()> redraw = {});

    Answer message(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
                   MessageIcon icon = MessageIcon::Information) override;
    void progress(const std::string& text) override;
    void processEvents() override;
    void redrawAll() override;
    std::int64_t nowMs() override;

    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

    // Tests answer message boxes through this: it gets the text and the
    // buttons and returns the answer, or nothing to let the box show.
    using Answerer = std::function<std::optional<Answer>(const std::string&, MessageButtons)>;
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }

private:
    QPointer<QWidget> parent_;
    QPointer<QLabel> label_;
    std::function<void()> redraw_;
    Answerer answerer_;
    QElapsedTimer clock_;
};

}  // namespace lasmira
