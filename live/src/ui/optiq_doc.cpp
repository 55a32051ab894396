/*
 * Owns one open camera and carries its frames to the screen. The streaming thread enters through
 * FrameCallback; onFrame converts a frame into buffer_, runs the filter pipeline over it and hands
 * it to the shared display. The user-interface thread opens and closes the camera, handles
 * commands and copies frames out. The two meet at the atomics accepting_ and streaming_ and at
 * frameLock_, which guards changes to buffer_. openCamera arms the atomics before Init, and
 * closing stops the stream before the camera is destroyed.
 */
#include "live/optiq_doc.h"

#include <cstdio>
#include <cwchar>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "live/dlg_binary.h"
#include "live/dlg_marker_setting.h"
#include "live/dlg_sel_device.h"
#include "live/live_settings.h"
#include "live/message_box.h"
#include "live/optiq_view.h"
#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

namespace {
// While set, errors go to stderr, and a camera that fails to open ends onNewDocument instead of
// asking the user for another.
std::atomic<bool> g_quiet{false};

// Error texts of the camera codes (numbers of the string table).
quint32 errorStringFor(int code) {
    switch (code) {
    case 3: return 508;
    case 5: return 506;
    case 6: return 507;
    case 17: return 505;
    case 18: return 510;
    case 19: return 509;
    default: return 501;
    }
}

QString fromWide(const wchar_t *s, size_t max) {
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return QString::fromWCharArray(s, int(n));
}
} // namespace

// Code 5 gives string 506, then string 59532 and the number in brackets, as in "text [label: 5]".
// The first arg call fills %1 and %2, the second the remaining %3.
QString cameraErrorText(int code) {
    return QStringLiteral("%1 [%2: %3]").arg(loadString(errorStringFor(code)), loadString(59532)).arg(code);
}

// 1280 by 720 gives "1280 x 720", or "720x1280" in a right-to-left layout.
QString previewSizeText(int width, int height, bool rightToLeft) {
    return rightToLeft ? QStringLiteral("%1x%2").arg(height).arg(width)
                       : QStringLiteral("%1 x %2").arg(width).arg(height);
}

void COptiqDoc::setQuiet(bool quiet) { g_quiet = quiet; }

// The code relies on a second Release being harmless: closeCamera and the failure path of
// openCamera call it themselves before this deleter runs.
void COptiqDoc::CameraDeleter::operator()(LCCameraBase *c) const {
    if (!c)
        return;
    // Release stops the streaming thread: no callback runs once it returns.
    c->Release();
    delete c;
}

COptiqDoc::COptiqDoc()
    : elements_(std::make_unique<imaging::measure::CGVLElemMgr>()), display_(std::make_shared<VideoDisplay>()) {
    imaging::measure::CalibrationRecord calibration; // um, 0.2 per pixel, rulers of 10
    elements_->SetCalibration(calibration);
    elements_->SetColors({2, 3, 4, 2});
    applyMarkerSettings();
    registerCommands();
}

// The camera must stop while the members still exist, because the streaming thread uses buffer_,
// converter_ and pipeline_ through the raw pointer given to Init.
COptiqDoc::~COptiqDoc() { closeCamera(); }

void COptiqDoc::showError(const QString &text) const {
    // Without a QApplication no widget can be shown, so the text goes to stderr there too.
    if (g_quiet || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "vireon: %s\n", text.toLocal8Bit().constData());
        return;
    }
    askMessageBox(platform::ui::MdiFrame::instance(), QMessageBox::Critical, 131, text, false);
}

// user is the document passed to Init, and image is the address of a tagLCImage carried in a long.
// Other kinds, and a zero address, are ignored.
int COptiqDoc::FrameCallback(void *user, int kind, long image, long) {
    auto *doc = static_cast<COptiqDoc *>(user);
    if (!doc || kind != 0 || !image)
        return 0;
    doc->onFrame(*reinterpret_cast<const tagLCImage *>(image));
    return 0;
}

