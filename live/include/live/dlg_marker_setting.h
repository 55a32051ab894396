#pragma once
// "Marker Setting": the marker colour from the colour list and the ruler,
// grid and circle units in pixels.

#include <QComboBox>
#include <QDialog>

class QSpinBox;

namespace live {

// The colour list control: the eight marker colours, each with its swatch.
class CColorListBox : public QComboBox {
    Q_OBJECT
public:
    explicit CColorListBox(QWidget *parent = nullptr);
    static QColor colourOf(int index);
};

class CDlgMarkerSetting : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMarkerSetting(QWidget *parent = nullptr);
    void accept() override;

    CColorListBox *colours() const { return colours_; }
    QSpinBox *rulerUnit() const { return ruler_; }
    QSpinBox *gridUnit() const { return grid_; }
    QSpinBox *circleUnit() const { return circle_; }

private:
    CColorListBox *colours_;
    QSpinBox *ruler_, *grid_, *circle_;
};

} // namespace live
