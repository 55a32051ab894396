// The dialog reached the way Vireon reaches it: through liblumacore's
// ShowCameraPropertyPages after installPropertyPage().
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "lumacore/lumacore.h"
#include "lumacore/propertypage_qt.h"

namespace {
int onFrame(void *, int, long, long) { return 0; }
}

TEST(PropertyPageInstall, CameraShowsTheDialogWithTheDeviceName) {
  // QApplication keeps references to argc and argv, so both must outlive it.
  static int argc = 1;
  static char name[] = "test";
  static char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  lumacore_qt::installPropertyPage();
  std::vector<LCDeviceDetails> d;
  LCFactory::GetVideoDeviceDetails(&d);
  int index = -1;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].stableId == "sim:0") index = int(i);
  ASSERT_GE(index, 0);
  LCCameraBase *cam = LCFactory::GetCamera(0, unsigned(index), nullptr, 0, nullptr, nullptr);
  ASSERT_NE(cam, nullptr);
  ASSERT_EQ(cam->Init(&onFrame, &app, 640, 480), 0);
  QString title;
  // ShowCameraPropertyPages blocks while the dialog is open. The timer is queued first and fires
  // inside the dialog's event loop, where it reads the title and rejects the dialog; without it
  // the test would hang.
  QTimer::singleShot(0, [&] {
    if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
      title = dlg->windowTitle();
      dlg->reject();
    }
  });
  QWidget owner;
  // The caption passed in is not used: the title must be the device's name.
  cam->ShowCameraPropertyPages(&owner, L"ignored");
  EXPECT_EQ(title, "Simulated Microscope Camera");
  cam->Release();
  delete cam;
}
