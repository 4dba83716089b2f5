// The parts the two companion programs share: their options and the icon
// they register.
#pragma once

#include <QStringList>
#include <string>

namespace lasmira::install {

struct Options {
    bool dryRun = false;   // list the steps, one per line, and change nothing
    bool silent = false;   // setup: no window and no closing message
    bool perUser = false;  // register for this user even when run as root
    bool help = false;
    QString unknown;  // the first argument not understood
};

Options parseOptions(const QStringList& arguments);  // without the program name

// The SVG icon built into the program.
std::string builtInIcon();

}  // namespace lasmira::install
