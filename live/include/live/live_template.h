#pragma once
// The one entry point of the live session for the program: installs the
// live document template (resource 207) with its menus and accelerators
// and the camera task pane into the main frame.

#include "platform/ui/document.h"
#include "platform/ui/mdiframe.h"

namespace live {

class COptiqDoc;
class CTaskPaneCamera;

struct LiveSession {
    platform::ui::DocTemplate *docTemplate = nullptr;
    CTaskPaneCamera *pane = nullptr;
};

constexpr quint32 kLiveTemplateId = 207;

// Call once after the main frame exists (and after setLiveSettings()).
// The pane docks on the left (right in right-to-left mode).
LiveSession installLiveSession(platform::ui::MdiFrame &frame);

// Opens the live document ("New preview"): the camera of the settings, or
// the device dialog. Null when the user cancelled or one is already open.
COptiqDoc *openLiveDocument(const LiveSession &session);

// The open live document, or null (at most one exists).
COptiqDoc *liveDocument(const LiveSession &session);

} // namespace live
