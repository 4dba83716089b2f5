// Associates the drawing extension ".qxl" with this program in the desktop
// shell, so that opening a drawing from the file manager starts the program
// with the file as its argument. Refreshed at every close of the main window;
// nothing is written when the association is already current.
//
// Windows: the classes of the current user (HKEY_CURRENT_USER\Software\Classes):
// ".qxl" = "Corvane", "Corvane" = "Qxlfiles",
// "Corvane\shell\open\command" = "\"<dir>\<program>.exe\" \"%1\"",
// "Corvane\DefaultIcon" = <dir> & "qxlfile.sys,0&".
//
// Elsewhere (freedesktop.org desktops): a desktop entry "lasmira.desktop" in
// <data home>/applications handling application/x-lasmira-qxl, and a
// shared-mime-info package "lasmira.xml" in <data home>/mime/packages that
// defines that type by the glob *.qxl and the magic "SLXQ" at offset 0.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lasmira {

inline constexpr const char* QxlMimeType = "application/x-lasmira-qxl";
inline constexpr const char* DesktopEntryName = "lasmira.desktop";
inline constexpr const char* MimePackageName = "lasmira.xml";

// Updates the association for the running program (`programPath` is the full
// path of the executable, QCoreApplication::applicationFilePath()) in the
// platform's own place. Errors end the update silently; returns false then.
bool updateFileAssociation(const std::filesystem::path& programPath);

// The freedesktop.org form under an explicit data home. Each file is written
// only when missing or different; when one was written, the desktop and mime
// databases of that data home are refreshed with update-desktop-database and
// update-mime-database if they are installed. Returns false when a file could
// not be written.
bool updateFileAssociation(const std::filesystem::path& dataHome,
                           const std::filesystem::path& programPath);

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share.
std::filesystem::path xdgDataHome();

// One argument of a desktop entry's Exec key: quoted, with the characters
// that are special inside the quotes escaped, "%" doubled, and the result
// escaped as a desktop entry string value.
std::string desktopExecArgument(std::string_view utf8);

// The file contents written by the update (UTF-8).
std::string desktopEntryText(const std::filesystem::path& programPath);
std::string mimePackageText();

}  // namespace lasmira
