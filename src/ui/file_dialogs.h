// The common file dialogs of the File menu. Every dialog the file commands
// show is described by a FileDialogSpec and run through a FileDialogFn, so
// tests can answer them without a modal window.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace lasmira {

struct FileDialogSpec {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    // Filter pairs as the program writes them: "description|patterns|...",
    // patterns separated by ';' (see qtFilters for the form Qt takes).
    QString filter;
    int filterIndex = 1;  // 1-based, the filter shown first
    // The file name the dialog starts with (a full path or a bare name).
    QString fileName;
    bool overwritePrompt = false;
    bool hideReadOnly = false;
};

// Runs the dialog; returns the chosen path, or an empty string when the
// operator cancelled.
using FileDialogFn = std::function<QString(const FileDialogSpec&)>;

// The pairs of "description|patterns|..." as Qt name filters:
// "description (pattern pattern)". A description that already ends in the
// parenthesised patterns Qt would read ("All Files (*.*)") is kept as is.
QStringList qtFilters(const QString& filter);

// The dialogs done with QFileDialog, modal over `parent`.
QString runQtFileDialog(QWidget* parent, const FileDialogSpec& request);

}  // namespace lasmira
