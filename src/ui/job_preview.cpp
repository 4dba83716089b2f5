/*
 * Compiles the whole drawing with a copy of the layer table and traces the compiled bytes into a
 * JobEstimate, which the preview window owns. The window redraws through renderJobPreview whenever
 * the zoom width or the replay slider changes. The slider value is the number of segments to draw,
 * and redraw also sums those segments' times for the position label. Each trigger of the menu item
 * opens a new window, which deletes itself when closed.
 */
#include "ui/job_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "job/compiler.h"
#include "job/job_file.h"
#include "job/preview.h"
#include "model/host.h"
#include "model/workspace.h"
#include "ui/actions.h"
#include "ui/translations.h"

namespace lasmira {

namespace {

// Rounds to the nearest whole second and treats negative times as zero. Hours are not padded;
// minutes and seconds are two digits each. For example, 153.4 s rounds to 153 and prints as
// "0:02:33".
QString clock(double seconds) {
    const auto t = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg((t / 60) % 60, 2, 10, QChar('0'))
        .arg(t % 60, 2, 10, QChar('0'));
}

}  // namespace

// The total time and the idle time both go through clock; the pause count is printed as is.
QString estimateText(const JobEstimate& est) {
    return uiText("预计加工时间：%1（空程 %2，暂停 %3 次）")
        .arg(clock(est.Seconds), clock(est.IdleSeconds))
        .arg(est.Pauses);
}

JobPreviewWindow::JobPreviewWindow(JobEstimate estimate, QWidget* parent)
    : QDialog(parent), est_(std::move(estimate)) {
    setObjectName("JobPreview");
    setWindowTitle(uiText("预览"));
    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(estimateText(est_), this);
    summary->setObjectName("lblEstimate");
    layout->addWidget(summary);

    scroll_ = new QScrollArea(this);
    picture_ = new QLabel(scroll_);
    picture_->setObjectName("picPreview");
    scroll_->setWidget(picture_);
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Base);
    layout->addWidget(scroll_, 1);

    auto* row = new QHBoxLayout;
    auto* zoomOut = new QPushButton(uiText("缩小"), this);
    zoomOut->setObjectName("cmdZoomOut");
    auto* zoomIn = new QPushButton(uiText("放大"), this);
    zoomIn->setObjectName("cmdZoomIn");
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("sldReplay");
    // The range runs from zero to the segment count, capped at 2^30 so the cast to int cannot
    // overflow. Starting at the maximum shows the whole job.
    slider_->setRange(0, static_cast<int>(std::min<std::size_t>(est_.Segments.size(), 1u << 30)));
    slider_->setValue(slider_->maximum());
    position_ = new QLabel(this);
    position_->setObjectName("lblReplay");
    position_->setMinimumWidth(160);
    row->addWidget(zoomOut);
    row->addWidget(zoomIn);
    row->addWidget(slider_, 1);
    row->addWidget(position_);
    layout->addLayout(row);

    connect(zoomIn, &QPushButton::clicked, this, [this] { zoom(1.5); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoom(1.0 / 1.5); });
    // Every value change, whether dragged or set from code, renders the image again.
    connect(slider_, &QSlider::valueChanged, this, [this] { redraw(); });
    resize(820, 640);
    // Draws once here, so the picture and the position label are filled before the window is first
    // shown.
    redraw();
}

void JobPreviewWindow::zoom(double factor) {
    // Scales the width, rounds it and clamps it to 200..12000 px. For example, 760 × 1.5 gives
    // 1140, and 760 / 1.5 = 506.67 rounds to 507. Repeated zooming in from 760 stops at 12000
    // after six steps.
    width_ = std::clamp(static_cast<int>(std::lround(width_ * factor)), 200, 12000);
    redraw();
}

void JobPreviewWindow::redraw() {
    PreviewOptions options;
    options.WidthPx = width_;
    // The height cap is at least 4000 px and grows to four times the width for wide zooms.
    options.MaxHeightPx = std::max(4000, width_ * 4);
    options.Segments = static_cast<std::size_t>(slider_->value());
    const QImage image = renderJobPreview(est_, options);
    picture_->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget, so the label takes the image's size and the area
    // scrolls across the whole picture.
    picture_->resize(image.size());
    // Time elapsed up to the replayed segment.
    double elapsed = 0.0;
    // The loop checks both bounds, so a slider value past the segment list just sums every
    // segment.
    for (std::size_t i = 0; i < options.Segments && i < est_.Segments.size(); ++i)
        elapsed += est_.Segments[i].Seconds;
    position_->setText(QStringLiteral("%1 / %2").arg(clock(elapsed), clock(est_.Seconds)));
}

void attachJobPreview(ActionSet& actions, Workspace& ws, Host& host, QWidget* parent) {
    // The lambda keeps references to the workspace and host, so both must outlive the action's
    // connection.
    actions.onTriggered(ActionId::JobPreview, parent, [&ws, &host, parent] {
        // As the output dialog opens: every layer output, no pauses.
        LayerTable layers = ws.Layers;
        // Only entries below the idle-travel entry change. Density is cleared for the cutting
        // range, below FirstEngravingEntry, and LaserOnLead for the engraving range.
        for (int l = 0; l < IdleTravelEntry; ++l) {
            LayerParams& p = layers[static_cast<std::size_t>(l)];
            p.NoOutput = 0;
            if (l < FirstEngravingEntry)
                p.Density = 0;
            else
                p.LaserOnLead = 0;
        }
        // The same whole-drawing filter chooses both the shapes and the reference corner.
        CompileRequest request{ws.Doc,
                               ws.Tree,
                               layers,
                               ws.Config,
                               WholeDrawingFilter,
                               jobReferenceCorner(ws.Doc, WholeDrawingFilter)};
        const CompileResult r = compileJob(request, hostCompileHooks(host));
        // A cancelled compile closes nothing and shows no message.
        if (r.Cancelled) return;
        if (!r.ok()) {
            host.message(r.Error, MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
        // Parented to `parent` but not modal; WA_DeleteOnClose frees the window and its estimate
        // when it is closed.
        auto* preview = new JobPreviewWindow(traceJob(r.Bytes, ws.Config), parent);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
    });
}

}  // namespace lasmira
