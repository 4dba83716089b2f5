/*
 * Connects the menu and tool-bar actions for grouping, shielding, smoothing and engraving objects
 * to commands that hand the work to the planning functions on the workspace, then adjust the
 * selection or repaint the canvas. Every command except the F7 view returns at once unless the
 * canvas state is idle. Creating and viewing engraving objects get their scan lines through a
 * builder that forwards to the geometry service. The pixel runs they produce are painted on the
 * canvas widget, sized by its height.
 */
#include "ui/planning_commands.h"

#include "canvas/canvas.h"
#include "geometry/geometry_service.h"
#include "planning/grouping.h"
#include "planning/manual_order.h"
#include "planning/smoothing.h"
#include "ui/actions.h"
#include "ui/canvas_widget.h"

namespace lasmira {

PlanningCommands::PlanningCommands(const PlanningParts& parts, QObject* parent)
    : QObject(parent), p_(parts) {
    // Wired at construction, so every action reaches these commands as soon as the object exists.
    wire();
}

void PlanningCommands::wire() {
    ActionSet& actions = p_.actions;
    actions.bind(ActionId::Group, ActionId::ButtonGroup, this, [this] { group(); });
    actions.onTriggered(ActionId::Shield, this, [this] { shield(); });
    actions.onTriggered(ActionId::CuttingLayerShield, this, [this] { shield(); });
    actions.onTriggered(ActionId::Unshield, this, [this] { unshield(); });
    actions.onTriggered(ActionId::CuttingLayerUnshield, this, [this] { unshield(); });
    actions.bind(ActionId::Smooth, ActionId::ButtonSmooth, this, [this] { smooth(); });
    actions.bind(ActionId::DeleteEngraving, ActionId::ButtonDeleteEngraving, this,
                 [this] { deleteEngraving(); });
    actions.onTriggered(ActionId::ViewEngraving, this, [this] { showEngraving(); });
    // Item i (0..2) of both pop-ups maps to layer table entry 8 + i; the third "生成雕刻对象" item, for
    // example, calls createEngraving(10).
    for (int i = 0; i < 3; ++i) {
        actions.onTriggered(nth(ActionId::CreateEngraving0, i), this,
                            [this, i] { createEngraving(8 + i); });
        actions.onTriggered(nth(ActionId::EngravingLayer0, i), this,
                            [this, i] { moveEngraving(8 + i); });
    }
}

bool PlanningCommands::idle() const { return p_.canvas.state().idle(); }

ScanLineBuilder PlanningCommands::scanLineBuilder() const {
    GeometryService& geo = p_.geometry;
    // The lambda keeps a reference to the geometry service, so a builder is usable only while that
    // service lives.
    return [&geo](std::vector<ScanLine>& lines, std::int32_t& top, EngraveObject& object,
                  const std::vector<Shape>& shapes,
                  double pitch) { geo.BuildScanLines(lines, top, object, shapes, pitch); };
}

void PlanningCommands::group() {
    if (!idle()) return;
    // The selection is cancelled only when the grouping function reports a change; otherwise it
    // stays as it was.
    if (groupSelection(p_.ws)) p_.canvas.CancelSelection();
}

void PlanningCommands::shield() {
    if (!idle()) return;
    if (shieldSelection(p_.ws)) p_.canvas.CancelSelection();
}

void PlanningCommands::unshield() {
    if (!idle()) return;
    // Unlike shield, a successful unshield clears the selection rather than cancelling it.
    if (unshieldSelection(p_.ws)) p_.canvas.ClearSelection();
}

void PlanningCommands::smooth() {
    if (!idle()) return;
    Document& d = p_.ws.Doc;
    p_.canvas.OrderSelection();
    // The list is the selection's entries after the first, taken after OrderSelection; with a
    // single entry the list is empty and nothing is smoothed.
    const std::vector<std::int32_t> list(d.Selection.begin() + 1, d.Selection.end());
    if (list.empty()) return;
    smoothShapes(d, list, smoothParamsOf(p_.ws.Config));
    // The selection stays; show the new outlines (and no start marker on a
    // shape that was smoothed away).
    p_.canvas.DrawAll();
    p_.canvas.ShowStartMarker();
}

void PlanningCommands::createEngraving(int entry) {
    if (!idle()) return;
    // Nothing leaves canvas and selection alone, Empty only clears the selection, Created also
    // paints the new object's scan-line runs.
    switch (createEngraveObject(p_.ws, entry, scanLineBuilder())) {
        case EngraveCreate::Nothing:
            return;
        case EngraveCreate::Empty:
            p_.canvas.ClearSelection();
            return;
        case EngraveCreate::Created: {
            p_.canvas.CancelSelection();
            const Document& d = p_.ws.Doc;
            std::vector<PixelRun> runs;
            // The new object is the last one in EngraveObjects; its runs use the pitch of the
            // chosen entry and the widget's height.
            appendScanLineRuns(d, d.EngraveObjects.back(), d.ScanLines, d.ScanLineTop,
                               engravePitch(p_.ws, entry), runs, p_.canvasWidget.height());
            p_.canvasWidget.drawRuns(runs);
            return;
        }
    }
}

void PlanningCommands::deleteEngraving() {
    if (!idle()) return;
    if (deleteSelectedEngraving(p_.ws, p_.host)) p_.canvas.CancelSelection();
}

void PlanningCommands::moveEngraving(int entry) {
    if (!idle()) return;
    if (moveEngravingToLayer(p_.ws, entry)) p_.canvas.CancelSelection();
}

void PlanningCommands::showEngraving() {
    // Runs without the idle check, so F7 paints the selected engraving's runs in any canvas state.
    p_.canvasWidget.drawRuns(
        selectedEngravingRuns(p_.ws, scanLineBuilder(), p_.canvasWidget.height()));
}

}  // namespace lasmira
