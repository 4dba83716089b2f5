// What the program holds from start-up to exit (the workspace, the geometry
// service, the main window) and the start-up sequence after the
// single-instance check.
#pragma once

#include <QSettings>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "geometry/geometry_service.h"
#include "model/workspace.h"

namespace lasmira {

class MainWindow;

class Session {
public:
    // `dataDir` holds the layer, settings and working files; `recentStore`
    // is the per-user store of the recent-file list.
    Session(std::filesystem::path dataDir, QSettings& recentStore);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up, in order: the shipped layer and settings files written into
    // the data folder where it lacks them, the layer file into the layer table (the window
    // load builds pens and swatches from it), the speed factor 1, the window
    // (load, then shown unless `show` is false), the drawing named on the
    // command line, device discovery (only with the window shown), the status
    // timer.
    void start(const std::optional<QString>& drawing, bool show = true);

    // A drawing handed over by a second start of the program: the window
    // comes to the front and opens it as File > Open would (asking about
    // unsaved changes first). Only a native drawing (the command-line rule)
    // is opened; an empty path only raises the window.
    void receiveDrawing(const QString& path);

    Workspace& workspace() { return ws_; }
    GeometryService& geometryService() { return geo_; }
    MainWindow& window() { return *window_; }

private:
    Workspace ws_;
    GeometryService geo_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace lasmira
