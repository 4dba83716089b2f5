/*
 * Checks a connected controller, then runs a dialog that compiles the drawing into a job and
 * stores it on the controller. OutputScheme ties the LoadData and ButtonDataOut actions to open().
 * open() runs preChecks() on the device link: it needs a link that is not running, fresh system
 * parameters, the device name, a current file table and room for one more file. Only then does it
 * show OutputSchemeDialog. The dialog writes layer modes, output and pause flags and parameter
 * values straight into the workspace's layer table, and estimates the machining time. On OK it
 * compiles the job to a temporary file, checks its size against the table and hands it to
 * downloadJob. busy_ and cancelled_ let the cancel button stop a compile or download that is under
 * way.
 */
#include "ui/output_scheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/canvas.h"
#include "device/link.h"
#include "device/param_transfer.h"
#include "document/code_page.h"
#include "job/job_file.h"
#include "job/job_reader.h"
#include "job/job_trace.h"
#include "model/layer_fields.h"
#include "model/numeric.h"
#include "ui/actions.h"
#include "ui/device_files.h"
#include "ui/download_fields.h"
#include "ui/layer_colors.h"
#include "ui/number_text.h"
#include "ui/qt_host.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// Follows the quoted file name in confirm()'s message when the store already holds that name.
constexpr const char* FileExistsTail = "已存在。请指定另一文件名。";
constexpr const char* MustBePositive = "此值必须为大于0的有效数字";
constexpr const char* MustBePercent = "此值必须为介于0到100之间的有效数字";
constexpr const char* MustBeByte = "此值必须为介于0到255之间的有效数字";
// The rule for the last value box, the overcut length, where zero is allowed.
constexpr const char* MustNotBeNegative = "此值不得小于0";

// Clamps negative times to zero and rounds to whole seconds. Hours are not padded and can pass 99.
// For example, 3725.4 s rounds to 3725 and shows as "1:02:05".
QString clockText(double seconds) {
    const auto t = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg((t / 60) % 60, 2, 10, QChar('0'))
        .arg(t % 60, 2, 10, QChar('0'));
}

// Entries below FirstEngravingEntry keep their own number. Later entries are numbered again from 0
// as engraving layers, so the entry one past FirstEngravingEntry reads "雕刻层1".
QString layerCaption(int l) {
    return l < FirstEngravingEntry ? uiText("切割层%1").arg(l)
                                   : uiText("雕刻层%1").arg(l - FirstEngravingEntry);
}

// The pause flag of a layer while the dialog is open: Density of a cutting
// layer, LaserOnLead of an engraving layer.
void setPause(LayerParams& p, int l, bool on) {
    // A true value stores 1 and a false value stores 0, in whichever field the layer's kind uses.
    if (l < FirstEngravingEntry)
        p.Density = on ? 1 : 0;
    else
        p.LaserOnLead = on ? 1 : 0;
}

// The value boxes of the parameter editor and the entries that show them.
struct ValueBox {
    // name is the edit's object name and caption its label. The three flags say for which kind of
    // entry (cutting layer, engraving layer, idle travel entry) the box is enabled and filled.
    const char* name;
    const char* caption;
    bool cutting, engraving, idle;
};
// The position in this table is the box index used everywhere. entryTexts fills the boxes in this
// order. submit() picks its range check by index: 0-2 and 9 must be positive, 3-6 percent, 7-8
// byte, 10 non-negative. submit()'s switch also picks the field by index. Reordering the table
// breaks all of these.
constexpr std::array<ValueBox, 11> ValueBoxes = {{
    {"txtStartSpeed", "初 速 度：", true, true, true},
    {"txtAccel", "加 速 度：", true, true, true},
    {"txtMaxSpeed", "最高速度：", true, true, true},
    {"txtPower1", "激光功率1：", true, true, false},
    {"txtPower2", "激光功率2：", true, true, false},
    {"txtPower1B", "+", true, false, false},
    {"txtPower2B", "+", true, false, false},
    {"txtLead", "出光提前：", true, false, false},
    {"txtOffDelay", "关光延时：", true, false, false},
    {"txtDensity", "雕刻密度：", false, true, false},
    {"txtOvercut", "闭合补偿：", false, false, true},
}};

