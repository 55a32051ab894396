/*
 * Keeps the measurement elements in one ordered list and passes mouse events, drawing and
 * recalculation on to them. View coordinates become image pixels here, and elements map back
 * through ToScreen when they draw or mark areas for repaint. Drawing and DeleteAll treat position
 * 0 as the ruler, so a ruler has to be created before the measurements. An element deleted by id
 * during an event leaves the list at once but lives in m_removed until the event handler ends with
 * FreeRemoved.
 */
#include "imaging/measure/gvl_elem_mgr.h"

#include "imaging/measure/gvl_ruler.h"
#include "imaging/measure/gvl_shapes.h"

#include <QPainter>

#include <chrono>
#include <cmath>

namespace imaging::measure {

CGVLElemMgr::CGVLElemMgr(MeasureHost* host) : m_host(host) {}

CGVLElemMgr::~CGVLElemMgr()
{
    while (!m_elements.empty())
        m_elements.pop_back();
}

// The distance test copes with the 32-bit tick wrapping round. With a last id of 1000, a tick of
// 1000 becomes 1001; with a last id near 0xFFFFFFFF, a tick of 5 is taken as it is.
quint32 CGVLElemMgr::NextId()
{
    using namespace std::chrono;
    auto tick = static_cast<quint32>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    // Two elements made within one millisecond must not share an id: removal finds them by id.
    if (tick <= m_lastId && m_lastId - tick < 0x80000000u)
        tick = m_lastId + 1;
    m_lastId = tick;
    return tick;
}

// The manager owns the new element and appends it; the returned pointer is good until the element
// is removed. The code is a CreateCode, not a tool mode: Line is 1 here and 2 as a mode.
CGVLShape* CGVLElemMgr::Create(int code)
{
    std::unique_ptr<CGVLShape> shape;
    switch (code) {
    case CreateCode::Line: shape = std::make_unique<CGVLLine>(this); break;
    case CreateCode::Brokenline: shape = std::make_unique<CGVLBrokenline>(this); break;
    case CreateCode::Angle: shape = std::make_unique<CGVLAngle>(this); break;
    case CreateCode::Rect: shape = std::make_unique<CGVLRect>(this); break;
    case CreateCode::Polygon: shape = std::make_unique<CGVLPolygon>(this); break;
    case CreateCode::Circle: shape = std::make_unique<CGVLCircle>(this); break;
    case CreateCode::Ruler: shape = std::make_unique<CGVLRuler>(this); break;
    case CreateCode::Text: shape = std::make_unique<CGVLText>(this); break;
    case CreateCode::Nothing: return nullptr;
    // No tool creates these kinds; they stay inert placeholders.
    case CreateCode::Circle3: shape = std::make_unique<CGVLShape>(this, Kind::Circle3); break;
    case CreateCode::ScaleBar: shape = std::make_unique<CGVLShape>(this, Kind::ScaleBar); break;
    default: shape = std::make_unique<CGVLShape>(this, Kind::Point); break;
    }
    m_elements.push_back(std::move(shape));
    return m_elements.back().get();
}

// Truncates toward zero. At scale 2 and offset 10, view x 31 gives 41 / 2 = 20, and ToScreen(20)
// gives 30, the left edge of that enlarged pixel.
QPoint CGVLElemMgr::ToImage(int x, int y) const
{
    return QPoint(static_cast<int>(std::trunc((x + m_offsetX) / m_scale)),
                  static_cast<int>(std::trunc((y + m_offsetY) / m_scale)));
}

QPoint CGVLElemMgr::ToScreen(int ix, int iy) const
{
    return QPoint(static_cast<int>(std::trunc(ix * m_scale - m_offsetX)),
                  static_cast<int>(std::trunc(iy * m_scale - m_offsetY)));
}

CGVLShape* CGVLElemMgr::At(int position) const
{
    if (position < 0 || position >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(position)].get();
}

int CGVLElemMgr::PositionOf(const CGVLShape* shape) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_elements[static_cast<size_t>(i)].get() == shape)
            return i;
    return -1;
}

