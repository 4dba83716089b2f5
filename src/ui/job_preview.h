// The "预览" window: what the machine will do with the job the drawing
// compiles to, drawn from the compiled bytes (idle moves, cut moves coloured
// by speed, engraving sweeps), with zoom, a slider that replays the job in
// order, and the estimated time. Opened from the Operation menu.
#pragma once

#include <QDialog>

#include "job/job_trace.h"

class QLabel;
class QScrollArea;
class QSlider;

namespace lasmira {

class ActionSet;
class Host;
struct Workspace;

class JobPreviewWindow : public QDialog {
    Q_OBJECT
public:
    JobPreviewWindow(JobEstimate estimate, QWidget* parent = nullptr);

    const JobEstimate& estimate() const { return est_; }
    QSlider* slider() const { return slider_; }
    QLabel* picture() const { return picture_; }
    int zoomWidth() const { return width_; }
    void zoom(double factor);

private:
    void redraw();

    JobEstimate est_;
    QLabel* picture_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* position_ = nullptr;
    int width_ = 760;
};

// Binds the menu item: compiles the whole drawing as the output dialog
// would (every layer output, no pauses) and shows the window; a drawing
// that cannot be compiled shows the compiler's message instead.
void attachJobPreview(ActionSet& actions, Workspace& ws, Host& host, QWidget* parent);

// The estimate as the window shows it: "预计加工时间：0:02:33（空程 0:01:32，暂停 0 次）".
QString estimateText(const JobEstimate& est);

}  // namespace lasmira
