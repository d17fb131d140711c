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

}  // namespace

// Called by the page on pagehide (tools/web/pre.js): it may be gone next.
extern "C" EMSCRIPTEN_KEEPALIVE void pelterwick_page_hide() {
    if (gSessionSave) gSessionSave();
}

bool runFrames(const std::function<bool()>& pass, std::uint32_t) {
    gPass = pass;
    emscripten_set_main_loop(browserFrame, kBrowserFrameRate, false);
    return false;
}

void saveWhenSessionEnds(SDL_Window*, std::function<void()> lastSave) { gSessionSave = std::move(lastSave); }

void endWhenDisplayGoes(std::function<bool()>) {}
