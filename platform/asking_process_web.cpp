// The asking process in the browser: there is none, as a page cannot start
// a program. The page asks instead (tools/web/pre.js, before the game
// starts) which device draws its WebGL, by the name the browser gives for
// it (WEBGL_debug_renderer_info), which names SwiftShader, llvmpipe and
// their kin where WebGL is drawn on the CPU; its answer is read here as the
// page's answer (kPageAnswerTag) for the game to read as any other. Where
// the page has no WebGL at all, SDL's default choice falls back to the
// software renderer by itself. See asking_process.h.
#include "platform/asking_process.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {

// A name the page read, on one line of printable text.
std::string pageName(const char* script) {
    std::string name = emscripten_run_script_string(script);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    }
    return name;
}

}  // namespace

void closeAnswerChannel(int) {}

std::optional<int> takeAskingRole() { return std::nullopt; }

void endAskingProcess(bool answered) { std::_Exit(answered ? 0 : 1); }

ProcessId startAskingProcess(int) { return -1; }

DeviceProbe startDeviceProbe(bool) { return {}; }

std::string readProbeAnswer(DeviceProbe&, int, std::size_t maxBytes) {
    std::string answer(kPageAnswerTag);
    answer += '\n';
    answer += kPageVendorField;
    answer += pageName("String((Module['pelterwickWebGL'] || {}).vendor || '')");
    answer += '\n';
    answer += kPageDeviceField;
    answer += pageName("String((Module['pelterwickWebGL'] || {}).renderer || '')");
    answer += '\n';
    return answer.substr(0, maxBytes);
}

// Nothing is asked, so nothing is remembered.
std::string displayIdentity() { return "video=web"; }

std::filesystem::path deviceRecordPath() { return {}; }

