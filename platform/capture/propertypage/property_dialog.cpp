/*
 * Builds a row of widgets for each control the source lists and writes edits straight to the
 * device, so Close has nothing to save or undo. The spin box is the path for values: slider moves
 * pass through it, and its change signal calls apply(), which also reads the Auto box. Rows hold
 * plain pointers to widgets owned by Qt's parent chain, while the shared source lives at least as
 * long as the dialog.
 */
#include "property_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace cap = platform::capture;

CPropertyPageDialog::CPropertyPageDialog(std::shared_ptr<cap::Source> source,
                                         const QString &caption, QWidget *parent)
    : QDialog(parent), source_(std::move(source)) {
  setWindowTitle(caption);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  layout->addLayout(form);
  for (const cap::ControlInfo &c : source_->controls()) {
    long value = c.range.def, flags = cap::kFlagManual;
    source_->get(c.set, c.id, &value, &flags);
    auto *rowWidget = new QWidget(this);
    auto *h = new QHBoxLayout(rowWidget);
    h->setContentsMargins(0, 0, 0, 0);
    auto *slider = new QSlider(Qt::Horizontal, rowWidget);
    auto *spin = new QSpinBox(rowWidget);
    for (auto *w : {static_cast<QAbstractSlider *>(slider)}) w->setRange(int(c.range.min), int(c.range.max));
    spin->setRange(int(c.range.min), int(c.range.max));
    slider->setSingleStep(int(c.range.step));
    spin->setSingleStep(int(c.range.step));
    slider->setMinimumWidth(200);
    // A reported value outside the range is pulled in for display: 80 in -64..64 shows as 64. No
    // signal is connected yet, so filling the widgets writes nothing to the device.
    const int v = int(std::clamp(value, c.range.min, c.range.max));
    slider->setValue(v);
    spin->setValue(v);
    h->addWidget(slider, 1);
    h->addWidget(spin);
    QCheckBox *autoBox = nullptr;
    if (c.range.caps & cap::kFlagAuto) {
      autoBox = new QCheckBox(tr("Auto"), rowWidget);
      autoBox->setChecked(flags == cap::kFlagAuto);
      slider->setEnabled(!autoBox->isChecked());
      spin->setEnabled(!autoBox->isChecked());
      h->addWidget(autoBox);
    }
    form->addRow(QString::fromStdString(c.name), rowWidget);
    rows_.push_back({c, slider, spin, autoBox});
    // The lambdas capture a copy because rows_ may reallocate as later rows are added, which would
    // leave a reference dangling.
    const Row row = rows_.back();
    // The two-way link settles because setValue() with an unchanged value emits nothing.
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, row] { apply(row); });
    if (autoBox)
      connect(autoBox, &QCheckBox::toggled, this, [this, row](bool on) {
        row.slider->setEnabled(!on);
        row.spin->setEnabled(!on);
        apply(row);
      });
  }
  if (rows_.empty()) form->addRow(new QLabel(tr("This camera has no adjustable controls."), this));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton *defaults = buttons->addButton(tr("Defaults"), QDialogButtonBox::ResetRole);
  connect(defaults, &QPushButton::clicked, this, &CPropertyPageDialog::resetDefaults);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

void CPropertyPageDialog::apply(const Row &row) {
  const bool isAuto = row.autoBox && row.autoBox->isChecked();
  source_->set(row.info.set, row.info.id, row.spin->value(), isAuto ? cap::kFlagAuto : cap::kFlagManual);
}

void CPropertyPageDialog::resetDefaults() {
  for (const Row &r : rows_) {
    // Unchecking fires toggled, which enables the widgets and writes manual mode with the old
    // value.
    if (r.autoBox) r.autoBox->setChecked(false);
    r.spin->setValue(int(r.info.range.def));
    // setValue() is silent when the spin box already shows the default, so this call writes it in
    // that case too.
    apply(r);
  }
}

QSpinBox *CPropertyPageDialog::spinBox(cap::PropSet set, int id) const {
  for (const Row &r : rows_)
    if (r.info.set == set && r.info.id == id) return r.spin;
  return nullptr;
}

// Null also for a control that is listed but has no automatic mode.
QCheckBox *CPropertyPageDialog::autoBox(cap::PropSet set, int id) const {
  for (const Row &r : rows_)
    if (r.info.set == set && r.info.id == id) return r.autoBox;
  return nullptr;
}
