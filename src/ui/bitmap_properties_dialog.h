// The bitmap-properties dialog "位图属性": outline cut, negative or positive
// engraving, engraving and cutting layer, dithering, placed size (optionally in
// proportion) and lower-left corner of bitmap Doc.BitmapSelection[0].
// OK stores every field and recomputes the drawing extent; closing the
// dialog in any way clears BitmapSelection[0].
#pragma once

#include <QDialog>
#include <functional>

#include "model/drawing.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lasmira {

class BitmapPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // `recomputeExtent` sets Doc.DrawingExtent from the shapes and bitmaps
    // after OK (may be empty); `message` shows the dialog's warning (empty:
    // a message box over the dialog).
    BitmapPropertiesDialog(Document& doc, std::function<void()> recomputeExtent,
                           QWidget* parent = nullptr);

    // The bitmap the dialog edits (0 when BitmapSelection[0] named none).
    std::int32_t bitmapIndex() const { return index_; }

    std::function<void(const QString&)> message;

    // The text a number is shown with in the boxes (up to 15 significant
    // digits, no exponent for ordinary sizes).
    static QString numberText(double v);
    // The numeric value at the start of a text ("12.5mm" -> 12.5, "" -> 0).
    static double leadingNumber(const QString& text);

    void done(int result) override;

private:
    void buildControls();
    void showRecord();
    void widthTyped();
    void heightTyped();
    void checkPositive(QLineEdit* box);
    void store();

    Document& doc_;
    std::function<void()> recomputeExtent_;
    std::int32_t index_ = 0;

    QCheckBox* outlineCut_ = nullptr;            // Check1 外宽切割
    QRadioButton* negativeEngraving_ = nullptr;  // Option1 阴雕
    QRadioButton* positiveEngraving_ = nullptr;  // Option2 阳雕
    QComboBox* engravingLayer_ = nullptr;        // Combo2
    QComboBox* cuttingLayer_ = nullptr;          // Combo1
    QComboBox* dither_ = nullptr;                // ComboDither 网点方式
    QLineEdit* widthBox_ = nullptr;              // Text7
    QLineEdit* heightBox_ = nullptr;             // Text8
    QCheckBox* keepAspect_ = nullptr;            // Check2 按比例调整
    QLineEdit* leftBox_ = nullptr;               // Text1
    QLineEdit* bottomBox_ = nullptr;             // Text2
};

}  // namespace lasmira
