// Reading a drawing away from the window's thread: the readers and the sort
// run on a worker with a Host of their own, while the window keeps handling
// its events (it repaints, menus open) in a local event loop. The progress
// text the worker reports is shown in the progress label, and a cancel
// button next to it stops the worker at its next progress report.
#pragma once

#include <QPointer>
#include <functional>

#include "model/host.h"

class QLabel;
class QPushButton;

namespace lasmira {

class BackgroundRead {
public:
    // `label` shows the progress; `cancelButton` is shown while a read runs.
    BackgroundRead(QLabel* label, QPushButton* cancelButton);

    // Runs `work` on a worker thread and returns when it has ended. False
    // when it was cancelled (or failed); true when it ran to its end.
    bool run(const std::function<void(Host&)>& work);

    bool running() const { return running_; }
    // Asks the running work to stop (as the cancel button does).
    void cancel();

private:
    QPointer<QLabel> label_;
    QPointer<QPushButton> button_;
    bool running_ = false;
    bool cancelRequested_ = false;
};

}  // namespace lasmira
