/*
 * Builds the non-modal report dialog once in the constructor, and each showReport call refills it
 * with a new report. The title and the red warning label sit above a two-column tree of counts.
 * The DXF checkbox passes every toggle to the optional includeHiddenLayersChanged callback.
 * setIncludeHiddenLayers sets the box with its signals blocked, so restoring a stored setting is
 * not reported back as a change by the operator.
 */
#include "ui/import_report_panel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/translations.h"

namespace lasmira {

ImportReportPanel::ImportReportPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportReport"));
    setWindowTitle(QStringLiteral("导入报告"));
    setModal(false);
    // It appears beside the drawing without taking the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("ReportTitle"));
    title_->setWordWrap(true);
    layout->addWidget(title_);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("ReportWarning"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    warning_->hide();
    layout->addWidget(warning_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ReportList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("项目"), QStringLiteral("数量")});
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);
    list_->setRootIsDecorated(true);
    layout->addWidget(list_);
    includeHidden_ = new QCheckBox(QStringLiteral("打开DXF时包括关闭或冻结的图层"), this);
    includeHidden_->setObjectName(QStringLiteral("CheckHiddenLayers"));
    includeHidden_->setToolTip(
        QStringLiteral("关闭或冻结的图层（如辅助线图层）默认不导入；选中后下次打开时一并导入"));
    // The callback is optional; with none set, a toggle only changes the box.
    connect(includeHidden_, &QCheckBox::toggled, this, [this](bool on) {
        if (includeHiddenLayersChanged) includeHiddenLayersChanged(on);
    });
    layout->addWidget(includeHidden_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    // The close button has RejectRole, so it ends in QDialog::close. Without WA_DeleteOnClose that
    // only hides the panel, and the same object takes the next report.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(420, 360);
    // Built from the Chinese texts; re-labelled when shown and on a switch.
}

void ImportReportPanel::setIncludeHiddenLayers(bool include) {
    // Blocked until the end of the scope, so setChecked does not emit toggled and
    // includeHiddenLayersChanged is not called.
    const QSignalBlocker block(includeHidden_);
    includeHidden_->setChecked(include);
}

void ImportReportPanel::showReport(const QString& fileName, const ImportReport& report,
                                   std::int64_t shapes, const QString& warning) {
    // The title reads "name（format）", with the format name translated through uiText like every
    // other caption.
    title_->setText(uiText("%1（%2）").arg(fileName, uiText(report.format)));
    warning_->setText(warning);
    warning_->setVisible(!warning.isEmpty());
    // The layer option means something for DXF drawings only.
    includeHidden_->setVisible(report.format == "DXF");
    // Removes every row of the previous report before any new row is added.
    list_->clear();
    // The shapes that joined the drawing, as the message after the read
    // counts them. The reader's counts below are of the file's elements
    // (entities, commands, records), which need not come out one shape each.
    new QTreeWidgetItem(list_, {uiText("图形单元"), QString::number(shapes)});
    // An empty count map adds no group row at all. Otherwise there is one child row per name with
    // its count, and the group row shows the sum only when `total` is set. For example, skipped
    // counts {"LINE": 3, "HATCH": 2} give a group row showing 5.
    auto group = [this](const QString& caption, const ImportReport::Counts& counts, bool total) {
        if (counts.empty()) return;
        auto* top = new QTreeWidgetItem(list_, {caption});
        // Summed in 64 bits, the same width as the shape count in the first row.
        std::int64_t sum = 0;
        for (const auto& [name, n] : counts) {
            new QTreeWidgetItem(top, {uiText(name), QString::number(n)});
            sum += n;
        }
        if (total) top->setText(1, QString::number(sum));
        top->setExpanded(true);
    };
    group(uiText("已读取"), report.read, false);
    group(uiText("已跳过"), report.skipped, true);
    // Notes fill one column only and have no count.
    if (!report.notes.empty()) {
        auto* top = new QTreeWidgetItem(list_, {uiText("说明")});
        for (const std::string& note : report.notes) new QTreeWidgetItem(top, {uiText(note)});
        top->setExpanded(true);
    }
}

}  // namespace lasmira
