/*
 * Changes the factory password from the command line. It parses the flags, then reads the current
 * and new password either from standard input lines or from the terminal with echo off. Empty or
 * mismatched entries are rejected; otherwise the current password is checked against the per-user
 * store and the new one is written. Every failure before the write exits 1 and leaves the store
 * unchanged; bad flags exit 2.
 */
#include "cli/factory_password_command.h"

#include <QSettings>
#include <QString>
#include <istream>
#include <ostream>

#include "app/factory_password.h"
#include "cli/terminal_echo.h"

namespace lasmira::cli {

namespace {

constexpr const char* Usage = "usage: lasmira-cli factory-password [--stdin] [--force] [--json]\n";

// Strips one trailing carriage return so that CRLF input gives the same password as LF input.
// Returns false only at end of input or on a read error.
bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

int runFactoryPassword(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err) {
    bool fromStdin = false, json = false, force = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--stdin") {
            fromStdin = true;
        } else if (args[i] == "--force") {
            force = true;
        } else if (args[i] == "--json") {
            json = true;
        } else {
            err << Usage;
            return 2;
        }
    }
    // The current password first, unless the owner of the store resets it.
    std::string current, first, second;
    if (fromStdin) {
        // With --force only one line is read, the new password; otherwise the current password
        // comes first. A failed read clears first, which the empty check below turns into exit 1.
        const bool read = (force || readLine(in, current)) && readLine(in, first);
        if (!read) first.clear();
        // Standard input gives the new password only once, so the repeat is set equal to it.
        second = first;
    } else {
        if (!NoEcho::interactive()) {
            err << "lasmira-cli: standard input is not a terminal; use --stdin\n";
            return 2;
        }
        // Echo stays off for the lifetime of quiet. Prompts, and the newlines that hidden input
        // does not echo, go to err so that out carries only the result.
        NoEcho quiet;
        bool read = true;
        if (!force) {
            err << "Current factory password: " << std::flush;
            read = readLine(in, current);
            err << '\n';
        }
        err << "New factory password: " << std::flush;
        read = read && readLine(in, first);
        err << "\nRepeat it: " << std::flush;
        read = read && readLine(in, second);
        err << '\n';
        if (!read) {
            err << "lasmira-cli: no password read; nothing changed\n";
            return 1;
        }
    }
    if (first.empty()) {
        err << "lasmira-cli: the password is empty; nothing changed\n";
        return 1;
    }
    if (first != second) {
        err << "lasmira-cli: the two entries differ; nothing changed\n";
        return 1;
    }
    // The program's own per-user store (see src/app/main.cpp).
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corVane"),
                    QStringLiteral("lasmira"));
    // Checked only after both entries pass, so nothing touches the store until the input itself is
    // sound.
    if (!force &&
        !checkFactoryPassword(
            store, QString::fromUtf8(current.data(), static_cast<qsizetype>(current.size())))) {
        err << "lasmira-cli: the current password is wrong; nothing changed\n";
        return 1;
    }
    if (!setFactoryPassword(
            store, QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size())))) {
        err << "lasmira-cli: cannot write " << store.fileName().toStdString() << '\n';
        return 1;
    }
    if (json)
        out << "{\"command\":\"factory-password\",\"changed\":true}\n";
    else
        out << "factory password changed\n";
    return 0;
}

}  // namespace lasmira::cli