void CGVLElemMgr::OnLButtonDown(int flags, int mode, int x, int y)
{
    const QPoint p = ToImage(x, y);
    for (auto& e : m_elements)
        e->Select(false);

    auto createAndPass = [&](int code) {
        if (CGVLShape* s = Create(code))
            s->OnLButtonDown(flags, p.x(), p.y(), mode);
    };
    switch (mode) {
    case ToolMode::Line: createAndPass(CreateCode::Line); break;
    case ToolMode::Rect: createAndPass(CreateCode::Rect); break;
    case ToolMode::Circle: createAndPass(CreateCode::Circle); break;
    case ToolMode::Text: createAndPass(CreateCode::Text); break;
    case ToolMode::Brokenline:
    case ToolMode::Angle:
    case ToolMode::Polygon: {
        // These shapes need several clicks and stay in the dragging state between them, so the
        // next click goes to the unfinished one; a new shape starts only when there is none.
        CGVLShape* building = nullptr;
        for (int i = Count() - 1; i >= 0 && !building; --i) {
            CGVLShape* e = At(i);
            if (e->IsDragging() && e->GetKind() == mode)
                building = e;
        }
        if (building)
            building->OnLButtonDown(flags, p.x(), p.y(), mode);
        else
            createAndPass(mode == ToolMode::Brokenline ? CreateCode::Brokenline
                          : mode == ToolMode::Angle    ? CreateCode::Angle
                                                       : CreateCode::Polygon);
        break;
    }
    case ToolMode::DeleteAll: break;
    default:
        // Later elements are drawn on top, so they are asked first, and the first answer other
        // than -1 takes the press. A handler may delete elements, so the index is checked again
        // before At is used.
        for (int i = Count() - 1; i >= 0; --i) {
            if (i >= Count())
                continue;
            if (At(i)->OnLButtonDown(flags, p.x(), p.y(), mode) != -1)
                break;
        }
        break;
    }
    if (mode != ToolMode::DeleteAll)
        m_busy = true;
    FreeRemoved();
}

// The move is offered to the whole list. The loop runs downward and overwrites, so the lowest
// position that reacted is returned: if 4 and 2 both react, the result is 2.
int CGVLElemMgr::OnMouseMove(int flags, int mode, int x, int y)
{
    const QPoint p = ToImage(x, y);
    int result = -1;
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        if (At(i)->OnMouseMove(flags, p.x(), p.y(), mode) != -1)
            result = i;
    }
    FreeRemoved();
    return result;
}

int CGVLElemMgr::OnLButtonUp(int flags, int mode, int x, int y)
{
    const QPoint p = ToImage(x, y);
    int result = -1;
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        if (At(i)->OnLButtonUp(flags, p.x(), p.y(), mode) != -1)
            result = i;
    }
    m_busy = false;
    FreeRemoved();
    return result;
}

int CGVLElemMgr::OnLButtonDblClk(int flags, int mode, int x, int y)
{
    const QPoint p = ToImage(x, y);
    int result = -1;
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        if (At(i)->OnLButtonDblClk(flags, p.x(), p.y(), mode) != -1)
            result = i;
    }
    m_busy = false;
    FreeRemoved();
    return result;
}

void CGVLElemMgr::DrawAll(QPainter& dc)
{
    if (m_elements.empty())
        return;
    if (m_rulerShown)
        m_elements[0]->Draw(dc, m_hidden, 0, 0);
    // The number passed on is the list position and appears in the label, so deleting element 2
    // turns L3 into L2.
    for (int i = 1; i < Count(); ++i)
        m_elements[static_cast<size_t>(i)]->Draw(dc, m_hidden, i, 0);
}

void CGVLElemMgr::SetOffset(int x, int y)
{
    if (x == m_offsetX && y == m_offsetY)
        return;
    m_offsetX = x;
    m_offsetY = y;
    for (auto& e : m_elements)
        e->Invalidate();
}

