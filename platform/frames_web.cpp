// The page's frames drive the game: one pass for each of the browser's
// frames (requestAnimationFrame), which pace it; a hidden tab gets none, and
// the game rests. By the time the game starts, the page (tools/web/shell.html
// and pre.js) holds the browser's lock for it and has put the saves back
// under HOME. See frames.h.
#include "platform/frames.h"

#include <emscripten/emscripten.h>

#include <utility>

namespace {

constexpr int kBrowserFrameRate = 0;  // frames a second: 0 is the browser's own (requestAnimationFrame)

std::function<bool()> gPass;         // for the page's whole life
std::function<void()> gSessionSave;  // run at every pagehide

void browserFrame() { gPass(); }

// Tells the page which of SDL's renderers draws the game ("software" into a
// 2D canvas, "opengles2" on WebGL).
void tellPageTheRenderer() {
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    SDL_Renderer* renderer = windows && count > 0 ? SDL_GetRenderer(windows[0]) : nullptr;
    SDL_free(windows);
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    EM_ASM({ Module['pelterwickRenderer'] = UTF8ToString($0); }, name ? name : "");
}

}  // namespace

// Called by the page on pagehide (tools/web/pre.js): it may be gone next.
extern "C" EMSCRIPTEN_KEEPALIVE void pelterwick_page_hide() {
    if (gSessionSave) gSessionSave();
}

bool runFrames(const std::function<bool()>& pass, std::uint32_t) {
    gPass = pass;
    tellPageTheRenderer();
    emscripten_set_main_loop(browserFrame, kBrowserFrameRate, false);
    return false;
}

void saveWhenSessionEnds(SDL_Window*, std::function<void()> lastSave) { gSessionSave = std::move(lastSave); }
