/*
 * Lists the measurements of the active image in a dock window and exports them as Excel or CSV.
 * The bar filters the frame's events for refresh messages and rebuilds itself when another
 * document becomes active. Row r belongs to element r + 1, because element 0 is the ruler and is
 * not listed. Each cell keeps its plain text next to the displayed one, and the exports are built
 * from the plain texts. Export commands reach the bar because it registers as a command target of
 * the frame.
 */
#include "imaging/document/output_bar.h"

#include "imaging/document/image_view.h"
#include "imaging/document/imaging_strings.h"
#include "imaging/measure/results_format.h"

#include "platform/ui/mdiframe.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>

namespace imaging::document {

using namespace imaging::measure;
namespace ui = platform::ui;

COutputBar::COutputBar(ui::MdiFrame& frame) : QDockWidget(uiText(str::ResultsList), &frame), m_frame(frame)
{
    setObjectName(QStringLiteral("COutputBar"));
    m_list = new QTableWidget(0, ResultColumns, this);
    m_list->setObjectName(QStringLiteral("ResultsList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    QStringList titles;
    for (int c = 0; c < ResultColumns; ++c) {
        titles << uiText(static_cast<quint32>(ResultTitleStrings[static_cast<size_t>(c)]));
        m_list->setColumnWidth(c, ResultColumnWidths[static_cast<size_t>(c)]);
    }
    m_list->setHorizontalHeaderLabels(titles);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The menu shows the actions added to the list. They are the frame's own, so their enabled
    // state follows the update handlers below.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(frame.action(cmd::ExportExcel));
    m_list->addAction(frame.action(cmd::ExportCsv));
    setWidget(m_list);

    onCommand(cmd::ExportExcel, [this] { ExportExcel(); });
    onCommand(cmd::ExportCsv, [this] { ExportCsv(); });
    onUpdate(cmd::ExportExcel, [this](ui::CommandUi& u) { u.enable(RowCount() > 0); });
    onUpdate(cmd::ExportCsv, [this](ui::CommandUi& u) { u.enable(RowCount() > 0); });
    // Kept as a guarded object pointer beside the reference, so the destructor can find out
    // whether the frame still exists as an MdiFrame.
    m_frameObject = &frame;
    frame.addCommandTarget(this);
    // Refresh messages are addressed to the frame, so the bar has to watch the frame's events to
    // see them.
    frame.installEventFilter(this);
    connect(&frame, &ui::MdiFrame::activeDocumentChanged, this, &COutputBar::DocumentActivated);
}

COutputBar::~COutputBar()
{
    // While the frame itself is being destroyed it is no MdiFrame any more and needs no notice.
    if (auto* frame = qobject_cast<ui::MdiFrame*>(static_cast<QObject*>(m_frameObject.data())))
        frame->removeCommandTarget(this);
}

bool COutputBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_frame)
        if (const auto* m = ui::asMessage(event, ui::msg::ResultsRefresh)) {
            // The message carries the element position, with a negative number for the whole list.
            // Returning true ends its delivery.
            Refresh(static_cast<int>(m->wParam()));
            return true;
        }
    return QDockWidget::eventFilter(watched, event);
}

CZqFreeView* COutputBar::ActiveImageView() const
{
    // Null when no view is active or the active one shows something other than an image document.
    return qobject_cast<CZqFreeView*>(m_frame.activeView());
}

void COutputBar::DocumentActivated(ui::Document*)
{
    // A live document (or none) empties the list; an image fills it.
    Rebuild();
}

int COutputBar::RowCount() const { return m_list->rowCount(); }

// Returns the plain texts without the direction mark of the displayed ones. A missing cell becomes
// an empty string, so the columns stay aligned.
QStringList COutputBar::RowTexts(int row) const
{
    QStringList cells;
    for (int c = 0; c < ResultColumns; ++c) {
        const QTableWidgetItem* item = m_list->item(row, c);
        cells << (item ? item->data(Qt::UserRole).toString() : QString());
    }
    return cells;
}

// Fills one row from the element at the given position, adding rows as needed. It does nothing
// without an image view or when the position holds no element.
void COutputBar::WriteRow(int row, int position)
{
    CZqFreeView* view = ActiveImageView();
    if (!view)
        return;
    CGVLShape* shape = view->ElemMgr().At(position);
    if (!shape)
        return;
    // The result is brought up to date first, so a changed calibration or a moved shape shows in
    // the row.
    shape->UpdateResult();
    const QStringList cells =
        resultCells(position, shape->Result(), unitName(view->ElemMgr().Calibration().unit));
    while (m_list->rowCount() <= row)
        m_list->insertRow(m_list->rowCount());
    for (int c = 0; c < ResultColumns; ++c) {
        // Shown left to right in any interface, so "(x, y)" and "value unit" never turn around;
        // the plain text stays with the item for the exports.
        auto* item = new QTableWidgetItem(cells.value(c).isEmpty() ? QString() : QChar(0x200E) + cells.value(c));
        item->setData(Qt::UserRole, cells.value(c));
        item->setTextAlignment(Qt::AlignCenter);
        // The table takes ownership and deletes the item it replaces.
        m_list->setItem(row, c, item);
    }
}

void COutputBar::Rebuild()
{
    m_list->setRowCount(0);
    CZqFreeView* view = ActiveImageView();
    // Remembered so that Refresh notices when the rows belong to another view.
    m_shown = view;
    if (!view)
        return;
    const int n = view->ElemMgr().Count();
    // Starts at 1 to leave out the ruler: two shapes give a count of 3 and rows 0 and 1.
    for (int p = 1; p < n; ++p)
        WriteRow(p - 1, p);
}

void COutputBar::Refresh(int position)
{
    if (!ActiveImageView()) {
        m_list->setRowCount(0);
        return;
    }
    // A single row is rewritten only while the list shows the active view; otherwise the whole
    // list is built again. Position 0, the ruler, changes no row.
    if (position < 0 || ActiveImageView() != m_shown)
        Rebuild();
    else if (position >= 1)
        WriteRow(position - 1, position);
}

exporting::ResultsTable COutputBar::Table() const
{
    exporting::ResultsTable t;
    if (CZqFreeView* view = ActiveImageView())
        t.unit = unitName(view->ElemMgr().Calibration().unit);
    for (int c = 0; c < ResultColumns; ++c)
        t.titles << m_list->horizontalHeaderItem(c)->text().left(100);
    for (int r = 0; r < m_list->rowCount(); ++r)
        t.rows << RowTexts(r);
    return t;
}

exporting::ExportOutcome COutputBar::ExportExcelTo(const QString& path)
{
    return exporting::exportResultsXls(path, exporting::resultsTableName(QDateTime::currentDateTime()), Table());
}

exporting::ExportOutcome COutputBar::ExportCsvTo(const QString& path) { return exporting::exportResultsCsv(path, Table()); }

// Shared by both exports: asks for a path, lets the given member function write the file and
// reports a failure.
void COutputBar::ExportWith(const QString& defaultName, quint32 filter,
                            exporting::ExportOutcome (COutputBar::*write)(const QString&))
{
    if (RowCount() == 0 || !ActiveImageView())
        return;
    const QString path = QFileDialog::getSaveFileName(this, uiText(str::SaveFile), defaultName, uiText(filter));
    if (path.isEmpty())
        return;
    // A name without a suffix gets that of the default name, so "may" becomes "may.csv" in a CSV
    // export. A typed suffix is kept as it is.
    const QString chosen =
        QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + QFileInfo(defaultName).suffix() : path;
    const auto r = (this->*write)(chosen);
    if (!r.ok)
        ShowWarning(this, uiText(str::ExportFailed).arg(QDir::toNativeSeparators(chosen), r.error));
}

void COutputBar::ExportExcel() { ExportWith(QStringLiteral("results.xls"), str::ExcelFilter, &COutputBar::ExportExcelTo); }

void COutputBar::ExportCsv() { ExportWith(QStringLiteral("results.csv"), str::CsvFilter, &COutputBar::ExportCsvTo); }

} // namespace imaging::document
