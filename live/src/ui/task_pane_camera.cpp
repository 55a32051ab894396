/*
 * Builds a dock pane with one collapsible group for each camera box and keeps the boxes tied to
 * one document's camera. rebuild() takes a document over and initialises the boxes, and later
 * format changes initialise the property boxes again. refresh() enables or disables them together,
 * depending on camera, pause state and active document. cameraClosing() has to run while the
 * camera still exists, so that no box keeps a pointer to it. Which groups are open is stored in
 * the live settings.
 */
#include "live/task_pane_camera.h"

#include <QCommandLinkButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "live/camera_boxes.h"
#include "live/live_settings.h"
#include "live/optiq_doc.h"
#include "live/optiq_view.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

CTaskPaneCamera::CTaskPaneCamera(QWidget *parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("CTaskPaneCamera"));
    setWindowTitle(loadString(232));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xEE, 0xF6));
    body->setPalette(pal);
    body->setAutoFillBackground(true);
    groups_ = new QVBoxLayout(body);
    groups_->setContentsMargins(6, 6, 6, 6);
    groups_->setSpacing(6);
    scroll->setWidget(body);
    setWidget(scroll);

    image_ = new CBoxImage(body);
    auto *source = new QWidget(body);
    auto *sv = new QVBoxLayout(source);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    sv->addWidget(image_);
    addTask(sv, loadString(176) + QStringLiteral("..."), cmd::VideoProperty);
    addGroup(loadString(59494), source, QStyle::SP_DriveNetIcon);
    exposure_ = new CBoxExposure(body);
    addGroup(loadString(59482), exposure_, QStyle::SP_DialogYesButton);
    whiteBalance_ = new CBoxWhitebalance(body);
    addGroup(loadString(59469), whiteBalance_, QStyle::SP_DesktopIcon);
    adjust_ = new CBoxImageAdjust(body);
    addGroup(loadString(59445), adjust_, QStyle::SP_FileDialogDetailedView);
    flip_ = new CBoxFlip(body);
    addGroup(loadString(188), flip_, QStyle::SP_BrowserReload);
    // The stretch takes the spare height, so the groups stay together at the top even when some
    // are folded.
    groups_->addStretch();

    connect(image_, &CBoxImage::formatChanged, this, [this] {
        // A new format can bring other properties and ranges.
        exposure_->init(doc_ ? doc_->camera() : nullptr);
        whiteBalance_->init(doc_ ? doc_->camera() : nullptr);
        adjust_->init(doc_ ? doc_->camera() : nullptr);
        if (doc_)
            if (auto *v = qobject_cast<COptiqView *>(doc_->firstView()))
                v->cameraOpened();
        refresh();
    });
    // A new size needs just the layout and the size pane brought up to date; the property boxes
    // are left as they are.
    connect(image_, &CBoxImage::sizeChanged, this, [this] {
        if (doc_)
            if (auto *v = qobject_cast<COptiqView *>(doc_->firstView()))
                v->cameraOpened();
    });
    if (auto *f = platform::ui::MdiFrame::instance())
        connect(f, &platform::ui::MdiFrame::activeDocumentChanged, this, [this] { refresh(); });
    // Restoring comes before the connections below. setChecked() emits toggled(), so with the
    // order reversed the first changed header would save a state in which the later ones are not
    // restored yet.
    setGroupState(liveSettings().paneGroups());
    for (QToolButton *h : headers_)
        connect(h, &QToolButton::toggled, this, [this] { liveSettings().setPaneGroups(groupState()); });
    refresh();
}

QWidget *CTaskPaneCamera::addGroup(const QString &title, QWidget *content, QStyle::StandardPixmap icon) {
    auto *header = new QToolButton(content->parentWidget());
    header->setText(title);
    header->setIcon(style()->standardIcon(icon));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setCheckable(true);
    header->setChecked(true);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = header->font();
    f.setBold(true);
    header->setFont(f);
    header->setStyleSheet(QStringLiteral("QToolButton { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                         " stop:0 #FFFFFF, stop:1 #C6D6EC); color: #1E3C6E; border: 1px solid #A9BCD9;"
                                         " border-top-left-radius: 4px; border-top-right-radius: 4px; padding: 3px; }"));
    connect(header, &QToolButton::toggled, content, &QWidget::setVisible);
    groups_->addWidget(header);
    groups_->addWidget(content);
    // The position in this list is also the header's index in the saved state, so reordering the
    // addGroup() calls would apply old saved states to the wrong groups.
    headers_.push_back(header);
    return header;
}

