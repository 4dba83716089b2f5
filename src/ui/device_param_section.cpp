/*
 * Builds the parameter section's grid of six number boxes, the laser-mode list and three buttons,
 * and moves DeviceParams between the boxes and the controller. show converts stored pulse values
 * to millimetres per axis. fetch shows what the controller holds without storing it, and submit
 * checks every box, then converts the boxes back over a copy of the stored record and writes it.
 * The same per-box rule, check, runs when a box loses focus and again in submit.
 */
#include "ui/device_param_section.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "device/param_io.h"
#include "device/params.h"
#include "model/host.h"
#include "ui/number_text.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// A box left as shown gives the exact value behind its rounded text.
double number(const QLineEdit* box) {
    // Otherwise the trimmed text is parsed; text that is no number gives NaN, which fails every
    // rule in check because each comparison with NaN is false and NaN is not finite.
    if (const auto exact = shownExactly(box)) return *exact;
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

}  // namespace

DeviceParamSection::DeviceParamSection(QFrame* frame, Workspace& ws, Host& host, DeviceLink& link)
    : QObject(frame), ws_(ws), host_(host), link_(link) {
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const struct {
        const char* caption;
        const char* name;
        const char* unit;
    } rows[BoxCount] = {
        {"点动步距：", "TextJogStep", "mm"},     {"激光功率：", "TextLaserPower", "%"},
        {"移动速度：", "TextMoveSpeed", "mm/s"}, {"复位速度：", "TextHomeSpeed", "mm/s"},
        {"复位坐标X：", "TextHomeX", "mm"},      {"复位坐标Y：", "TextHomeY", "mm"},
    };
    int row = 0;
    auto addRow = [&](const char* caption, QWidget* w, const char* unit) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), frame), row, 0, Qt::AlignRight);
        grid->addWidget(w, row, 1);
        if (unit) grid->addWidget(new QLabel(QString::fromUtf8(unit), frame), row, 2);
        ++row;
    };
    for (int i = 0; i < BoxCount; ++i) {
        boxes_[i] = new QLineEdit(frame);
        boxes_[i]->setObjectName(QString::fromLatin1(rows[i].name));
        boxes_[i]->installEventFilter(this);
        // The grid rows come out as jog step, power, mode, move speed, home speed, home X, home Y,
        // then the buttons on row 7 and an empty stretching row 8 that keeps the rows at the top.
        if (i == MoveSpeed) {
            // The laser mode sits between the power and the speeds.
            mode_ = new QComboBox(frame);
            mode_->setObjectName(QStringLiteral("ComboLaserMode"));
            mode_->addItems({uiText("自动模式"), uiText("手动模式")});
            addRow("控光模式：", mode_, nullptr);
        }
        addRow(rows[i].caption, boxes_[i], rows[i].unit);
    }
    auto* buttons = new QHBoxLayout;
    auto make = [&](const char* name, const char* caption, const char* tip) {
        auto* b = new QPushButton(QString::fromUtf8(caption), frame);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(tip));
        buttons->addWidget(b);
        return b;
    };
    fetch_ = make("CommandFetch", "提取", "提取当前设备中所保存的参数");
    submit_ = make("CommandSubmit", "提交", "将当前所有参数提交给设备");
    undo_ = make("Command12", "放弃", "放弃所有改动过而未提交的参数,恢复到原来的数值");
    grid->addLayout(buttons, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    connect(fetch_, &QPushButton::clicked, this, &DeviceParamSection::fetch);
    connect(submit_, &QPushButton::clicked, this, &DeviceParamSection::submit);
    connect(undo_, &QPushButton::clicked, this, &DeviceParamSection::Command12_Click);
}

void DeviceParamSection::show(const DeviceParams& p) {
    const double ppmX = ws_.Config.PulsesPerMmX;
    const double ppmY = ws_.Config.PulsesPerMmY;
    // A non-positive pulses-per-mm shows 0 instead of dividing; for example, a jog step of 800
    // pulses at 80 pulses/mm shows 10 mm. Speeds are shown without conversion.
    auto mm = [](double pulses, double ppm) { return ppm > 0.0 ? pulses / ppm : 0.0; };
    showMillimetres(boxes_[JogStep], mm(p.JogStep, ppmX));
    showPower(boxes_[Power], p.LaserPower);
    // Any non-zero LaserMode shows as manual (index 1); submit writes manual back as 255.
    mode_->setCurrentIndex(p.LaserMode != 0 ? 1 : 0);
    showSpeed(boxes_[MoveSpeed], p.MaxSpeed);
    showSpeed(boxes_[HomeSpeed], p.HomeSpeed);
    showMillimetres(boxes_[HomeX], mm(p.HomeX, ppmX));
    showMillimetres(boxes_[HomeY], mm(p.HomeY, ppmY));
}

