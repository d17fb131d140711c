// Process set-up on Windows: the console's events that end the game
// (Ctrl+C, Ctrl+Break, the console closed, logoff and shutdown) turned into
// the game's orderly end, the last save made before the window's session
// ends, standard streams that are always open (the
// console the game was started from, when it has none of its own), the
// asset files beside the executable, and the loop's longer wait while the
// window is minimised.
#if defined(_WIN32)
#include "app/process.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

namespace {

constexpr int kExitSaved = 0;
constexpr int kExitLastSaveFailed = 1;
// Windows ends a process once its handler of the console closed, logoff or
// shutdown returns, and at the latest after 5 s: the handler waits this long
// for the last save.
constexpr DWORD kLastSaveWaitMs = 4500;
constexpr const char* kNullDevice = "NUL";
constexpr const char* kConsoleIn = "CONIN$";
constexpr const char* kConsoleOut = "CONOUT$";
// A minimised game's passes come this far apart, not 8 ms (a minimised game
// under Wine took 1 to 9% of a core, and as much again in the Wine server),
// each playing the time between in the world's steps of 50 ms.
constexpr std::uint32_t kUnseenPassWaitMs = 200;

// Set by the handler (on a thread of the system's), taken by the frame loop.
std::atomic<bool> gEndRequested{false};
// The game window's own procedure, which the session watch hands every
// message on to, and what saves before the session's end.
WNDPROC gWindowProcedure = nullptr;
std::function<void()> gSessionEndSave;

// Set once the last save is over, for a handler that must not return before.
HANDLE gLastSaveDone = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        gEndRequested.store(true, std::memory_order_relaxed);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        gEndRequested.store(true, std::memory_order_relaxed);
        if (gLastSaveDone) ::WaitForSingleObject(gLastSaveDone, kLastSaveWaitMs);
        return TRUE;
    default: return FALSE;
    }
}

// The game window's messages, looked at before the window's own procedure:
// the session ends once WM_ENDSESSION returns, so the last save is made
// before it does. The loop then ends the game as after a quit.
LRESULT CALLBACK watchSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam && gSessionEndSave) {
        gEndRequested.store(true, std::memory_order_relaxed);
        const std::function<void()> save = std::move(gSessionEndSave);
        gSessionEndSave = nullptr;
        save();
    }
    return ::CallWindowProcW(gWindowProcedure, window, message, wParam, lParam);
}

// No handle behind the stream's number: a program without a console (the
// game is one) started without redirections.
bool closed(int fd) {
    const intptr_t handle = ::_get_osfhandle(fd);
    return handle == reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE) || handle == -2 || handle == 0;
}

}  // namespace

void catchEndSignals() {
    if (!gLastSaveDone) gLastSaveDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool releaseEndSignals() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    return !gEndRequested.load(std::memory_order_relaxed);
}

bool takeEndRequest() { return gEndRequested.exchange(false, std::memory_order_relaxed); }

void guardStandardStreams() {
    const bool in = closed(0);
    const bool out = closed(1);
    const bool err = closed(2);
    if (!in && !out && !err) return;
    // Started from a console (a command prompt): its lines go there. The
    // console's closing is then one of the end signals.
    const bool console = (out || err) && ::AttachConsole(ATTACH_PARENT_PROCESS);
    if (in) std::freopen(console ? kConsoleIn : kNullDevice, "r", stdin);
    if (out) std::freopen(console ? kConsoleOut : kNullDevice, "w", stdout);
    if (err) std::freopen(console ? kConsoleOut : kNullDevice, "w", stderr);
}

int exitCodeAfterLastSave(bool lastSaveWorked) {
    if (gLastSaveDone) ::SetEvent(gLastSaveDone);
    return lastSaveWorked ? kExitSaved : kExitLastSaveFailed;
}

void saveWhenSessionEnds(SDL_Window* window, std::function<void()> lastSave) {
    const auto hwnd = static_cast<HWND>(
        SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr));
    if (!hwnd || gWindowProcedure) return;
    gSessionEndSave = std::move(lastSave);
    gWindowProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchSession)));
    if (!gWindowProcedure) gSessionEndSave = nullptr;
}

std::uint32_t unseenPassWaitMs() { return kUnseenPassWaitMs; }

std::string assetFile(const char* name) {
    // The folder of the executable, with its separator at the end.
    const char* base = SDL_GetBasePath();
    return base ? std::string(base) + name : std::string(name);
}

#endif
