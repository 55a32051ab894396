#include <QWidget>

#include "lumacore/propertypage_qt.h"
#include "platform/capture/propertypage.h"
#include "property_dialog.h"

namespace lumacore_qt {

void installPropertyPage() {
  // Runs on the UI thread, where ShowCameraPropertyPages is called.
  platform::capture::setPropertyPagePresenter(
      [](void *owner, const std::string &caption, std::shared_ptr<platform::capture::Source> source) {
        CPropertyPageDialog dialog(std::move(source), QString::fromStdString(caption),
                                   static_cast<QWidget *>(owner));
        dialog.exec();
      });
}

}  // namespace lumacore_qt