void DeviceParamSection::Command12_Click() { show(ws_.Config.Device); }

void DeviceParamSection::fetch() {
    DeviceParams fresh;
    // The speed factor goes in as the document's and is kept only when the read returns 0. The
    // fetched record is shown but not copied into ws_.Config.Device.
    double factor = ws_.Doc.SpeedFactor;
    if (ReadDeviceParams(link_, host_, ws_.Config.PulsesPerMmX, fresh, factor, true) == 0) {
        ws_.Doc.SpeedFactor = factor;
        show(fresh);
    } else {
        show(ws_.Config.Device);
    }
}

QString DeviceParamSection::check(int i) const {
    const double v = number(boxes_[i]);
    switch (i) {
        // Power allows 0 to 100 inclusive. The jog step and speeds must be above 0. Home X and Y
        // may be zero or negative but must be finite.
        case Power:
            if (!(v >= 0.0 && v <= 100.0)) return uiText(PowerRangeMessage);
            return {};
        case JogStep:
        case MoveSpeed:
        case HomeSpeed:
            if (!(v > 0.0)) return uiText(PositiveMessage);
            return {};
        default:
            if (!std::isfinite(v)) return uiText("此值必须为有效数字");
            return {};
    }
}

bool DeviceParamSection::eventFilter(QObject* watched, QEvent* event) {
    // checking_ is set while the message and the refocus run, so focus-outs they cause are not
    // checked again and queue no second message.
    if (event->type() == QEvent::FocusOut && !checking_) {
        for (int i = 0; i < BoxCount; ++i) {
            if (watched != boxes_[i]) continue;
            const QString why = check(i);
            if (why.isEmpty()) break;
            // After the focus change has settled: the message, then the
            // box takes the focus back with its text selected.
            QLineEdit* box = boxes_[i];
            // A zero-length timer puts the message after the focus change in progress has
            // finished. With the section as context, the call is dropped if the section is
            // destroyed first.
            QTimer::singleShot(0, this, [this, box, why] {
                if (checking_) return;
                checking_ = true;
                host_.message(why.toStdString(), MessageButtons::Ok, MessageIcon::Warning);
                box->setFocus();
                box->selectAll();
                checking_ = false;
            });
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DeviceParamSection::submit() {
    // The first refused box in Boxes order gets the message and the focus, and submit stops
    // without changing or sending anything.
    for (int i = 0; i < BoxCount; ++i) {
        const QString why = check(i);
        if (why.isEmpty()) continue;
        host_.message(why.toStdString(), MessageButtons::Ok, MessageIcon::Warning);
        boxes_[i]->setFocus();
        boxes_[i]->selectAll();
        return;
    }
    const double ppmX = ws_.Config.PulsesPerMmX;
    const double ppmY = ws_.Config.PulsesPerMmY;
    // Starting from the stored record keeps every field this section does not edit.
    DeviceParamInput in = toInput(ws_.Config.Device, ppmX, ppmY);
    in.jogStepMm = number(boxes_[JogStep]);
    in.laserPercent = number(boxes_[Power]);
    in.laserMode = mode_->currentIndex() == 0 ? 0 : 255;
    in.maxSpeed = number(boxes_[MoveSpeed]);
    in.homeSpeed = number(boxes_[HomeSpeed]);
    in.homeXMm = number(boxes_[HomeX]);
    in.homeYMm = number(boxes_[HomeY]);
    // Start speed and acceleration are not in this section: kept as they are,
    // whatever the operator's rules would say of a value the device sent.
    if (!(in.startSpeed > 0.0)) in.startSpeed = in.maxSpeed;
    if (!(in.accel > 0.0)) in.accel = in.maxSpeed;
    std::string error;
    std::optional<DeviceParams> p = fromInput(in, ppmX, ppmY, error);
    if (p) {
        p->StartSpeed = ws_.Config.Device.StartSpeed;
        p->Accel = ws_.Config.Device.Accel;
        // The converted record is then checked against the device's fields using the document's
        // speed factor; an empty string means it fits.
        error = deviceParamsMisfit(*p, ppmX, ws_.Doc.SpeedFactor);
    }
    if (!p || !error.empty()) {
        host_.message(error, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // The stored record is replaced before the write, which sends the whole configuration.
    ws_.Config.Device = *p;
    WriteDeviceParams(&link_, ws_.Config, ws_.Doc.SpeedFactor, host_, Report::Always);
}

}  // namespace lasmira
