/*
 * Lays out the device panel: the status frame across the top at a fixed twip height, and below it
 * a container holding the two folding sections, each a header button over a frame. SectionFold
 * holds which sections are open. Each header click updates it using the height left for the
 * sections, and applyFold then turns that state into icons, geometry and visibility. A resize only
 * reruns applyFold, so the open state stays as it was and only the geometry follows.
 */
#include "ui/device_panel.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/translations.h"
#include "ui/twips.h"

namespace lasmira {

// Opening control also closes params when both would not fit: open, their bottom is 3495 + 100 +
// 3180 = 6775 twips, so on a 6000-twip section area params closes. Closing control always opens
// params, so one section stays open.
void SectionFold::clickControl(int panelHeightTw) {
    if (!controlOpen) {
        controlOpen = true;
        if (paramsOpen && paramsBelowPanel(panelHeightTw)) paramsOpen = false;
    } else {
        controlOpen = false;
        paramsOpen = true;
    }
}

// A click on an open params section closes it only when control is open too. When params is the
// only open section, the click acts as a click on control, which opens control and may then close
// params for lack of room.
void SectionFold::clickParams(int panelHeightTw) {
    if (!paramsOpen) {
        paramsOpen = true;
        if (controlOpen && paramsBelowPanel(panelHeightTw)) controlOpen = false;
    } else if (controlOpen) {
        paramsOpen = false;
    } else {
        clickControl(panelHeightTw);
    }
}

namespace {

QToolButton* makeHeader(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(false);
    // NoFocus leaves the keyboard focus where it was when a header is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { text-align: left; font-weight: bold; padding: 2px 6px;"
        " border: 1px solid #b8c0c8; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fb, stop:1 #e3e8ed); }"));
    return b;
}

QFrame* makeBody(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

DevicePanel::DevicePanel(const ImageLists& images, double dpi, QWidget* parent)
    : QWidget(parent), images_(images), dpi_(dpi) {
    setObjectName(QStringLiteral("Picture5"));
    statusFrame_ = new QGroupBox(uiText("设备状态"), this);
    statusFrame_->setObjectName(QStringLiteral("DeviceStatusFrame"));
    auto* sl = new QVBoxLayout(statusFrame_);
    sl->setContentsMargins(6, 2, 6, 4);
    sl->setSpacing(2);
    combo_ = new QComboBox(statusFrame_);
    combo_->setObjectName(QStringLiteral("ImageCombo2"));
    combo_->setIconSize(QSize(16, 16));
    label4_ = new QLabel(uiText("无设备！"), statusFrame_);
    label4_->setObjectName(QStringLiteral("Label4"));
    label4_->setAlignment(Qt::AlignCenter);
    QFont bold = label4_->font();
    bold.setBold(true);
    label4_->setFont(bold);
    sl->addWidget(combo_);
    sl->addWidget(label4_);
    sections_ = new QWidget(this);
    controlHeader_ =
        makeHeader(uiText("设备控制"), QStringLiteral("DeviceControlHeader"), sections_);
    controlBody_ = makeBody(QStringLiteral("DeviceControlFrame"), sections_);
    paramsHeader_ = makeHeader(uiText("设备参数"), QStringLiteral("DeviceParamsHeader"), sections_);
    paramsBody_ = makeBody(QStringLiteral("DeviceParamsFrame"), sections_);
    connect(controlHeader_, &QToolButton::clicked, this, [this] {
        fold_.clickControl(panelHeightTw());
        applyFold();
    });
    connect(paramsHeader_, &QToolButton::clicked, this, [this] {
        fold_.clickParams(panelHeightTw());
        applyFold();
    });
    // Lays out the design state, with both sections closed, until startState is called.
    applyFold();
}

void DevicePanel::startState() {
    fold_ = SectionFold{};
    fold_.clickParams(panelHeightTw());
    fold_.clickControl(panelHeightTw());
    applyFold();
}

int DevicePanel::panelHeightTw() const {
    // The sections fold within what the status frame leaves of the panel.
    const int statusH = twipsToPixels(StatusFrameTw, dpi_);
    // Leaves the same 2-pixel gap below the status frame as applyFold, and gives 0 for a panel
    // shorter than the frame.
    return static_cast<int>(pixelsToTwips(std::max(0, height() - statusH - 2), dpi_));
}

void DevicePanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyFold();
}

void DevicePanel::applyFold() {
    const int statusH = twipsToPixels(StatusFrameTw, dpi_);
    statusFrame_->setGeometry(0, 0, width(), statusH);
    sections_->setGeometry(0, statusH + 2, width(), std::max(0, height() - statusH - 2));
    const int w = width();
    const int header = twipsToPixels(SectionFold::ClosedTw, dpi_);
    // Headers and bodies are children of sections_, so topPx counts from its top. The header is
    // always ClosedTw tall and the body takes the rest, so a closed section's body gets about no
    // height and is hidden anyway. S13 and tag "T" mark open; S14 and "B" mark closed.
    auto place = [&](QToolButton* h, QFrame* body, bool open, int topPx, int heightPx) {
        h->setIcon(images_.ImageList1.icon(open ? QStringLiteral("S13") : QStringLiteral("S14")));
        h->setProperty("tag", open ? QStringLiteral("T") : QStringLiteral("B"));
        h->setGeometry(0, topPx, w, header);
        body->setGeometry(0, topPx + header, w, std::max(0, heightPx - header));
        body->setVisible(open);
    };
    const int controlH = twipsToPixels(fold_.controlHeightTw(), dpi_);
    place(controlHeader_, controlBody_, fold_.controlOpen, 0, controlH);
    place(paramsHeader_, paramsBody_, fold_.paramsOpen, twipsToPixels(fold_.paramsTopTw(), dpi_),
          twipsToPixels(fold_.paramsHeightTw(), dpi_));
}

}  // namespace lasmira