// A size in mm for the operator: two decimals at most, no trailing zeros.
std::string mmText(double mm) {
    // Trailing zeros are chopped first, then a bare decimal point. So "12.50" becomes "12.5", and
    // "10.00" becomes "10." and then "10"; the zero before the point survives.
    QString t = QString::number(mm, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t.toStdString();
}

// The texts of the value boxes for an entry, in the order of ValueBoxes,
// as the layer panel shows the same fields.
std::array<QString, 11> entryTexts(const LayerParams& p, const Settings& c) {
    // Each field goes through showLayerField with the configured engraving step unit, so the boxes
    // show what the layer panel shows.
    const auto field = [&](LayerField f) {
        return QString::fromStdString(showLayerField(f, p, c.EngraveStepUnit));
    };
    // The last slot is the workspace-wide overcut length from Config, not a layer field, so it
    // reads the same for every entry.
    return {
        field(LayerField::StartSpeed),      field(LayerField::Accel),
        field(LayerField::MaxSpeed),        field(LayerField::CutPower1),
        field(LayerField::CutPower2),       field(LayerField::CutPower1BWhole),
        field(LayerField::CutPower2BWhole), field(LayerField::LaserOnLead),
        field(LayerField::LaserOffDelay),   field(LayerField::EngravePitch),
        millimetreText(c.OvercutLength),
    };
}

}  // namespace

// Builds the yes/no question shown when the job with its copies is larger than the table. For
// example, 1300.5 by 900 against a 1300 by 900 table gives "作业尺寸 1300.5 x 900 mm 大于台面 1300 x 900
// mm，…".
std::string oversizeQuestion(double width, double height, double tableWidth, double tableHeight) {
    return "作业尺寸 " + mmText(width) + " x " + mmText(height) + " mm 大于台面 " +
           mmText(tableWidth) + " x " + mmText(tableHeight) + " mm，确实要继续下载吗？";
}

OutputScheme::OutputScheme(OutputSchemeParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    // open() shows the dialog only through runDialog_; by default it runs modally with exec().
    runDialog_ = [](OutputSchemeDialog& d) { d.exec(); };
    parts_.actions.bind(ActionId::LoadData, ActionId::ButtonDataOut, this, [this] { open(); });
}

