// Pelterwick in the browser: the page's frames drive the game. By the time
// main runs, the page (tools/web/shell.html and pre.js) holds the browser's
// lock for the game, so no other tab plays, and has put the saves back
// under HOME. main starts the game as the desktop does, hands one pass of
// the loop to each of the browser's frames, which pace it (a hidden tab
// gets none, and the game rests), and returns; the game lives on with the
// page. A page is never quit, only left: its pagehide saves the progress a
// last time, as closing the window does on the desktop.
//
// The page sizes the canvas (it fills the browser window), and SDL keeps
// its pixels at that size times the device pixel ratio, through resizes,
// zoom and moves to a screen of another ratio: the window is always fitted
// to its scale, and the game never asks it for another size. Its logical
// size is the page's CSS size, as the desktop's is the window's.
#include "app/app.h"
#include "render/renderer.h"
#include "save/save_file.h"

#include <SDL3/SDL_main.h>

#include <emscripten/emscripten.h>

namespace {

constexpr int kBrowserFrameRate = 0;  // frames a second: 0 is the browser's own (requestAnimationFrame)

App gApp;  // for the page's whole life: main returns long before it ends

void browserFrame() {
    gApp.fittedScale = readWindowScale(gApp.window).displayScale;
    playLoopPass(gApp);
}

// Tells the page which of SDL's renderers draws the game ("software" into a
// 2D canvas, "opengles2" on WebGL).
void tellPageTheRenderer() {
    const char* name = SDL_GetRendererName(gRenderer);
    EM_ASM({ Module['pelterwickRenderer'] = UTF8ToString($0); }, name ? name : "");
}

}  // namespace

// Called by the page on pagehide (tools/web/pre.js): it may be gone next.
extern "C" EMSCRIPTEN_KEEPALIVE void pelterwick_page_hide() {
    if (gApp.window) saveGame(gApp.game.progress);
}

int main(int, char**) {
    if (!startUp(gApp)) return 1;
    tellPageTheRenderer();
    emscripten_set_main_loop(browserFrame, kBrowserFrameRate, false);
    return 0;
}
