/*
 * Holds the ruler calibration dialog, the tool colour dialog and the small editor for text
 * annotations. The calibration dialog divides a typed physical length by the pixel length of the
 * ruler, which is element 0 of the view's manager, and Apply passes the resulting record to the
 * view. Ruler files travel through the same fields in both directions. The colour dialog works
 * purely on table indexes and leaves it to the caller to use them. The editor finds its annotation
 * again by id when it finishes and then deletes itself.
 */
#include "imaging/document/measure_dialogs.h"

#include "imaging/document/image_view.h"
#include "imaging/document/imaging_strings.h"
#include "imaging/measure/gvl_ruler.h"
#include "imaging/measure/gvl_shapes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace imaging::document {

using namespace imaging::measure;

CRulerSettingDlg::CRulerSettingDlg(CZqFreeView* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setWindowTitle(uiText(str::RulerSetting));
    // Non-modal, so the ruler on the image can still be dragged while the dialog is open.
    setModal(false);
    auto* top = new QVBoxLayout(this);

    auto* results = new QGroupBox(uiText(str::DemarcateResults));
    auto* rg = new QGridLayout(results);
    m_xRuler = new QLineEdit;
    m_yRuler = new QLineEdit;
    m_xRuler->setReadOnly(true);
    m_yRuler->setReadOnly(true);
    m_xScaleUnit = new QLabel;
    m_yScaleUnit = new QLabel;
    rg->addWidget(new QLabel(uiText(str::XRuler)), 0, 0);
    rg->addWidget(m_xRuler, 0, 1);
    rg->addWidget(m_xScaleUnit, 0, 2);
    rg->addWidget(new QLabel(uiText(str::YRuler)), 1, 0);
    rg->addWidget(m_yRuler, 1, 1);
    rg->addWidget(m_yScaleUnit, 1, 2);
    top->addWidget(results);

    auto* physical = new QGroupBox(uiText(str::PhysicalRuler));
    auto* pg = new QGridLayout(physical);
    m_unit = new QComboBox;
    // The items follow UnitNames, so the combo index doubles as the unit number stored in the
    // calibration record and used to pick from UnitScaleLabels.
    for (const char* u : UnitNames)
        m_unit->addItem(QString::fromLatin1(u));
    m_xLength = new QLineEdit(QStringLiteral("10.00000"));
    m_yLength = new QLineEdit(QStringLiteral("10.00000"));
    m_xLength->setMaxLength(255);
    m_yLength->setMaxLength(255);
    m_xLengthUnit = new QLabel;
    m_yLengthUnit = new QLabel;
    pg->addWidget(new QLabel(uiText(str::Unit)), 0, 0);
    pg->addWidget(m_unit, 0, 1);
    pg->addWidget(new QLabel(uiText(str::XLength)), 1, 0);
    pg->addWidget(m_xLength, 1, 1);
    pg->addWidget(m_xLengthUnit, 1, 2);
    pg->addWidget(new QLabel(uiText(str::YLength)), 2, 0);
    pg->addWidget(m_yLength, 2, 1);
    pg->addWidget(m_yLengthUnit, 2, 2);
    top->addWidget(physical);

    auto* image = new QGroupBox(uiText(str::ImageRuler));
    auto* ig = new QGridLayout(image);
    // The order must match the value array in UpdatePixelControls. Three label and field pairs go
    // in each row, so i = 4 (Y end) lands in row 1, columns 2 and 3.
    const quint32 names[6] = {str::XStart, str::XEnd, str::XLength, str::YStart, str::YEnd, str::YLength};
    for (int i = 0; i < 6; ++i) {
        m_pixel[i] = new QLineEdit;
        m_pixel[i]->setReadOnly(true);
        ig->addWidget(new QLabel(uiText(names[i])), i / 3, (i % 3) * 2);
        ig->addWidget(m_pixel[i], i / 3, (i % 3) * 2 + 1);
    }
    top->addWidget(image);

    auto* buttons = new QHBoxLayout;
    auto* saveAs = new QPushButton(uiText(str::SaveAsButton));
    auto* load = new QPushButton(uiText(str::LoadButton));
    auto* ok = new QPushButton(uiText(str::Ok));
    auto* cancel = new QPushButton(uiText(str::Cancel));
    ok->setDefault(true);
    buttons->addWidget(saveAs);
    buttons->addWidget(load);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(saveAs, &QPushButton::clicked, this, &CRulerSettingDlg::OnSaveAs);
    connect(load, &QPushButton::clicked, this, &CRulerSettingDlg::OnLoad);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for typing only, not for setText, so code that fills these fields has to
    // call Refresh itself.
    connect(m_xLength, &QLineEdit::textEdited, this, &CRulerSettingDlg::PhysicalXEdited);
    connect(m_yLength, &QLineEdit::textEdited, this, &CRulerSettingDlg::PhysicalYEdited);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &CRulerSettingDlg::UnitChanged);
    // The combo chose its first entry before the signal was connected, so the unit labels are
    // filled by hand here.
    UnitChanged();
    Refresh();
}

