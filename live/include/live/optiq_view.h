#pragma once
// The live view: a scrolling view holding the video window, laid out to fit
// the window or at actual size, and the once-a-second status texts.

#include <memory>

#include <QPointer>
#include <QWidget>

#include "imaging/measure/gvl_elem_mgr.h"
#include "live/video_display.h"
#include "platform/ui/document.h"

class QScrollArea;
class QTimer;

namespace live {

class COptiqDoc;

// Where the video window goes in a client area of cw x ch for a frame of
// w x h: fit (view mode 0) or actual size (1).
struct VideoLayout {
    QRect window;     // in the scrolled canvas
    QSize canvas;     // the scroll sizes
};
VideoLayout layoutVideo(int viewMode, int w, int h, int cw, int ch);

// "%02d:%02d:%02d" of a recording's seconds.
QString recordingTimeText(unsigned seconds);
// The status text of the frame rate, with the lost frames beside it.
QString frameRateText(float fps, uint64_t lost);

// The video window: shows the newest published picture.
class CVideoWnd : public QWidget, public imaging::measure::MeasureHost {
    Q_OBJECT
public:
    CVideoWnd(std::shared_ptr<VideoDisplay> display, COptiqDoc *doc, QWidget *parent);
    ~CVideoWnd() override;

    std::shared_ptr<const QImage> currentImage() const { return current_; }
    uint64_t painted() const { return painted_; }

    // The measuring cursor shown while the measuring tool is active.
    static QCursor measuringCursor();

    // What the measurement elements ask of their window.
    void InvalidateView(const QRect &area, bool erase) override;
    void RedrawView() override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // The element manager's mouse flags (left button, shift, control).
    static int mouseFlags(const QMouseEvent *e);
    void placeElements();

private:
    std::shared_ptr<VideoDisplay> display_;
    QPointer<COptiqDoc> doc_;
    std::shared_ptr<const QImage> current_;
    uint64_t painted_ = 0;
};

class COptiqView : public platform::ui::View {
    Q_OBJECT
public:
    explicit COptiqView(COptiqDoc *doc, QWidget *parent = nullptr);
    ~COptiqView() override;

    CVideoWnd *videoWindow() const { return video_; }
    QScrollArea *scrollArea() const { return scroll_; }
    COptiqDoc *liveDocument() const;

    // Lays the video window out again (the restore-size message).
    void layoutVideoWindow();
    // The camera opened: status texts and the frame-rate timer.
    void cameraOpened();
    // Writes the frame rate now (what the timer does once a second).
    void updateFrameRate();
    // Recording indicator: the animation and the elapsed time in the status bar.
    void startRecordingIndicator();
    void stopRecordingIndicator();
    unsigned recordingSeconds() const { return recordingSeconds_; }

    void onInitialUpdate() override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void setPane(quint32 indicator, const QString &text, const QString &tip = {});
    void checkStreamError();

    QScrollArea *scroll_;
    QWidget *canvas_;
    CVideoWnd *video_;
    QTimer *rateTimer_;      // 1001
    QTimer *recordTimer_;    // 1002
    QTimer *animTimer_;
    unsigned recordingSeconds_ = 0;
    int animFrame_ = 0;
    bool contextMenu_ = true;
    bool errorShown_ = false;
};

// The live document's child frame: tells the camera pane when it goes.
class COptiqChildFrm : public platform::ui::ChildFrame {
    Q_OBJECT
public:
    using platform::ui::ChildFrame::ChildFrame;
    ~COptiqChildFrm() override;
signals:
    void destroyedFrame();
};

} // namespace live
