/*
 * Lets the user tune the binary threshold against the live picture. Opening the dialog switches
 * the pipeline to the binary filter, and each slider move goes straight to the pipeline, so the
 * picture itself is the preview. Accepting has nothing left to store; rejecting writes back the
 * threshold read when the dialog opened.
 */
#include "live/dlg_binary.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "live/live_pipeline.h"
#include "live/live_settings.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

CDlgBinary::CDlgBinary(LivePipeline &pipeline, QWidget *parent)
    : QDialog(parent), pipeline_(pipeline), start_(pipeline.threshold()), slider_(new QSlider(Qt::Horizontal, this)),
      value_(new QLabel(this)) {
    setWindowTitle(loadString(47030));
    if (liveSettings().rightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    pipeline_.setFilter(FilterBinary);
    slider_->setObjectName(QStringLiteral("threshold"));
    slider_->setRange(0, 255);
    slider_->setPageStep(8);
    slider_->setSingleStep(1);
    // Set before valueChanged is connected, so showing the starting value does not write to the
    // pipeline.
    slider_->setValue(start_);
    value_->setAlignment(Qt::AlignCenter);
    value_->setNum(start_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(slider_);
    layout->addWidget(value_);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(loadString(47006), QDialogButtonBox::AcceptRole);
    buttons->addButton(loadString(47004), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgBinary::reject);
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        pipeline_.setThreshold(v);
        value_->setNum(v);
    });
    resize(320, 120);
}

// Escape and the window's close button also end up here, so they restore the threshold too.
void CDlgBinary::reject() {
    pipeline_.setThreshold(start_);
    QDialog::reject();
}

} // namespace live
