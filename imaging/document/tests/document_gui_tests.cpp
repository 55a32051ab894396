// Image documents in a real main frame on the offscreen platform, driven by
// synthetic mouse events as a user would drive them.
#include "imaging/document/image_view.h"
#include "imaging/document/imaging_strings.h"
#include "imaging/document/measure_dialogs.h"
#include "imaging/document/output_bar.h"
#include "imaging/measure/gvl_shapes.h"
#include "imaging/ops/image_ops.h"

#include "platform/ui/mdiframe.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace imaging::document;
using namespace imaging::measure;
namespace ui = platform::ui;

namespace {

// Creates the one QApplication on first use and keeps it for the whole run. The argument variables
// are static because QApplication holds references to them for as long as it lives.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "imaging_document_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Delivers one mouse event directly, so the widget has handled it on return. The button state is
// the one after the event: a release reports none held, while a move reports the left button held
// but no button as its cause.
void send(QWidget* w, QEvent::Type type, QPoint p)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Plays a whole drag: press, a move on the spot, one halfway, one at the end, then the release.
// From (50, 100) to (250, 100) the halfway point is (150, 100).
void dragOn(QWidget* w, QPoint a, QPoint b)
{
    send(w, QEvent::MouseButtonPress, a);
    send(w, QEvent::MouseMove, a);
    send(w, QEvent::MouseMove, (a + b) / 2);
    send(w, QEvent::MouseMove, b);
    send(w, QEvent::MouseButtonRelease, b);
}

// Gives each test a fresh main frame with a results bar and a sample picture on disk. Documents
// open through the registered template, and the tests steer them with frame commands and mouse
// events.
class ImageDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        // Nobody can answer a message box here; the tests read warnings back through
        // LastWarning().
        SetUnattended(true);
        // Questions get a fixed "No" unless a test sets another answer; TearDown removes it again.
        CZqFreeView::SetQuestionAnswer(false);
        frame = std::make_unique<ui::MdiFrame>();
        frame->setStatusPanes({0, 59406, 59404, 59405, 59403, 59402});
        RegisterImageTemplate(*frame);
        // The frame is the parent and deletes the bar, so the plain pointer is valid only while
        // the frame lives.
        bar = new COutputBar(*frame);
        frame->addDockWidget(Qt::BottomDockWidgetArea, bar);
        frame->resize(1000, 800);
        frame->show();
        imagePath = dir.filePath("sample.bmp");
        // The odd width is deliberate: 401 pixels take 1203 bytes a row, which a BMP pads to 1204.
        cv::Mat picture(300, 401, CV_8UC3, cv::Scalar(255, 255, 255));
        // OpenCV orders the colour blue, green, red, so this patch is RGB (160, 80, 40). It covers
        // x 20 to 79 and y 20 to 59; the rest stays white.
        cv::rectangle(picture, cv::Rect(20, 20, 60, 40), cv::Scalar(40, 80, 160), cv::FILLED);
        ASSERT_EQ(imaging::ops::save(imagePath.toStdString(), picture, imaging::ops::FileFormat::Bmp), 0);
    }
    void TearDown() override
    {
        for (ui::Document* d : frame->documents())
            d->onCloseDocument();
        // Lets everything posted by the closing documents run while the frame still exists.
        QApplication::processEvents();
        // The frame reacts to sub-window activation while its own menu bar is being torn down.
        frame->mdiArea()->disconnect();
        frame.reset();
        QApplication::processEvents();
        CZqFreeView::SetQuestionAnswer(std::nullopt);
    }
    // Opens imagePath, which a test may change beforehand, and returns null if the document was
    // refused.
    CZqFreeView* open()
    {
        CZqFreeDoc* doc = OpenImageDocument(imagePath);
        EXPECT_NE(doc, nullptr);
        QApplication::processEvents();
        return doc ? doc->View() : nullptr;
    }
    QStringList row(int r)
    {
        // The list is updated through posted messages, so they must be handled before a row is
        // read.
        QApplication::processEvents();
        return bar->RowTexts(r);
    }

    QTemporaryDir dir;
    std::unique_ptr<ui::MdiFrame> frame;
    COutputBar* bar = nullptr;
    QString imagePath;
};

