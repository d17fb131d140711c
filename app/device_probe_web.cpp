// The asking process in the browser: there is none, as a page cannot start
// a program. The page asks instead (tools/web/pre.js, before the game
// starts): which device draws its WebGL, by the name the browser gives for
// it (WEBGL_debug_renderer_info), which names SwiftShader, llvmpipe and
// their kin where WebGL is drawn on the CPU. The game then chooses as on the
// desktop: SDL's software renderer, into a 2D canvas, on a CPU rasterizer;
// opengles2 on WebGL elsewhere. Where the page has no WebGL at all, SDL's
// default choice falls back to the software renderer by itself. Replaces
// device_probe_posix.cpp in the web build.
#include "app/device_probe.h"

#include <emscripten/emscripten.h>

DeviceProbe& DeviceProbe::operator=(DeviceProbe&& other) noexcept {
    answerFd = other.answerFd;
    other.answerFd = -1;
    return *this;
}

DeviceProbe::~DeviceProbe() = default;

void runDeviceProbeIfAsked() {}

ProcessId startAskingProcess(int) { return -1; }

DeviceProbe startDeviceProbe(bool) { return {}; }

std::optional<DrawingDevice> awaitDeviceProbe(DeviceProbe&) {
    DrawingDevice d;
    d.renderer = "opengles2";  // SDL's default renderer in a page with WebGL
    d.vendor = emscripten_run_script_string("String((Module['pelterwickWebGL'] || {}).vendor || '')");
    d.device = emscripten_run_script_string("String((Module['pelterwickWebGL'] || {}).renderer || '')");
    return d;
}

// Nothing is asked, so nothing is remembered.
std::string displayIdentity() { return "video=web"; }

std::filesystem::path deviceRecordPath() { return {}; }
