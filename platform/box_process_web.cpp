// The message box in the browser: the page's own, which a page starts no
// process for. See box_process.h.
#include "platform/box_process.h"

#include "platform/process.h"

bool takeBoxRole() { return false; }

void showBoxUntilClosed(const std::function<void()>& show) {
    if (releaseEndSignals()) show();
}
