// The canvas's place in the window: the view and selection commands of the
// menus and the tool bar, the layer buttons, and what the canvas shows
// around itself (status panels, menu checks, button images, the tree's
// highlighted node).
#pragma once

class QLabel;
class QObject;
class QTreeView;
class QWidget;

namespace lasmira {

class ActionSet;
class Canvas;
class CanvasWidget;
class LayerPanel;
class ObjectTreeModel;
struct ImageLists;
struct Workspace;

// The parts of the window the canvas is wired to.
struct CanvasWiringParts {
    Workspace& ws;
    Canvas& canvas;
    CanvasWidget& widget;  // Picture1
    ActionSet& actions;
    LayerPanel& layerPanel;
    ImageLists& images;
    QWidget& tableOutline;  // Shape6
    QTreeView& tree;        // TreeView1
    ObjectTreeModel& treeModel;
    QLabel& selectionPanel;  // StatusBar1 panel 2
    QLabel& pointerPanel;    // StatusBar1 panel 3
    QObject& context;        // the connections live as long as it
};

void wireCanvas(const CanvasWiringParts& parts);

}  // namespace lasmira
