// Switching the terminal's echo off while a password is typed.
#pragma once

namespace lasmira::cli {

// While alive, characters typed on the controlling terminal (standard input)
// are not shown. Does nothing when standard input is not a terminal.
class NoEcho {
public:
    NoEcho();
    ~NoEcho();
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
    // Whether standard input is a terminal.
    static bool interactive();

private:
    bool restore_ = false;
    unsigned long saved_ = 0;  // the console mode or the local flags
};

}  // namespace lasmira::cli