TEST_F(ImageDocument, LineAndCircleAreListedThenCalibrated)
{
    CZqFreeView* view = open();
    ASSERT_NE(view, nullptr);
    QWidget* wnd = &view->ImageWnd();
    ASSERT_EQ(wnd->size(), QSize(401, 300));

    frame->dispatchCommand(cmd::Line);
    dragOn(wnd, {50, 100}, {250, 100});
    frame->dispatchCommand(cmd::Round);
    dragOn(wnd, {200, 200}, {230, 200});
    QApplication::processEvents();
    ASSERT_EQ(bar->RowCount(), 2);
    // The default scale is 10 um over 50 pixels, 0.2 um per pixel. The line is 200 pixels long,
    // hence 40 um, with its middle at (150, 100).
    EXPECT_EQ(row(0), (QStringList{"1", "(150, 100)", "", "", "", "", "", "40.000 um", "", ""}));
    // A radius of 30 pixels is 6 um, and pi times 36 gives the area of 113.097.
    EXPECT_EQ(row(1), (QStringList{"2", "(200, 200)", "6.000 um", "", "", "113.097 um^2", "", "", "", ""}));

    // Calibrate: 25 mm over each 50-pixel arm of the ruler.
    frame->dispatchCommand(cmd::Calibration);
    CRulerSettingDlg& dlg = view->RulerDialog();
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_TRUE(view->ElemMgr().RulerShown()) << "visible while calibrating";
    // Unit 1 is mm. The change relabels the values but converts none, so the lengths are entered
    // anew.
    dlg.SetUnit(1);
    dlg.SetPhysicalLengths("25", "25");
    EXPECT_EQ(dlg.XScaleText(), "0.50000000");
    dlg.accept();
    // The ruler was hidden before the dialog opened, and closing brings that state back.
    EXPECT_FALSE(view->ElemMgr().RulerShown());
    // At 0.5 mm per pixel the 200 pixels become 100 mm; below, the radius becomes 15 mm and the
    // area pi times 225.
    EXPECT_EQ(row(0), (QStringList{"1", "(150, 100)", "", "", "", "", "", "100.000 mm", "", ""}));
    EXPECT_EQ(row(1), (QStringList{"2", "(200, 200)", "15.000 mm", "", "", "706.858 mm^2", "", "", "", ""}));
    // Position 1 is the first measurement, since the ruler holds position 0.
    EXPECT_EQ(dynamic_cast<CGVLLine*>(view->ElemMgr().At(1))->Labels(1).value(0), "L1=100.000mm");
}

