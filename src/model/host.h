// What the modules below the user interface need from it: messages, progress
// text, letting pending events run, redraws and the clock. The main window
// implements it; tests use recording fakes.
#pragma once

#include <cstdint>
#include <string>

namespace lasmira {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

class Host {
public:
    virtual ~Host() = default;
    // Shows a modal message box with one of the fixed texts and returns the
    // operator's answer.
    virtual Answer message(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
                           MessageIcon icon = MessageIcon::Information) = 0;
    // The progress label under the command line; an empty text hides it.
    virtual void progress(const std::string& text) = 0;
    // Lets pending window events run (long operations keep the window alive).
    virtual void processEvents() = 0;
    virtual void redrawAll() = 0;
    // Milliseconds from an arbitrary fixed point.
    virtual std::int64_t nowMs() = 0;
};

// A host for batch work without a window (command-line tool, benchmarks):
// every question is answered with Ok, nothing is shown, time stands still.
class SilentHost : public Host {
public:
    Answer message(const std::string&, MessageButtons, MessageIcon) override { return Answer::Ok; }
    void progress(const std::string&) override {}
    void processEvents() override {}
    void redrawAll() override {}
    std::int64_t nowMs() override { return 0; }
};

}  // namespace lasmira
