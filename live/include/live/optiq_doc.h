#pragma once
// The live camera document: owns the open camera, receives its frames on
// the camera's streaming thread, converts them into the LiveFrameBuffer,
// runs the live pipeline and hands the picture to the video window.

#include <atomic>
#include <memory>
#include <mutex>

#include <QString>

#include <lumacore/lumacore.h>

#include "live/frame_converter.h"
#include "live/live_frame_buffer.h"
#include "live/live_pipeline.h"
#include "imaging/measure/gvl_elem_mgr.h"
#include "live/video_display.h"
#include "platform/ui/document.h"

namespace live {

class COptiqView;

// Command numbers of the live document and view.
namespace cmd {
constexpr quint32 Preview = 32861, Pause = 32950;
constexpr quint32 Mirror = 32863, Flip = 32864;
constexpr quint32 FitToWindow = 32866, ActualSize = 32867;
constexpr quint32 VideoProperty = 33012;
constexpr quint32 Crosshair = 32869, Grid = 32870, Circles = 32871, MarkerSetting = 32872;
constexpr quint32 FilterFirst = 32873, FilterLast = 32879; // Gray .. Equalize
constexpr quint32 LogicFirst = 32881, LogicLast = 32887;   // AND .. DIVIDE
constexpr quint32 LoadMask = 32888, Threshold = 32889;
constexpr quint32 FullScreen = 32907;
constexpr quint32 PanePreviewSize = 59404, PaneFrameRate = 59409;
} // namespace cmd

// The camera error text rule: "%s [%s: %d]" with the text of the code.
QString cameraErrorText(int code);
// The status text of a preview size ("%d x %d", or "%dx%d" height first
// when the interface reads right to left).
QString previewSizeText(int width, int height, bool rightToLeft);

struct DropCounts {
    uint64_t camera = 0;  // bad buffers the camera skipped
    uint64_t damaged = 0; // frames that did not convert (corrupt, wrong size, unknown format)
    uint64_t stale = 0;   // pictures replaced before the window painted them
    uint64_t shown = 0;   // pictures handed to the window
    uint64_t lost() const { return camera + damaged; }
};

class COptiqDoc : public platform::ui::Document {
    Q_OBJECT
public:
    COptiqDoc();
    ~COptiqDoc() override;

    // The document's frame callback (streaming thread).
    static int FrameCallback(void *user, int kind, long image, long reserved);

    bool onNewDocument() override;
    void onCloseDocument() override;

    // Opens the camera at ListID / DeviceID of the settings: false when the
    // numbers name no supported camera or Init failed (the error was shown).
    bool openCamera();
    // Stops and releases the camera; the per-camera settings stay in memory.
    void closeCamera();

    LCCameraBase *camera() const { return camera_.get(); }
    bool isPaused() const { return camera_ && camera_->IsPaused(); }
    QString deviceName() const { return deviceName_; }

    // Pipeline settings (user-interface thread writes, streaming thread reads).
    LivePipeline &pipeline() { return pipeline_; }
    MarkerType markerType() const { return display_->markerType(); }
    void setMarkerType(MarkerType type);
    void toggleMarker(MarkerType type) { setMarkerType(markerType() == type ? MarkerNone : type); }
    uint32_t markerColour() const { return markerColour_; }
    // Recomputes the marker colour and units from the settings.
    void applyMarkerSettings();

    int viewMode() const { return viewMode_; }
    void setViewMode(int mode);
    int toolMode() const { return toolMode_; }
    void setToolMode(int mode) { toolMode_ = mode; }
    bool shapesEnabled() const { return shapesEnabled_; }
    // The measurement elements over the live picture (user-interface thread only).
    imaging::measure::CGVLElemMgr &elements() { return *elements_; }

    void toggleMirror();
    void toggleFlip();
    void play();
    void pause();

    // Loads a mask image file; shows the depth error itself. True when loaded.
    bool loadMask(const QString &path);

    const std::shared_ptr<VideoDisplay> &display() const { return display_; }
    DropCounts dropCounts() const;
    uint64_t framesConverted() const { return converter_.stats().converted.load(); }

    // A copy of the current frame buffer, taken under the frame lock.
    bool copyFrame(std::vector<uint8_t> &pixels, int &width, int &height);

    // The frame lock: held for the conversion and every recorder access.
    std::mutex &frameLock() { return frameLock_; }

    // Set by tests and the program: no message boxes (errors go to stderr).
    static void setQuiet(bool quiet);

signals:
    // The camera for this document opened, closed or changed state (the
    // camera pane rebuilds or refreshes its boxes).
    void cameraOpened(live::COptiqDoc *doc);
    void cameraStateChanged(live::COptiqDoc *doc);
    void cameraClosing(live::COptiqDoc *doc);
    void viewModeChanged(int mode);

private:
    struct CameraDeleter {
        void operator()(LCCameraBase *c) const;
    };

    void onFrame(const tagLCImage &image);
    void registerCommands();
    void showError(const QString &text) const;

    std::unique_ptr<LCCameraBase, CameraDeleter> camera_;
    QString deviceName_;
    int vid_ = 0, pid_ = 0;
    std::mutex frameLock_;
    int viewMode_ = 0;
    LivePipeline pipeline_;
    uint32_t markerColour_ = 0x00FF00;
    int toolMode_ = 0;
    bool shapesEnabled_ = true;
    std::unique_ptr<imaging::measure::CGVLElemMgr> elements_;
    LiveFrameBuffer buffer_;
    FrameConverter converter_;
    std::shared_ptr<VideoDisplay> display_;
    std::atomic<bool> accepting_{false};
    std::atomic<LCCameraBase *> streaming_{nullptr}; // the camera as the streaming thread sees it
    uint64_t cameraDropsAtOpen_ = 0;
};

} // namespace live