TEST_F(ImageDocument, DraggingTheRulerRecalibratesEveryOpenImage)
{
    CZqFreeView* first = open();
    CZqFreeDoc* second = OpenPictureDocument(cv::Mat(200, 200, CV_8UC3, cv::Scalar(0, 0, 0)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title(), QStringLiteral("Image1"));
    // Opening the second picture made it the active one, and the commands below must go to the
    // first.
    frame->activateDocument(first->document());
    QApplication::processEvents();
    frame->dispatchCommand(cmd::Move); // measuring on
    frame->dispatchCommand(cmd::Calibration);
    QWidget* wnd = &first->ImageWnd();
    dragOn(wnd, {100, 50}, {150, 50}); // horizontal end: 50 -> 100 pixels
    QApplication::processEvents();     // message 1124
    first->RulerDialog().accept();
    // The length is still 10 while the arm has doubled, so the scale halves from 0.2 to 0.1. The
    // second image must follow, although only the first ruler was dragged.
    EXPECT_DOUBLE_EQ(first->ElemMgr().Calibration().xScale, 0.1);
    EXPECT_DOUBLE_EQ(second->View()->ElemMgr().Calibration().xScale, 0.1);
}

TEST_F(ImageDocument, BrokenLinePolygonAndDeleteAll)
{
    CZqFreeView* view = open();
    QWidget* wnd = &view->ImageWnd();
    frame->dispatchCommand(cmd::Polygon);
    // A right-angled triangle with legs of 100 and 50 pixels.
    for (QPoint p : {QPoint(10, 10), QPoint(110, 10), QPoint(110, 60)}) {
        send(wnd, QEvent::MouseButtonPress, p);
        send(wnd, QEvent::MouseButtonRelease, p);
    }
    // Ends the polygon on the corner already placed, so the double click does not alter the area.
    send(wnd, QEvent::MouseButtonDblClick, {110, 60});
    send(wnd, QEvent::MouseButtonRelease, {110, 60});
    QApplication::processEvents();
    ASSERT_EQ(bar->RowCount(), 1);
    // 2500 square pixels times 0.2 squared is 100 um^2.
    EXPECT_EQ(row(0).value(5), "100.000 um^2");
    view->DeleteAll(false);
    QApplication::processEvents();
    // The ruler survives a deletion of all measurements, so the count goes back to 1 and not to 0.
    EXPECT_EQ(view->ElemMgr().Count(), 1);
    EXPECT_EQ(bar->RowCount(), 0);
}

TEST_F(ImageDocument, ExportsReadBackAsWritten)
{
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Line);
    dragOn(&view->ImageWnd(), {50, 100}, {250, 100});
    QApplication::processEvents();
    const auto csv = bar->ExportCsvTo(dir.filePath("r.csv"));
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    QFile f(dir.filePath("r.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The file starts with a UTF-8 byte order mark. Splitting at the line feed leaves the carriage
    // return on each line, which shows that lines end in CR LF.
    EXPECT_EQ(lines.value(0), "\xEF\xBB\xBFMeasurement result list (Unit: um)\r");
    // Every cell is quoted, empty ones too, and the direction mark of the displayed text must not
    // turn up here.
    EXPECT_EQ(lines.value(2), "\"1\",\"(150, 100)\",\"\",\"\",\"\",\"\",\"\",\"40.000 um\",\"\",\"\"\r");
    const auto xls = bar->ExportExcelTo(dir.filePath("r.xls"));
    ASSERT_TRUE(xls.ok) << xls.error.toStdString();
    EXPECT_TRUE(xls.tableName.startsWith("Results_"));
}

TEST_F(ImageDocument, UndoKeepsTwentyChangesAndAlwaysTheOriginal)
{
    CZqFreeView* view = open();
    // Cloned because a plain copy of a cv::Mat would share its pixels with the picture.
    const cv::Mat original = view->ImageWnd().Picture().clone();
    // Even steps flip and odd ones mirror, so the first change is a flip and the second a mirror.
    for (int i = 0; i < 21; ++i)
        frame->dispatchCommand(i % 2 ? cmd::Mirror : cmd::Flip);
    // 21 changes came but only 20 can be undone, so one step had to be dropped.
    EXPECT_EQ(view->Undo().Position(), 20);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(frame->queryCommand(cmd::Undo).enabled()) << i;
        frame->dispatchCommand(cmd::Undo);
    }
    EXPECT_FALSE(frame->queryCommand(cmd::Undo).enabled()) << "a 21st undo is disabled";
    // 20 undos reach the picture as opened, however many changes came.
    EXPECT_EQ(cv::norm(view->ImageWnd().Picture(), original, cv::NORM_INF), 0);
    // The step dropped to keep it was the first change: redo gives flip + mirror.
    frame->dispatchCommand(cmd::Redo);
    cv::Mat flipMirror = original.clone();
    imaging::ops::flip(flipMirror);
    imaging::ops::reverse(flipMirror);
    EXPECT_EQ(cv::norm(view->ImageWnd().Picture(), flipMirror, cv::NORM_INF), 0);
    frame->dispatchCommand(cmd::Rotate90);
    EXPECT_FALSE(frame->queryCommand(cmd::Redo).enabled()) << "a change after undo drops the redo steps";
    // A quarter turn swaps the sides, so the 300 rows become the columns.
    EXPECT_EQ(view->ImageWnd().Picture().cols, 300);
}

TEST_F(ImageDocument, ZoomStopsAtBothEnds)
{
    CZqFreeView* view = open();
    for (int i = 0; i < 3; ++i)
        frame->dispatchCommand(cmd::ZoomIn);
    // Three steps are enough to reach the upper end, and the command is then disabled.
    EXPECT_EQ(view->ImageWnd().ZoomPercent(), 400);
    EXPECT_FALSE(frame->queryCommand(cmd::ZoomIn).enabled());
    // 401 by 300 pixels times four.
    EXPECT_EQ(view->ImageWnd().size(), QSize(1604, 1200));
    // At 400 % a click lands on the image pixel under it.
    frame->dispatchCommand(cmd::Round);
    dragOn(&view->ImageWnd(), {800, 400}, {880, 400});
    auto* c = dynamic_cast<CGVLCircle*>(view->ElemMgr().At(1));
    ASSERT_NE(c, nullptr);
    // The widget positions are divided by four: (800, 400) becomes (200, 100), and the drag of 80
    // becomes a radius of 20.
    EXPECT_EQ(*c->GetPoint(0), QPoint(200, 100));
    EXPECT_EQ(c->PixelRadius(), 20);
    for (int i = 0; i < 5; ++i)
        frame->dispatchCommand(cmd::ZoomOut);
    EXPECT_EQ(view->ImageWnd().ZoomPercent(), 25);
    EXPECT_FALSE(frame->queryCommand(cmd::ZoomOut).enabled());
}

TEST_F(ImageDocument, SavedBmpOfOddWidthHasPaddedRows)
{
    CZqFreeView* view = open();
    const QString out = dir.filePath("out.bmp");
    ASSERT_TRUE(view->SaveAsPath(out, 1, false));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // BMP rows are padded to multiples of four bytes. 401 times 24 plus 31 is 9655, divided by 32
    // gives 301 whole words, so 1204 bytes.
    const int stride = ((401 * 24 + 31) / 32) * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte info header in front of the pixels.
    EXPECT_EQ(b.size(), stride * 300 + 54);
    // Offset 2 of the file header repeats the total file size, and offset 22 is the height, whose
    // positive sign means that the bottom row comes first.
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 2), quint32(stride * 300 + 54));
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 22), 300) << "bottom-up";
    EXPECT_FALSE(view->NeedsSaving());
}

