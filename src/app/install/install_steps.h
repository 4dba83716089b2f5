// The steps of lasmira-setup and lasmira-uninstall: what the two companion
// programs do to a machine, as data, so that --dry-run can list them and the
// same list is carried out for real.
//
// Setup makes the program folder and its two configuration files writable
// for their owner, then registers the program with the desktop: the desktop
// entry, the MIME type of ".qxl" drawings (glob and magic), the icons, and
// the desktop and MIME database updates. Registrations go to the per-user
// data home (~/.local/share), or to /usr/local/share when run as root.
// On Windows the registration is the file association of the current user.
// Uninstall removes exactly what setup registered, in a fixed order.
//
// Every external command is an argument list run without a shell; every
// path is one whole argument.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lasmira::install {

enum class StepKind {
    MakeWritable,  // add the owner's write permission (clears read-only)
    WriteFile,     // create or replace `path` with `content`
    RemoveFile,    // remove `path` if present
    Run,           // run `program` (looked up in PATH) with `args`
    Associate,     // Windows: the current user's file association
};

struct Step {
    StepKind kind = StepKind::Run;
    std::filesystem::path path;
    std::string content;
    std::string program;
    std::vector<std::string> args;
    bool registration = false;  // counted by the setup progress bar
};

struct Target {
    std::filesystem::path programDir;  // the installation folder
    std::filesystem::path dataHome;    // where desktop files are registered
    bool windows = false;
    std::string iconSvg;  // the application icon (SVG text)
};

// The folder the registrations go to for this process: /usr/local/share
// when run as root (unless `perUser`), else the user's data home
// ($XDG_DATA_HOME or ~/.local/share).
std::filesystem::path registrationDataHome(bool perUser);

// The target for a program folder on this platform.
Target currentTarget(const std::filesystem::path& programDir, std::string iconSvg, bool perUser);

std::vector<Step> setupSteps(const Target& t);
std::vector<Step> uninstallSteps(const Target& t);

// One line describing the step (no newline), e.g.
// "write /home/a/.local/share/applications/lasmira.desktop" or
// "run update-mime-database /home/a/.local/share/mime". Arguments that hold
// blanks, quotes or backslashes are shown in double quotes.
std::string describe(const Step& s);

// Carries out one step. False when it failed; the programs ignore failures
// and go on with the next step.
bool runStep(const Step& s);

}  // namespace lasmira::install