void CTaskPaneCamera::addTask(QVBoxLayout *into, const QString &text, quint32 command) {
    auto *task = new QToolButton(this);
    task->setText(text);
    task->setAutoRaise(true);
    task->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    task->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    task->setStyleSheet(QStringLiteral("QToolButton { color: #1E3C9E; background: white; }"
                                       " QToolButton:hover { text-decoration: underline; }"));
    task->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The command is captured by value because the click comes long after addTask() has returned;
    // the frame is looked up at that moment and may be absent.
    connect(task, &QToolButton::clicked, this, [command] {
        if (auto *f = platform::ui::MdiFrame::instance())
            f->dispatchCommand(command);
    });
    into->addWidget(task);
}

void CTaskPaneCamera::initBoxes() {
    LCCameraBase *cam = doc_ ? doc_->camera() : nullptr;
    // The override cursor needs a QGuiApplication. The result is kept so that set and restore pair
    // up, since Qt stacks these cursors.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    exposure_->init(cam);
    adjust_->init(cam);
    whiteBalance_->init(cam);
    flip_->init(cam);
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    refresh();
}

void CTaskPaneCamera::rebuild(COptiqDoc *doc) {
    doc_ = doc;
    // Both boxes get the document before any init() call. A null document is allowed: every box
    // then gets a null camera and refresh() disables them.
    image_->setDocument(doc);
    flip_->setDocument(doc);
    image_->init(doc ? doc->camera() : nullptr);
    initBoxes();
}

void CTaskPaneCamera::applySettings() { initBoxes(); }

void CTaskPaneCamera::restoreDefaults() {
    LiveSettings &s = liveSettings();
    // Every value is written before initBoxes() runs, so the boxes are not set up while the
    // settings are half old and half reset.
    s.setCamera(CamField::Mirror, 0);
    s.setCamera(CamField::Flip, 0);
    for (CamField f : {CamField::Brightness, CamField::Contrast, CamField::Hue, CamField::Saturation, CamField::Gamma,
                       CamField::Sharpness, CamField::Red, CamField::Green, CamField::Blue, CamField::GlobalGain,
                       CamField::Denoise, CamField::ClrMode, CamField::PowerFreq, CamField::PostRed,
                       CamField::PostGreen, CamField::PostBlue, CamField::Expsure, CamField::ExpsureTarget,
                       CamField::OnePush, CamField::WhiteBalance})
        s.setCamera(f, -1);
    s.setCamera(CamField::bAutoWhiteBalance, 1);
    s.setCamera(CamField::bAutoExpsure, 1);
    initBoxes();
}

void CTaskPaneCamera::cameraClosing(COptiqDoc *doc) {
    // Another document's camera may close while this pane shows a different one; its boxes must
    // then stay attached.
    if (doc != doc_)
        return;
    for (CBoxBase *b : std::initializer_list<CBoxBase *>{image_, exposure_, whiteBalance_, adjust_, flip_})
        b->forgetCamera();
    doc_ = nullptr;
    image_->setDocument(nullptr);
    flip_->setDocument(nullptr);
}

void CTaskPaneCamera::refresh() {
    bool enabled = doc_ && doc_->camera() && !doc_->isPaused();
    // With no active document the camera stays adjustable; if another document is active, the
    // boxes are disabled even though a camera is there.
    if (enabled)
        if (auto *f = platform::ui::MdiFrame::instance())
            enabled = f->activeDocument() == nullptr || f->activeDocument() == doc_;
    image_->enableBox(enabled);
    image_->showPaused(doc_ && doc_->isPaused());
    exposure_->enableBox(enabled);
    whiteBalance_->enableBox(enabled);
    adjust_->enableBox(enabled);
    flip_->enableBox(enabled);
    if (doc_ && doc_->camera())
        flip_->showChecks();
}

// One byte per header in addGroup() order: with just the second of five groups folded the bytes
// are 1, 0, 1, 1, 1.
QByteArray CTaskPaneCamera::groupState() const {
    QByteArray b;
    for (QToolButton *h : headers_)
        b.append(h->isChecked() ? char(1) : char(0));
    return b;
}

void CTaskPaneCamera::setGroupState(const QByteArray &state) {
    // The shorter of the two lengths ends the loop, so an empty or short state leaves the
    // remaining headers as they are, open after construction.
    for (size_t i = 0; i < headers_.size() && i < size_t(state.size()); ++i)
        headers_[i]->setChecked(state[qsizetype(i)] != 0);
}

} // namespace live
