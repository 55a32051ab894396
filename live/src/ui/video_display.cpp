/*
 * Scales camera frames to the window's size, draws an optional marker on them and hands the newest
 * picture to the window. present() fills a pooled image, stores it as the latest and posts an
 * event to the receiver, which then fetches it with latest(). Pictures not fetched in time are
 * replaced, not queued. The mutex guards the pool, the latest picture and the receiver.
 */
#include "live/video_display.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include "live/display_scale.h"

namespace live {

int VideoDisplay::frameReadyEvent() {
    // registerEventType() returns a new number on each call, so it runs once and the result is
    // kept.
    static const int type = QEvent::registerEventType();
    return type;
}

VideoDisplay::VideoDisplay() { frameReadyEvent(); }

void VideoDisplay::attach(QObject *receiver) {
    std::lock_guard<std::mutex> l(lock_);
    receiver_ = receiver;
    // An event still owed to an earlier receiver must not stop present() from posting to the new
    // one.
    pending_ = false;
}

void VideoDisplay::setTargetSize(QSize s) {
    const uint64_t w = uint64_t(std::max(0, s.width())), h = uint64_t(std::max(0, s.height()));
    // Both halves go into one atomic value, so present() never pairs an old width with a new
    // height.
    target_.store((w << 32) | h);
}

QSize VideoDisplay::targetSize() const {
    const uint64_t v = target_.load();
    return QSize(int(v >> 32), int(v & 0xFFFFFFFFu));
}

void VideoDisplay::setMarker(MarkerType type, uint32_t colourRef, MarkerUnits units) {
    rulerUnit_ = units.ruler;
    gridUnit_ = units.grid;
    circleUnit_ = units.circle;
    colour_ = colourRef;
    marker_ = type;
}

std::shared_ptr<QImage> VideoDisplay::acquire(QSize size) {
    std::lock_guard<std::mutex> l(lock_);
    // A slot held only by the pool is neither the newest picture nor the one
    // the window is painting.
    for (auto &slot : pool_) {
        if (slot && slot.use_count() == 1) {
            if (slot->size() != size)
                slot = std::make_shared<QImage>(size, QImage::Format_RGB32);
            return slot;
        }
        if (!slot) {
            slot = std::make_shared<QImage>(size, QImage::Format_RGB32);
            return slot;
        }
    }
    // With every slot in use, present() skips the frame instead of waiting.
    return nullptr;
}

void VideoDisplay::present(const uint8_t *pixels, int width, int height, size_t stride) {
    const QSize target = targetSize();
    if (!pixels || width <= 0 || height <= 0 || target.isEmpty())
        return;
    std::shared_ptr<QImage> img = acquire(target);
    if (!img || img->isNull())
        return;
    if (!scaleForDisplay(pixels, width, height, stride, img->bits(), target.width(), target.height(),
                         size_t(img->bytesPerLine())))
        return;
    const MarkerType type = markerType();
    if (type != MarkerNone) {
        const MarkerUnits units{rulerUnit_.load(), gridUnit_.load(), circleUnit_.load()};
        // The factor is picture pixels per frame pixel: 800 / 1600 gives 0.5.
        drawMarker(*img, type, colour_.load(), float(target.width()) / float(width), units);
    }
    ++presented_;
    // attach() takes the same lock, so the receiver cannot change between the test and the post
    // below.
    std::lock_guard<std::mutex> l(lock_);
    latest_ = std::move(img);
    // If this was already set, an event is on its way and will fetch this newer picture, so no
    // second one is posted.
    if (pending_.exchange(true)) {
        ++stale_; // the window had not painted the previous picture yet
        return;
    }
    if (receiver_)
        QCoreApplication::postEvent(receiver_, new QEvent(QEvent::Type(frameReadyEvent())));
}

std::shared_ptr<const QImage> VideoDisplay::latest() const {
    std::lock_guard<std::mutex> l(lock_);
    return latest_;
}

void VideoDisplay::drawMarker(QImage &image, MarkerType type, uint32_t colourRef, float scale,
                              const MarkerUnits &units) {
    const MarkerShapes shapes = markerShapes(type, image.width(), image.height(), scale, units);
    if (shapes.lines.empty() && shapes.circles.empty())
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // COLORREF is 0x00BBGGRR.
    const QColor colour(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const MarkerLine &l : shapes.lines)
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
    for (const MarkerCircle &c : shapes.circles)
        p.drawEllipse(QPoint(c.cx, c.cy), c.r, c.r);
}

} // namespace live
