// The message box on Windows: the copy's own, in its own process, so that it
// ends with the copy. See box_process.h.
#include "platform/box_process.h"

#include "platform/process.h"

bool takeBoxRole() { return false; }

void showBoxUntilClosed(const std::function<void()>& show) {
    if (releaseEndSignals()) show();
}
