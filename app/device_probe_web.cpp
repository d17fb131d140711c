// The asking process in the browser: there is none. A page cannot start a
// program, and what it may learn of the graphics card is the browser's
// WebGL, whatever draws behind it, so the game keeps SDL's default renderer
// (opengles2 on WebGL) without asking anyone. Replaces
// device_probe_posix.cpp in the web build.
#include "app/device_probe.h"

DeviceProbe& DeviceProbe::operator=(DeviceProbe&& other) noexcept {
    answerFd = other.answerFd;
    other.answerFd = -1;
    return *this;
}

DeviceProbe::~DeviceProbe() = default;

void runDeviceProbeIfAsked() {}

ProcessId startAskingProcess(int) { return -1; }

DeviceProbe startDeviceProbe(bool) { return {}; }

std::optional<DrawingDevice> awaitDeviceProbe(DeviceProbe&) { return std::nullopt; }

// Nothing is asked, so nothing is remembered.
std::string displayIdentity() { return "video=web"; }

std::filesystem::path deviceRecordPath() { return {}; }
