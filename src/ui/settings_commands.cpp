/*
 * Wires the Settings menu actions to the parameter dialogs and the factory routines, which all
 * share the workspace, host, store and device link held in the parts struct. Every dialog goes
 * through the replaceable runDialog hook, which defaults to QDialog::exec. The cutting and
 * engraving dialogs can open each other one level deep, and factory setup loops over its own
 * dialog, running whichever parameter command it asks for. Factory save and restore write to the
 * data folder first, then push the device and system parameters to the controller and report one
 * combined result.
 */
#include "ui/settings_commands.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>

#include "app/factory_password.h"
#include "device/param_transfer.h"
#include "document/factory_file.h"
#include "document/layer_file.h"
#include "ui/actions.h"
#include "ui/factory_dialogs.h"
#include "ui/general_params_dialog.h"
#include "ui/layer_panel.h"
#include "ui/system_params_dialog.h"

namespace lasmira {

namespace {

constexpr const char* RestoreQuestion = "确定要恢复出厂参数值吗？";
constexpr const char* RestoreFailed = "出厂参数恢复失败。";
constexpr const char* RestoreDone = "出厂参数已经恢复，请重新启动软件。";
constexpr const char* SetupDone = "出厂参数设置完成。";
constexpr const char* SetupFailed = "出厂参数设置失败。";

}  // namespace

SettingsCommands::SettingsCommands(SettingsCommandParts parts, QObject* parent)
    : QObject(parent), p_(std::move(parts)) {
    // By default a real modal loop runs; its return code is compared against each dialog's own
    // result constants.
    runDialog = [](QDialog& d) { return d.exec(); };
    ActionSet& a = p_.actions;
    a.onTriggered(ActionId::SetCutting, this, [this] { cuttingParams(); });
    a.onTriggered(ActionId::SetEngraving, this, [this] { engravingParams(); });
    a.onTriggered(ActionId::SetGeneral, this, [this] { generalParams(); });
    a.onTriggered(ActionId::SetSystem, this, [this] { systemParams(); });
    a.onTriggered(ActionId::SetFactory, this, [this] { factorySetup(); });
    a.onTriggered(ActionId::SetFactoryRestore, this, [this] { factoryRestore(); });
}

DialogOutcome SettingsCommands::runLayerDialog(LayerDialogKind kind, bool nested) {
    LayerParamsDialog d(kind, p_.ws, p_.window);
    if (dialogMessage) d.message = dialogMessage;
    if (chooseColor) d.chooseColor = chooseColor;
    // A dialog opened from the other one has its switch button disabled, so the recursion below
    // goes at most one level deep: Cutting can open Engraving, but that Engraving cannot open
    // Cutting again.
    d.setSwitchEnabled(!nested);
    // The switch button closes the dialog; the other one runs, then this one
    // again with what was typed so far.
    while (runDialog(d) == LayerParamsDialog::SwitchResult) {
        const LayerDialogKind other = kind == LayerDialogKind::Cutting ? LayerDialogKind::Engraving
                                                                       : LayerDialogKind::Cutting;
        // The nested dialog's outcome is handed to this one before it reopens; the loop ends on
        // any result other than the switch.
        d.otherClosed(runLayerDialog(other, true));
    }
    return d.outcome();
}

void SettingsCommands::afterLayerDialog(const DialogOutcome& outcome) {
    // Colours and pens are rebuilt when the dialog reports changed colours or the workspace flag
    // reads 2; any other outcome only refreshes the panel rows from the table. The flag is then
    // cleared, so the next dialog starts from 0.
    if (outcome.coloursChanged || p_.ws.ColorChanged == 2)
        p_.layerPanel.LoadColor();
    else
        p_.layerPanel.refreshFromTable();
    p_.ws.ColorChanged = 0;
}

DialogOutcome SettingsCommands::cuttingParams() {
    // The outcome is returned only after the layer panel has been updated from it.
    const DialogOutcome o = runLayerDialog(LayerDialogKind::Cutting, false);
    afterLayerDialog(o);
    return o;
}

DialogOutcome SettingsCommands::engravingParams() {
    const DialogOutcome o = runLayerDialog(LayerDialogKind::Engraving, false);
    afterLayerDialog(o);
    return o;
}

bool SettingsCommands::generalParams() {
    GeneralParamsDialog d(p_.ws.Config, p_.window);
    if (dialogMessage) d.message = dialogMessage;
    // True only for Accepted; closing or cancelling gives false.
    return runDialog(d) == QDialog::Accepted;
}

bool SettingsCommands::systemParams() {
    SystemParamsDialog d(p_.ws.Config, p_.window);
    if (dialogMessage) d.message = dialogMessage;
    // Without a controller the failure is shown and the dialog edits the
    // values in memory all the same.
    d.load([this](Settings& s) {
        // The link is fetched at the moment of reading and again at the moment of sending, so a
        // controller attached or lost while the dialog is open is seen by the send.
        ReadSystemParams(p_.link ? p_.link() : nullptr, s, p_.host, Report::Failures);
    });
    d.sendToController = [this](const Settings& s) {
        WriteSystemParams(p_.link ? p_.link() : nullptr, s, p_.host, Report::Failures);
    };
    return runDialog(d) == QDialog::Accepted;
}

void SettingsCommands::factorySetup() {
    {
        // The login dialog lives in its own scope, so it is destroyed before the factory dialog
        // opens; any result but a successful login ends the command.
        LoginDialog login(
            [this](const QString& typed) { return checkFactoryPassword(p_.store, typed); },
            p_.window);
        if (dialogMessage) login.message = dialogMessage;
        runDialog(login);
        if (!login.LoginSucceeded()) return;
    }
    FactoryDialog f(p_.window);
    f.save = [this] { saveFactory(); };
    // A parameter button closes the factory dialog; its dialog runs, then
    // the factory dialog shows again (the tick and everything else kept).
    while (runDialog(f) == FactoryDialog::OpenResult) {
        // Device and serial settings are reached through their menu actions; the others go through
        // this object's own commands, which for cutting and engraving also update the layer panel.
        switch (f.requested()) {
            case FactoryDialog::Opens::Device:
                p_.actions[ActionId::SetDevice]->trigger();
                break;
            case FactoryDialog::Opens::System:
                systemParams();
                break;
            case FactoryDialog::Opens::Cutting:
                cuttingParams();
                break;
            case FactoryDialog::Opens::Engraving:
                engravingParams();
                break;
            case FactoryDialog::Opens::General:
                generalParams();
                break;
            case FactoryDialog::Opens::Serial:
                p_.actions[ActionId::FileSerial]->trigger();
                break;
        }
    }
    // Colours are rebuilt once more if any dialog run from the loop left the workspace flag set,
    // and the flag is then cleared.
    if (p_.ws.ColorChanged != 0) p_.layerPanel.LoadColor();
    p_.ws.ColorChanged = 0;
}

void SettingsCommands::saveFactory() {
    Workspace& ws = p_.ws;
    DeviceLink* link = p_.link ? p_.link() : nullptr;
    // Each step runs only if the one before succeeded. With no data folder, or a failed
    // factory-file write, both transfers are skipped; a failed device transfer skips the system
    // one. A transfer counts as done when it returns 0.
    bool ok =
        !ws.DataDir.empty() && writeFactoryFile(ws.DataDir / FactoryFileName, ws.Layers, ws.Config);
    ok = ok && WriteDeviceParams(link, ws.Config, ws.Doc.SpeedFactor, p_.host, Report::Always) == 0;
    if (ok) {
        p_.host.processEvents();
        p_.host.processEvents();
        ok = WriteSystemParams(link, ws.Config, p_.host, Report::Always) == 0;
    }
    p_.host.message(ok ? SetupDone : SetupFailed, MessageButtons::Ok,
                    ok ? MessageIcon::Information : MessageIcon::Warning);
}

void SettingsCommands::factoryRestore() {
    Workspace& ws = p_.ws;
    Host& host = p_.host;
    // Anything but Yes returns before any value is touched.
    if (host.message(RestoreQuestion, MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return;
    // The whole copy is read and checked before anything changes: a missing,
    // short or damaged file leaves every value as it was.
    std::string why;
    const std::optional<FactoryValues> values =
        !ws.DataDir.empty() && factoryFileExists(ws.DataDir)
            ? readFactoryFile(ws.DataDir / FactoryFileName, why)
            : std::nullopt;
    if (!values) {
        host.message(RestoreFailed, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    applyFactoryValues(*values, ws.Layers, ws.Config);

    // The controller transfers; the layer file is written whatever they do,
    // so the restored values are whole on disk at the next start.
    DeviceLink* link = p_.link ? p_.link() : nullptr;
    bool sent = WriteDeviceParams(link, ws.Config, ws.Doc.SpeedFactor, host, Report::Silent) == 0;
    host.processEvents();
    writeLayerFile(ws.DataDir / LayerFileName, ws.Layers);
    host.processEvents();
    // The system transfer stands on the left of &&, so it runs even when the device transfer
    // failed; `sent` ends true only if both returned 0.
    sent = WriteSystemParams(link, ws.Config, host, Report::Silent) == 0 && sent;
    host.processEvents();
    // After a failed transfer the program keeps running, so the panel is rebuilt from the restored
    // values. On success it only reports and closes.
    if (!sent) {
        // The restored values stay in effect (and are saved at close).
        p_.layerPanel.LoadColor();
        host.message(RestoreFailed, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    host.message(RestoreDone, MessageButtons::Ok, MessageIcon::Information);
    // If closeWindow is empty, the program stays open after the message.
    if (p_.closeWindow) p_.closeWindow();
}

}  // namespace lasmira
