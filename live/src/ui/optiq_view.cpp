/*
 * Shows a camera's live picture, lays measurement elements over it and keeps the status panes up
 * to date. The display posts an event for a new picture; the video window takes the newest one,
 * repaints at once and then draws the document's elements on top. The view places that window on a
 * black canvas inside a scroll area, and a resize of the window tells the display what size to
 * give later pictures. After cameraOpened(), a one-second timer refreshes the rate and size panes
 * and looks for stream errors.
 */
#include "live/optiq_view.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "live/live_settings.h"
#include "live/message_box.h"
#include "live/optiq_doc.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

namespace {
constexpr quint32 kPaneAnimation = 59407, kPaneRecordTime = 59408;

// The recording animation: a 16-pixel strip of a red dot that swells and fades.
QPixmap recordingFrame(int i) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    static const int radius[4] = {3, 5, 7, 5};
    static const int alpha[4] = {140, 200, 255, 200};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 20, 30, alpha[i % 4]));
    p.drawEllipse(QPoint(8, 8), radius[i % 4], radius[i % 4]);
    return pm;
}
} // namespace

// Mode 1 keeps the frame at its own size; any other mode fits it into the client area cw by ch
// with its proportions kept. With a 1600x1200 frame and an 800x800 area, 800 * 1200 is less than
// 800 * 1600, so the width limits: the window is 800x600 at (0, 100). A size below 1 returns the
// default layout before any division.
VideoLayout layoutVideo(int viewMode, int w, int h, int cw, int ch) {
    VideoLayout l;
    if (w < 1 || h < 1 || cw < 1 || ch < 1)
        return l;
    int ww, wh;
    if (viewMode == 1) {
        ww = w;
        wh = h;
        // The canvas is never smaller than the client area, so a small frame can be centred on it;
        // a larger frame makes it grow and the scroll area can scroll.
        l.canvas = QSize(std::max(w, cw), std::max(h, ch));
    } else {
        // Cross-multiplying compares cw / w with ch / h without rounding, and 64 bits keep the
        // products from overflowing int.
        if (qint64(cw) * h < qint64(ch) * w) {
            ww = cw;
            wh = int(qint64(cw) * h / w);
        } else {
            wh = ch;
            ww = int(qint64(ch) * w / h);
        }
        l.canvas = QSize(cw, ch);
    }
    const int x = ww < cw ? (cw - ww) / 2 : 0;
    const int y = wh < ch ? (ch - wh) / 2 : 0;
    l.window = QRect(x, y, ww, wh);
    return l;
}

