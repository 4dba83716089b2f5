/*
 * Turns a FileDialogSpec into a configured QFileDialog and returns the chosen path. qtFilters
 * first rewrites the program's "description|patterns" filter string into Qt name filters.
 * runQtFileDialog then picks the starting filter by its 1-based index, so that index counts
 * entries of the converted list.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace lasmira {

QStringList qtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Pairs are read two at a time, and a trailing description with no patterns is dropped. For
    // "Text|*.txt;*.log|All (*.*)|*.*" this yields "Text (*.txt *.log)" and "All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        if (description.isEmpty() && patterns.isEmpty()) continue;
        if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            out.append(description);
        else
            out.append(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out;
}

QString runQtFileDialog(QWidget* parent, const FileDialogSpec& request) {
    QFileDialog dialog(parent);
    const bool open = request.kind == FileDialogSpec::Kind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = qtFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index outside 1..filters.size(), including 0, leaves Qt's default choice of the first
    // filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // A cancelled or closed dialog yields an empty string, the result FileDialogFn callers read as
    // a cancel.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace lasmira
