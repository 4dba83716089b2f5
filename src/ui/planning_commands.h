// The main window's side of grouping, shielding, smoothing and engraving
// objects: "群组" (Ctrl+G, tool-bar key "Group"), "屏蔽层"/"撤销屏蔽" (also in
// the "CLayer" pop-up), "多段线圆滑" ("Smooth"), the three items of
// "生成雕刻对象" (the window pops it up from "Engraving"), "删除雕刻对象"
// ("UnEngraving"), the three items of "雕刻层选择" (popped up from "ELayer")
// and the view command "雕刻对象" (F7).
#pragma once

#include <QObject>

#include "planning/engraving.h"

namespace lasmira {

class ActionSet;
class Canvas;
class CanvasWidget;
class GeometryService;

// What the commands use of the window.
struct PlanningParts {
    Workspace& ws;
    Canvas& canvas;
    ActionSet& actions;
    GeometryService& geometry;   // scan lines
    Host& host;                  // "请选定雕刻对象"
    CanvasWidget& canvasWidget;  // paints scan lines and bitmap rows (F7)
};

class PlanningCommands : public QObject {
    Q_OBJECT
public:
    PlanningCommands(const PlanningParts& parts, QObject* parent);

    void group();
    void shield();    // MainWindow::Shield_Layer
    void unshield();  // MainWindow::Unshield_Layer
    void smooth();
    void createEngraving(int entry);  // layer table entry 8..10
    void deleteEngraving();
    void moveEngraving(int entry);  // layer table entry 8..10
    void showEngraving();           // F7

private:
    void wire();
    bool idle() const;
    ScanLineBuilder scanLineBuilder() const;

    PlanningParts p_;
};

}  // namespace lasmira
