#include "ui/background_read.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "document/workflow.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// The worker's Host: questions are answered with Ok (the readers ask none),
// progress is handed to the window through a mailbox, and both progress and
// processEvents end the work once cancelling was asked for.
class WorkerHost : public Host {
public:
    explicit WorkerHost(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}

    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    void progress(const std::string& text) override {
        checkCancelled();
        const std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        fresh_ = true;
    }
    void processEvents() override { checkCancelled(); }
    void redrawAll() override {}
    std::int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The latest progress text, once.
    bool take(std::string& out) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!fresh_) return false;
        out = text_;
        fresh_ = false;
        return true;
    }

private:
    void checkCancelled() const {
        if (cancelled_.load(std::memory_order_relaxed)) throw OperationCancelled{};
    }

    const std::atomic<bool>& cancelled_;
    std::mutex mutex_;
    std::string text_;
    bool fresh_ = false;
};

}  // namespace

BackgroundRead::BackgroundRead(QLabel* label, QPushButton* cancelButton)
    : label_(label), button_(cancelButton) {}

void BackgroundRead::cancel() {
    if (running_) cancelRequested_ = true;
}

bool BackgroundRead::run(const std::function<void(Host&)>& work) {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    WorkerHost host(cancelled);
    bool finished = false;
    running_ = true;
    cancelRequested_ = false;

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelRequested_) cancelled = true;
        std::string text;
        if (label_ && host.take(text) && !text.empty()) {
            label_->setText(uiText(text));
            label_->adjustSize();
            label_->show();
            label_->raise();
        }
        if (button_ && label_ && label_->isVisible()) {
            button_->move(label_->geometry().right() + 6, label_->y());
        }
        if (done) loop.quit();
    });
    QMetaObject::Connection clicked;
    if (button_) {
        clicked =
            QObject::connect(button_, &QPushButton::clicked, &loop, [&] { cancelled = true; });
        button_->setEnabled(true);
        button_->show();
        button_->raise();
    }

    std::thread worker([&] {
        try {
            work(host);
            finished = true;
        } catch (const OperationCancelled&) {
        } catch (...) {
            // Out of memory and the like: the open fails as a whole and the
            // current drawing stays.
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    poll.start();
    // The quit posted by the worker may arrive before the loop runs; the
    // poll sees `done` in that case too.
    while (!done) loop.exec();
    worker.join();
    poll.stop();
    if (button_) {
        QObject::disconnect(clicked);
        button_->hide();
    }
    running_ = false;
    return finished;
}

}  // namespace lasmira
