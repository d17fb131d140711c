// The asking process in the browser: there is none, as a page cannot start
// a program. The page asks instead (tools/web/pre.js, before the game
// starts): which device draws its WebGL, by the name the browser gives for
// it (WEBGL_debug_renderer_info), which names SwiftShader, llvmpipe and
// their kin where WebGL is drawn on the CPU. Its answer is the page's
// record of the device, which the game reads as any other: it then chooses
// as on the desktop, SDL's software renderer (into a 2D canvas) on a CPU
// rasterizer and opengles2 on WebGL elsewhere. Where the page has no WebGL
// at all, SDL's default choice falls back to the software renderer by
// itself. See asking_process.h.
#include "platform/asking_process.h"

#include "app/device_probe.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

void closeAnswerChannel(int) {}

std::optional<int> takeAskingRole() { return std::nullopt; }

void endAskingProcess(bool answered) { std::_Exit(answered ? 0 : 1); }

ProcessId startAskingProcess(int) { return -1; }

DeviceProbe startDeviceProbe(bool) { return {}; }

std::string readProbeAnswer(DeviceProbe&, int, std::size_t) {
    DrawingDevice d;
    d.renderer = "opengles2";  // SDL's default renderer in a page with WebGL
    d.vendor = emscripten_run_script_string("String((Module['pelterwickWebGL'] || {}).vendor || '')");
    d.device = emscripten_run_script_string("String((Module['pelterwickWebGL'] || {}).renderer || '')");
    return formatDeviceRecord(displayKey(), d);
}

// Nothing is asked, so nothing is remembered.
std::string displayIdentity() { return "video=web"; }

std::filesystem::path deviceRecordPath() { return {}; }

ProcessId currentProcessId() { return 0; }