TEST_F(ImageDocument, BurningInReplacesOnlyDrawnPixels)
{
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Line);
    // Well below the dark patch, so the pixels around the line are plain white.
    dragOn(&view->ImageWnd(), {150, 250}, {350, 250});
    const QString plain = dir.filePath("plain.bmp"), burnt = dir.filePath("burnt.bmp");
    ASSERT_TRUE(view->WriteBmp(plain, false));
    ASSERT_TRUE(view->WriteBmp(burnt, true));
    cv::Mat a, b;
    ASSERT_EQ(imaging::ops::load(plain.toStdString(), a), 0);
    ASSERT_EQ(imaging::ops::load(burnt.toStdString(), b), 0);
    EXPECT_EQ(cv::norm(a, view->ImageWnd().Picture(), cv::NORM_INF), 0) << "No keeps the image";
    // at() takes the row first: row 250, column 250 is the middle of the line. The check after it
    // reads row 150, a hundred rows above the line.
    EXPECT_EQ(b.at<cv::Vec3b>(250, 250), cv::Vec3b(0, 255, 0)) << "the green line is burnt in";
    EXPECT_EQ(b.at<cv::Vec3b>(150, 250), cv::Vec3b(255, 255, 255));
}

TEST_F(ImageDocument, JpegGoesThroughThePerUserWorkFile)
{
    CZqFreeView* view = open();
    const QString out = dir.filePath("out.jpg");
    ASSERT_TRUE(view->WriteJpeg(out, false));
    EXPECT_TRUE(QFile::exists(out));
    const QString work = CZqFreeView::WorkFilePath();
    // Writing a JPEG leaves a work file behind, and its path must not lie in the program's own
    // directory.
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_FALSE(work.startsWith(QCoreApplication::applicationDirPath()));
}

