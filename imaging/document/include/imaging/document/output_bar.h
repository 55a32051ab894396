#pragma once
// The docked "Measurement results list": one row per measurement of the active
// image document. It answers message 1285 sent to the main frame, follows the
// active document, and exports the rows to Excel (.xls) and CSV files.

#include "imaging/export/results_export.h"

#include "platform/ui/commands.h"

#include <QDockWidget>
#include <QPointer>

class QTableWidget;

namespace platform::ui {
class Document;
class MdiFrame;
}

namespace imaging::document {

class CZqFreeView;

class COutputBar : public QDockWidget, public platform::ui::CommandTarget {
    Q_OBJECT
public:
    // Docks nothing itself: the frame places it. Registers its export commands with
    // the frame and watches the frame for message 1285 and document activation.
    explicit COutputBar(platform::ui::MdiFrame& frame);
    ~COutputBar() override;

    // wParam of message 1285: -1 rebuilds, p >= 1 rewrites row p - 1, 0 does nothing.
    void Refresh(int position);
    void Rebuild();
    QTableWidget* List() const { return m_list; }
    int RowCount() const;
    QStringList RowTexts(int row) const;
    // The rows as the exports write them.
    exporting::ResultsTable Table() const;

    // Exports without their dialogs (tests); the outcome was shown to the user when it failed.
    exporting::ExportOutcome ExportExcelTo(const QString& path);
    exporting::ExportOutcome ExportCsvTo(const QString& path);
    void ExportExcel();
    void ExportCsv();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CZqFreeView* ActiveImageView() const;
    void ExportWith(const QString& defaultName, quint32 filter,
                    exporting::ExportOutcome (COutputBar::*write)(const QString&));
    void WriteRow(int row, int position);
    void DocumentActivated(platform::ui::Document* doc);

    platform::ui::MdiFrame& m_frame;
    QPointer<QObject> m_frameObject;
    QTableWidget* m_list;
    QPointer<CZqFreeView> m_shown;
};

} // namespace imaging::document