// Hours are not wrapped at a day: 3725 gives 01:02:05 and 360000 gives 100:00:00.
QString recordingTimeText(unsigned s) {
    return QString::asprintf("%02u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
}

QString frameRateText(float fps, uint64_t lost) {
    QString t = QString::asprintf("%2.2f fps", double(fps));
    if (lost > 0)
        t += QStringLiteral("  ") + loadString(47010).arg(lost);
    return t;
}

// ---------------------------------------------------------------- CVideoWnd

CVideoWnd::CVideoWnd(std::shared_ptr<VideoDisplay> display, COptiqDoc *doc, QWidget *parent)
    : QWidget(parent), display_(std::move(display)), doc_(doc) {
    setObjectName(QStringLiteral("videoWindow"));
    // Qt does not clear the background here, so paintEvent() has to cover the whole window on
    // every path.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(20, 20);
    display_->attach(this);
}

CVideoWnd::~CVideoWnd() {
    display_->detach();
    // The view made this window the elements' host, so they must let go of it before it is
    // destroyed.
    if (doc_)
        doc_->elements().SetHost(nullptr);
}

void CVideoWnd::InvalidateView(const QRect &area, bool) { update(area); }

void CVideoWnd::RedrawView() { repaint(); }

// Flags add up: 1 for the left button, 4 for Shift, 8 for Control, so a Control drag gives 9. On a
// release Qt no longer lists the released button in buttons(), so OnLButtonUp() gets no 1 for it.
int CVideoWnd::mouseFlags(const QMouseEvent *e) {
    int flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= 0x0001;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= 0x0004;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= 0x0008;
    return flags;
}

// The elements live in frame pixels; the window shows the frame scaled.
void CVideoWnd::placeElements() {
    // Runs before each mouse call and each drawing, because window and preview size can both
    // change in between. An 800-pixel window over a 1600-pixel frame gives 0.5. One factor from
    // the width serves both directions since the layout keeps the proportions.
    if (!doc_ || !doc_->camera())
        return;
    int w = 0, h = 0;
    doc_->camera()->GetPreviewImageSize(&w, &h);
    if (w > 0)
        doc_->elements().SetScale(float(width()) / float(w));
    doc_->elements().SetOffset(0, 0);
}

void CVideoWnd::mouseMoveEvent(QMouseEvent *e) {
    if (doc_) {
        placeElements();
        doc_->elements().OnMouseMove(mouseFlags(e), doc_->toolMode(), int(e->position().x()), int(e->position().y()));
    }
    QWidget::mouseMoveEvent(e);
}

void CVideoWnd::mouseReleaseEvent(QMouseEvent *e) {
    if (doc_ && e->button() == Qt::LeftButton) {
        placeElements();
        doc_->elements().OnLButtonUp(mouseFlags(e), doc_->toolMode(), int(e->position().x()), int(e->position().y()));
    }
    QWidget::mouseReleaseEvent(e);
}

bool CVideoWnd::event(QEvent *e) {
    if (e->type() == VideoDisplay::frameReadyEvent()) {
        // Acknowledge first, then fetch: a picture that arrives between the two calls can then
        // post its own event.
        display_->frameTaken();
        // Holding this pointer keeps the image's use count above 1, so acquire() will not reuse it
        // while the window may still paint it.
        current_ = display_->latest();
        ++painted_;
        repaint();
        return true;
    }
    return QWidget::event(e);
}

void CVideoWnd::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!current_ || current_->isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (current_->size() == size())
        p.drawImage(0, 0, *current_);
    else // resized since this picture was made: the next frame fits again
        p.drawImage(rect(), *current_);
    // Measurements over the picture, on this thread, after each picture.
    if (doc_ && doc_->elements().Count() > 0) {
        placeElements();
        doc_->elements().DrawAll(p);
    }
}

void CVideoWnd::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    display_->setTargetSize(size());
}

void CVideoWnd::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        if (auto *f = platform::ui::MdiFrame::instance())
            f->dispatchCommand(cmd::FullScreen);
        // QWidget's handler would call mousePressEvent() again, so returning here spares the
        // elements a second OnLButtonDown().
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

void CVideoWnd::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (doc_) {
            placeElements();
            doc_->elements().OnLButtonDown(mouseFlags(e) | 0x0001, doc_->toolMode(), int(e->position().x()),
                                           int(e->position().y()));
        }
    }
    QWidget::mousePressEvent(e);
}

void CVideoWnd::enterEvent(QEnterEvent *e) {
    if (doc_ && doc_->shapesEnabled() && doc_->toolMode() == 1)
        setCursor(measuringCursor());
    else
        unsetCursor();
    QWidget::enterEvent(e);
}

QCursor CVideoWnd::measuringCursor() {
    // A fine cross with a small ruler under it; hot spot at the centre of the cross.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int pass = 0; pass < 2; ++pass) {
        p.setPen(QPen(pass == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0), pass == 0 ? 3 : 1));
        p.drawLine(10, 0, 10, 20);
        p.drawLine(0, 10, 20, 10);
        p.drawRect(14, 22, 16, 6);
        for (int x = 16; x < 30; x += 3)
            p.drawLine(x, 22, x, 24 + (x % 2));
    }
    return QCursor(pm, 10, 10);
}

