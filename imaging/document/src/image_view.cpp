/*
 * Holds an open picture with its measurements and carries every edit, save and close of it. Menu
 * commands and mouse events reach the view, which passes pixels to the image window and shapes to
 * the element manager, then reports changed results to the main frame by message. A few flags
 * (m_imageChanged, m_needsSaving, m_measurementsPresent, m_measuring) decide which questions are
 * asked and whether the mouse does anything. Saving builds BMP bytes in memory, and the JPEG path
 * loads those back from a work file. File-level globals link all views, so one calibration is
 * shared by every open image.
 */
#include "imaging/document/image_view.h"

#include "imaging/document/imaging_strings.h"
#include "imaging/document/measure_dialogs.h"
#include "imaging/export/compound_file.h"
#include "imaging/measure/gvl_shapes.h"
#include "imaging/ops/image_ops.h"

#include "app/settings.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/messages.h"
#include "platform/ui/strings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtEndian>

#include <opencv2/imgproc.hpp>

namespace imaging::document {

using namespace imaging::measure;
namespace ui = platform::ui;

QString uiText(quint32 id) { return ui::StringTable::instance().text(id); }

namespace {

// Every living view, added in the constructor and removed in the destructor. The pointers are not
// owned here.
QList<CZqFreeView*> g_views;
// While set, Ask returns this value instead of showing a box, and CloseSave stops before its file
// dialog. An empty value brings the questions back.
std::optional<bool> g_answer;
// A QPointer, so it reads as null once the template object is destroyed and the open functions
// below then return null.
QPointer<ui::DocTemplate> g_template;
// Numbers the titles of new documents. It only grows, so closing a document does not free its
// number.
int g_imageCounter = 0;

// Silences the boxes of ShowWarning only. Questions are governed separately by g_answer.
bool g_unattended = false;
QString g_lastWarning;

bool rightToLeft() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

// The rest of the view works on three channels. A picture that already has three is returned
// without copying, so the result shares pixels with the argument and a caller that needs its own
// must clone.
cv::Mat toBgr(const cv::Mat& m)
{
    cv::Mat out;
    if (m.channels() == 1)
        cv::cvtColor(m, out, cv::COLOR_GRAY2BGR);
    else if (m.channels() == 4)
        cv::cvtColor(m, out, cv::COLOR_BGRA2BGR);
    else
        out = m;
    return out;
}

} // namespace

void ShowWarning(QWidget* parent, const QString& text)
{
    // Recorded before the unattended test, so LastWarning gives the text even when no box was
    // shown.
    g_lastWarning = text;
    if (!g_unattended)
        QMessageBox::warning(parent, uiText(str::Error), text);
}

void SetUnattended(bool on) { g_unattended = on; }
const QString& LastWarning() { return g_lastWarning; }

// ---------------------------------------------------------------- undo

void UndoStack::Push(const cv::Mat& current)
{
    // When full, the oldest change after the original goes: the first slot
    // always holds the picture as it was opened, so undo can reach it.
    if (m_pos > Depth - 1) {
        // With a Depth of 4 and slots A B C D, B is dropped and the slots become A C D, leaving
        // the last one for the new picture. Slot 0 is never touched by the shift.
        for (int i = 1; i < Depth - 1; ++i)
            m_slots[static_cast<size_t>(i)] = std::move(m_slots[static_cast<size_t>(i + 1)]);
        // Moving out of an optional leaves it engaged, so the last slot has to be emptied
        // explicitly.
        m_slots[Depth - 1].reset();
        m_pos = Depth - 1;
    }
    // A new change ends the redo chain: everything at or above m_pos was kept for Redo and no
    // longer follows from the current picture.
    for (int i = m_pos; i < Depth; ++i)
        m_slots[static_cast<size_t>(i)].reset();
    // Assigning a cv::Mat shares its pixels, so without the clone a later edit in place would also
    // alter the saved state.
    m_slots[static_cast<size_t>(m_pos)] = current.clone();
    ++m_pos;
}

// Takes back the latest Push, for a change that did not happen after all. The current picture is
// not touched, and on an empty stack nothing happens.
void UndoStack::Cancel()
{
    if (m_pos == 0)
        return;
    --m_pos;
    m_slots[static_cast<size_t>(m_pos)].reset();
}

// Slots below m_pos hold older pictures, those from m_pos up hold newer ones. Undo swaps rather
// than copies: with m_pos 2 it steps to 1 and exchanges the current picture with slot 1, which
// then holds exactly what Redo needs.
void UndoStack::Undo(cv::Mat& current)
{
    if (!CanUndo())
        return;
    --m_pos;
    std::swap(current, *m_slots[static_cast<size_t>(m_pos)]);
}

// The mirror of Undo: the swap comes before the step, so the same slot is used and afterwards
// holds the older picture again.
void UndoStack::Redo(cv::Mat& current)
{
    if (!CanRedo())
        return;
    std::swap(current, *m_slots[static_cast<size_t>(m_pos)]);
    ++m_pos;
}

// ---------------------------------------------------------------- document

CZqFreeDoc::CZqFreeDoc(QObject* parent) : ui::Document(parent) {}

CZqFreeView* CZqFreeDoc::View() const { return qobject_cast<CZqFreeView*>(firstView()); }

// Gives an untitled picture a numbered title, such as the image title text followed by 3 for the
// third one. No path is set.
bool CZqFreeDoc::onNewDocument()
{
    ++g_imageCounter;
    setTitle(QStringLiteral("%1%2").arg(uiText(str::ImageTitle)).arg(g_imageCounter));
    return true;
}

bool CZqFreeDoc::onOpenDocument(const QString& path)
{
    CZqFreeView* view = View();
    QString error;
    if (!view || !view->Load(path, &error)) {
        ShowWarning(QApplication::activeWindow(), uiText(str::OpenFailed).arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    // Set only after a successful load, so a failed open never leaves the document carrying the
    // path.
    setPathName(path);
    return true;
}

bool CZqFreeDoc::saveModified()
{
    if (CZqFreeView* view = View())
        view->CloseSave();
    // Cancelling any question still closes the document.
    return true;
}

// ---------------------------------------------------------------- view

const QList<CZqFreeView*>& CZqFreeView::AllViews() { return g_views; }

void CZqFreeView::SetQuestionAnswer(std::optional<bool> yes) { g_answer = yes; }

CZqFreeView::CZqFreeView(ui::Document* doc, QWidget* parent) : ui::View(doc, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(false);
    m_wnd = new CImageWnd(this);
    m_scroll->setWidget(m_wnd);
    layout->addWidget(m_scroll);

    ElemMgr().Create(CreateCode::Ruler);
    // Must be read before this view is appended, or the list would never be empty and the view
    // could copy the calibration from itself.
    const bool first = g_views.isEmpty();
    // A new image starts with the calibration in use.
    if (!first) {
        const CalibrationRecord c = g_views.first()->ElemMgr().Calibration();
        ElemMgr().SetCalibration(c);
        m_wnd->Calibration() = c;
    }
    g_views.append(this);
    m_rulerDlg = new CRulerSettingDlg(this, this);
    // The dialog exists only from here on, so the inherited unit and lengths are filled in after
    // the element manager and the window already have the record.
    if (!first) {
        const CalibrationRecord& c = ElemMgr().Calibration();
        m_rulerDlg->SetUnit(c.unit);
        m_rulerDlg->SetPhysicalLengths(QString::asprintf("%.5f", c.xLength), QString::asprintf("%.5f", c.yLength));
    }
    RegisterCommands();
}

// ApplyCalibration walks g_views and dereferences each entry, so a view has to leave the list
// before it is gone.
CZqFreeView::~CZqFreeView() { g_views.removeAll(this); }

// Replaces the picture only when reading succeeds; on failure the old one stays and the reason
// goes to error, which may be null. Pixels are held as BGR whatever the file had, while bpp keeps
// the depth reported by the loader for the status bar.
bool CZqFreeView::Load(const QString& path, QString* error)
{
    cv::Mat picture;
    int bpp = 24;
    const int rc = imaging::ops::load(path.toStdString(), picture, &bpp);
    if (rc != imaging::ops::kOk) {
        if (error)
            *error = QString::fromUtf8(imaging::ops::resultText(rc));
        return false;
    }
    // Kept as the file has it, also under a right-to-left interface: Qt mirrors the layout
    // around the picture but not the picture's own painting, so no mirroring is needed to
    // show it the right way round, and none to write it back.
    m_wnd->SetPicture(toBgr(picture), bpp);
    m_wnd->SetFileName(path);
    UpdatePanes();
    return true;
}

void CZqFreeView::SetCapturedPicture(const cv::Mat& bgr)
{
    // toBgr may hand back the caller's own buffer, so the clone makes the view independent of what
    // the caller does with it next.
    m_wnd->SetPicture(toBgr(bgr).clone(), 24);
    Zoom(m_zoomIndex);
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
}

void CZqFreeView::onInitialUpdate()
{
    if (ui::ChildFrame* f = childFrame())
        f->showMaximized();
    UpdatePanes();
}

void CZqFreeView::onActivateView(bool activate)
{
    if (activate)
        UpdatePanes();
}

// Returns true only for Yes; closing the box any other way counts as No.
bool CZqFreeView::Ask(quint32 question) const
{
    if (g_answer)
        return *g_answer;
    // The close question warns and stays on top; the others are plain questions. No is the default.
    QMessageBox box(question == str::AskSaveImage ? QMessageBox::Warning : QMessageBox::Question, uiText(str::Hint),
                    uiText(question), QMessageBox::Yes | QMessageBox::No, const_cast<CZqFreeView*>(this));
    box.setDefaultButton(QMessageBox::No);
    if (question == str::AskSaveImage)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

void CZqFreeView::ShowError(const QString& text) const
{
    ShowWarning(const_cast<CZqFreeView*>(this), text);
}

// Tells both listeners of the signal and the main frame which result changed. For the results list
// -1 means rebuild and 3 means rewrite row 2, since positions start at 1. Without a main frame
// only the signal goes out.
void CZqFreeView::Notify(int position)
{
    emit resultsChanged(position);
    if (ui::MdiFrame* frame = ui::MdiFrame::instance())
        ui::postMessage(frame, ui::msg::ResultsRefresh, position);
}

void CZqFreeView::PushUndo() { m_undo.Push(m_wnd->Picture()); }

// Run after the pixels were replaced: it hands the picture to the window again, reapplies the
// current zoom to picture and shapes, and renews the status bar.
void CZqFreeView::PictureChanged()
{
    m_wnd->SetPicture(m_wnd->Picture(), m_wnd->BitsPerPixel());
    Zoom(m_zoomIndex);
    UpdatePanes();
}

// The operation runs on a copy, so a failing one leaves picture, undo stack and flags as they
// were.
void CZqFreeView::Transform(const std::function<int(cv::Mat&)>& op)
{
    cv::Mat work = m_wnd->Picture().clone();
    if (op(work) != imaging::ops::kOk)
        return;
    // Has to precede SetPicture, because it saves whatever picture the window holds at that
    // moment.
    PushUndo();
    m_wnd->SetPicture(work, m_wnd->BitsPerPixel());
    m_imageChanged = true;
    PictureChanged();
}

void CZqFreeView::Zoom(int index)
{
    // Both zoom tables are indexed with this value, so it is limited to their five steps; zooming
    // in at step 4 simply stays there.
    index = std::clamp(index, 0, 4);
    const int old = m_zoomIndex;
    // Read before the window changes size, since resizing the scrolled widget may make the scroll
    // bars clamp their values.
    const QPoint scroll(m_scroll->horizontalScrollBar()->value(), m_scroll->verticalScrollBar()->value());
    m_zoomIndex = index;
    ElemMgr().SetScale(ZoomTable[static_cast<size_t>(index)]);
    m_wnd->SetZoomPercent(ZoomPercents[static_cast<size_t>(index)]);
    // Ratio of the new scale to the old. If the new table entry is twice the old one, a scroll
    // offset of 100 becomes 200 and the same part of the picture stays at the top left. Reapplying
    // the current index gives 1 and keeps the offsets.
    const double f = double(ZoomTable[static_cast<size_t>(index)]) / ZoomTable[static_cast<size_t>(old)];
    m_scroll->horizontalScrollBar()->setValue(int(scroll.x() * f));
    m_scroll->verticalScrollBar()->setValue(int(scroll.y() * f));
    UpdatePanes();
}

// The status bar is shared by all documents, so a view that is not active must not write to it.
// This is why activation calls it again.
void CZqFreeView::UpdatePanes()
{
    ui::MdiFrame* frame = ui::MdiFrame::instance();
    if (!frame || frame->activeView() != this)
        return;
    // Panes are addressed by indicator id; one that the frame does not have is skipped.
    auto set = [frame](quint32 indicator, const QString& text) {
        const int i = frame->paneIndex(indicator);
        if (i >= 0)
            frame->setPaneText(i, text);
    };
    const cv::Mat& m = m_wnd->Picture();
    set(59406, QFileInfo(m_wnd->FileName()).fileName());
    if (QLabel* pane = frame->pane(frame->paneIndex(59406)))
        pane->setEnabled(!m_wnd->FileName().isEmpty());
    set(59404, rightToLeft() ? QStringLiteral("%1x%2").arg(m.rows).arg(m.cols)
                             : QStringLiteral("%1 x %2").arg(m.cols).arg(m.rows));
    set(59405, QStringLiteral("%1 bits").arg(m_wnd->BitsPerPixel()));
    set(59403, QStringLiteral("%1%").arg(m_wnd->ZoomPercent()));
    // Size as a 24-bit bitmap, whatever depth the bits pane shows: each row is rounded up to 4
    // bytes. With 101 columns, 303 bytes become 304, and 50 rows give 15200. The product is taken
    // in 64 bits so large pictures do not overflow.
    const qulonglong bytes = qulonglong(((m.cols * 24 + 31) / 32) * 4) * qulonglong(m.rows);
    set(59402, QStringLiteral("%1 bytes").arg(bytes));
}

// Tool shapes appear only while m_measuring is set, the same flag ImageMouse tests. Call it after
// changing m_toolMode or m_measuring, as nothing here updates the cursor by itself.
void CZqFreeView::UpdateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_measuring) {
        switch (m_toolMode) {
        case ToolMode::Line:
        case ToolMode::Brokenline:
        case ToolMode::Angle:
        case ToolMode::Rect:
        case ToolMode::Polygon:
        case ToolMode::Circle: shape = Qt::CrossCursor; break;
        case ToolMode::Text: shape = Qt::IBeamCursor; break;
        case ToolMode::Move: shape = Qt::SizeAllCursor; break;
        case ToolMode::DeleteOne: shape = Qt::PointingHandCursor; break;
        default: break;
        }
    }
    m_wnd->setCursor(shape);
}

void CZqFreeView::SetToolCommand(quint32 command)
{
    // Command to tool mode. The checked-state map in RegisterCommands repeats these pairs, so a
    // new tool belongs in both, in the command list there and in the checkable list of
    // buildImageMenus.
    static const std::pair<quint32, int> modes[] = {
        {cmd::Brokenline, ToolMode::Brokenline}, {cmd::Line, ToolMode::Line},   {cmd::Angle, ToolMode::Angle},
        {cmd::Rectangle, ToolMode::Rect},        {cmd::Round, ToolMode::Circle}, {cmd::Move, ToolMode::Move},
        {cmd::Text, ToolMode::Text},             {cmd::Polygon, ToolMode::Polygon}};
    for (auto [c, mode] : modes) {
        if (c != command)
            continue;
        m_toolMode = mode;
        // Choosing a tool already marks the image as changed and unsaved, even before anything is
        // drawn, so closing it will ask.
        m_measuring = m_measurementsPresent = m_imageChanged = m_needsSaving = true;
    }
    UpdateCursor();
}

// Passes mouse events to the element manager with the current tool mode. Events are ignored until
// a tool has been chosen, and so are points outside the image widget.
void CZqFreeView::ImageMouse(QEvent::Type type, QPoint p, Qt::MouseButtons)
{
    if (!m_measuring || !m_wnd->rect().contains(p))
        return;
    CGVLElemMgr& mgr = ElemMgr();
    const bool drawing = m_toolMode != ToolMode::None && m_toolMode != ToolMode::DeleteOne &&
                         m_toolMode != ToolMode::DeleteAll;
    switch (type) {
    case QEvent::MouseButtonPress:
        if (drawing)
            m_imageChanged = m_measurementsPresent = true;
        else if (m_toolMode == ToolMode::None)
            m_measurementsPresent = false;
        mgr.OnLButtonDown(0, m_toolMode, p.x(), p.y());
        break;
    case QEvent::MouseMove: {
        // A negative result is not reported here, so plain hovering does not rebuild the list on
        // each move. On release the result is passed on unfiltered, and -1 then does rebuild it.
        const int r = mgr.OnMouseMove(0, m_toolMode, p.x(), p.y());
        if (r >= 0)
            Notify(r);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const int r = mgr.OnLButtonUp(0, m_toolMode, p.x(), p.y());
        Notify(r);
        // Once the last measurement has been deleted the tool switches itself off, and later saves
        // no longer ask about measurements.
        if (m_toolMode == ToolMode::DeleteOne && mgr.MeasureCount() == 0) {
            m_toolMode = ToolMode::None;
            m_measurementsPresent = false;
            UpdateCursor();
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (m_toolMode == ToolMode::Brokenline || m_toolMode == ToolMode::Polygon)
            Notify(mgr.OnLButtonDblClk(0, m_toolMode, p.x(), p.y()));
        break;
    default: break;
    }
}

// At most one editor is open: an unfinished one is cancelled first. The editor receives the
// annotation's id rather than the reference.
void CZqFreeView::OpenTextEditor(CGVLText& text)
{
    if (m_textWnd)
        m_textWnd->Cancel();
    m_textWnd = new CGVLTextWnd(this, text.GetId(), this);
}

// A moved ruler goes through the dialog, which works out the scales from the ruler element before
// the calibration is handed on.
void CZqFreeView::OnRulerMoved()
{
    m_rulerDlg->Refresh();
    m_rulerDlg->Apply();
}

// Gives one record to every open view, this one included. The window and the element manager each
// keep a copy, so both are written.
void CZqFreeView::ApplyCalibration(const CalibrationRecord& record)
{
    for (CZqFreeView* v : g_views) {
        v->m_wnd->Calibration() = record;
        v->ElemMgr().SetCalibration(record);
        v->m_wnd->update();
        // Other dialogs follow the unit. This view's own dialog is skipped.
        if (v != this)
            v->m_rulerDlg->SetUnit(record.unit);
    }
    Notify(-1);
}

void CZqFreeView::ToggleRuler()
{
    m_rulerShown = !m_rulerShown;
    ElemMgr().SetRulerShown(m_rulerShown);
    // A visible ruler counts as something to burn in, so saving will ask. Hiding it leaves the
    // flag alone, as other measurements may still be there.
    if (m_rulerShown)
        m_measurementsPresent = true;
    m_wnd->update();
}

// No question is asked when ask is false or nothing has been measured. The tool and flag are reset
// even with an empty list; only answering No leaves everything unchanged.
void CZqFreeView::DeleteAll(bool ask)
{
    if (ElemMgr().MeasureCount() > 0 && ask && !Ask(str::AskDeleteAll))
        return;
    ElemMgr().DeleteAll();
    m_toolMode = ToolMode::None;
    m_measurementsPresent = false;
    UpdateCursor();
    Notify(-1);
}

// Falls back to the temp folder when there is no cache location, and creates the folder since it
// may not exist yet. The name is the same for all views, so the content is only good until the
// next JPEG save.
QString CZqFreeView::WorkFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/temp.bmp");
}

// Builds a complete 24-bit BMP in memory. The source is the bare measurement layer in layer-only
// mode, otherwise the picture, with the layer merged in when burn is set.
QByteArray CZqFreeView::BmpBytes(bool burn)
{
    const cv::Mat& m = m_wnd->Picture();
    const int w = m.cols, h = m.rows;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (120 + 31) /
    // 32 * 4 gives 16.
    const int stride = ((w * 24 + 31) / 32) * 4;
    const QImage layer = ElemMgr().RenderLayer(w, h, true);
    m_wnd->update();
    // A deep copy, so that merging does not draw the measurements into the window's own picture.
    QImage image = m_wnd->Display().copy();
    if (burn)
        CGVLElemMgr::MergeLayer(image, layer);
    const QImage& src = m_wnd->LayerOnly() ? layer : image;

    // 14 bytes of file header and 40 of info header come before the pixels. The zero fill also
    // supplies the row padding and the header fields not set below, where zero means uncompressed
    // and lets the image size be left out.
    QByteArray out(54 + qsizetype(stride) * h, '\0');
    char* d = out.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(static_cast<quint32>(out.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(w, d + 18);
    // A positive height declares the rows as stored bottom up, which the row loop has to match.
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    for (int y = 0; y < h; ++y) {
        const uchar* s = src.constScanLine(h - 1 - y); // bottom row first
        uchar* row = reinterpret_cast<uchar*>(d + 54 + qsizetype(stride) * y);
        for (int x = 0; x < w; ++x) {
            // The images hold red first while BMP stores blue first, so the outer two bytes trade
            // places.
            row[x * 3 + 0] = s[x * 3 + 2];
            row[x * 3 + 1] = s[x * 3 + 1];
            row[x * 3 + 2] = s[x * 3 + 0];
        }
    }
    return out;
}

// The file written and the path shown can differ: for a JPEG the user should read the chosen name,
// not that of the work file. An empty string from the writer means success.
bool CZqFreeView::WriteAtomically(const QString& file, const QString& shownPath, const QByteArray& bytes) const
{
    if (const QString why = exporting::writeFileAtomically(file, bytes); !why.isEmpty()) {
        ShowError(uiText(str::SaveFailed).arg(QDir::toNativeSeparators(shownPath), why));
        return false;
    }
    return true;
}

bool CZqFreeView::WriteBmp(const QString& path, bool burn)
{
    return WriteAtomically(path, path, BmpBytes(burn));
}

bool CZqFreeView::WriteJpeg(const QString& path, bool burn)
{
    // The BMP bytes go through the per-user work file, then the JPEG writer.
    const QString work = WorkFilePath();
    // A failure here has already been shown to the user, so the method just returns.
    if (!WriteAtomically(work, path, BmpBytes(burn)))
        return false;
    cv::Mat picture;
    int rc = imaging::ops::load(work.toStdString(), picture);
    if (rc == imaging::ops::kOk)
        rc = imaging::ops::save(path.toStdString(), picture, imaging::ops::FileFormat::Jpeg, 10);
    if (rc != imaging::ops::kOk) {
        ShowError(uiText(str::SaveFailed).arg(QDir::toNativeSeparators(path),
                                          QString::fromUtf8(imaging::ops::resultText(rc))));
        return false;
    }
    return true;
}

// The counter is shared by all views and advances on every call, even if the dialog is then
// cancelled. The first name is Image0001, and after Image9999 comes Image0000. The suffix is left
// for the callers to add.
QString CZqFreeView::DefaultSaveName() const
{
    static int counter = 0;
    counter = (counter + 1) % 10000;
    QString folder = AppSettings::instance().general.storage;
    if (folder.isEmpty())
        folder = AppSettings::defaultStorage();
    return QDir(folder).filePath(QStringLiteral("Image%1").arg(counter, 4, 10, QLatin1Char('0')));
}

// Filter 2 writes JPEG, any other value BMP. A failed write leaves the flags and names untouched.
bool CZqFreeView::SaveAsPath(const QString& path, int filter, bool burn)
{
    const bool ok = filter == 2 ? WriteJpeg(path, burn) : WriteBmp(path, burn);
    if (!ok)
        return false;
    m_needsSaving = false;
    // Only a picture without a file takes on the new path. Saving an opened file elsewhere writes
    // a copy, and the document stays tied to its original.
    if (m_wnd->FileName().isEmpty()) {
        m_wnd->SetFileName(path);
        document()->setPathName(path);
        document()->updateAllViews(nullptr);
    }
    UpdatePanes();
    return true;
}

void CZqFreeView::OnFileSave()
{
    const QString name = m_wnd->FileName();
    if (name.isEmpty()) {
        OnFileSaveAs();
        return;
    }
    const bool burn = m_measurementsPresent && Ask(str::AskSaveMeasurements);
    // The format follows the file's own suffix, lower-cased so that PHOTO.JPG matches. A picture
    // opened from a .png, for instance, ends in the message below.
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("jpg"))
        WriteJpeg(name, burn);
    else if (ext == QLatin1String("bmp"))
        WriteBmp(name, burn);
    else
        ShowError(uiText(str::NotSavedFormat)); // nothing is written: say so rather than seem to save
}

void CZqFreeView::OnFileSaveAs()
{
    const bool burn = m_measurementsPresent && Ask(str::AskSaveMeasurements);
    QString selected;
    const QStringList filters = uiText(str::SaveImageFilter).split(QStringLiteral(";;"));
    const QString path =
        QFileDialog::getSaveFileName(this, uiText(str::SaveFile), DefaultSaveName(), filters.join(";;"), &selected);
    if (path.isEmpty())
        return;
    // The second filter of the list is JPEG. Anything else, including a selection not found (index
    // -1), falls to BMP.
    const int filter = filters.indexOf(selected) == 1 ? 2 : 1;
    QString chosen = path;
    // A suffix typed by the user is kept. With none, "scan" becomes "scan.jpg" or "scan.bmp"
    // according to the filter.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += filter == 2 ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    SaveAsPath(chosen, filter, burn);
}

// Offers to save before closing, and only if the image is both changed and unsaved. Cancelling at
// any point simply returns. The write does not go through SaveAsPath, so the closing document
// takes no new name.
void CZqFreeView::CloseSave()
{
    if (!(m_imageChanged && m_needsSaving))
        return;
    if (!Ask(str::AskSaveImage))
        return;
    const bool burn = m_measurementsPresent && Ask(str::AskSaveMeasurements);
    if (g_answer) // unattended: no file dialog
        return;
    QString selected;
    const QStringList filters = uiText(str::LayerFilter).split(QStringLiteral(";;"));
    const QString path = QFileDialog::getSaveFileName(this, uiText(str::SaveFile), DefaultSaveName(),
                                                      filters.join(";;"), &selected);
    if (path.isEmpty())
        return;
    const int filter = filters.indexOf(selected) == 1 ? 2 : 1;
    QString chosen = path;
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += filter == 2 ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    if (filter == 2 ? WriteJpeg(chosen, burn) : WriteBmp(chosen, burn))
        m_needsSaving = false;
}

// Makes the measurements part of the pixels and drops them as objects, then leaves measuring mode.
void CZqFreeView::MeasureMerge()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const cv::Mat& m = m_wnd->Picture();
    // The layer must be rendered before DeleteAll below, which removes the elements it is drawn
    // from.
    const QImage layer = ElemMgr().RenderLayer(m.cols, m.rows, true);
    QImage image = m_wnd->Display().copy();
    CGVLElemMgr::MergeLayer(image, layer);
    m_wnd->SetPicture(fromQImage(image), 24);
    ElemMgr().DeleteAll();
    m_imageChanged = true;
    m_measurementsPresent = false;
    m_measuring = false;
    m_toolMode = ToolMode::None;
    UpdateCursor();
    PictureChanged();
    Notify(-1);
    QApplication::restoreOverrideCursor();
}

bool CZqFreeView::GenerateMeasureData(const QString& path, int filter)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Makes BmpBytes choose the layer alone. It has to be switched off again on failure too, or
    // later saves would write no picture; WriteJpeg and WriteBmp report errors by return value, so
    // the reset is reached.
    m_wnd->SetLayerOnly(true);
    const bool ok = filter == 2 ? WriteJpeg(path, false) : WriteBmp(path, false);
    m_wnd->SetLayerOnly(false);
    QApplication::restoreOverrideCursor();
    return ok;
}

// Handles a request to read the file again. If the document has no path or the file can't be
// loaded, the user is warned and the window closes; the message counts as handled either way.
bool CZqFreeView::event(QEvent* e)
{
    if (ui::asMessage(e, ui::msg::ReloadImage)) {
        QString error;
        const QString path = document() ? document()->pathName() : QString();
        if (path.isEmpty() || !Load(path, &error)) {
            ShowWarning(this, uiText(str::OpenFailed).arg(path, error));
            if (ui::ChildFrame* f = childFrame())
                f->close();
        }
        return true;
    }
    return ui::View::event(e);
}

// Binds each command to a handler and, where needed, to an update that sets its enabled or checked
// state. Called once from the constructor.
void CZqFreeView::RegisterCommands()
{
    onCommand(cmd::Save, [this] { OnFileSave(); });
    onCommand(cmd::SaveAs, [this] { OnFileSaveAs(); });
    onCommand(cmd::Undo, [this] {
        // Copying a cv::Mat copies only its header, so the swap in Undo exchanges headers and
        // moves no pixels.
        cv::Mat current = m_wnd->Picture();
        m_undo.Undo(current);
        m_wnd->SetPicture(current, m_wnd->BitsPerPixel());
        PictureChanged();
    });
    onUpdate(cmd::Undo, [this](ui::CommandUi& u) { u.enable(m_undo.CanUndo()); });
    onCommand(cmd::Redo, [this] {
        cv::Mat current = m_wnd->Picture();
        m_undo.Redo(current);
        m_wnd->SetPicture(current, m_wnd->BitsPerPixel());
        PictureChanged();
    });
    onUpdate(cmd::Redo, [this](ui::CommandUi& u) { u.enable(m_undo.CanRedo()); });
    onCommand(cmd::Copy, [this] { QGuiApplication::clipboard()->setImage(m_wnd->Display()); });
    onCommand(cmd::Mirror, [this] { Transform([](cv::Mat& m) { return imaging::ops::reverse(m); }); });
    onCommand(cmd::Flip, [this] { Transform([](cv::Mat& m) { return imaging::ops::flip(m); }); });
    // Angles are in hundredths of a degree, so 9000 is a quarter turn.
    onCommand(cmd::Rotate90, [this] { Transform([](cv::Mat& m) { return imaging::ops::rotate(m, 9000, true, 0); }); });
    onCommand(cmd::Rotate180, [this] { Transform([](cv::Mat& m) { return imaging::ops::rotate(m, 18000, true, 0); }); });
    onCommand(cmd::Rotate270, [this] { Transform([](cv::Mat& m) { return imaging::ops::rotate(m, 27000, true, 0); }); });
    onCommand(cmd::RotateAny, [this] {
        bool ok = false;
        // Accepts -360 to 360 with one decimal; 45.5 is passed on as 4550. Cancelling leaves ok
        // false and the picture unchanged.
        const double deg = QInputDialog::getDouble(this, uiText(str::AnyAngle), uiText(str::Degrees), 0, -360, 360, 1, &ok);
        if (ok)
            Transform([deg](cv::Mat& m) { return imaging::ops::rotate(m, int(deg * 100), true, 0xFFFFFF); });
    });
    onCommand(cmd::ZoomIn, [this] { Zoom(m_zoomIndex + 1); });
    onUpdate(cmd::ZoomIn, [this](ui::CommandUi& u) { u.enable(m_zoomIndex < 4); });
    onCommand(cmd::ZoomOut, [this] { Zoom(m_zoomIndex - 1); });
    onUpdate(cmd::ZoomOut, [this](ui::CommandUi& u) { u.enable(m_zoomIndex > 0); });
    onCommand(cmd::OneToOne, [this] { Zoom(2); });
    for (quint32 c : {cmd::Brokenline, cmd::Line, cmd::Angle, cmd::Rectangle, cmd::Round, cmd::Move, cmd::Text,
                      cmd::Polygon}) {
        onCommand(c, [this, c] { SetToolCommand(c); });
        // The mode alone is not enough: without m_measuring no tool is in effect and none is
        // checked. at() can't throw, as each c comes from the list above and has its entry in the
        // map.
        onUpdate(c, [this, c](ui::CommandUi& u) {
            static const std::map<quint32, int> modeOf = {
                {cmd::Brokenline, ToolMode::Brokenline}, {cmd::Line, ToolMode::Line},
                {cmd::Angle, ToolMode::Angle},           {cmd::Rectangle, ToolMode::Rect},
                {cmd::Round, ToolMode::Circle},          {cmd::Move, ToolMode::Move},
                {cmd::Text, ToolMode::Text},             {cmd::Polygon, ToolMode::Polygon}};
            u.setCheck(m_measuring && m_toolMode == modeOf.at(c));
        });
    }
    onCommand(cmd::DeleteOne, [this] {
        // With nothing to delete the tool is switched off rather than armed.
        m_toolMode = ElemMgr().MeasureCount() > 0 ? ToolMode::DeleteOne : ToolMode::None;
        UpdateCursor();
    });
    onCommand(cmd::DeleteAll, [this] { DeleteAll(true); });
    onCommand(cmd::Calibration, [this] {
        m_toolMode = ToolMode::Move;
        UpdateCursor();
        m_rulerDlg->ShowFor(m_rulerShown);
    });
    onCommand(cmd::MeasureToolSet, [this] {
        // The dialog starts from the current colours, and they change only when it is accepted.
        CMeasureColorDlg dlg(ElemMgr().Colors(), this);
        if (dlg.exec() == QDialog::Accepted) {
            ElemMgr().SetColors(dlg.Colors());
            m_wnd->update();
        }
    });
    onCommand(cmd::ShowRuler, [this] { ToggleRuler(); });
    onUpdate(cmd::ShowRuler, [this](ui::CommandUi& u) { u.setCheck(m_rulerShown); });
    onCommand(cmd::MeasureMerge, [this] { MeasureMerge(); });
    // The entry is enabled by the measurement count alone; the handler also needs both flags and
    // otherwise returns without a message.
    onCommand(cmd::GenerateMeasureData, [this] {
        if (!(m_measurementsPresent && m_imageChanged))
            return;
        QString selected;
        const QStringList filters = uiText(str::LayerFilter).split(QStringLiteral(";;"));
        QString path = QFileDialog::getSaveFileName(this, uiText(str::SaveFile), QStringLiteral("Image"),
                                                    filters.join(";;"), &selected);
        if (path.isEmpty())
            return;
        const int filter = filters.indexOf(selected) == 1 ? 2 : 1;
        if (QFileInfo(path).suffix().isEmpty())
            path += filter == 2 ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
        GenerateMeasureData(path, filter);
    });
    onUpdate(cmd::GenerateMeasureData, [this](ui::CommandUi& u) { u.enable(ElemMgr().MeasureCount() > 0); });
}

// ---------------------------------------------------------------- template

static void buildImageMenus(ui::MdiFrame& frame, QMenuBar* bar, QAction* before)
{
    // An id of 0 stands for a separator, the others for actions owned by the frame.
    auto add = [&frame](QMenu* m, std::initializer_list<quint32> ids) {
        for (quint32 id : ids) {
            if (id == 0)
                m->addSeparator();
            else
                m->addAction(frame.action(id));
        }
    };
    auto* image = new QMenu(uiText(str::MenuImage), bar);
    add(image, {cmd::Save, cmd::SaveAs, 0, cmd::Undo, cmd::Redo, cmd::Copy, 0, cmd::ZoomIn, cmd::ZoomOut,
                cmd::OneToOne});
    auto* transform = new QMenu(uiText(str::MenuTransformation), bar);
    add(transform, {cmd::Mirror, cmd::Flip, 0, cmd::Rotate90, cmd::Rotate180, cmd::Rotate270, cmd::RotateAny});
    auto* measure = new QMenu(uiText(str::MenuMeasure), bar);
    add(measure, {cmd::Move, 0, cmd::Line, cmd::Brokenline, cmd::Angle, cmd::Round, cmd::Rectangle, cmd::Polygon,
                  cmd::Text, 0, cmd::DeleteOne, cmd::DeleteAll, 0, cmd::Calibration, cmd::ShowRuler,
                  cmd::MeasureToolSet, 0, cmd::GenerateMeasureData});
    auto* exportMenu = measure->addMenu(uiText(str::MenuExport));
    add(exportMenu, {cmd::ExportExcel, cmd::ExportCsv});
    // These are the commands whose updates call setCheck. An action that is not checkable would
    // not show its mark.
    for (quint32 id : {cmd::Move, cmd::Line, cmd::Brokenline, cmd::Angle, cmd::Round, cmd::Rectangle, cmd::Polygon,
                       cmd::Text, cmd::ShowRuler})
        frame.action(id)->setCheckable(true);
    // Each menu goes directly before the same action, so they appear in the order of these calls.
    bar->insertMenu(before, image);
    bar->insertMenu(before, transform);
    bar->insertMenu(before, measure);
}

// Ties document and view classes together for the frame and remembers the template. Must run
// before OpenImageDocument or OpenPictureDocument, which return null without it.
ui::DocTemplate* RegisterImageTemplate(ui::MdiFrame& frame)
{
    auto* t = new ui::DocTemplate(
        208, [] { return new CZqFreeDoc; }, [](ui::Document* d) { return new CZqFreeView(d); }, {}, &frame);
    t->setMenuBuilder(buildImageMenus);
    t->setAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_S), cmd::Save},
                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), cmd::SaveAs},
                        {QKeySequence(Qt::CTRL | Qt::Key_Z), cmd::Undo},
                        {QKeySequence(Qt::CTRL | Qt::Key_Y), cmd::Redo},
                        {QKeySequence(Qt::CTRL | Qt::Key_C), cmd::Copy},
                        {QKeySequence(Qt::CTRL | Qt::Key_H), cmd::Mirror},
                        {QKeySequence(Qt::CTRL | Qt::Key_V), cmd::Flip},
                        {QKeySequence(Qt::CTRL | Qt::Key_R), cmd::RotateAny},
                        {QKeySequence(Qt::CTRL | Qt::Key_Plus), cmd::ZoomIn},
                        {QKeySequence(Qt::CTRL | Qt::Key_Minus), cmd::ZoomOut},
                        {QKeySequence(Qt::CTRL | Qt::Key_0), cmd::OneToOne}});
    frame.addDocTemplate(t);
    g_template = t;
    return t;
}

ui::DocTemplate* ImageTemplate() { return g_template; }

// A file that is already open is brought to the front, not read a second time, so its unsaved
// changes survive. Null when there is no template or opening yields no image document.
CZqFreeDoc* OpenImageDocument(const QString& path)
{
    if (!g_template)
        return nullptr;
    if (ui::MdiFrame* frame = ui::MdiFrame::instance())
        if (auto* open = qobject_cast<CZqFreeDoc*>(frame->findDocument(path))) {
            frame->activateDocument(open);
            return open;
        }
    return qobject_cast<CZqFreeDoc*>(g_template->openDocumentFile(path));
}

// Shows a picture that has no file. An empty one is refused before any document is created. As no
// file name is set, the first Save goes on to Save As.
CZqFreeDoc* OpenPictureDocument(const cv::Mat& bgr)
{
    if (!g_template || bgr.empty())
        return nullptr;
    auto* doc = qobject_cast<CZqFreeDoc*>(g_template->openDocumentFile(QString()));
    if (doc && doc->View())
        doc->View()->SetCapturedPicture(bgr);
    return doc;
}

} // namespace imaging::document
