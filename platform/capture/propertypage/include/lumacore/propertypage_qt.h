// The camera property page as a Qt dialog. Link `lumacore_propertypage` and
// call installPropertyPage() once after QApplication exists; from then on
// LCCameraBase::ShowCameraPropertyPages(QWidget *owner, title) shows it.
#pragma once

namespace lumacore_qt {
void installPropertyPage();
}
