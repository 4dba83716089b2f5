#include "cli/factory_password_command.h"

#include <QSettings>
#include <QString>
#include <istream>
#include <ostream>

#include "app/factory_password.h"
#include "cli/terminal_echo.h"

namespace lasmira::cli {

namespace {

constexpr const char* Usage = "usage: lasmira-cli factory-password [--stdin] [--json]\n";

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

int runFactoryPassword(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err) {
    bool fromStdin = false, json = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--stdin") {
            fromStdin = true;
        } else if (args[i] == "--json") {
            json = true;
        } else {
            err << Usage;
            return 2;
        }
    }
    std::string first, second;
    if (fromStdin) {
        if (!readLine(in, first)) first.clear();
        second = first;
    } else {
        if (!NoEcho::interactive()) {
            err << "lasmira-cli: standard input is not a terminal; use --stdin\n";
            return 2;
        }
        NoEcho quiet;
        err << "New factory password: " << std::flush;
        const bool a = readLine(in, first);
        err << "\nRepeat it: " << std::flush;
        const bool b = a && readLine(in, second);
        err << '\n';
        if (!b) {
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
