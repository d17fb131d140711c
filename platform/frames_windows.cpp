// The game's frames on Windows: its own loop, which rests while the game
// cannot be seen, and the last save before the session ends, made while the
// window's WM_ENDSESSION has not returned. See frames.h.
#include "platform/frames.h"

#include "platform/process.h"
#include "platform/system_windows.h"

#include <utility>

namespace {

// A window with any of these shows none of its pixels (the frame loop draws
// no frame for it either).
constexpr SDL_WindowFlags kUnseenWindowFlags = SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_OCCLUDED;

bool someWindowCanBeSeen() {
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    bool seen = false;
    for (int i = 0; windows && i < count && !seen; ++i) seen = (SDL_GetWindowFlags(windows[i]) & kUnseenWindowFlags) == 0;
    SDL_free(windows);
    return seen;
}

// The game window's own procedure, which the session watch hands every
// message on to, and what saves before the session's end.
WNDPROC gWindowProcedure = nullptr;
std::function<void()> gSessionEndSave;

// The game window's messages, looked at before the window's own procedure:
// the session ends once WM_ENDSESSION returns, so the last save is made
// before it does. The loop then ends the game as after a quit.
LRESULT CALLBACK watchSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam && gSessionEndSave) {
        requestEnd();
        const std::function<void()> save = std::move(gSessionEndSave);
        gSessionEndSave = nullptr;
        save();
    }
    return ::CallWindowProcW(gWindowProcedure, window, message, wParam, lParam);
}

}  // namespace

bool runFrames(const std::function<bool()>& pass, std::uint32_t pauseMs) {
    while (pass()) {
        if (someWindowCanBeSeen())
            SDL_Delay(pauseMs);
        else
            SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(kUnseenPassWaitMs));
    }
    return true;
}

void presentFrame(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }

void saveWhenSessionEnds(SDL_Window* window, std::function<void()> lastSave) {
    const auto hwnd = static_cast<HWND>(
        SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr));
    if (!hwnd || gWindowProcedure) return;
    gSessionEndSave = std::move(lastSave);
    gWindowProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchSession)));
    if (!gWindowProcedure) gSessionEndSave = nullptr;
}

void endWhenDisplayGoes(std::function<bool()>) {}
