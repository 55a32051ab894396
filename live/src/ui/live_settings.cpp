#include "live/live_settings.h"

#include <cassert>

namespace live {

namespace {
LiveSettings *g_settings = nullptr;
}

LiveSettings &liveSettings() {
    assert(g_settings && "setLiveSettings() first");
    return *g_settings;
}

void setLiveSettings(LiveSettings *settings) { g_settings = settings; }

} // namespace live
