// The device panel on the side tab "操作" (Picture5): the "设备状态" frame
// (the device list ImageCombo2 and the status label Label4) on top, and below
// it two folding sections, "设备控制" (machine control) above "设备参数"
// (device parameters). The panel only lays them out; the device features fill
// the sections' frames and the list.
#pragma once

#include <QWidget>

#include "ui/image_list.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QToolButton;

namespace lasmira {

// The folding rule of the two sections, in twips. A section is open when
// taller than 3000 twips; the parameter section sits 100 twips below the
// control section; at least one section stays open.
struct SectionFold {
    static constexpr int ControlOpenTw = 3495;
    static constexpr int ParamsOpenTw = 3180;
    static constexpr int ClosedTw = 300;
    static constexpr int GapTw = 100;

    bool controlOpen = false;
    bool paramsOpen = false;

    int controlHeightTw() const { return controlOpen ? ControlOpenTw : ClosedTw; }
    int paramsHeightTw() const { return paramsOpen ? ParamsOpenTw : ClosedTw; }
    int paramsTopTw() const { return controlHeightTw() + GapTw; }
    bool paramsBelowPanel(int panelHeightTw) const {
        return paramsTopTw() + paramsHeightTw() > panelHeightTw;
    }

    // A left-button release on the "设备控制" header.
    void clickControl(int panelHeightTw);
    // A left-button release on the "设备参数" header.
    void clickParams(int panelHeightTw);
};

class DevicePanel : public QWidget {
    Q_OBJECT
public:
    DevicePanel(const ImageLists& images, double dpi, QWidget* parent = nullptr);

    // Window load: both headers are clicked once, the parameter section
    // first, from the design state (both closed). On a panel tall enough
    // both end open; otherwise the control section alone.
    void startState();

    const SectionFold& fold() const { return fold_; }
    QToolButton* controlHeader() const { return controlHeader_; }
    QToolButton* paramsHeader() const { return paramsHeader_; }
    QFrame* controlFrame() const { return controlBody_; }
    QFrame* paramsFrame() const { return paramsBody_; }
    QComboBox* imageCombo2() const { return combo_; }
    QLabel* label4() const { return label4_; }

    // Height of the "设备状态" frame above the sections, twips.
    static constexpr int StatusFrameTw = 900;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int panelHeightTw() const;
    void applyFold();

    const ImageLists& images_;
    double dpi_;
    SectionFold fold_;
    QGroupBox* statusFrame_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* label4_ = nullptr;
    QWidget* sections_ = nullptr;  // the folding sections, below the status frame
    QToolButton* controlHeader_ = nullptr;
    QToolButton* paramsHeader_ = nullptr;
    QFrame* controlBody_ = nullptr;
    QFrame* paramsBody_ = nullptr;
};

}  // namespace lasmira
