// The property page: a dialog listing a source's controls. The dialog
// itself lives in a small Qt library that registers itself here, so the
// capture layer and the camera library stay free of Qt.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/filter.h"

namespace platform::capture {

// Shows a modal dialog for source's controls, owned by owner (a QWidget*).
using PropertyPagePresenter = void (*)(void *owner, const std::string &caption,
                                       std::shared_ptr<Source> source);

void setPropertyPagePresenter(PropertyPagePresenter presenter);
// False when no presenter is registered or there is no source.
bool showPropertyPage(void *owner, const std::string &caption, std::shared_ptr<Source> source);

}  // namespace platform::capture