bool OutputScheme::preChecks() {
    // An unset link getter is treated the same as a getter that returns null: the operator gets
    // the no-response warning.
    DeviceLink* link = parts_.link ? parts_.link() : nullptr;
    QtHost& host = parts_.host;
    if (!link) {
        host.message(std::string(NoResponseMessage), MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    // An asserted DSR line counts as the device running a job. If the modem lines cannot be read,
    // the optional is empty and the check passes.
    if (const auto lines = link->line().modemLines(); lines && lines->dsr) {
        host.message("设备正在运行", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    // The job is compiled with the controller's mechanics as they are now,
    // not as the last probe found them (silent; the name request below says
    // whether the controller answers).
    ReadSystemParams(link, parts_.ws.Config, host, Report::Silent);
    // The device's name: a different controller has a different store.
    std::optional<std::string> name;
    // The deviceName hook is wrapped for this one request, so the answer lands in name and still
    // reaches the earlier hook. It is restored right after Transact, on every outcome. This must
    // happen before name goes out of scope, because the wrapper captures it by reference.
    auto saved = link->hooks().deviceName;
    link->hooks().deviceName = [&](const std::string& n) {
        name = n;
        if (saved) saved(n);
    };
    link->Request = frame(Cmd::DeviceName);
    const std::int16_t r = link->Transact(TransactMode::AwaitAnswer);
    link->hooks().deviceName = saved;
    // A transaction that times out and one that gets no name reply end the same way.
    if (r != TransactOk || !name) {
        host.message(std::string(NoResponseMessage), MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    FileStore& store = parts_.files.store();
    // The file table is reloaded when the device changed, when the store was never read, or when
    // it reports no free blocks. Otherwise the cached table is trusted.
    if (*name != lastDeviceName_ || !store.Known || store.Info.FreeBlocks == 0) {
        lastDeviceName_ = *name;
        store.beginRefresh();
        link->Request = frame(Cmd::FileTable);
        const std::int16_t t = link->Transact(TransactMode::AwaitAnswer);
        if (t != TransactOk) {
            host.message("通讯失败，连接超时。请重试", MessageButtons::Ok, MessageIcon::Warning);
            return false;
        }
        // An invalid store goes straight to formatting, and the dialog is not opened in that call.
        if (link->DeviceError == DevError::StoreInvalid) {
            parts_.files.format();
            return false;
        }
        if (link->DeviceError != 0) {
            host.message("通讯失败，未知错误。请重试", MessageButtons::Ok, MessageIcon::Warning);
            return false;
        }
    }
    // At the file limit the operator may format the store. Either way the device file list is
    // shown and the download is abandoned.
    if (store.FileTable.size() >= MaxStoredFiles) {
        if (host.message("文件数已超出额定范围(最多240个)！如果要进入格式化请单击“确定”，"
                         "如果要自行删除过时文件请单击“取消”",
                         MessageButtons::OkCancel, MessageIcon::Warning) == Answer::Ok)
            parts_.files.format();
        if (parts_.showDeviceFiles) parts_.showDeviceFiles();
        return false;
    }
    // Checked after any refresh, so zero free blocks here means the table just read still reports
    // none.
    if (store.Info.FreeBlocks == 0) {
        host.message("通讯失败！请检查通讯线是否正确连接", MessageButtons::Ok,
                     MessageIcon::Warning);
        return false;
    }
    return true;
}

void OutputScheme::open() {
    // preChecks() returned false when the link getter or link was missing, so link() is non-null
    // below.
    if (!preChecks()) return;
    DeviceLink* link = parts_.link();
    OutputSchemeDialog dialog(parts_, *link, parts_.dialogParent);
    runDialog_(dialog);
    // Called however the dialog closed, because the dialog edited the workspace's layers directly.
    if (parts_.layersChanged) parts_.layersChanged();
}

OutputSchemeDialog::OutputSchemeDialog(OutputSchemeParts& parts, DeviceLink& link, QWidget* parent)
    : QDialog(parent), parts_(parts), link_(link) {
    setObjectName(QStringLiteral("frmDataOut"));
    setWindowTitle(uiText("数据输出方案"));
    build();
    // Opening: the whole drawing, a proposed name, counts of 1, every layer
    // output and none paused.
    rowGap_->setText(QStringLiteral("0"));
    columnGap_->setText(QStringLiteral("0"));
    // Fills filter_, extent_ and the two pitch boxes from the whole drawing; estimate() below
    // depends on these.
    setSelectionOnly(false);
    name_->setText(QString::fromStdString(parts_.files.store().proposedName()));
    repeat_->setText(QStringLiteral("1"));
    rows_->setText(QStringLiteral("1"));
    columns_->setText(QStringLiteral("1"));
    // A freshly filled combo already sits at index 0, so this emits no change signal; showEntry(0)
    // is therefore called explicitly.
    layerList_->setCurrentIndex(0);
    showEntry(0);
    // Runs last because it compiles with the filter_ and extent_ set above.
    estimate();
}

void OutputSchemeDialog::build() {
    auto* top = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    top->addLayout(form);
    // Each caption takes the given column and its edit the next one, so the form is laid out in
    // label/edit column pairs.
    const auto box = [&](const char* name, int row, int column, const QString& caption) {
        auto* label = new QLabel(caption, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(name));
        form->addWidget(label, row, column);
        form->addWidget(edit, row, column + 1);
        return edit;
    };
    name_ = box("txtFileName", 0, 0, uiText("文件名："));
    // At most 16 characters; confirm() turns the text into a 16-byte FileName16.
    name_->setMaxLength(16);
    time_ = box("txtTime", 0, 2, uiText("加工时间："));
    time_->setReadOnly(true);
    repeat_ = box("txtRepeat", 1, 0, uiText("重复次数："));
    rows_ = box("txtRows", 2, 0, uiText("行  数："));
    rowPitch_ = box("txtRowPitch", 2, 2, uiText("行间隔："));
    rowGap_ = box("txtRowGap", 2, 4, QStringLiteral("+"));
    columns_ = box("txtColumns", 3, 0, uiText("列  数："));
    columnPitch_ = box("txtColumnPitch", 3, 2, uiText("列间隔："));
    columnGap_ = box("txtColumnGap", 3, 4, QStringLiteral("+"));

    auto* choice = new QHBoxLayout;
    top->addLayout(choice);
    selectionOnly_ = new QCheckBox(uiText("仅输出选择图形"), this);
    selectionOnly_->setObjectName(QStringLiteral("chkSelectionOnly"));
    choice->addWidget(selectionOnly_);
    auto* corner = new QGroupBox(uiText("起点选择"), this);
    auto* cornerRow = new QHBoxLayout(corner);
    wholeCorner_ = new QRadioButton(uiText("全图左上角"), corner);
    wholeCorner_->setObjectName(QStringLiteral("optWholeCorner"));
    selectionCorner_ = new QRadioButton(uiText("选中图左上角"), corner);
    selectionCorner_->setObjectName(QStringLiteral("optSelectionCorner"));
    // The corner choice stays disabled until selection-only output is switched on.
    wholeCorner_->setChecked(true);
    cornerRow->addWidget(wholeCorner_);
    cornerRow->addWidget(selectionCorner_);
    choice->addWidget(corner);
    // These use clicked, not toggled, so the setChecked calls inside setSelectionOnly() do not run
    // the handlers again.
    connect(selectionOnly_, &QCheckBox::clicked, this, [this](bool on) { setSelectionOnly(on); });
    connect(wholeCorner_, &QRadioButton::clicked, this, [this] { useExtent(false); });
    connect(selectionCorner_, &QRadioButton::clicked, this, [this] { useExtent(true); });

    // The layer grid: one column per layer 0..10.
    auto* gridHost = new QWidget;
    auto* grid = new QGridLayout(gridHost);
    grid->addWidget(new QLabel(uiText("输出模式："), gridHost), 1, 0);
    grid->addWidget(new QLabel(uiText("是否输出："), gridHost), 2, 0);
    grid->addWidget(new QLabel(uiText("是否暂停："), gridHost), 3, 0);
    // FirstEngravingEntry + 3 columns: every cutting layer, then three engraving layers.
    for (int l = 0; l < FirstEngravingEntry + 3; ++l) {
        LayerParams& p = parts_.ws.Layers[static_cast<std::size_t>(l)];
        auto* caption = new QLabel(layerCaption(l), gridHost);
        caption->setObjectName(QStringLiteral("lblLayer_%1").arg(l));
        paintOnLayerColor(*caption, layerColor(p.Color));
        caption->setAlignment(Qt::AlignCenter);
        // Room around the text, so that the longer English captions do not
        // run into their neighbours.
        caption->setMargin(3);
        auto* mode = new QComboBox(gridHost);
        mode->setObjectName(QStringLiteral("cboMode_%1").arg(l));
        if (l < FirstEngravingEntry)
            mode->addItems({uiText("切割模式"), uiText("划线模式")});
        else
            mode->addItems({uiText("双向雕刻"), uiText("单向雕刻")});
        // Only the low bit of Mode picks the shown item. The handler below writes the whole byte
        // back as 0 or 1.
        mode->setCurrentIndex(p.Mode & 1);
        auto* output = new QCheckBox(uiText("是"), gridHost);
        output->setObjectName(QStringLiteral("chkOutput_%1").arg(l));
        output->setChecked(true);
        auto* pause = new QCheckBox(uiText("是"), gridHost);
        pause->setObjectName(QStringLiteral("chkPause_%1").arg(l));
        // Opening the dialog itself clears the no-output and pause flags of every layer in the
        // workspace. This matches the initial boxes (output checked, pause clear), and the cleared
        // flags stay after the dialog closes.
        p.NoOutput = 0;
        setPause(p, l, false);
        // Connected after the initial values are set, so the setup does not write back into the
        // layers.
        connect(mode, &QComboBox::currentIndexChanged, this, [this, l](int i) {
            parts_.ws.Layers[static_cast<std::size_t>(l)].Mode = static_cast<std::uint8_t>(i);
        });
        connect(output, &QCheckBox::toggled, this, [this, l](bool on) {
            parts_.ws.Layers[static_cast<std::size_t>(l)].NoOutput = on ? 0 : 1;
        });
        connect(pause, &QCheckBox::toggled, this, [this, l](bool on) {
            setPause(parts_.ws.Layers[static_cast<std::size_t>(l)], l, on);
        });
        grid->addWidget(caption, 0, l + 1);
        grid->addWidget(mode, 1, l + 1);
        grid->addWidget(output, 2, l + 1);
        grid->addWidget(pause, 3, l + 1);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(gridHost);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Vertical scrolling is off, so the area is made as tall as the whole grid plus 24 pixels.
    scroll->setMinimumHeight(gridHost->sizeHint().height() + 24);
    top->addWidget(scroll);

    // The parameter editor: one LayerTable entry at a time.
    auto* editor = new QGroupBox(uiText("======层输出参数====="), this);
    auto* eg = new QGridLayout(editor);
    layerList_ = new QComboBox(editor);
    layerList_->setObjectName(QStringLiteral("cboLayer"));
    // showEntry() uses the combo index directly as the LayerTable index. This list must therefore
    // follow the table's order: the layers first, then the idle travel entry.
    for (int l = 0; l < FirstEngravingEntry + 3; ++l) layerList_->addItem(layerCaption(l));
    layerList_->addItem(uiText("综合层(空程)"));
    layerSwatch_ = new QLabel(uiText("图  层"), editor);
    layerSwatch_->setAutoFillBackground(true);
    eg->addWidget(layerSwatch_, 0, 0);
    eg->addWidget(layerList_, 0, 1);
    for (std::size_t i = 0; i < ValueBoxes.size(); ++i) {
        auto* label = new QLabel(QString::fromUtf8(ValueBoxes[i].caption), editor);
        auto* edit = new QLineEdit(editor);
        edit->setObjectName(QString::fromUtf8(ValueBoxes[i].name));
        values_[i] = edit;
        // Two boxes per row, starting at row 1. For example, box 5 goes to row 3, columns 2 and 3.
        const int row = 1 + static_cast<int>(i) / 2, col = (static_cast<int>(i) % 2) * 2;
        eg->addWidget(label, row, col);
        eg->addWidget(edit, row, col + 1);
        // submit()'s result is not used here; on a rule violation it keeps the focus in the box
        // itself.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { submit(edit); });
    }
    connect(layerList_, &QComboBox::currentIndexChanged, this, [this](int e) { showEntry(e); });
    top->addWidget(editor);

    estimate_ = new QLabel(this);
    estimate_->setObjectName(QStringLiteral("lblEstimate"));
    estimate_->setWordWrap(true);
    top->addWidget(estimate_);
    verify_ = new QCheckBox(uiText("下载后读回校验"), this);
    verify_->setObjectName(QStringLiteral("chkVerify"));
    verify_->setChecked(true);
    top->addWidget(verify_);
    status_ = new QLabel(uiText("请设置好参数后点击“确定”"), this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    top->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->hide();
    top->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(uiText("确定"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    cancelButton_ = new QPushButton(uiText("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancelButton_);
    top->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
}

void OutputSchemeDialog::setSelectionOnly(bool on) {
    if (on && parts_.ws.Doc.SelectionCount() < 1) {
        parts_.host.message("未选择任何图形，请选择需要输出的图形后再指定此选项",
                            MessageButtons::Ok, MessageIcon::Information);
        on = false;
    }
    selectionOnly_->setChecked(on);
    wholeCorner_->setEnabled(on);
    selectionCorner_->setEnabled(on);
    if (!on) {
        filter_ = WholeDrawingFilter;
        parts_.canvas.ComputeDrawingExtent(extent_);
    } else {
        filter_ = SelectionOnlyFilter;
        if (selectionCorner_->isChecked())
            parts_.canvas.ComputeSelectionExtent(extent_);
        else
            parts_.canvas.ComputeDrawingExtent(extent_);
    }
    showMillimetres(rowPitch_, extent_.MaxY - extent_.MinY);
    showMillimetres(columnPitch_, extent_.MaxX - extent_.MinX);
}

void OutputSchemeDialog::useExtent(bool selection) {
    if (selection) {
        parts_.canvas.ComputeSelectionExtent(extent_);
        filter_ = SelectionOnlyFilter;
    } else {
        parts_.canvas.ComputeDrawingExtent(extent_);
        filter_ = WholeDrawingFilter;
    }
    showMillimetres(rowPitch_, extent_.MaxY - extent_.MinY);
    showMillimetres(columnPitch_, extent_.MaxX - extent_.MinX);
}

void OutputSchemeDialog::showEntry(int e) {
    // Indexes outside the table, such as -1 from an empty combo, change nothing.
    if (e < 0 || e >= LayerEntryCount) return;
    entry_ = e;
    const LayerParams& p = parts_.ws.Layers[static_cast<std::size_t>(e)];
    paintOnLayerColor(*layerSwatch_, layerColor(p.Color));
    const bool cutting = e < FirstEngravingEntry, idle = e == IdleTravelEntry;
    const bool engraving = !cutting && !idle;
    const std::array<QString, 11> texts = entryTexts(p, parts_.ws.Config);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const ValueBox& b = ValueBoxes[i];
        // A box whose kind does not match the entry is disabled and blanked. For example, the "+"
        // power boxes stay empty for an engraving layer.
        const bool shown = (cutting && b.cutting) || (engraving && b.engraving) || (idle && b.idle);
        values_[i]->setEnabled(shown);
        values_[i]->setText(shown ? texts[i] : QString());
    }
}

bool OutputSchemeDialog::submit(QLineEdit* box) {
    const auto it = std::find(values_.begin(), values_.end(), box);
    // Boxes that are not value boxes, or are disabled, are reported as accepted without any
    // change.
    if (it == values_.end() || !box->isEnabled()) return true;
    const auto i = static_cast<std::size_t>(it - values_.begin());
    // A box left as shown keeps the value behind its rounded text.
    LayerParams& p = parts_.ws.Layers[static_cast<std::size_t>(entry_)];
    if (box->text() == entryTexts(p, parts_.ws.Config)[i]) return true;
    const double v = typed(box);
    const char* rule = nullptr;
    // The index picks the range: speeds, acceleration and engraving density must be above 0,
    // powers 0-100 %, lead and off delay 0-255, and overcut at least 0.
    if (i <= 2 || i == 9)
        rule = v > 0 ? nullptr : MustBePositive;
    else if (i <= 6)
        rule = v >= 0 && v <= 100 ? nullptr : MustBePercent;
    else if (i <= 8)
        rule = v >= 0 && v <= 255 ? nullptr : MustBeByte;
    else
        rule = v >= 0 ? nullptr : MustNotBeNegative;
    if (rule) {
        parts_.host.message(rule, MessageButtons::Ok, MessageIcon::Warning);
        box->setFocus();
        box->selectAll();
        return false;
    }
    switch (i) {
        case 0:
            p.StartSpeed = static_cast<float>(v);
            break;
        case 1:
            p.Accel = static_cast<float>(v);
            break;
        case 2:
            p.MaxSpeed = static_cast<float>(v);
            break;
        case 3:
            // Percent is scaled to the 0-255 byte before rounding; for example, 50 becomes 127.5
            // before roundToByte.
            p.Power1 = roundToByte(v * 2.55);
            break;
        case 4:
            p.Power2 = roundToByte(v * 2.55);
            break;
        case 5:
            p.Power1B = roundToByte(v * 2.55);
            break;
        case 6:
            p.Power2B = roundToByte(v * 2.55);
            break;
        case 7:
            p.LaserOnLead = roundToByte(v);
            break;
        case 8:
            p.LaserOffDelay = roundToByte(v);
            break;
        case 9: {
            const double unit = parts_.ws.Config.EngraveStepUnit;
            // Density is stored as a count of engraving step units; for example, 0.1 with a unit
            // of 0.05 gives 2. A unit of zero or less leaves the stored density as it was.
            p.Density = unit > 0 ? roundToInt32(v / unit) : p.Density;
            break;
        }
        default:
            // Box 10 writes the workspace-wide overcut length, so the change applies to every
            // entry, not only entry_.
            parts_.ws.Config.OvercutLength = static_cast<float>(v);
    }
    return true;
}

void OutputSchemeDialog::estimate() {
    const Document& doc = parts_.ws.Doc;
    const PointD corner{extent_.MinX, extent_.MaxY};
    // Compiles in memory with the random hook fixed at 0, so repeated estimates of the same table
    // agree. A failed compile yields -1.
    const auto timeOf = [&](const LayerTable& layers) {
        CompileRequest request{doc, parts_.ws.Tree, layers, parts_.ws.Config, filter_, corner};
        CompileHooks hooks;
        hooks.random = [] { return 0.0; };
        const CompileResult r = compileJob(request, hooks);
        return r.ok() ? traceJob(r.Bytes, parts_.ws.Config, TraceDetail::TotalsOnly).Seconds : -1.0;
    };
    const double total = timeOf(parts_.ws.Layers);
    QStringList lines;
    // A negative total means the compile failed, and the total is shown as unknown.
    lines << uiText("预计加工时间：%1").arg(total < 0 ? uiText("未知") : clockText(total));
    QStringList per;
    // Each layer on its own: its cutting or engraving and the travel to it.
    std::array<std::int32_t, LayerEntryCount> used{};
    // Shapes are numbered from 1 through ShapeCount. Layer & 7 only counts cutting layers, so
    // engraving entries are never skipped for lack of shapes.
    for (std::int32_t n = 1; n <= doc.ShapeCount(); ++n)
        if (!(doc.Shapes[static_cast<std::size_t>(n)].Flags & ShapeDeleted))
            ++used[doc.Shapes[static_cast<std::size_t>(n)].Layer & 7];
    for (int l = 0; l < FirstEngravingEntry + 3; ++l) {
        if (parts_.ws.Layers[static_cast<std::size_t>(l)].NoOutput) continue;
        if (l < FirstEngravingEntry && used[static_cast<std::size_t>(l)] == 0) continue;
        // A copy of the table with every other layer switched off times this layer alone,
        // including the travel to it.
        LayerTable only = parts_.ws.Layers;
        for (int k = 0; k < FirstEngravingEntry + 3; ++k)
            if (k != l) only[static_cast<std::size_t>(k)].NoOutput = 1;
        const double s = timeOf(only);
        // Layers that time at zero, or whose compile failed (-1), are left out of the breakdown.
        if (s > 0.0) per << layerCaption(l) + QStringLiteral(" ") + clockText(s);
    }
    if (!per.isEmpty()) lines << per.join(uiText("，"));
    estimate_->setText(lines.join(QChar('\n')));
}

void OutputSchemeDialog::confirm() {
    // Guards against a second OK while compiling or downloading, since the host hooks can let UI
    // events through.
    if (busy_) return;
    Workspace& ws = parts_.ws;
    // With no shapes, bitmaps or engraving objects there is no job to build.
    if (ws.Doc.ShapeCount() < 1 && ws.Doc.BitmapCount() < 1 && ws.Doc.EngraveObjectCount() < 1) {
        parts_.host.message("图形无效", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // The name is converted to the system code page before it is made a 16-byte file name. The
    // duplicate check is done on that converted form.
    const std::string nameBytes = toSystemCodePage(name_->text().toStdString());
    const FileName16 name = fileName16(nameBytes);
    FileStore& store = parts_.files.store();
    if (store.nameTaken(name)) {
        parts_.host.message("指定的文件名" + name_->text().toStdString() + FileExistsTail,
                            MessageButtons::Ok, MessageIcon::Critical);
        name_->setFocus();
        name_->selectAll();
        return;
    }
    // Set before compiling, so a cancel only raises cancelled_, which the hooks poll, instead of
    // closing the dialog mid-run.
    busy_ = true;
    ok_->setEnabled(false);
    cancelled_ = false;
    status_->setText(uiText("正在处理数据……………"));
    const std::int64_t work =
        ws.Doc.ShapeCount() + ws.Doc.BitmapCount() + ws.Doc.EngraveObjectCount();
    // The work count is clamped so the range fits the progress bar's int.
    progress_->setRange(0, static_cast<int>(std::min<std::int64_t>(work, 1 << 30)));
    progress_->setValue(0);
    progress_->show();
    const PointD corner{extent_.MinX, extent_.MaxY};
    CompileRequest request{ws.Doc, ws.Tree, ws.Layers, ws.Config, filter_, corner};
    CompileHooks hooks = hostCompileHooks(parts_.host, [this] { return cancelled_; });
    auto inner = hooks.progress;
    // Moves the bar first, then leaves the decision to go on to the host's own progress hook, if
    // any.
    hooks.progress = [this, inner](std::int64_t done, std::int64_t total) {
        progress_->setValue(static_cast<int>(std::min<std::int64_t>(done, total)));
        return inner ? inner(done, total) : true;
    };
    JobFileResult compiled = compileToTempFile(ws.DataDir, request, hooks);
    const auto tempfile = ws.DataDir / JobTempFileName;
    // Errors while removing the temporary job file are ignored.
    const auto removeTemp = [&] {
        std::error_code ec;
        std::filesystem::remove(tempfile, ec);
    };
    if (!compiled.ok()) {
        // A cancelled compile closes the dialog without a message.
        if (!compiled.Compile.Cancelled && !cancelled_) {
            const std::string why =
                !compiled.Compile.Error.empty() ? compiled.Compile.Error : compiled.Error;
            parts_.host.message(why, MessageButtons::Ok, MessageIcon::Warning);
        }
        busy_ = false;
        // Cancelled or failed, the dialog closes: the cancel button promises
        // it, and a failed compile leaves nothing to send.
        reject();
        return;
    }
    Bytes job;
    {
        std::ifstream in(compiled.Path, std::ios::binary);
        job.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // If the operator declines an oversized job, the temporary file is removed and the dialog goes
    // back to editing.
    if (!fitsTableOrGoOn(job)) {
        removeTemp();
        editAgain();
        return;
    }
    DownloadRequest d;
    d.Properties.name = name;
    d.Properties.repeat = countByte(typed(repeat_));
    d.Properties.rows = countByte(typed(rows_));
    d.Properties.columns = countByte(typed(columns_));
    // A pitch box left as shown uses the exact value behind its rounded text; an edited box uses
    // what was typed.
    const auto length = [](const QLineEdit* box) { return shownExactly(box).value_or(typed(box)); };
    // Each pitch is the shown extent plus the typed gap, converted with that axis's pulses per
    // millimetre.
    d.Properties.rowPitch = pitchPulses(length(rowPitch_) + typed(rowGap_), ws.Config.PulsesPerMmY);
    d.Properties.columnPitch =
        pitchPulses(length(columnPitch_) + typed(columnGap_), ws.Config.PulsesPerMmX);
    d.Properties.seconds = 0;
    d.Job = std::move(job);
    d.Verify = verify_->isChecked();
    // A job cut short on its way through the disk is never sent.
    d.CheckJob = [](const Bytes& b) { return jobDefect(b); };
    d.Capture = ws.DataDir / "ReData";
    time_->setText(QStringLiteral("0:00:00"));
    DownloadHooks h;
    // The download sets its own range, replacing the compile's.
    h.progress = [this](std::int64_t v, std::int64_t m) {
        progress_->setRange(0, static_cast<int>(m));
        progress_->setValue(static_cast<int>(std::min(v, m)));
    };
    h.status = [this](const std::string& s) { status_->setText(uiText(s)); };
    h.cancelled = [this] { return cancelled_; };
    h.pauseStatus = parts_.pauseStatus;
    h.resumeStatus = parts_.resumeStatus;
    h.showFiles = parts_.showDeviceFiles;
    result_ = downloadJob(link_, store, parts_.host, parts_.clock, d, h);
    removeTemp();
    busy_ = false;
    // A create request that did not get through leaves the dialog open.
    if (result_.Outcome == DownloadOutcome::CreateFailed) {
        status_->setText(uiText("请设置好参数后点击“确定”"));
        return;
    }
    if (result_.ok()) {
        // The result stays in front of the operator until acknowledged.
        const char* done = d.Verify ? DownloadVerifiedMessage : DownloadDoneMessage;
        status_->setText(uiText(done));
        progress_->setValue(progress_->maximum());
        parts_.host.message(done, MessageButtons::Ok, MessageIcon::Information);
    }
    // A cancel closes with reject. Any other end, including a failed download other than
    // CreateFailed, closes with accept.
    if (cancelled_)
        reject();
    else
        accept();
}

bool OutputSchemeDialog::fitsTableOrGoOn(const Bytes& job) {
    const Settings& c = parts_.ws.Config;
    if (c.TableWidth <= 0 || c.TableHeight <= 0) return true;  // no table size known
    const JobEstimate e = traceJob(job, c, TraceDetail::TotalsOnly);
    // The head's whole travel, the array's copies included.
    const double columns = countByte(typed(columns_)), rows = countByte(typed(rows_));
    // Copies add (count - 1) pitches. For example, a 100 mm wide job in 3 columns with pitch 100
    // and gap 5 needs 100 + 2 × 105 = 310 mm.
    const double width = (e.Bounds.MaxX - e.Bounds.MinX) +
                         (columns - 1) * std::fabs(typed(columnPitch_) + typed(columnGap_));
    const double height =
        (e.Bounds.MaxY - e.Bounds.MinY) + (rows - 1) * std::fabs(typed(rowPitch_) + typed(rowGap_));
    // Half a hundredth of a millimetre either way is what the figures show.
    constexpr double Shown = 0.005;
    // Sizes within 0.005 mm of the table pass, so a job shown as exactly the table size is not
    // questioned.
    if (width <= c.TableWidth + Shown && height <= c.TableHeight + Shown) return true;
    return parts_.host.message(oversizeQuestion(width, height, c.TableWidth, c.TableHeight),
                               MessageButtons::YesNo, MessageIcon::Warning) == Answer::Yes;
}

// Restores the dialog after a declined download so the operator can change values and press OK
// again.
void OutputSchemeDialog::editAgain() {
    busy_ = false;
    progress_->hide();
    status_->setText(uiText("请设置好参数后点击“确定”"));
    ok_->setEnabled(true);
}

void OutputSchemeDialog::cancel() {
    // While busy only the flag is raised; the compile or download hooks see it, and confirm() then
    // closes the dialog with reject.
    cancelled_ = true;
    if (!busy_) reject();
}

}  // namespace lasmira
