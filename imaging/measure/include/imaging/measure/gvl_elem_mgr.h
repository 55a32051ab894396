#pragma once
// The ordered list of measurement elements over one image (element 0 is always the
// calibration ruler), the calibration and colours they share, and the translation
// between view pixels and image pixels.

#include "imaging/measure/gvl_shape.h"
#include "imaging/measure/measure_types.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

class QPainter;

namespace imaging::measure {

class CGVLText;

// What the manager needs of the window it draws in (image view or live video window).
class MeasureHost {
public:
    virtual ~MeasureHost() = default;
    // A view-pixel area to repaint.
    virtual void InvalidateView(const QRect& area, bool erase) = 0;
    // Repaint the whole view now.
    virtual void RedrawView() = 0;
    // The calibration ruler was dragged (private message 1124 of the view).
    virtual void RulerMoved() {}
    // A new text annotation wants its editor.
    virtual void EditText(CGVLText& text) { (void)text; }
};

class CGVLElemMgr {
public:
    explicit CGVLElemMgr(MeasureHost* host = nullptr);
    ~CGVLElemMgr();
    CGVLElemMgr(const CGVLElemMgr&) = delete;
    CGVLElemMgr& operator=(const CGVLElemMgr&) = delete;

    // Creates an element by creation code and appends it; nullptr for code 8 (nothing).
    CGVLShape* Create(int code);

    // x, y are view pixels. The last three return the position of the element that
    // handled the event, or -1.
    void OnLButtonDown(int flags, int mode, int x, int y);
    int OnMouseMove(int flags, int mode, int x, int y);
    int OnLButtonUp(int flags, int mode, int x, int y);
    int OnLButtonDblClk(int flags, int mode, int x, int y);

    void DrawAll(QPainter& dc);
    void SetOffset(int x, int y);
    void SetScale(float scale);
    void RedrawNow();
    // Deletes every element but the ruler and repaints the view.
    void DeleteAll();
    // Removes the element with that id unless it is the ruler or the scale bar.
    void DeleteById(quint32 id);
    // Results of every element in list order, the ruler at position 0 included.
    std::vector<MeasureResult> GetResults();
    // The measurement drawing alone at scale 1, offset 0, on an OverlayKey background
    // (RGB888). The ruler is included when includeRuler and the ruler is shown.
    QImage RenderLayer(int width, int height, bool includeRuler);
    // Copies every layer byte that is not OverlayKey over the image (both RGB888, same size).
    static bool MergeLayer(QImage& image, const QImage& layer);

    QPoint ToImage(int x, int y) const;
    QPoint ToScreen(int ix, int iy) const;
    int Count() const { return static_cast<int>(m_elements.size()); }
    // Measurements, the ruler not counted.
    int MeasureCount() const { return Count() > 0 ? Count() - 1 : 0; }
    CGVLShape* At(int position) const;
    int PositionOf(const CGVLShape* shape) const;

    CalibrationRecord& Calibration() { return m_calibration; }
    const CalibrationRecord& Calibration() const { return m_calibration; }
    void SetCalibration(const CalibrationRecord& record);
    MeasureColors& Colors() { return m_colors; }
    const MeasureColors& Colors() const { return m_colors; }
    uint32_t CoordinateColor() const { return m_colors.coordinate; }
    uint32_t LineColor() const { return m_colors.line; }
    uint32_t AdjusterColor() const { return m_colors.adjuster; }
    uint32_t TextColor() const { return m_colors.text; }
    void SetColors(const MeasureColors& colors) { m_colors = colors; }
    bool RulerShown() const { return m_rulerShown; }
    void SetRulerShown(bool shown) { m_rulerShown = shown; }
    bool Hidden() const { return m_hidden; }
    bool Busy() const { return m_busy; }
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    float Scale() const { return m_scale; }
    MeasureHost* Host() const { return m_host; }
    // Set while RenderLayer draws: labels are drawn without anti-aliasing then.
    bool Rendering() const { return m_rendering; }
    void SetHost(MeasureHost* host) { m_host = host; }

    // Unique element ids: the millisecond tick, moved on when two elements share a tick.
    quint32 NextId();

private:
    void FreeRemoved();

    MeasureHost* m_host;
    std::vector<std::unique_ptr<CGVLShape>> m_elements;
    // Elements that removed themselves during an event, freed once the event is done.
    std::vector<std::unique_ptr<CGVLShape>> m_removed;
    CalibrationRecord m_calibration{};
    MeasureColors m_colors{};
    bool m_hidden = false;
    bool m_busy = false;
    int m_offsetX = 0;
    int m_offsetY = 0;
    float m_scale = 1.0f;
    bool m_rulerShown = false;
    quint32 m_lastId = 0;
    bool m_rendering = false;
};

} // namespace imaging::measure
