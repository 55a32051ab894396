// Dialog listing a capture source's controls: a slider and spin box per
// control, an Auto box where the device has an automatic mode, and a
// button that puts every control back to its default.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/capture/filter.h"

class QCheckBox;
class QSlider;
class QSpinBox;

class CPropertyPageDialog : public QDialog {
 public:
  CPropertyPageDialog(std::shared_ptr<platform::capture::Source> source, const QString &caption,
                      QWidget *parent = nullptr);
  int rowCount() const { return int(rows_.size()); }
  // For tests: the spin box of a control, or null.
  QSpinBox *spinBox(platform::capture::PropSet set, int id) const;
  QCheckBox *autoBox(platform::capture::PropSet set, int id) const;
  void resetDefaults();

 private:
  struct Row {
    platform::capture::ControlInfo info;
    QSlider *slider;
    QSpinBox *spin;
    QCheckBox *autoBox;
  };
  void apply(const Row &row);
  std::shared_ptr<platform::capture::Source> source_;
  std::vector<Row> rows_;
};