// Streaming thread.
void COptiqDoc::onFrame(const tagLCImage &image) {
    // Turns frames away from the moment closing begins, before Release has stopped the thread.
    if (!accepting_.load(std::memory_order_acquire))
        return;
    // The frame lock covers the conversion and also the pipeline, so that a
    // copy of the buffer taken on the user-interface thread never meets a
    // half-filtered frame; drawing runs outside it.
    std::unique_lock<std::mutex> lock(frameLock_);
    const ConvertResult r = converter_.convert(image, buffer_);
    // A frame that did not convert is not shown: the window keeps the last
    // good picture, and the count tells the user.
    if (r != ConvertResult::Converted)
        return;
    const int w = buffer_.width(), h = buffer_.height();
    pipeline_.run(buffer_.data(), w, h);
    // A header over buffer_, not a copy: anything processPixels writes lands in the picture that
    // is shown.
    tagLCImage argb{};
    argb.format = LC_FMT_ARGB32;
    argb.width = w;
    argb.height = h;
    argb.data = buffer_.data();
    argb.size = int32_t(buffer_.size());
    // streaming_ is used instead of camera_, which is assigned after Init returns, when frames may
    // already be arriving.
    if (LCCameraBase *cam = streaming_.load(std::memory_order_acquire))
        cam->processPixels(&argb);
    lock.unlock();
    // Only this thread writes the buffer, so it can be read here unlocked.
    display_->present(buffer_.data(), w, h, buffer_.stride());
}

