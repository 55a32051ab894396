/*
 * Shows a picture at a zoom percentage with the measurement shapes drawn over it, and passes mouse
 * input on to the view. SetPicture keeps the OpenCV matrix and a converted QImage side by side; it
 * and SetZoomPercent resize the widget to picture size times zoom. Painting scales from the QImage
 * and then lets the element manager draw. Mouse positions leave here in widget pixels, so the zoom
 * has to be undone by the receiver. A ruler move takes a detour through a posted message before it
 * reaches the view.
 */
#include "imaging/document/image_wnd.h"

#include "imaging/document/image_view.h"

#include "platform/ui/messages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <opencv2/imgproc.hpp>

namespace imaging::document {

QImage toQImage(const cv::Mat& bgr)
{
    if (bgr.empty())
        return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    // The QImage constructor only wraps the buffer of rgb, which is freed on return, so copy()
    // gives the result pixels of its own. The step is passed because QImage otherwise expects rows
    // padded to four bytes: 401 pixels take 1203 bytes in the matrix, not 1204.
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888)
        .copy();
}

cv::Mat fromQImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Borrows the pixels of rgb without copying; the cast is harmless because cvtColor only reads
    // them and writes into bgr, which owns its memory and outlives rgb.
    cv::Mat wrap(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                 static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrap, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

CImageWnd::CImageWnd(CZqFreeView* view, QWidget* parent)
    : QWidget(parent), m_view(view), m_mgr(std::make_unique<measure::CGVLElemMgr>(this))
{
    m_mgr->SetColors(m_colors);
    m_mgr->SetCalibration(m_calibration);
    // Without tracking, Qt sends move events only while a button is held, and the view would get
    // no hover positions.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole exposed area
    // itself; its dark fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CImageWnd::~CImageWnd() = default;

void CImageWnd::SetPicture(const cv::Mat& bgr, int bitsPerPixel)
{
    // Assigning a cv::Mat shares the pixels with the caller, while m_display is a separate copy.
    // Pixels changed in place later show up only after another SetPicture.
    m_picture = bgr;
    m_bpp = bitsPerPixel;
    m_display = toQImage(bgr);
    Resize();
    update();
}

void CImageWnd::SetZoomPercent(int percent)
{
    m_zoomPercent = percent;
    Resize();
    update();
}

void CImageWnd::Resize()
{
    const double s = m_zoomPercent / 100.0;
    // Sizes are cut to whole pixels and kept at 1 or more: 401 columns at 25 % give 100, and 3
    // columns give 0.75, cut to 0 and raised to 1.
    resize(std::max(1, int(m_picture.cols * s)), std::max(1, int(m_picture.rows * s)));
}

void CImageWnd::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(e->rect(), palette().dark());
    if (!m_display.isNull()) {
        const double s = m_zoomPercent / 100.0;
        // Only the exposed part is scaled: a large picture at 400 % stays quick.
        const QRect target = e->rect().intersected(rect());
        // Maps the exposed widget area back to picture pixels, keeping fractions. At 400 %, a
        // target at x 800 and 40 wide reads the source from x 200, 10 wide.
        const QRectF source(target.x() / s, target.y() / s, target.width() / s, target.height() / s);
        p.setRenderHint(QPainter::SmoothPixmapTransform, s < 1.0);
        p.drawImage(QRectF(target), m_display, source);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    m_mgr->DrawAll(p);
}

void CImageWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_view->ImageMouse(QEvent::MouseButtonPress, e->position().toPoint(), e->buttons());
}

void CImageWnd::mouseMoveEvent(QMouseEvent* e)
{
    m_view->ImageMouse(QEvent::MouseMove, e->position().toPoint(), e->buttons());
}

void CImageWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_view->ImageMouse(QEvent::MouseButtonRelease, e->position().toPoint(), e->buttons());
}

void CImageWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_view->ImageMouse(QEvent::MouseButtonDblClick, e->position().toPoint(), e->buttons());
}

bool CImageWnd::event(QEvent* e)
{
    if (platform::ui::asMessage(e, platform::ui::msg::RulerMoved)) {
        m_view->OnRulerMoved();
        return true;
    }
    return QWidget::event(e);
}

void CImageWnd::InvalidateView(const QRect&, bool)
{
    // Labels reach beyond a shape's repaint area (a small circle's "S=" label is wider than the
    // circle and its margin); the visible part is cheap to paint, so it is painted whole.
    update();
}

// Paints at once, where update() would wait for the event loop.
void CImageWnd::RedrawView() { repaint(); }

void CImageWnd::RulerMoved()
{
    // Answered after the drag step, outside the element's own mouse handling.
    platform::ui::postMessage(this, platform::ui::msg::RulerMoved);
}

void CImageWnd::EditText(measure::CGVLText& text) { m_view->OpenTextEditor(text); }

} // namespace imaging::document
