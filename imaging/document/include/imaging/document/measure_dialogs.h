#pragma once
// Dialogs of the measurement tools: the calibration ruler setting, the tool
// colours and the editor of a text annotation.

#include "imaging/measure/measure_types.h"
#include "imaging/measure/ruler_file.h"

#include <QDialog>
#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace imaging::document {

class CZqFreeView;

class CRulerSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRulerSettingDlg(CZqFreeView* view, QWidget* parent);

    // Centres and shows the dialog; rulerShown is the view's flag, restored on close.
    void ShowFor(bool rulerShown);
    // Reads the ruler element and recomputes the scales.
    void Refresh();
    // Refresh, then the calibration goes to this image and every open image.
    void Apply();
    // File operations without their dialogs; false after telling the user why.
    bool SaveTo(const QString& path);
    bool LoadFrom(const QString& path);
    // Text of a ruler file fault, for the message box.
    static QString FaultText(const measure::RulerFileResult& result);

    QString XScaleText() const;
    QString YScaleText() const;
    void SetPhysicalLengths(const QString& x, const QString& y);
    void SetUnit(int unit);

protected:
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void PhysicalXEdited();
    void PhysicalYEdited();
    void UnitChanged();
    void UpdatePixelControls();
    void OnSaveAs();
    void OnLoad();

    CZqFreeView* m_view;
    bool m_viewRulerShown = false;
    int m_xStart = 0, m_xEnd = 0, m_xPixels = 0, m_yStart = 0, m_yEnd = 0, m_yPixels = 0;
    QLineEdit* m_xRuler;
    QLineEdit* m_yRuler;
    QLabel* m_xScaleUnit;
    QLabel* m_yScaleUnit;
    QComboBox* m_unit;
    QLineEdit* m_xLength;
    QLineEdit* m_yLength;
    QLabel* m_xLengthUnit;
    QLabel* m_yLengthUnit;
    QLineEdit* m_pixel[6];
};

class CMeasureColorDlg : public QDialog {
    Q_OBJECT
public:
    CMeasureColorDlg(const measure::MeasureColors& colors, QWidget* parent);
    measure::MeasureColors Colors() const;

private:
    QComboBox* m_combo[4];
};

// The editor of a new text annotation, a child of the view.
class CGVLTextWnd : public QFrame {
    Q_OBJECT
public:
    CGVLTextWnd(CZqFreeView* view, quint32 annotationId, QWidget* parent);
    QPlainTextEdit* Edit() const { return m_edit; }
    void Ok();
    void Cancel();

private:
    void Finish(const QString& text);
    CZqFreeView* m_view;
    quint32 m_id;
    QPlainTextEdit* m_edit;
};

} // namespace imaging::document
