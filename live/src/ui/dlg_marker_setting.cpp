/*
 * Edits the marker settings: a colour from eight swatches and the unit sizes for ruler, grid and
 * circle. The fields are filled from the live settings when the dialog is built and written back
 * together on accept, so rejecting leaves the settings as they were. Nothing is redrawn from here;
 * the code that runs the dialog has to apply the new values after it closes.
 */
#include "live/dlg_marker_setting.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

#include "live/live_pipeline.h"
#include "live/live_settings.h"
#include "platform/ui/strings.h"

namespace live {

using platform::ui::loadString;

// The colour packs red in the low byte, then green, then blue: 0x00FF8040 gives red 64, green 128,
// blue 255.
QColor CColorListBox::colourOf(int index) {
    const uint32_t ref = markerColourRef(index, 0);
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

CColorListBox::CColorListBox(QWidget *parent) : QComboBox(parent) {
    setIconSize(QSize(28, 14));
    for (int i = 0; i < 8; ++i) {
        QPixmap swatch(28, 14);
        swatch.fill(colourOf(i));
        QPainter p(&swatch);
        p.setPen(QColor(96, 96, 96));
        // With a one-pixel pen the outline reaches one pixel past the given size, so 27 by 13
        // covers the full swatch.
        p.drawRect(0, 0, 27, 13);
        addItem(QIcon(swatch), loadString(quint32(234 + i)));
    }
}

CDlgMarkerSetting::CDlgMarkerSetting(QWidget *parent)
    : QDialog(parent), colours_(new CColorListBox(this)), ruler_(new QSpinBox(this)), grid_(new QSpinBox(this)),
      circle_(new QSpinBox(this)) {
    setWindowTitle(loadString(47040));
    const LiveSettings &s = liveSettings();
    if (s.rightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    auto *form = new QFormLayout(this);
    colours_->setObjectName(QStringLiteral("colours"));
    form->addRow(loadString(47044), colours_);
    const QString px = QStringLiteral(" ") + loadString(47045);
    struct Row {
        QSpinBox *box;
        quint32 label;
        GenField field;
    } rows[] = {{ruler_, 47041, GenField::RulerUnit}, {grid_, 47042, GenField::GridUnit},
                {circle_, 47043, GenField::CircleUnit}};
    for (const Row &r : rows) {
        // The range goes first because a fresh spin box tops out at 99 and would clamp a larger
        // stored value. A stored 0 shows as 1.
        r.box->setRange(1, 1000);
        r.box->setSuffix(px);
        r.box->setValue(s.general(r.field));
        form->addRow(loadString(r.label), r.box);
    }
    const int colour = s.general(GenField::MarkerColor);
    // A stored index outside 0 to 7 shows entry 3, which accept then saves.
    colours_->setCurrentIndex(colour >= 0 && colour < 8 ? colour : 3);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(loadString(47006), QDialogButtonBox::AcceptRole);
    buttons->addButton(loadString(47004), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgMarkerSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDlgMarkerSetting::accept() {
    LiveSettings &s = liveSettings();
    s.setGeneral(GenField::RulerUnit, ruler_->value());
    s.setGeneral(GenField::GridUnit, grid_->value());
    s.setGeneral(GenField::CircleUnit, circle_->value());
    s.setGeneral(GenField::MarkerColor, colours_->currentIndex());
    QDialog::accept();
}

} // namespace live
