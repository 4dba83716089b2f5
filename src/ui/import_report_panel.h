// The import report "导入报告": after a drawing in a foreign format was
// opened or imported, what its reader read and left out, with counts. A
// window of its own beside the main window (not modal); the next report
// replaces its content. Its first line counts the shapes exactly as the
// message after the read does, and a file cut short says so above the list.
//
// For DXF drawings it also carries the option for layers that are switched
// off or frozen: left out by default, read on the next open when the box
// "打开DXF时包括关闭或冻结的图层" is checked (`includeHiddenLayersChanged`).
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "geometry/import_report.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace lasmira {

class ImportReportPanel : public QDialog {
    Q_OBJECT
public:
    explicit ImportReportPanel(QWidget* parent = nullptr);

    // Shows `report` for the file named `fileName` (replacing the last one):
    // `shapes` shapes joined the drawing; `warning`, when not empty, says
    // what went wrong with the file (it was cut short).
    void showReport(const QString& fileName, const ImportReport& report, std::int64_t shapes,
                    const QString& warning = {});

    void setIncludeHiddenLayers(bool include);
    std::function<void(bool)> includeHiddenLayersChanged;

private:
    QLabel* title_ = nullptr;
    QLabel* warning_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* includeHidden_ = nullptr;
};

}  // namespace lasmira
