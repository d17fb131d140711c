// The game's process on Windows: the console's events that end the game
// (Ctrl+C, Ctrl+Break, the console closed, logoff and shutdown) turned into
// the game's orderly end, standard streams that are always open (the console
// the game was started from, when it has none of its own), the asset files
// beside the executable, and the environment in the system's wide strings.
#include "platform/process.h"

#include "platform/system_windows.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Set by the handler (on a thread of the system's), taken by the frame loop.
std::atomic<bool> gEndRequested{false};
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

void requestEnd() { gEndRequested.store(true, std::memory_order_relaxed); }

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

std::string assetFile(const char* name) {
    // The folder of the executable, with its separator at the end.
    const char* base = SDL_GetBasePath();
    return base ? std::string(base) + name : std::string(name);
}


std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
    const std::wstring wideName = wideOf(name);
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    if (!value) return std::nullopt;
    return std::filesystem::path(std::wstring(value));
}

std::optional<std::filesystem::path> homeWhereUnset() {
    std::optional<std::filesystem::path> profile = pathFromEnvironment("USERPROFILE");
    if (profile && profile->empty()) return std::nullopt;
    return profile;
}

void setEnvironment(const char* name, const char* value) {
    const std::wstring wideName = wideOf(name);
    // The C runtime drops a variable set to nothing: the system's own
    // environment keeps it, set and empty.
    ::_wputenv_s(wideName.c_str(), wideOf(value).c_str());
    if (*value == '\0') ::SetEnvironmentVariableW(wideName.c_str(), L"");
}

void unsetEnvironment(const char* name) { ::_wputenv_s(wideOf(name).c_str(), L""); }

ProcessId currentProcessId() { return static_cast<ProcessId>(::GetCurrentProcessId()); }