// ---------------------------------------------------------------- COptiqView

COptiqView::COptiqView(COptiqDoc *doc, QWidget *parent)
    : View(doc, parent), scroll_(new QScrollArea(this)), canvas_(new QWidget), video_(nullptr),
      rateTimer_(new QTimer(this)), recordTimer_(new QTimer(this)), animTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("liveView"));
    if (liveSettings().rightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    scroll_->setFrameShape(QFrame::NoFrame);
    // layoutVideoWindow() sets the canvas size; a resizable widget would be stretched by the
    // scroll area instead.
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = canvas_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    canvas_->setPalette(pal);
    canvas_->setAutoFillBackground(true);
    scroll_->setPalette(pal);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->setPalette(pal);
    scroll_->setWidget(canvas_);
    canvas_->resize(100, 100);
    video_ = new CVideoWnd(doc->display(), doc, canvas_);
    video_->setMouseTracking(true);
    // The live picture's measurements start with the calibration ruler.
    doc->elements().SetHost(video_);
    // The elements belong to the document, so one that already has some gets no extra ruler.
    if (doc->elements().Count() == 0)
        doc->elements().Create(imaging::measure::CreateCode::Ruler);
    connect(doc, &COptiqDoc::viewModeChanged, this, [this] { layoutVideoWindow(); });
    rateTimer_->setInterval(1000);
    connect(rateTimer_, &QTimer::timeout, this, [this] {
        updateFrameRate();
        checkStreamError();
    });
    recordTimer_->setInterval(1000);
    connect(recordTimer_, &QTimer::timeout, this, [this] {
        ++recordingSeconds_;
        setPane(kPaneRecordTime, recordingTimeText(recordingSeconds_));
    });
    animTimer_->setInterval(1000);
    connect(animTimer_, &QTimer::timeout, this, [this] {
        if (auto *f = platform::ui::MdiFrame::instance())
            if (QLabel *l = f->pane(f->paneIndex(kPaneAnimation)))
                l->setPixmap(recordingFrame(++animFrame_));
    });
    CommandTarget::onUpdate(cmd::PanePreviewSize, [](platform::ui::CommandUi &ui) { ui.enable(true); });
    CommandTarget::onUpdate(cmd::PaneFrameRate, [](platform::ui::CommandUi &ui) { ui.enable(true); });
    CommandTarget::onUpdate(cmd::LoadMask, [](platform::ui::CommandUi &ui) { ui.enable(true); });
}

COptiqView::~COptiqView() {
    // Destroying the live view keeps what the user set for this camera.
    liveSettings().saveCamera();
}

COptiqDoc *COptiqView::liveDocument() const { return qobject_cast<COptiqDoc *>(document()); }

void COptiqView::onInitialUpdate() { layoutVideoWindow(); }

void COptiqView::resizeEvent(QResizeEvent *e) {
    View::resizeEvent(e);
    scroll_->setGeometry(rect());
    layoutVideoWindow();
}

void COptiqView::layoutVideoWindow() {
    COptiqDoc *doc = liveDocument();
    if (!video_ || !doc || !doc->camera())
        return;
    int w = 0, h = 0;
    doc->camera()->GetPreviewImageSize(&w, &h);
    if (w < 1 || h < 1)
        return;
    // This is the viewport's size with both scroll bars hidden, so bars that come and go do not
    // change the fitted picture.
    const QSize client = scroll_->maximumViewportSize();
    if (client.isEmpty())
        return;
    const VideoLayout l = layoutVideo(doc->viewMode(), w, h, client.width(), client.height());
    canvas_->resize(l.canvas);
    // Every layout in mode 1 goes back to the top left corner, also after a plain resize.
    if (doc->viewMode() == 1) {
        scroll_->horizontalScrollBar()->setValue(0);
        scroll_->verticalScrollBar()->setValue(0);
    }
    video_->setGeometry(l.window);
}

