// The Settings menu's parameter commands: the cutting, engraving, general
// and system parameter dialogs, factory setup (login, the factory dialog,
// "保存") and factory restore. Colours and pens are rebuilt after a dialog
// that changed layer colours; otherwise the layer panel is reloaded from
// the table.
#pragma once

#include <QColor>
#include <QObject>
#include <QSettings>
#include <functional>
#include <optional>

#include "model/host.h"
#include "model/workspace.h"
#include "ui/layer_params_dialog.h"

class QDialog;
class QWidget;

namespace lasmira {

class ActionSet;
class DeviceLink;
class LayerPanel;

struct SettingsCommandParts {
    Workspace& ws;
    ActionSet& actions;
    LayerPanel& layerPanel;
    Host& host;
    // The per-user settings store (the factory password's digest lives there).
    QSettings& store;
    // The device link, null while no controller is attached.
    std::function<DeviceLink*()> link;
    QWidget* window;  // parent of the dialogs
    // Ends the program after a restore (the main window's close, which saves
    // the restored settings).
    std::function<void()> closeWindow;
};

class SettingsCommands : public QObject {
    Q_OBJECT
public:
    SettingsCommands(SettingsCommandParts parts, QObject* parent = nullptr);

    // Runs a dialog modally and returns its result; tests replace it to drive
    // the dialog (clicking its buttons) and return dialog.result().
    std::function<int(QDialog&)> runDialog;
    // The dialogs' validation messages (text, caption); tests record them.
    std::function<void(const QString& text, const QString& title)> dialogMessage;
    // The colour dialog of the cutting and engraving dialogs.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;

    // The menu commands.
    DialogOutcome cuttingParams();    // "切割参数(&C)..."
    DialogOutcome engravingParams();  // "雕刻参数(&E)..."
    bool generalParams();             // "综合参数(&I)..."
    bool systemParams();              // "系统参数(&R)..."
    void factorySetup();              // "出厂参数设置(&O)..."
    void factoryRestore();            // "出厂参数恢复(&T)"

private:
    DialogOutcome runLayerDialog(LayerDialogKind kind, bool nested);
    void afterLayerDialog(const DialogOutcome& outcome);
    void saveFactory();

    SettingsCommandParts p_;
};

}  // namespace lasmira