TEST_F(ImageDocument, OtherExtensionsWriteNothingAndSaySo)
{
    const QString png = dir.filePath("p.png");
    cv::Mat picture(20, 20, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_EQ(imaging::ops::save(dir.filePath("tmp.bmp").toStdString(), picture, imaging::ops::FileFormat::Bmp), 0);
    ASSERT_TRUE(QFile::rename(dir.filePath("tmp.bmp"), png)); // a BMP under another name still opens
    imagePath = png;
    CZqFreeView* view = open();
    ASSERT_NE(view, nullptr);
    // The file object lives only inside the lambda, so the file is closed again before the save is
    // tried.
    const QByteArray before = [&] { QFile f(png); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    frame->dispatchCommand(cmd::Save);
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The extension decides whether Save may write, even though the content is a BMP; a refused
    // save leaves every byte in place.
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(LastWarning(), uiText(str::NotSavedFormat));
}

TEST_F(ImageDocument, DamagedFileIsRefusedWithAMessage)
{
    QFile f(dir.filePath("bad.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Begins with the BMP signature, so the refusal has to come from the contents that follow it.
    f.write("BM this is not a bitmap");
    f.close();
    imagePath = f.fileName();
    EXPECT_EQ(OpenImageDocument(imagePath), nullptr);
    EXPECT_TRUE(LastWarning().contains("bad.bmp"));
    EXPECT_TRUE(frame->documents().isEmpty());
}

TEST_F(ImageDocument, RulerFileLoadPlacesTheRuler)
{
    CZqFreeView* view = open();
    CRulerSettingDlg& dlg = view->RulerDialog();
    const QString path = dir.filePath("cal.rlr");
    {
        // The braces close the file, and with that flush it, before LoadFrom reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One value a line: the x and y scale, the x and y length, then start, end and pixel count
        // for x and for y, and last the unit. 12 over 120 pixels and 8 over 80 both agree with the
        // scale of 0.1.
        f.write("0.1\r\r\n0.1\r\r\n12\r\r\n8\r\r\n100\r\r\n220\r\r\n120\r\r\n100\r\r\n180\r\r\n80\r\r\n2\r\r\n");
    }
    ASSERT_TRUE(dlg.LoadFrom(path));
    // Point 0 combines the x end with the y start, and point 1 the x start with the y end.
    EXPECT_EQ(*view->ElemMgr().At(0)->GetPoint(0), QPoint(220, 100));
    EXPECT_EQ(*view->ElemMgr().At(0)->GetPoint(1), QPoint(100, 180));
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().xScale, 0.1);
    EXPECT_EQ(view->ElemMgr().Calibration().unit, 2);
    // No extension is given here; saving adds ".rlr", as the path read back below shows.
    const QString saved = dir.filePath("again");
    ASSERT_TRUE(dlg.SaveTo(saved));
    QFile back(saved + ".rlr");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // The scales come back with eight decimals because they were recomputed from ruler and
    // lengths, while the lengths keep the text they were loaded with.
    EXPECT_EQ(back.readAll(),
              "0.10000000\r\r\n0.10000000\r\r\n12\r\r\n8\r\r\n100\r\r\n220\r\r\n120\r\r\n100\r\r\n180\r\r\n80\r\r\n2\r\r\n");

    QFile bad(dir.filePath("bad.rlr"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A single line with a zero scale is not a usable calibration.
    bad.write("0\r\r\n");
    bad.close();
    EXPECT_FALSE(dlg.LoadFrom(bad.fileName()));
    EXPECT_TRUE(LastWarning().contains("bad.rlr"));
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().xScale, 0.1) << "a bad file changes nothing";
}

TEST_F(ImageDocument, TextAnnotationThroughItsEditor)
{
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Text);
    send(&view->ImageWnd(), QEvent::MouseButtonPress, {60, 60});
    send(&view->ImageWnd(), QEvent::MouseButtonRelease, {60, 60});
    // The click on the image opens the editor as a child of the view, so it can be found there.
    auto* editor = view->findChild<CGVLTextWnd*>();
    ASSERT_NE(editor, nullptr);
    // Quotes and a comma must reach the annotation unchanged.
    editor->Edit()->setPlainText("it's \"here\", see");
    // The editor schedules its own deletion here, so the pointer must not be used afterwards.
    editor->Ok();
    auto* text = dynamic_cast<CGVLText*>(view->ElemMgr().At(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "it's \"here\", see");
    EXPECT_EQ(row(0).value(0), "1");
}

TEST_F(ImageDocument, MeasureMergeBurnsAndClears)
{
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Line);
    dragOn(&view->ImageWnd(), {150, 250}, {350, 250});
    frame->dispatchCommand(cmd::MeasureMerge);
    // The shapes are now part of the picture and have left the manager, which keeps only the
    // ruler.
    EXPECT_EQ(view->ElemMgr().Count(), 1);
    EXPECT_EQ(view->ImageWnd().Picture().at<cv::Vec3b>(250, 250), cv::Vec3b(0, 255, 0));
    EXPECT_FALSE(view->MeasurementsPresent());
    EXPECT_EQ(view->ToolMode(), 0);
}

TEST_F(ImageDocument, RulerDialogStartsAtTheDefaultsAndCancelKeepsWhatWasTyped)
{
    CZqFreeView* view = open();
    CRulerSettingDlg& dlg = view->RulerDialog();
    // The default of 10 over 50 pixels on both arms.
    EXPECT_EQ(dlg.XScaleText(), "0.20000000");
    EXPECT_EQ(dlg.YScaleText(), "0.20000000");
    bool unitLabel = false;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        unitLabel = unitLabel || l->text() == "um/pixel";
    EXPECT_TRUE(unitLabel);
    frame->dispatchCommand(cmd::Calibration);
    dlg.SetPhysicalLengths("25", "10.00000");
    // Cancel goes through done() as OK does, so the typed 25 is applied: 25 over 50 pixels is 0.5.
    dlg.reject();
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().xScale, 0.5);
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().xLength, 25.0);
    // A length that is no positive number keeps the one in force.
    dlg.SetPhysicalLengths("abc", "-3");
    dlg.Apply();
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().xLength, 25.0);
    // The rejected "-3" falls back to the 10 that was in force.
    EXPECT_DOUBLE_EQ(view->ElemMgr().Calibration().yLength, 10.0);
    // A new image starts with the calibration in use.
    CZqFreeDoc* second = OpenPictureDocument(cv::Mat(50, 50, CV_8UC3, cv::Scalar(9, 9, 9)));
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->View()->ElemMgr().Calibration().xScale, 0.5);
}

