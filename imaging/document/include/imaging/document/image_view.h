#pragma once
// Image documents: CZqFreeDoc (one picture file), CZqFreeView (zoom, image
// changes with undo, measurement tools, saving).

#include "imaging/document/image_wnd.h"

#include "platform/ui/document.h"

#include <QEvent>

#include <QPointer>

#include <array>
#include <optional>

class QScrollArea;

namespace platform::ui {
class MdiFrame;
}

namespace imaging::document {

class CRulerSettingDlg;
class CGVLTextWnd;

class CZqFreeDoc : public platform::ui::Document {
    Q_OBJECT
public:
    explicit CZqFreeDoc(QObject* parent = nullptr);
    bool onNewDocument() override;
    bool onOpenDocument(const QString& path) override;
    bool saveModified() override;
    class CZqFreeView* View() const;
    bool askBeforeClosing = true;
};

// Snapshots of the picture before each change.
class UndoStack {
public:
    static constexpr int Depth = 20;
    void Push(const cv::Mat& current);
    // A command cancelled after its push takes the snapshot back.
    void Cancel();
    bool CanUndo() const { return m_pos > 0; }
    bool CanRedo() const { return m_pos < Depth && m_slots[m_pos].has_value(); }
    void Undo(cv::Mat& current);
    void Redo(cv::Mat& current);
    int Position() const { return m_pos; }

private:
    std::array<std::optional<cv::Mat>, Depth> m_slots;
    int m_pos = 0;
};

class CZqFreeView : public platform::ui::View {
    Q_OBJECT
public:
    static constexpr std::array<int, 5> ZoomPercents = {25, 50, 100, 200, 400};
    static constexpr std::array<float, 5> ZoomTable = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

    explicit CZqFreeView(platform::ui::Document* doc, QWidget* parent = nullptr);
    using platform::ui::CommandTarget::onUpdate;
    using platform::ui::View::onUpdate;
    ~CZqFreeView() override;

    // Every open image view, oldest first.
    static const QList<CZqFreeView*>& AllViews();

    CImageWnd& ImageWnd() { return *m_wnd; }
    measure::CGVLElemMgr& ElemMgr() { return m_wnd->ElemMgr(); }
    CRulerSettingDlg& RulerDialog() { return *m_rulerDlg; }
    int ToolMode() const { return m_toolMode; }
    int ZoomIndex() const { return m_zoomIndex; }
    bool MeasuringActive() const { return m_measuring; }
    bool MeasurementsPresent() const { return m_measurementsPresent; }
    bool ImageChanged() const { return m_imageChanged; }
    bool NeedsSaving() const { return m_needsSaving; }
    bool RulerShown() const { return m_rulerShown; }
    const UndoStack& Undo() const { return m_undo; }

    bool Load(const QString& path, QString* error);
    // The picture of a capture or a stitched result.
    void SetCapturedPicture(const cv::Mat& bgr);

    // Writers; false with a message shown when the file could not be written.
    bool WriteBmp(const QString& path, bool burn);
    bool WriteJpeg(const QString& path, bool burn);
    // The 24-bit file bytes of the picture (or the layer alone), rows bottom-up.
    QByteArray BmpBytes(bool burn);
    // Save As with a chosen path and filter (1 BMP, 2 JPEG), as after the dialog.
    bool SaveAsPath(const QString& path, int filter, bool burn);
    // Save to the file name the picture has; asks when measurements are present.
    void OnFileSave();
    void OnFileSaveAs();
    // Asked on close; always lets the document close.
    void CloseSave();

    void MeasureMerge();
    bool GenerateMeasureData(const QString& path, int filter);
    void ApplyCalibration(const measure::CalibrationRecord& record);
    void ToggleRuler();
    void DeleteAll(bool ask);
    void SetToolCommand(quint32 command);

    // Mouse from the image window (its own coordinates).
    void ImageMouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons);
    void OpenTextEditor(measure::CGVLText& text);
    void OnRulerMoved();
    void UpdatePanes();
    // Where the work file of the JPEG writer goes: the per-user cache folder.
    static QString WorkFilePath();

    void onInitialUpdate() override;
    void onActivateView(bool activate) override;

    // Test hooks: answers for the questions the view asks.
    static void SetQuestionAnswer(std::optional<bool> yes);

signals:
    void resultsChanged(int position);

protected:
    bool event(QEvent* e) override;

private:
    void RegisterCommands();
    void PushUndo();
    void PictureChanged();
    void Zoom(int index);
    void Transform(const std::function<int(cv::Mat&)>& op);
    void Notify(int position);
    bool Ask(quint32 question) const;
    void ShowError(const QString& text) const;
    // Through a temporary file renamed over the target; the message names shownPath.
    bool WriteAtomically(const QString& file, const QString& shownPath, const QByteArray& bytes) const;
    QString DefaultSaveName() const;
    void UpdateCursor();

    CImageWnd* m_wnd;
    QScrollArea* m_scroll;
    CRulerSettingDlg* m_rulerDlg;
    QPointer<CGVLTextWnd> m_textWnd;
    int m_zoomIndex = 2;
    UndoStack m_undo;
    int m_toolMode = 0;
    bool m_measuring = false;
    bool m_measurementsPresent = false;
    bool m_imageChanged = false;
    bool m_needsSaving = true;
    bool m_rulerShown = false;
};

// A warning box; nothing is shown while unattended (tests), the text is kept instead.
void ShowWarning(QWidget* parent, const QString& text);
void SetUnattended(bool on);
const QString& LastWarning();

// The image template (resource 208): registered with the frame, its menus included.
platform::ui::DocTemplate* RegisterImageTemplate(platform::ui::MdiFrame& frame);
platform::ui::DocTemplate* ImageTemplate();
// Opens an image file as a document (File > Open); null when it could not be read
// (the user was told why). An already open file is brought forward.
CZqFreeDoc* OpenImageDocument(const QString& path);
// A new document "ImageN" showing the picture (capture to view, stitching).
CZqFreeDoc* OpenPictureDocument(const cv::Mat& bgr);

} // namespace imaging::document
