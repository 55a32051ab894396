#pragma once
// The hand-over of live pictures from the streaming thread to the video
// window. The streaming thread scales each frame to the window's size into
// an off-screen image, draws the marker on it and publishes it; the window
// paints the newest picture when the user-interface thread gets to it.
// A picture not yet painted when the next one is published is replaced
// (counted as stale), so drawing never queues up behind the camera and the
// streaming thread never waits for the user interface.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QImage>
#include <QSize>

#include "live/live_pipeline.h"

class QObject;

namespace live {

class VideoDisplay {
public:
    // Event type posted to the receiver when a new picture is ready.
    static int frameReadyEvent();

    VideoDisplay();

    // User-interface thread: the window that shows the pictures (null to
    // detach; after detach() returns no event is posted to the old one).
    void attach(QObject *receiver);
    void detach() { attach(nullptr); }
    // User-interface thread: the size to scale to (the window's client size).
    void setTargetSize(QSize size);
    QSize targetSize() const;
    // User-interface thread: the overlay marker.
    void setMarker(MarkerType type, uint32_t colourRef, MarkerUnits units);
    MarkerType markerType() const { return MarkerType(marker_.load()); }
    uint32_t markerColour() const { return colour_.load(); }

    // Streaming thread: one frame, 32-bit, top row first.
    void present(const uint8_t *pixels, int width, int height, size_t stride);

    // User-interface thread: the newest picture (keeps it alive while held).
    std::shared_ptr<const QImage> latest() const;
    // Called by the receiver when it handles the frame-ready event.
    void frameTaken() { pending_.store(false); }

    uint64_t presented() const { return presented_.load(); }
    uint64_t stale() const { return stale_.load(); }
    void resetCounters() {
        presented_ = 0;
        stale_ = 0;
    }

    // Draws the marker for a dw x dh drawing of a frame shown at scale.
    static void drawMarker(QImage &image, MarkerType type, uint32_t colourRef, float scale, const MarkerUnits &units);

private:
    std::shared_ptr<QImage> acquire(QSize size);

    std::atomic<uint64_t> target_{0};
    std::atomic<int> marker_{MarkerNone};
    std::atomic<uint32_t> colour_{0x00FF00};
    std::atomic<int> rulerUnit_{5}, gridUnit_{40}, circleUnit_{40};

    mutable std::mutex lock_; // guards pool_, latest_ and receiver_
    std::shared_ptr<QImage> pool_[3];
    std::shared_ptr<QImage> latest_;
    QObject *receiver_ = nullptr;
    std::atomic<bool> pending_{false};
    std::atomic<uint64_t> presented_{0};
    std::atomic<uint64_t> stale_{0};
};

} // namespace live
