#pragma once
// The picture of an image document drawn at its zoom, with the measurement
// drawing over it. The widget is as large as the zoomed picture, so its own
// coordinates are the view's client coordinates and the overlay offset is 0.

#include "imaging/measure/gvl_elem_mgr.h"

#include <QImage>
#include <QWidget>

#include <opencv2/core.hpp>

#include <memory>

namespace imaging::document {

class CZqFreeView;

class CImageWnd : public QWidget, public measure::MeasureHost {
    Q_OBJECT
public:
    explicit CImageWnd(CZqFreeView* view, QWidget* parent = nullptr);
    ~CImageWnd() override;

    // The picture: 8-bit blue-green-red (CV_8UC3); bitsPerPixel is what the file had.
    void SetPicture(const cv::Mat& bgr, int bitsPerPixel = 24);
    const cv::Mat& Picture() const { return m_picture; }
    bool HasPicture() const { return !m_picture.empty(); }
    int BitsPerPixel() const { return m_bpp; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    int ZoomPercent() const { return m_zoomPercent; }
    void SetZoomPercent(int percent);
    // The picture as shown (RGB888), without the measurement drawing.
    const QImage& Display() const { return m_display; }

    measure::CGVLElemMgr& ElemMgr() { return *m_mgr; }
    measure::CalibrationRecord& Calibration() { return m_calibration; }
    bool LayerOnly() const { return m_layerOnly; }
    void SetLayerOnly(bool on) { m_layerOnly = on; }

    // MeasureHost
    void InvalidateView(const QRect& area, bool erase) override;
    void RedrawView() override;
    void RulerMoved() override;
    void EditText(measure::CGVLText& text) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Resize();

    CZqFreeView* m_view;
    cv::Mat m_picture;
    QImage m_display;
    int m_bpp = 24;
    QString m_fileName;
    int m_zoomPercent = 100;
    measure::CalibrationRecord m_calibration{};
    measure::MeasureColors m_colors{};
    bool m_layerOnly = false;
    std::unique_ptr<measure::CGVLElemMgr> m_mgr;
};

// QImage (RGB888) copy of a blue-green-red picture, and back.
QImage toQImage(const cv::Mat& bgr);
cv::Mat fromQImage(const QImage& image);

} // namespace imaging::document