void CGVLElemMgr::SetScale(float scale)
{
    // ToImage divides by the scale, so zero and negative values are ignored.
    if (scale > 0)
        m_scale = scale;
}

void CGVLElemMgr::RedrawNow()
{
    if (m_host)
        m_host->RedrawView();
}

void CGVLElemMgr::DeleteAll()
{
    // Frees the elements at once, unlike DeleteById, so this must not run from inside an element's
    // own handler.
    while (Count() > 1)
        m_elements.pop_back();
    RedrawNow();
}

void CGVLElemMgr::DeleteById(quint32 id)
{
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if ((*it)->GetId() != id)
            continue;
        const int kind = (*it)->GetKind();
        if (kind == Kind::Ruler || kind == Kind::ScaleBar)
            return;
        // The element may be running the call that removes it: free it after the event.
        m_removed.push_back(std::move(*it));
        // Erasing the emptied slot right away keeps null pointers out of event loops that are
        // still running.
        m_elements.erase(it);
        return;
    }
}

void CGVLElemMgr::FreeRemoved() { m_removed.clear(); }

void CGVLElemMgr::SetCalibration(const CalibrationRecord& record)
{
    // Elements read the scales through a pointer, but their stored results are plain numbers and
    // have to be recomputed.
    m_calibration = record;
    for (auto& e : m_elements)
        e->UpdateResult();
}

std::vector<MeasureResult> CGVLElemMgr::GetResults()
{
    std::vector<MeasureResult> results;
    results.reserve(m_elements.size());
    for (auto& e : m_elements) {
        // Values follow the calibration in force, also after it changed.
        e->UpdateResult();
        results.push_back(e->Result());
    }
    return results;
}

QImage CGVLElemMgr::RenderLayer(int width, int height, bool includeRuler)
{
    QImage layer(width, height, QImage::Format_RGB888);
    if (layer.isNull())
        return layer;
    layer.fill(QColor(OverlayKey, OverlayKey, OverlayKey));
    // With scale 1 and offset 0, ToScreen returns image coordinates unchanged, so the layer
    // matches the image pixel for pixel. The view's values must be put back before returning, as
    // later mouse events depend on them.
    const float scale = m_scale;
    const int ox = m_offsetX, oy = m_offsetY;
    m_scale = 1.0f;
    m_offsetX = m_offsetY = 0;
    m_rendering = true;
    {
        QPainter dc(&layer);
        // Hard edges: every drawn byte is burnt into the image as it stands.
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setRenderHint(QPainter::TextAntialiasing, false);
        if (includeRuler && m_rulerShown && !m_elements.empty())
            m_elements[0]->Draw(dc, m_hidden, 0, 0);
        for (int i = 1; i < Count(); ++i)
            m_elements[static_cast<size_t>(i)]->Draw(dc, m_hidden, i, 0);
    }
    m_rendering = false;
    m_scale = scale;
    m_offsetX = ox;
    m_offsetY = oy;
    return layer;
}

// Works byte by byte on the image itself. ColorTable holds only bytes 0 and 255, so hard-edged
// drawing never equals the key 128: a white label over grey 90 becomes 255, and where the layer
// still holds 128 the 90 stays. On a format or size mismatch the image is left untouched.
bool CGVLElemMgr::MergeLayer(QImage& image, const QImage& layer)
{
    if (image.format() != QImage::Format_RGB888 || layer.format() != QImage::Format_RGB888 ||
        image.size() != layer.size())
        return false;
    const int bytes = image.width() * 3;
    for (int y = 0; y < image.height(); ++y) {
        uchar* dst = image.scanLine(y);
        const uchar* src = layer.constScanLine(y);
        for (int i = 0; i < bytes; ++i)
            if (src[i] != OverlayKey)
                dst[i] = src[i];
    }
    return true;
}

} // namespace imaging::measure
