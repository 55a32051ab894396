// Changing the pipeline, the mask, the display size and the frame size on
// the user-interface thread while the simulated camera delivers frames.
// Run under AddressSanitizer and ThreadSanitizer: a frame must never read
// a freed mask or buffer.

#include <QCoreApplication>
#include <QObject>

#include "live_fixture.h"

using namespace live;
using namespace live::testing;

namespace {
std::shared_ptr<const LiveMask> maskOf(int w, int h, uint8_t v) {
    std::vector<uint8_t> src(size_t(w) * size_t(h) * 3, v);
    return makeMask(src.data(), w, h, size_t(w) * 3, 24);
}
} // namespace

class RaceFixture : public LiveFixture {};

TEST_F(RaceFixture, SettingsMaskAndSizesChangeWhileFramesArrive) {
    storeForSimulatedCamera([](AppCameraSettings &c) {
        c.previewFormat = LC_FMT_MJPG;
        c.previewWidth = 640;
        c.previewHeight = 480;
    });
    COptiqDoc doc;
    QObject window; // stands in for the video window: receives the frame-ready events
    doc.display()->attach(&window);
    doc.display()->setTargetSize(QSize(320, 240));
    ASSERT_TRUE(doc.openCamera());
    doc.play();
    ASSERT_TRUE(waitFrames(&doc, 3));

    std::vector<uint8_t> copy;
    int w = 0, h = 0;
    for (int i = 0; i < 120; ++i) {
        doc.pipeline().setMask(maskOf(64 + i % 50, 48 + i % 30, uint8_t(i)));
        doc.pipeline().setLogicOp(LogicOp(1 + i % 7));
        doc.pipeline().setFilter(LiveFilter(i % 8));
        doc.pipeline().setThreshold(i);
        doc.setMarkerType(MarkerType(i % 4));
        doc.display()->setTargetSize(QSize(200 + i % 7 * 30, 150 + i % 5 * 20));
        doc.copyFrame(copy, w, h);
        if (auto img = doc.display()->latest())
            (void)img->pixel(0, 0);
        doc.display()->frameTaken();
        if (i == 40) // a new frame size: the streaming thread reallocates its buffers
            doc.camera()->SetPreviewImageSize(1280, 720);
        if (i == 80) { // and the camera goes and comes back while the window stays
            doc.closeCamera();
            ASSERT_TRUE(doc.openCamera());
            doc.play();
        }
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    EXPECT_TRUE(waitFrames(&doc, 3));
    doc.closeCamera();
    doc.display()->detach();
    QCoreApplication::removePostedEvents(&window);
    EXPECT_GT(doc.framesConverted(), 0u);
}