TEST_F(ImageDocument, ReloadMessageReadsTheFileAgainOrClosesTheWindow)
{
    CZqFreeView* view = open();
    // 120 rows by 80 columns, so the new width of 80 shows that the file was read again.
    cv::Mat other(120, 80, CV_8UC3, cv::Scalar(0, 0, 255));
    ASSERT_EQ(imaging::ops::save(imagePath.toStdString(), other, imaging::ops::FileFormat::Bmp), 0);
    ui::postMessage(view, ui::msg::ReloadImage);
    QApplication::processEvents();
    EXPECT_EQ(view->ImageWnd().Picture().cols, 80);
    QFile f(imagePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("truncated");
    f.close();
    ui::postMessage(view, ui::msg::ReloadImage);
    // Handling one message may post another, so a few rounds are run.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // processEvents() does not carry out deleteLater(), so the pending deletions are sent
    // explicitly before the document list is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->documents().isEmpty());
    EXPECT_TRUE(LastWarning().contains("sample.bmp"));
}

TEST_F(ImageDocument, LiveWindowEmptiesTheListAndTheImageRefillsIt)
{
    // Stands in for a live window: its view is a plain ui::View, so the bar finds no image view
    // when it is active.
    auto* other = new ui::DocTemplate(
        207, [] { return new ui::Document; }, [](ui::Document* d) { return new ui::View(d); }, {}, frame.get());
    frame->addDocTemplate(other);
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Line);
    dragOn(&view->ImageWnd(), {50, 100}, {250, 100});
    QApplication::processEvents();
    ASSERT_EQ(bar->RowCount(), 1);
    ui::Document* live = other->openDocumentFile(QString());
    ASSERT_NE(live, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(bar->RowCount(), 0);
    // The export commands are enabled by the number of rows, so an emptied list switches them off.
    EXPECT_FALSE(frame->queryCommand(cmd::ExportCsv).enabled());
    frame->activateDocument(view->document());
    QApplication::processEvents();
    // Activating the image again is enough to refill the list; nothing was measured in between.
    EXPECT_EQ(bar->RowCount(), 1);
    EXPECT_TRUE(frame->queryCommand(cmd::ExportCsv).enabled());
}

TEST_F(ImageDocument, GeneratedMeasureDataIsTheDrawingOnGrey)
{
    CZqFreeView* view = open();
    frame->dispatchCommand(cmd::Line);
    dragOn(&view->ImageWnd(), {150, 250}, {350, 250});
    const QString out = dir.filePath("layer.bmp");
    ASSERT_TRUE(view->GenerateMeasureData(out, 1));
    // Drawing the layer alone is a passing state of the window and must be over after the call.
    EXPECT_FALSE(view->ImageWnd().LayerOnly());
    cv::Mat m;
    ASSERT_EQ(imaging::ops::load(out.toStdString(), m), 0);
    EXPECT_EQ(m.at<cv::Vec3b>(250, 250), cv::Vec3b(0, 255, 0));
    // Row 40, column 40 lies inside the dark patch, so a picture pixel that came through would be
    // seen.
    EXPECT_EQ(m.at<cv::Vec3b>(40, 40), cv::Vec3b(128, 128, 128)) << "no image pixels";
}

TEST_F(ImageDocument, ArabicInterfaceShowsAndWritesThePictureTheRightWayRound)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    CZqFreeView* view = open();
    cv::Mat original;
    ASSERT_EQ(imaging::ops::load(imagePath.toStdString(), original), 0);
    EXPECT_EQ(cv::norm(view->ImageWnd().Picture(), original, cv::NORM_INF), 0);
    // Pixel (30, 30) is inside the patch. The display image is RGB, so the values are those of the
    // sample in reverse order.
    EXPECT_EQ(view->ImageWnd().Display().pixel(30, 30), qRgb(160, 80, 40)) << "the dark patch stays on the left";
    const QString out = dir.filePath("rtl.bmp");
    EXPECT_TRUE(view->WriteBmp(out, false));
    cv::Mat back;
    ASSERT_EQ(imaging::ops::load(out.toStdString(), back), 0);
    EXPECT_EQ(cv::norm(back, original, cv::NORM_INF), 0) << "the file reads as the user's picture";
    // Right to left, the size is written with the height first and without spaces.
    EXPECT_EQ(frame->paneText(frame->paneIndex(59404)), "300x401");
    // The application object is shared by all tests, so the direction has to be put back. The
    // panes do not follow by themselves here, hence UpdatePanes.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    view->UpdatePanes();
    EXPECT_EQ(frame->paneText(frame->paneIndex(59404)), "401 x 300");
    EXPECT_EQ(frame->paneText(frame->paneIndex(59405)), "24 bits");
    EXPECT_EQ(frame->paneText(frame->paneIndex(59403)), "100%");
}