bool COptiqDoc::onNewDocument() {
    if (!Document::onNewDocument())
        return false;
    LiveSettings &s = liveSettings();
    // A fresh machine with nothing but the simulated camera opens it at once.
    if (s.general(GenField::ListID) < 0 || s.general(GenField::DeviceID) < 0) {
        std::vector<LCDeviceDetails> details;
        LCFactory::GetVideoDeviceDetails(&details);
        if (details.size() == 1 && details[0].stableId.rfind("sim:", 0) == 0) {
            s.setGeneral(GenField::ListID, 0);
            s.setGeneral(GenField::DeviceID, 0);
        }
    }
    // Each accepted dialog leads to another try with the numbers then stored; the loop ends when a
    // camera opens, the user cancels, or quiet mode is on.
    while (!openCamera()) {
        if (g_quiet)
            return false;
        CDlgSelDevice dlg(platform::ui::MdiFrame::instance());
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    play();
    _tag_VideoDeviceInfo info = camera_->GetDeviceInfo();
    setTitle(fromWide(info.name, 32));
    emit cameraOpened(this);
    if (auto *v = qobject_cast<COptiqView *>(firstView()))
        v->cameraOpened();
    return true;
}

// Tries the stored camera once. camera_ is set on success alone, so a non-null camera_ means that
// Init succeeded.
bool COptiqDoc::openCamera() {
    LiveSettings &s = liveSettings();
    const int list = s.general(GenField::ListID), device = s.general(GenField::DeviceID);
    if (list < 0 || device < 0)
        return false;
    wchar_t name[260] = {};
    int vid = 0, pid = 0;
    std::unique_ptr<LCCameraBase, CameraDeleter> cam(
        LCFactory::GetCamera(unsigned(list), unsigned(device), name, 260, &vid, &pid));
    if (!cam)
        return false;
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    deviceName_ = fromWide(name, 260);
    vid_ = vid;
    pid_ = pid;
    // Loaded first, because the format, preview size and still size below are read from this
    // camera's settings.
    s.loadCamera(deviceName_, vid, pid);
    cam->SetImageFormat(s.camera(CamField::PreviewFormat));
    converter_.stats().reset();
    display_->resetCounters();
    // Both are set before Init, since the streaming thread may deliver a frame before Init
    // returns.
    streaming_ = cam.get();
    accepting_ = true;
    const int rc = cam->Init(&COptiqDoc::FrameCallback, this, s.camera(CamField::PreviewWidth),
                             s.camera(CamField::PreviewHeight));
    if (rc != 0) {
        // Undone in order: refuse frames, stop the stream, clear the pointer the streaming thread
        // uses, then destroy the camera.
        accepting_ = false;
        if (gui)
            QGuiApplication::restoreOverrideCursor();
        // Nothing keeps a camera that did not start.
        cam->Release();
        streaming_ = nullptr;
        cam.reset();
        showError(cameraErrorText(rc));
        return false;
    }
    cam->SetStillImageSize(s.camera(CamField::StillWidth), s.camera(CamField::StillHeight));
    LCStreamStats stats;
    // The camera's drop counter may already stand above zero; dropCounts subtracts this start
    // value.
    cameraDropsAtOpen_ = cam->GetStreamStats(&stats) == 0 ? stats.framesDropped : 0;
    camera_ = std::move(cam);
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    return true;
}

// Does nothing without a camera, so the destructor can call it again after onCloseDocument.
void COptiqDoc::closeCamera() {
    if (!camera_)
        return;
    // Sent while the camera still exists, so listeners can make a last use of it.
    emit cameraClosing(this);
    accepting_ = false;
    // Release stops the streaming thread; no frame arrives after it returns,
    // so the camera can go once nothing on that thread can reach it.
    camera_->Release();
    streaming_ = nullptr;
    camera_.reset();
}

void COptiqDoc::onCloseDocument() {
    closeCamera();
    Document::onCloseDocument();
}

void COptiqDoc::play() {
    if (camera_)
        camera_->Play();
    emit cameraStateChanged(this);
}

void COptiqDoc::pause() {
    if (camera_)
        camera_->Pause();
    emit cameraStateChanged(this);
}

void COptiqDoc::setViewMode(int mode) {
    viewMode_ = mode == 1 ? 1 : 0;
    emit viewModeChanged(viewMode_);
}

// Reads the units afresh from the settings at each call, which lets applyMarkerSettings push
// changed sizes by setting the same type again.
void COptiqDoc::setMarkerType(MarkerType type) {
    const LiveSettings &s = liveSettings();
    display_->setMarker(type, markerColour_,
                        {s.general(GenField::RulerUnit), s.general(GenField::GridUnit), s.general(GenField::CircleUnit)});
}

void COptiqDoc::applyMarkerSettings() {
    markerColour_ = markerColourRef(liveSettings().general(GenField::MarkerColor), markerColour_);
    setMarkerType(display_->markerType());
}

void COptiqDoc::toggleMirror() {
    LiveSettings &s = liveSettings();
    // The setting is the reference, not the camera: it flips even when no camera is open, and the
    // menu's check mark reads it too.
    const int on = s.camera(CamField::Mirror) ? 0 : 1;
    s.setCamera(CamField::Mirror, on);
    if (camera_)
        camera_->SetProperty(LC_PROP_MIRROR, on ? 1.0 : 0.0, 1);
    emit cameraStateChanged(this);
}

void COptiqDoc::toggleFlip() {
    LiveSettings &s = liveSettings();
    const int on = s.camera(CamField::Flip) ? 0 : 1;
    s.setCamera(CamField::Flip, on);
    if (camera_)
        camera_->SetProperty(LC_PROP_FLIP, on ? 1.0 : 0.0, 1);
    emit cameraStateChanged(this);
}

bool COptiqDoc::loadMask(const QString &path) {
    std::shared_ptr<const LiveMask> mask;
    const MaskLoad r = loadMaskFile(path.toStdString(), mask);
    if (r == MaskLoad::WrongDepth) {
        showError(loadString(59437));
        return false;
    }
    // The mask is replaced after a complete load; on other results the pipeline keeps what it had.
    if (r != MaskLoad::Loaded)
        return false;
    pipeline_.setMask(std::move(mask));
    return true;
}

DropCounts COptiqDoc::dropCounts() const {
    DropCounts d;
    d.damaged = converter_.stats().skipped();
    d.stale = display_->stale();
    d.shown = display_->presented();
    if (camera_) {
        LCStreamStats stats;
        // Counts drops since opening: 12 at open and 15 now give 3. A counter that fell below its
        // start value leaves d.camera at its default.
        if (camera_->GetStreamStats(&stats) == 0 && stats.framesDropped >= cameraDropsAtOpen_)
            d.camera = stats.framesDropped - cameraDropsAtOpen_;
    }
    return d;
}

// Gives the filtered picture as last converted, or false with the outputs untouched while there is
// none. The lock can hold the streaming thread up for the length of the copy.
bool COptiqDoc::copyFrame(std::vector<uint8_t> &pixels, int &width, int &height) {
    std::lock_guard<std::mutex> lock(frameLock_);
    if (buffer_.empty())
        return false;
    pixels.assign(buffer_.data(), buffer_.data() + buffer_.size());
    width = buffer_.width();
    height = buffer_.height();
    return true;
}

void COptiqDoc::registerCommands() {
    // False without a camera as well, so the entries using it are disabled when nothing is open.
    auto running = [this] { return camera_ && !camera_->IsPaused(); };
    onCommand(cmd::Preview, [this] { play(); });
    onUpdate(cmd::Preview, [this](platform::ui::CommandUi &ui) { ui.enable(camera_ && camera_->IsPaused()); });
    onCommand(cmd::Pause, [this] { pause(); });
    onUpdate(cmd::Pause, [running](platform::ui::CommandUi &ui) { ui.enable(running()); });
    onCommand(cmd::Mirror, [this] { toggleMirror(); });
    onUpdate(cmd::Mirror, [running](platform::ui::CommandUi &ui) {
        ui.enable(running());
        ui.setCheck(liveSettings().camera(CamField::Mirror) != 0);
    });
    onCommand(cmd::Flip, [this] { toggleFlip(); });
    onUpdate(cmd::Flip, [running](platform::ui::CommandUi &ui) {
        ui.enable(running());
        ui.setCheck(liveSettings().camera(CamField::Flip) != 0);
    });
    onCommand(cmd::FitToWindow, [this] { setViewMode(0); });
    onUpdate(cmd::FitToWindow, [this](platform::ui::CommandUi &ui) { ui.setCheck(viewMode_ == 0); });
    onCommand(cmd::ActualSize, [this] { setViewMode(1); });
    onUpdate(cmd::ActualSize, [this](platform::ui::CommandUi &ui) { ui.setCheck(viewMode_ == 1); });
    onCommand(cmd::VideoProperty, [this] {
        if (!camera_)
            return;
        const std::wstring caption = loadString(176).toStdWString();
        camera_->ShowCameraPropertyPages(platform::ui::MdiFrame::instance(), caption.c_str());
    });
    onUpdate(cmd::VideoProperty,
             [this](platform::ui::CommandUi &ui) { ui.enable(camera_ && camera_->HasVideoVideoProperty()); });

    // Command ids map to enum values by offset plus one: FilterFirst + 2 toggles LiveFilter 3. The
    // ids and the enum must keep the same order, and 0 cannot be reached from a command.
    onCommandRange(cmd::FilterFirst, cmd::FilterLast, [this](quint32 id) {
        pipeline_.toggleFilter(LiveFilter(int(id - cmd::FilterFirst) + 1));
    });
    onUpdateRange(cmd::FilterFirst, cmd::FilterLast, [this](platform::ui::CommandUi &ui) {
        ui.setCheck(pipeline_.filter() == LiveFilter(int(ui.id() - cmd::FilterFirst) + 1));
    });
    onCommandRange(cmd::LogicFirst, cmd::LogicLast, [this](quint32 id) {
        pipeline_.toggleLogicOp(LogicOp(int(id - cmd::LogicFirst) + 1));
    });
    onUpdateRange(cmd::LogicFirst, cmd::LogicLast, [this](platform::ui::CommandUi &ui) {
        // These entries stay disabled until the pipeline has a mask.
        ui.enable(pipeline_.hasMask());
        ui.setCheck(pipeline_.logicOp() == LogicOp(int(ui.id() - cmd::LogicFirst) + 1));
    });
    onCommandRange(cmd::Crosshair, cmd::Circles,
                   [this](quint32 id) { toggleMarker(MarkerType(int(id - cmd::Crosshair) + 1)); });
    onUpdateRange(cmd::Crosshair, cmd::Circles, [this](platform::ui::CommandUi &ui) {
        ui.setCheck(markerType() == MarkerType(int(ui.id() - cmd::Crosshair) + 1));
    });
    onCommand(cmd::MarkerSetting, [this] {
        CDlgMarkerSetting dlg(platform::ui::MdiFrame::instance());
        if (dlg.exec() == QDialog::Accepted)
            applyMarkerSettings();
    });
    onCommand(cmd::LoadMask, [this] {
        const QString filter = QStringLiteral("%1 (*.jpg);;%2 (*.bmp);;%3 (*)")
                                   .arg(loadString(47050), loadString(47051), loadString(47052));
        const QString path = QFileDialog::getOpenFileName(platform::ui::MdiFrame::instance(), loadString(32888),
                                                          QString(), filter);
        if (!path.isEmpty())
            loadMask(path);
    });
    onCommand(cmd::Threshold, [this] {
        CDlgBinary dlg(pipeline_, platform::ui::MdiFrame::instance());
        // The result is not needed: the dialog changes the threshold as the slider moves and puts
        // the old one back on reject.
        dlg.exec();
    });
}

} // namespace live
