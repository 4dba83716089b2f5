#include "ui/session.h"

#include <QTimer>

#include "app/command_line.h"
#include "document/data_dir.h"
#include "document/layer_file.h"
#include "document/shipped_defaults.h"
#include "ui/main_window.h"

namespace lasmira {

Session::Session(std::filesystem::path dataDir, QSettings& recentStore) {
    ws_.DataDir = std::move(dataDir);
    window_ = std::make_unique<MainWindow>(ws_, geo_, recentStore);
}

Session::~Session() = default;

void Session::start(const std::optional<QString>& drawing, bool show) {
    // A fresh installation (or an empty file an earlier start left) gets the
    // shipped layer and settings files before either is read.
    ensureDataFiles(ws_.DataDir);
    readLayerFile(dataFile(ws_.DataDir, LayerFileName), ws_.Layers);
    ws_.Doc.SpeedFactor = 1.0;
    window_->windowLoad();
    if (show) window_->show();
    if (drawing) window_->FileOpen(*drawing);
    // Device discovery once the window is shown (a session that shows no
    // window talks to no port); the first timer tick probes the device.
    if (show) window_->ScanPorts();
    window_->timer1()->start();
}

}  // namespace lasmira

namespace lasmira {

void Session::receiveDrawing(const QString& path) {
    MainWindow& w = *window_;
    if (w.isMinimized()) w.showNormal();
    w.show();
    w.raise();
    w.activateWindow();
    if (path.isEmpty()) return;
    // The same rule as the command line: a native drawing, nothing else.
    if (const std::optional<QString> drawing = drawingFromCommandLine(path)) w.FileOpen(*drawing);
}

}  // namespace lasmira
