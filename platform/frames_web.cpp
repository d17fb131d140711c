// The page's frames drive the game: one pass for each of the browser's
// frames (requestAnimationFrame), which pace it; a hidden tab gets none, and
// the game rests. By the time the game starts, the page (tools/web/shell.html
// and pre.js) holds the browser's lock for it and has put the saves back
// under HOME. With SDL's software renderer, the game puts its frames into
// the page's canvas itself, only what changed (pre.js takes the bands). See
// frames.h.
#include "platform/frames.h"

#include "platform/frame_changes.h"

#include <emscripten/emscripten.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kBrowserFrameRate = 0;  // frames a second: 0 is the browser's own (requestAnimationFrame)
constexpr int kFramesABrowserFrame = 1;  // passes are one browser frame apart

constexpr std::string_view kCanvasRenderer = "software";  // SDL's renderer that draws into a 2D canvas

std::function<bool()> gPass;         // for the page's whole life
std::function<void()> gSessionSave;  // run at every pagehide
ShownFrame gShown;                   // what the canvas shows, when the game put it there

// One pass a browser frame, whatever SDL asks: its WebGL renderer, made
// without vsync, has the page's loop run from timers as fast as they come
// (EM_TIMING_SETTIMEOUT) at its first look at the events, which would
// draw frames the display never shows and keep a hidden tab drawing.
void browserFrame() {
    gPass();
    int mode = 0;
    int value = 0;
    emscripten_get_main_loop_timing(&mode, &value);
    if (mode != EM_TIMING_RAF || value != kFramesABrowserFrame)
        emscripten_set_main_loop_timing(EM_TIMING_RAF, kFramesABrowserFrame);
}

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

// The frame SDL's software renderer drew into the window's surface (which
// the canvas is filled from), its drawing done; nullptr for any other
// renderer, or while it draws into a texture.
SDL_Surface* canvasFrame(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_GetRenderWindow(renderer);
    const char* name = SDL_GetRendererName(renderer);
    if (!window || !name || name != kCanvasRenderer || SDL_GetRenderTarget(renderer)) return nullptr;
    if (!SDL_FlushRenderer(renderer)) return nullptr;
    SDL_Surface* frame = SDL_GetWindowSurface(window);
    return frame && frame->format == SDL_PIXELFORMAT_XBGR8888 ? frame : nullptr;
}

}  // namespace

void presentFrame(SDL_Renderer* renderer) {
    SDL_Surface* frame = canvasFrame(renderer);
    if (!frame) {
        gShown = ShownFrame{};  // the next frame of ours is shown whole
        SDL_RenderPresent(renderer);
        return;
    }
    // The page knows whether the canvas was cleared since the last band
    // (a new size, a lost context): then all of it is put again.
    const bool cleared = EM_ASM_INT({ return Module['pelterwickCanvasCleared']($0, $1) ? 1 : 0; }, frame->w, frame->h);
    const std::vector<ChangedBand> bands =
        takeFrameChanges(gShown, frame->pixels, frame->pitch, frame->w, frame->h, cleared != 0);
    for (const ChangedBand& band : bands) {
        EM_ASM({ Module['pelterwickShowBand']($0, $1, $2, $3, $4, $5); }, gShown.pixels.data(), gShown.width, band.top,
               band.bottom, band.left, band.right);
    }
}

// The pixels the canvas was last given (its width x height, opaque, in the
// canvas's byte order), for a look from the page: nullptr before any.
extern "C" EMSCRIPTEN_KEEPALIVE const void* pelterwick_shown_pixels() {
    return gShown.pixels.empty() ? nullptr : gShown.pixels.data();
}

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

void endWhenDisplayGoes(std::function<bool()>) {}