QString CRulerSettingDlg::XScaleText() const { return m_xRuler->text(); }
QString CRulerSettingDlg::YScaleText() const { return m_yRuler->text(); }

void CRulerSettingDlg::SetPhysicalLengths(const QString& x, const QString& y)
{
    m_xLength->setText(x);
    m_yLength->setText(y);
    Refresh();
}

void CRulerSettingDlg::SetUnit(int unit) { m_unit->setCurrentIndex(unit); }

void CRulerSettingDlg::UnitChanged()
{
    // An empty selection is -1 and counts as unit 0, which keeps the array index valid. Changing
    // the unit only swaps labels; the typed lengths are not converted, so 25 um becomes 25 mm.
    const int u = std::max(0, m_unit->currentIndex());
    m_xScaleUnit->setText(QString::fromLatin1(UnitScaleLabels[static_cast<size_t>(u)]));
    m_yScaleUnit->setText(m_xScaleUnit->text());
    m_xLengthUnit->setText(unitName(u));
    m_yLengthUnit->setText(unitName(u));
}

// Gives the physical length of one pixel as text with eight decimals: 25 over 50 pixels is
// "0.50000000". Text without a leading number counts as 0, and a pixel length of 0 yields 0
// instead of a division by zero.
static QString scaleText(const QString& length, int pixels)
{
    const double v = leadingNumber(length).value_or(0.0);
    return QString::asprintf("%.8f", pixels != 0 ? v / pixels : 0.0);
}

// Takes the pixel lengths from the ruler as it now lies and recomputes both scales from the typed
// lengths. Without a ruler of two points the fields keep their contents.
void CRulerSettingDlg::Refresh()
{
    const CGVLShape* ruler = m_view->ElemMgr().At(0);
    if (!ruler || ruler->PointCount() < 2)
        return;
    // Point 0 is the end of the horizontal arm and point 1 the end of the vertical one, so the
    // start of each axis comes from the other point. With (220, 100) and (100, 180), x runs from
    // 100 to 220, 120 pixels, and y from 100 to 180, 80 pixels.
    const QPoint p0 = *ruler->GetPoint(0), p1 = *ruler->GetPoint(1);
    m_xEnd = p0.x();
    m_xStart = p1.x();
    m_xPixels = m_xEnd - m_xStart;
    m_yStart = p0.y();
    m_yEnd = p1.y();
    m_yPixels = m_yEnd - m_yStart;
    m_xRuler->setText(scaleText(m_xLength->text(), m_xPixels));
    m_yRuler->setText(scaleText(m_yLength->text(), m_yPixels));
    UpdatePixelControls();
}

void CRulerSettingDlg::UpdatePixelControls()
{
    const int v[6] = {m_xStart, m_xEnd, m_xPixels, m_yStart, m_yEnd, m_yPixels};
    for (int i = 0; i < 6; ++i)
        m_pixel[i]->setText(QString::number(v[i]));
}

void CRulerSettingDlg::PhysicalXEdited() { m_xRuler->setText(scaleText(m_xLength->text(), m_xPixels)); }
void CRulerSettingDlg::PhysicalYEdited() { m_yRuler->setText(scaleText(m_yLength->text(), m_yPixels)); }

// Turns the fields into a calibration record and gives it to the view. An unusable length is first
// overwritten in its field, so the dialog shows what was really applied: "abc" with 25 in force
// becomes "25.00000".
void CRulerSettingDlg::Apply()
{
    const CalibrationRecord old = m_view->ElemMgr().Calibration();
    // A length that is no positive number would make every measurement 0: keep the one in force.
    for (auto [edit, fallback] : {std::pair{m_xLength, old.xLength}, std::pair{m_yLength, old.yLength}}) {
        const auto v = leadingNumber(edit->text());
        if (!v || *v <= 0)
            edit->setText(QString::asprintf("%.5f", fallback));
    }
    // Has to follow the correction above, because the scales read below are computed from the
    // length fields.
    Refresh();
    CalibrationRecord r;
    r.unit = std::max(0, m_unit->currentIndex());
    // Read back from the displayed text, so the calibration has exactly the eight decimals the
    // user sees.
    r.xScale = leadingNumber(m_xRuler->text()).value_or(old.xScale);
    r.yScale = leadingNumber(m_yRuler->text()).value_or(old.yScale);
    r.xLength = leadingNumber(m_xLength->text()).value_or(old.xLength);
    r.yLength = leadingNumber(m_yLength->text()).value_or(old.yLength);
    m_view->ApplyCalibration(r);
}

