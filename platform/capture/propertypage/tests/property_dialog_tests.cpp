/*
 * Drives the dialog against the simulated camera without showing it, editing widgets and reading
 * the results back from the source, so the path from widget signal to device control is covered.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <cstdlib>

#include "platform/capture/sim/simulated_source.h"
#include "property_dialog.h"

namespace cap = platform::capture;

namespace {
// QApplication keeps references to argc and argv, so both are static like the instance, which must
// exist before a widget is built.
QApplication &app() {
  static int argc = 1;
  static char name[] = "test";
  static char *argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}
}  // namespace

TEST(PropertyPage, ListsEveryControlAndWritesChanges) {
  app();
  auto src = std::make_shared<cap::sim::SimulatedSource>();
  CPropertyPageDialog dlg(src, "Simulated Microscope Camera");
  EXPECT_EQ(dlg.rowCount(), int(src->controls().size()));
  if (const char *shot = std::getenv("PROPERTYPAGE_SHOT")) dlg.grab().save(shot);
  EXPECT_EQ(dlg.windowTitle(), "Simulated Microscope Camera");
  QSpinBox *b = dlg.spinBox(cap::PropSet::VideoProcAmp, cap::vpa::Brightness);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->minimum(), -64);
  EXPECT_EQ(b->maximum(), 64);
  EXPECT_EQ(dlg.autoBox(cap::PropSet::VideoProcAmp, cap::vpa::Brightness), nullptr);
  b->setValue(20);
  long v = 0, f = 0;
  src->get(cap::PropSet::VideoProcAmp, cap::vpa::Brightness, &v, &f);
  EXPECT_EQ(v, 20);
  QCheckBox *a = dlg.autoBox(cap::PropSet::CameraControl, cap::cc::Exposure);
  ASSERT_NE(a, nullptr);
  // Emits toggled, whose handler disables the spin box and writes automatic mode before the next
  // line reads it.
  a->setChecked(true);
  src->get(cap::PropSet::CameraControl, cap::cc::Exposure, &v, &f);
  EXPECT_EQ(f, cap::kFlagAuto);
  EXPECT_FALSE(dlg.spinBox(cap::PropSet::CameraControl, cap::cc::Exposure)->isEnabled());
  // Starts from brightness 20 and automatic exposure, so both checks below need a real write.
  dlg.resetDefaults();
  src->get(cap::PropSet::VideoProcAmp, cap::vpa::Brightness, &v, &f);
  EXPECT_EQ(v, 0);
  src->get(cap::PropSet::CameraControl, cap::cc::Exposure, &v, &f);
  EXPECT_EQ(f, cap::kFlagManual);
}
