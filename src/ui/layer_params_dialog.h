// The cutting parameters dialog "切割参数" (cutting layers 0..7 and idle
// travel) and the engraving parameters dialog "雕刻参数" (engraving layers
// 0..2 and idle travel): one form over a private copy of the layer table.
// A box left by the operator is checked and stored into the copy at once;
// "确定" copies the dialog's entries back into the table, "取消" drops the
// copy; "设为默认值" and "读取默认值" write and read the same entries of the
// layer file.
#pragma once

#include <QColor>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "model/layer_fields.h"
#include "model/workspace.h"
#include "ui/param_dialog.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lasmira {

enum class LayerDialogKind { Cutting, Engraving };

// What a parameter dialog did, for its caller: whether it was confirmed and
// whether layer colours changed (pens and swatches must be rebuilt).
struct DialogOutcome {
    bool accepted = false;
    bool coloursChanged = false;
};

class LayerParamsDialog : public ParamDialog {
    Q_OBJECT
public:
    LayerParamsDialog(LayerDialogKind kind, Workspace& ws, QWidget* parent = nullptr);

    LayerDialogKind kind() const { return kind_; }
    // The table entries the dialog edits: 0..7 or 8..10, and 11.
    const std::vector<int>& entries() const { return entries_; }
    // The entry the layer list selects.
    int selectedEntry() const;
    const LayerTable& copy() const { return copy_; }
    DialogOutcome outcome() const { return outcome_; }

    // The colour dialog; returns nothing when cancelled.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;
    // The button that switches to the other dialog ("雕刻参数" / "切割参数")
    // closes this one with SwitchResult; its caller runs the other dialog
    // modally, hands its outcome to otherClosed and runs this one again with
    // everything typed so far. Disabled unless enabled (a dialog opened from
    // the other one does not switch back).
    static constexpr int SwitchResult = 2;
    void setSwitchEnabled(bool on);
    void otherClosed(const DialogOutcome& other);

    // The swatch was clicked.
    void chooseSwatchColor();
    // "设为默认值" and "读取默认值".
    void setAsDefault();
    void readDefaults();
    void switchToOther();

protected:
    QString leaveBox(QLineEdit* box) override;
    void confirm() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box {
        QLineEdit* edit;
        LayerField field;
        bool idle;  // edits entry 11
    };
    void build();
    void showEntry();
    void showIdle();
    void setSwatch(std::int32_t color);
    std::filesystem::path layerFile() const;
    const Box* boxOf(QLineEdit* edit) const;
    LayerParams& target(const Box& b);

    LayerDialogKind kind_;
    Workspace& ws_;
    std::vector<int> entries_;
    LayerTable copy_;
    DialogOutcome outcome_;
    std::vector<Box> boxes_;
    QComboBox* entryList_ = nullptr;  // Combo1
    QComboBox* modes_ = nullptr;      // Combo2
    QLabel* swatch_ = nullptr;        // Picture1
    QPushButton* switchButton_ = nullptr;
    QColor lastDialogColor_{Qt::black};
    int shownEntry_ = 0;
};

}  // namespace lasmira