TEST_F(ImageDocument, PngAndTiffOpenToo)
{
    cv::Mat gray(64, 48, CV_8UC1, cv::Scalar(77));
    for (const char* name : {"g.png", "g.tif"}) {
        imagePath = dir.filePath(name);
        ASSERT_TRUE(cv::imwrite(imagePath.toStdString(), gray)) << name;
        CZqFreeView* view = open();
        ASSERT_NE(view, nullptr) << name;
        // The grey value is repeated in all three channels for display, while the reported depth
        // stays the 8 bits of the file.
        EXPECT_EQ(view->ImageWnd().Picture().type(), CV_8UC3) << "shown and measured as 24-bit";
        EXPECT_EQ(view->ImageWnd().BitsPerPixel(), 8);
        EXPECT_EQ(view->ImageWnd().Picture().at<cv::Vec3b>(10, 10), cv::Vec3b(77, 77, 77));
    }
}

TEST_F(ImageDocument, MovingAndDeletingKeepTheListInStep)
{
    CZqFreeView* view = open();
    QWidget* wnd = &view->ImageWnd();
    frame->dispatchCommand(cmd::Line);
    dragOn(wnd, {20, 50}, {120, 50});
    dragOn(wnd, {20, 150}, {120, 150});
    QApplication::processEvents();
    ASSERT_EQ(bar->RowCount(), 2);
    frame->dispatchCommand(cmd::Move);
    // The press is two pixels off the line, so the hit test needs some tolerance. The line moves
    // by the 50 pixels of the drag, from y 150 to 200, and does not jump to the cursor at 202.
    dragOn(wnd, {70, 152}, {70, 202}); // grab the second line by its body
    EXPECT_EQ(row(1).value(1), "(70, 200)");
    EXPECT_EQ(row(0).value(1), "(70, 50)");
    frame->dispatchCommand(cmd::DeleteOne);
    send(wnd, QEvent::MouseButtonPress, {70, 50});
    send(wnd, QEvent::MouseButtonRelease, {70, 50});
    QApplication::processEvents();
    ASSERT_EQ(bar->RowCount(), 1) << "rebuilt after the deletion";
    // Numbers follow the position in the manager, so the remaining line takes over number 1.
    EXPECT_EQ(row(0).value(0), "1") << "the later line moved up";
    EXPECT_EQ(row(0).value(1), "(70, 200)");
    send(wnd, QEvent::MouseButtonPress, {70, 200});
    send(wnd, QEvent::MouseButtonRelease, {70, 200});
    EXPECT_EQ(view->ToolMode(), 0) << "Delete One ends with the last measurement";
    EXPECT_FALSE(view->MeasurementsPresent());
}