void COptiqView::setPane(quint32 indicator, const QString &text, const QString &tip) {
    auto *f = platform::ui::MdiFrame::instance();
    if (!f)
        return;
    const int i = f->paneIndex(indicator);
    if (i < 0)
        return;
    f->setPaneText(i, text);
    if (QLabel *l = f->pane(i))
        l->setToolTip(tip);
}

void COptiqView::cameraOpened() {
    COptiqDoc *doc = liveDocument();
    if (!doc || !doc->camera())
        return;
    layoutVideoWindow();
    int w = 0, h = 0;
    doc->camera()->GetPreviewImageSize(&w, &h);
    setPane(cmd::PanePreviewSize, previewSizeText(w, h, liveSettings().rightToLeft()));
    // Lets a newly opened camera report its error again; checkStreamError() stays quiet once this
    // is set.
    errorShown_ = false;
    rateTimer_->start();
}

void COptiqView::updateFrameRate() {
    COptiqDoc *doc = liveDocument();
    if (!doc || !doc->camera())
        return;
    const DropCounts d = doc->dropCounts();
    const QString tip = loadString(47011).arg(d.shown).arg(d.stale).arg(d.damaged).arg(d.camera);
    setPane(cmd::PaneFrameRate, frameRateText(doc->camera()->GetFrameRate(), d.lost()), tip);
    // The size can change with a new preview size or format.
    int w = 0, h = 0;
    doc->camera()->GetPreviewImageSize(&w, &h);
    setPane(cmd::PanePreviewSize, previewSizeText(w, h, liveSettings().rightToLeft()));
}

void COptiqView::checkStreamError() {
    COptiqDoc *doc = liveDocument();
    if (!doc || !doc->camera() || errorShown_)
        return;
    const int code = doc->camera()->GetStreamError();
    if (code == 0)
        return;
    // Set before the box opens: open() returns at once and the rate timer keeps firing, so without
    // the flag a new box would appear every second.
    errorShown_ = true;
    const QString text = cameraErrorText(code);
    std::fprintf(stderr, "vireon: %s\n", text.toLocal8Bit().constData());
    QWidget *owner = platform::ui::MdiFrame::instance() ? static_cast<QWidget *>(platform::ui::MdiFrame::instance())
                                                         : static_cast<QWidget *>(this);
    QMessageBox *box = makeMessageBox(owner, QMessageBox::Critical, 131, text, false);
    box->setObjectName(QStringLiteral("cameraErrorBox"));
    // Nothing waits for the box, so it has to delete itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void COptiqView::startRecordingIndicator() {
    recordingSeconds_ = 0;
    // Written now because the first tick comes a second later; after that the time is a count of
    // ticks, not a clock reading.
    setPane(kPaneRecordTime, recordingTimeText(0));
    recordTimer_->start();
    animTimer_->start();
}

// The time pane keeps its last text; just the dot is cleared and the count set back to zero.
void COptiqView::stopRecordingIndicator() {
    recordTimer_->stop();
    animTimer_->stop();
    recordingSeconds_ = 0;
    if (auto *f = platform::ui::MdiFrame::instance())
        if (QLabel *l = f->pane(f->paneIndex(kPaneAnimation)))
            l->setPixmap(QPixmap());
}

void COptiqView::contextMenuEvent(QContextMenuEvent *e) {
    auto *f = platform::ui::MdiFrame::instance();
    if (!contextMenu_ || !f)
        return;
    QMenu menu(this);
    for (quint32 id : {cmd::FitToWindow, cmd::ActualSize, cmd::FullScreen})
        menu.addAction(f->action(id));
    // The actions are the frame's own and the menu only borrows them, so their state is brought up
    // to date before it shows.
    f->updateCommandUi();
    menu.exec(e->globalPos());
}

// Sent while the frame's own members still exist, earlier than QObject's destroyed() signal.
COptiqChildFrm::~COptiqChildFrm() { emit destroyedFrame(); }

} // namespace live
