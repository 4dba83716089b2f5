#include "ui/session.h"

#include <QTimer>

#include "document/data_dir.h"
#include "document/layer_file.h"
#include "ui/main_window.h"

namespace lasmira {

Session::Session(std::filesystem::path dataDir, QSettings& recentStore) {
    ws_.DataDir = std::move(dataDir);
    window_ = std::make_unique<MainWindow>(ws_, geo_, recentStore);
}

Session::~Session() = default;

void Session::start(const std::optional<QString>& drawing, bool show) {
    readLayerFile(dataFile(ws_.DataDir, LayerFileName), ws_.Layers);
    ws_.Doc.SpeedFactor = 1.0;
    window_->windowLoad();
    if (show) window_->show();
    if (drawing) window_->FileOpen(*drawing);
    // Device discovery (serial port scan and controller probe) arrives with
    // the device link.
    window_->timer1()->start();
}

}  // namespace lasmira
