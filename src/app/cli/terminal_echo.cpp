/*
 * Turns off echo on standard input while a NoEcho lives and restores the saved mode afterwards.
 * Windows uses the console mode and other platforms use termios. restore_ is set only when the
 * change took effect, so the destructor never writes back a mode it did not change.
 */
#include "cli/terminal_echo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace lasmira::cli {

#ifdef _WIN32

bool NoEcho::interactive() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

NoEcho::NoEcho() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) return;
    saved_ = mode;
    restore_ = SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

NoEcho::~NoEcho() {
    if (restore_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(saved_));
}

#else

bool NoEcho::interactive() { return isatty(STDIN_FILENO) != 0; }

NoEcho::NoEcho() {
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    saved_ = t.c_lflag;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH discards unread input when the change takes effect, so anything typed before echo
    // went off is dropped.
    restore_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) == 0;
}

NoEcho::~NoEcho() {
    if (!restore_) return;
    termios t{};
    // Only the local flags are restored; the other fields are read fresh and keep their current
    // values.
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_lflag = static_cast<tcflag_t>(saved_);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
}

#endif

}  // namespace lasmira::cli