TEST_F(ImageDocument, ToolColoursAndTheDeleteAllQuestion)
{
    CZqFreeView* view = open();
    CMeasureColorDlg dlg(view->ElemMgr().Colors(), view);
    const auto combos = dlg.findChildren<QComboBox*>();
    // The boxes are found in the order of their creation: coordinate, line, adjuster, text.
    ASSERT_EQ(combos.size(), 4);
    EXPECT_EQ(combos[0]->count(), 8);
    EXPECT_EQ(combos[0]->currentIndex(), 2) << "coordinate red";
    EXPECT_EQ(combos[3]->currentIndex(), 1) << "text white";
    EXPECT_EQ(combos[2]->itemText(7), "Yellow");
    // Blue sits in the high byte and red in the low one, the reverse of Qt's colour values.
    EXPECT_EQ(combos[2]->itemData(4).toUInt(), 0xFF0000u) << "blue as 0x00BBGGRR";
    combos[1]->setCurrentIndex(7);
    // Only the line entry was changed; the other three come back as they were passed in.
    EXPECT_EQ(dlg.Colors(), (MeasureColors{2, 7, 4, 1}));

    frame->dispatchCommand(cmd::Line);
    dragOn(&view->ImageWnd(), {50, 100}, {250, 100});
    CZqFreeView::SetQuestionAnswer(false);
    frame->dispatchCommand(cmd::DeleteAll);
    // The ruler and the line are both still there; after "Yes" only the ruler is left.
    EXPECT_EQ(view->ElemMgr().Count(), 2) << "No keeps the measurements";
    CZqFreeView::SetQuestionAnswer(true);
    frame->dispatchCommand(cmd::DeleteAll);
    EXPECT_EQ(view->ElemMgr().Count(), 1);
    CZqFreeView::SetQuestionAnswer(false);
}

} // namespace