// Opens the dialog over the middle of the view's window. The argument is the ruler visibility that
// done() puts back when the dialog closes.
void CRulerSettingDlg::ShowFor(bool rulerShown)
{
    m_viewRulerShown = rulerShown;
    Refresh();
    if (QWidget* w = m_view->window()) {
        // The final size must be known before the move, since the centre is worked out from
        // rect().
        adjustSize();
        move(w->geometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    // Visible while calibrating, whether or not the window manager activates us.
    m_view->ElemMgr().SetRulerShown(true);
    m_view->ImageWnd().update();
}

void CRulerSettingDlg::changeEvent(QEvent* e)
{
    // Coming back to the dialog shows the ruler again if it was switched off in the meantime. A
    // hidden dialog must not do this, hence the visibility test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        m_view->ElemMgr().SetRulerShown(true);
        m_view->ImageWnd().update();
    }
    QDialog::changeEvent(e);
}

// accept() and reject() both end here, and so does Escape, which QDialog turns into a reject.
void CRulerSettingDlg::done(int r)
{
    // OK and Cancel both keep what was applied.
    Apply();
    QDialog::done(r);
    // Restored after the base class has hidden the dialog, so an activation change while closing
    // cannot leave the ruler switched on.
    m_view->ElemMgr().SetRulerShown(m_viewRulerShown);
    m_view->ImageWnd().update();
}

// Most faults name the line of the file where reading stopped. Opening and writing faults have no
// line and use the detail text instead; no error gives an empty string.
QString CRulerSettingDlg::FaultText(const RulerFileResult& r)
{
    switch (r.error) {
    case RulerFileError::TooLarge: return uiText(str::RulerTooLarge);
    case RulerFileError::MissingLines: return uiText(str::RulerMissingLines).arg(r.line);
    case RulerFileError::LineTooLong: return uiText(str::RulerLineTooLong).arg(r.line);
    case RulerFileError::BadNumber: return uiText(str::RulerBadNumber).arg(r.line);
    case RulerFileError::BadScale: return uiText(str::RulerBadScale).arg(r.line);
    case RulerFileError::BadRuler: return uiText(str::RulerBadRuler).arg(r.line);
    case RulerFileError::BadUnit: return uiText(str::RulerBadUnit).arg(r.line);
    case RulerFileError::OpenFailed:
    case RulerFileError::WriteFailed: return r.detail;
    case RulerFileError::None: break;
    }
    return {};
}

bool CRulerSettingDlg::SaveTo(const QString& chosen)
{
    // The ruler may have moved since the last refresh, and the file holds its pixel positions
    // along with the scales.
    Refresh();
    const QString path = withRulerExtension(chosen);
    const RulerFile f = makeRulerFile(m_xRuler->text(), m_yRuler->text(), m_xLength->text(), m_yLength->text(),
                                      m_xPixels, m_yPixels, std::max(0, m_unit->currentIndex()));
    const RulerFileResult r = saveRulerFile(path, f);
    if (r.error != RulerFileError::None) {
        ShowWarning(this, uiText(str::RulerSaveFailed).arg(path, FaultText(r)));
        return false;
    }
    return true;
}

// Reads a ruler file and makes it the calibration in force. The file is parsed completely before a
// field is touched, so a faulty one leaves dialog, ruler and calibration as they were.
bool CRulerSettingDlg::LoadFrom(const QString& path)
{
    const RulerFileResult r = loadRulerFile(path);
    if (!r.file) {
        ShowWarning(this, uiText(str::RulerLoadFailed).arg(path, FaultText(r)));
        return false;
    }
    const RulerFile& f = *r.file;
    m_xRuler->setText(f.xScale);
    m_yRuler->setText(f.yScale);
    m_xLength->setText(f.xLength);
    m_yLength->setText(f.yLength);
    m_unit->setCurrentIndex(f.unit);
    // setCurrentIndex signals only when the index really changes; the direct call sets the labels
    // in either case.
    UnitChanged();
    if (auto* ruler = dynamic_cast<CGVLRuler*>(m_view->ElemMgr().At(0)))
        ruler->SetArms(QPoint(f.xEnd, f.yStart), QPoint(f.xStart, f.yEnd));
    // Needs the ruler in its new place. The scales are recomputed from length and pixels,
    // replacing the texts taken from the file: 12 over 120 pixels shows as "0.10000000".
    Refresh();
    Apply();
    return true;
}

void CRulerSettingDlg::OnSaveAs()
{
    const QString filter = uiText(str::RulerFilter) + QStringLiteral(";;*");
    const QString path =
        QFileDialog::getSaveFileName(this, uiText(str::SaveAsButton), rulerDataDir() + QStringLiteral("/*.rlr"), filter);
    // An empty path means the user cancelled the file dialog.
    if (!path.isEmpty())
        SaveTo(path);
}

void CRulerSettingDlg::OnLoad()
{
    const QString path =
        QFileDialog::getOpenFileName(this, uiText(str::LoadButton), rulerDataDir(), uiText(str::RulerFilter));
    if (!path.isEmpty())
        LoadFrom(path);
}

// ---------------------------------------------------------------- colours

CMeasureColorDlg::CMeasureColorDlg(const MeasureColors& colors, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(uiText(str::MeasureToolColor));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(uiText(str::ColorSetting));
    auto* form = new QFormLayout(group);
    // This order fixes the index of each combo box, and Colors() relies on it when it fills the
    // structure.
    const quint32 names[4] = {str::Coordinate, str::LineColor, str::Adjuster, str::TextColor};
    const uint32_t current[4] = {colors.coordinate, colors.line, colors.adjuster, colors.text};
    for (int i = 0; i < 4; ++i) {
        m_combo[i] = new QComboBox;
        for (int c = 0; c < static_cast<int>(ColorTable.size()); ++c) {
            QPixmap swatch(16, 16);
            swatch.fill(colorFromTable(static_cast<uint32_t>(c)));
            // The colour names are consecutive string ids, so they must stay in the order of
            // ColorTable. The colour value travels along as item data.
            m_combo[i]->addItem(QIcon(swatch), uiText(static_cast<quint32>(ColorNameStringBase + c)),
                                QVariant::fromValue(ColorTable[static_cast<size_t>(c)]));
        }
        // An index beyond the table falls back to the first colour.
        m_combo[i]->setCurrentIndex(static_cast<int>(current[i] < ColorTable.size() ? current[i] : 0));
        form->addRow(uiText(names[i]), m_combo[i]);
    }
    top->addWidget(group);
    auto* box = new QDialogButtonBox;
    box->addButton(uiText(str::Ok), QDialogButtonBox::AcceptRole);
    box->addButton(uiText(str::Cancel), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);
}

// Returns table indexes, not colour values.
MeasureColors CMeasureColorDlg::Colors() const
{
    auto idx = [this](int i) { return static_cast<uint32_t>(std::max(0, m_combo[i]->currentIndex())); };
    return {idx(0), idx(1), idx(2), idx(3)};
}

// ---------------------------------------------------------------- text editor

CGVLTextWnd::CGVLTextWnd(CZqFreeView* view, quint32 annotationId, QWidget* parent)
    : QFrame(parent), m_view(view), m_id(annotationId)
{
    setObjectName(QStringLiteral("CGVLTextWnd"));
    setWindowTitle(uiText(str::TextEditor));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setGeometry(0, 0, 230, 140);
    m_edit = new QPlainTextEdit(this);
    m_edit->setGeometry(10, 10, 210, 90);
    auto* ok = new QPushButton(uiText(str::Ok), this);
    ok->setGeometry(10, 110, 90, 20);
    auto* cancel = new QPushButton(uiText(str::Cancel), this);
    cancel->setGeometry(130, 110, 90, 20);
    connect(ok, &QPushButton::clicked, this, &CGVLTextWnd::Ok);
    connect(cancel, &QPushButton::clicked, this, &CGVLTextWnd::Cancel);
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    show();
    raise();
    m_edit->setFocus();
}

void CGVLTextWnd::Ok() { Finish(m_edit->toPlainText()); }
void CGVLTextWnd::Cancel() { Finish(QString()); }

void CGVLTextWnd::Finish(const QString& text)
{
    // The annotation may have been deleted while the editor was open.
    CGVLElemMgr& mgr = m_view->ElemMgr();
    // Searched by id, since a kept pointer could dangle and positions shift when an earlier
    // element is deleted. If the id is gone, the editor just closes.
    for (int i = 0; i < mgr.Count(); ++i) {
        if (mgr.At(i)->GetId() != m_id)
            continue;
        if (auto* t = dynamic_cast<CGVLText*>(mgr.At(i)))
            t->SetText(text);
        m_view->ImageWnd().update();
        // The loop index is the element's position in the manager.
        emit m_view->resultsChanged(i);
        break;
    }
    close();
    // Deletion is deferred because this runs inside the clicked signal of a button that the editor
    // owns.
    deleteLater();
}

} // namespace imaging::document
