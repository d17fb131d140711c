// The asking process in the browser: there is none. A page cannot start a
// program, and what it may learn of the graphics card is the browser's
// WebGL, whatever draws behind it, so the game keeps SDL's default renderer
// without asking anyone. See asking_process.h.
#include "platform/asking_process.h"

#include <cstdlib>

void closeAnswerChannel(int) {}

std::optional<int> takeAskingRole() { return std::nullopt; }

void endAskingProcess(bool answered) { std::_Exit(answered ? 0 : 1); }

ProcessId startAskingProcess(int) { return -1; }

DeviceProbe startDeviceProbe(bool) { return {}; }

std::string readProbeAnswer(DeviceProbe&, int, std::size_t) { return {}; }

// Nothing is asked, so nothing is remembered.
std::string displayIdentity() { return "video=web"; }

std::filesystem::path deviceRecordPath() { return {}; }

