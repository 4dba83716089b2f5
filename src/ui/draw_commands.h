// The Draw menu's tools in the window: the menu items and Toolbar4 buttons
// of line, rectangle, arc, circle and ellipse bound to the drawing tools,
// which run in the canvas's command session.
#pragma once

#include <QObject>
#include <functional>

#include "canvas/commands/drawing_tools.h"

namespace lasmira {

class ActionSet;
class Canvas;
class CurveService;

// What the drawing tools use of the window.
struct DrawParts {
    Canvas& canvas;
    ActionSet& actions;
    CurveService& curves;  // the geometry service
    // A shape was added (the caption's modified mark).
    std::function<void()> changed;
};

class DrawCommands : public QObject {
    Q_OBJECT
public:
    explicit DrawCommands(DrawParts parts, QObject* parent = nullptr);

    DrawingTools& tools() { return tools_; }

private:
    DrawParts p_;
    DrawingTools tools_;
};

}  // namespace lasmira
