// A main frame with one image document, several measurements, the ruler and the
// results list, for looking at the measurement tools without a camera:
//   imaging_demo [--lang PACK] [IMAGE]     (a generated specimen when no image is given)
#include "imaging/document/image_view.h"
#include "imaging/document/imaging_strings.h"
#include "imaging/document/measure_dialogs.h"
#include "imaging/document/output_bar.h"
#include "imaging/measure/gvl_shapes.h"
#include "imaging/ops/image_ops.h"

#include "platform/ui/mdiframe.h"
#include "platform/ui/strings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/imgproc.hpp>

using namespace imaging::document;
namespace ui = platform::ui;

namespace {

// sendEvent runs the handler before returning, so the scripted steps take effect in order without
// the event loop.
void send(QWidget* w, QEvent::Type type, QPoint p)
{
    // Qt reports the buttons still held after the event, so none on release. A move has no causing
    // button, but the left one stays held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPoint a, QPoint b)
{
    send(w, QEvent::MouseButtonPress, a);
    send(w, QEvent::MouseMove, a);
    send(w, QEvent::MouseMove, b);
    send(w, QEvent::MouseButtonRelease, b);
}

// Each point gets a full click, and the last one gets a double click on top, the order in which Qt
// delivers a real one. Three points make three presses and a double click on the third.
void clicks(QWidget* w, std::initializer_list<QPoint> pts)
{
    QPoint last;
    for (QPoint p : pts) {
        send(w, QEvent::MouseButtonPress, p);
        send(w, QEvent::MouseMove, p);
        send(w, QEvent::MouseButtonRelease, p);
        last = p;
    }
    send(w, QEvent::MouseButtonDblClick, last);
    send(w, QEvent::MouseButtonRelease, last);
}

// Stained cells on a bright field.
cv::Mat specimen()
{
    cv::Mat m(560, 760, CV_8UC3);
    // Blue falls towards the bottom and green towards the right, in blue-green-red order: the
    // bottom right pixel is (184, 189, 214).
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(230 - y / 12, 226 - x / 20, 214);
    const cv::Point cells[] = {{150, 160}, {330, 120}, {520, 200}, {260, 330}, {460, 400}, {640, 330}, {120, 420}};
    int i = 0;
    for (cv::Point c : cells) {
        // Radii run from 38 to 64: cell 0 gets 38, cell 2 gets 38 + 26 = 64, and cell 3 wraps
        // round to 38 + 9 = 47.
        const int r = 38 + (i * 13) % 30;
        cv::circle(m, c, r, cv::Scalar(190, 140, 200), cv::FILLED, cv::LINE_AA);
        cv::circle(m, c, r, cv::Scalar(140, 80, 160), 3, cv::LINE_AA);
        cv::circle(m, c + cv::Point(r / 5, -r / 6), r / 3, cv::Scalar(120, 40, 110), cv::FILLED, cv::LINE_AA);
        ++i;
    }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Recognised only as the first argument with a pack name after it; both are then removed so
    // that an image path moves to args[0]. This comes before the frame is created, so texts looked
    // up while building it can come from the pack.
    if (args.size() >= 2 && args[0] == QLatin1String("--lang")) {
        ui::StringTable::instance().setSearchRoots({QCoreApplication::applicationDirPath() + "/../..",
                                                   QStringLiteral(VIREON_SOURCE_DIR)});
        ui::StringTable::instance().loadPack(args[1]);
        if (args[1].startsWith(QLatin1String("ar")))
            QApplication::setLayoutDirection(Qt::RightToLeft);
        args = args.mid(2);
    }
    ui::MdiFrame frame;
    frame.setWindowTitle(QStringLiteral("Vireon 9.0"));
    frame.setStatusPanes({0, 59406, 59404, 59405, 59403, 59402});
    RegisterImageTemplate(frame);
    auto* bar = new COutputBar(frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
    frame.resize(1500, 950);
    frame.show();

    // Lives until main returns and then deletes its folder, so the generated specimen stays on
    // disk while the document is open.
    QTemporaryDir dir;
    QString path = !args.isEmpty() ? args[0] : dir.filePath(QStringLiteral("specimen.bmp"));
    if (args.isEmpty())
        imaging::ops::save(path.toStdString(), specimen(), imaging::ops::FileFormat::Bmp);
    CZqFreeDoc* doc = OpenImageDocument(path);
    if (!doc)
        return 1;
    CZqFreeView* view = doc->View();
    // The view starts at 100 percent zoom, so the points below are picture pixels, chosen to fit
    // the 760 by 560 specimen.
    QWidget* w = &view->ImageWnd();

    // Calibrated first: 50 um over each 50-pixel ruler arm.
    view->RulerDialog().SetUnit(0);
    view->RulerDialog().SetPhysicalLengths(QStringLiteral("50"), QStringLiteral("50"));
    view->RulerDialog().Apply();

    frame.dispatchCommand(cmd::Line);
    // Across the first cell: centre x 150 and radius 38 give 112 to 188. The 76 pixels come to 76
    // um at the scale set above.
    drag(w, {112, 160}, {188, 160});
    frame.dispatchCommand(cmd::Round);
    drag(w, {330, 120}, {378, 120});
    frame.dispatchCommand(cmd::Angle);
    for (QPoint p : {QPoint(640, 250), QPoint(560, 330), QPoint(680, 420)}) {
        send(w, QEvent::MouseButtonPress, p);
        send(w, QEvent::MouseButtonRelease, p);
    }
    frame.dispatchCommand(cmd::Rectangle);
    // Encloses the fifth cell, centre (460, 400) and radius 60.
    drag(w, {400, 340}, {520, 460});
    frame.dispatchCommand(cmd::Polygon);
    clicks(w, {{200, 290}, {300, 280}, {320, 370}, {230, 390}});
    frame.dispatchCommand(cmd::Brokenline);
    clicks(w, {{60, 500}, {130, 470}, {200, 520}});
    frame.dispatchCommand(cmd::Text);
    send(w, QEvent::MouseButtonPress, {560, 40});
    send(w, QEvent::MouseButtonRelease, {560, 40});
    // The editor is found only if the click with the text tool opened it; otherwise no text is
    // entered.
    if (auto* editor = view->findChild<CGVLTextWnd*>()) {
        editor->Edit()->setPlainText(QStringLiteral("Sample 12, \"HE\" stain"));
        editor->Ok();
    }
    frame.dispatchCommand(cmd::ShowRuler);
    frame.dispatchCommand(cmd::Move);
    QApplication::processEvents();
    return app.exec();
}
