// Looks at and acts on the game's windows the way Windows itself sees them,
// for the end-to-end tests under Wine, where Wine draws each window's frame
// into its X window: the game's client area on the screen, its close as the
// frame's close button sends it, and the message box of a second copy; and
// a file held open the way an antivirus or a sync client holds it.
//
//   wine_window client     prints "X Y W H" of the game window's client area, in screen pixels
//   wine_window awareness  prints the game window's DPI awareness: unaware, system or per-monitor
//   wine_window close      closes the game window as its close button does
//   wine_window minimise   minimises the game window as its minimise button does
//   wine_window restore    restores it as a click on its taskbar button does
//   wine_window state      prints "minimised" or "shown"
//   wine_window console E  sends the game the console event E (c, break or close) as
//                          Windows does: a thread of its own at kernelbase's CtrlRoutine;
//                          prints how long its handlers took, in ms
//   wine_window dismiss    closes the message box titled Pelterwick, as its OK button does
//   wine_window hold FILE MS
//                          holds FILE open for MS ms, sharing only its reading (no rename
//                          or deletion of it meanwhile); prints "held" once it holds it
//
// Exit code 0 when done, 2 when there is no such window (yet) or no such file.
//
// The helper itself is per-monitor DPI aware: a program that is not is shown
// every other window's coordinates scaled to 96 dpi (Windows 10 and 11 do
// that, and Wine since version 9), not the screen's pixels. (Wine 8 makes
// every program per-monitor aware as it starts, and refuses the call.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <psapi.h>

namespace {

constexpr const wchar_t* kTitle = L"Pelterwick";
constexpr const wchar_t* kDialogClass = L"#32770";  // the system's class of message boxes
constexpr int kNoWindow = 2;
constexpr int kUsage = 1;

struct Search {
    bool wantDialog = false;  // the message box, or the game's own window
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM data) {
    Search& search = *reinterpret_cast<Search*>(data);
    wchar_t title[64] = {};
    wchar_t cls[64] = {};
    if (!IsWindowVisible(window)) return TRUE;
    GetWindowTextW(window, title, 64);
    GetClassNameW(window, cls, 64);
    if (std::wcscmp(title, kTitle) != 0) return TRUE;
    const bool dialog = std::wcscmp(cls, kDialogClass) == 0;
    if (dialog != search.wantDialog) return TRUE;
    search.found = window;
    return FALSE;
}

HWND find(bool dialog) {
    Search search;
    search.wantDialog = dialog;
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs the console event in the game's process as Windows does when Ctrl+C
// or Ctrl+Break is pressed in its console or the console is closed: a new
// thread there at kernelbase's CtrlRoutine, which calls the process's
// handlers. Its address there is found from kernelbase's place in that
// process and the routine's offset in this one's. Returns the thread's time
// in ms, or -1.
long runConsoleEvent(HWND window, DWORD event) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    const HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    const HMODULE here = ::GetModuleHandleW(L"kernelbase.dll");
    const auto routine = reinterpret_cast<const char*>(here ? ::GetProcAddress(here, "CtrlRoutine") : nullptr);
    if (!process || !routine) return -1;
    HMODULE modules[1024];
    DWORD bytes = 0;
    const char* there = nullptr;
    if (::EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) {
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
            wchar_t name[64] = {};
            ::GetModuleBaseNameW(process, modules[i], name, 64);
            if (_wcsicmp(name, L"kernelbase.dll") == 0) there = reinterpret_cast<const char*>(modules[i]);
        }
    }
    if (!there) return -1;
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<std::uintptr_t>(there + (routine - reinterpret_cast<const char*>(here))));
    const ULONGLONG began = ::GetTickCount64();
    const HANDLE thread = ::CreateRemoteThread(process, nullptr, 0, start, reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
    if (!thread) return -1;
    ::WaitForSingleObject(thread, INFINITE);
    return static_cast<long>(::GetTickCount64() - began);
}

const char* awarenessName(DPI_AWARENESS awareness) {
    switch (awareness) {
    case DPI_AWARENESS_UNAWARE: return "unaware";
    case DPI_AWARENESS_SYSTEM_AWARE: return "system";
    case DPI_AWARENESS_PER_MONITOR_AWARE: return "per-monitor";
    default: return "invalid";
    }
}

int hold(const char* file, const char* ms) {
    const HANDLE held = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return kNoWindow;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::strtoul(ms, nullptr, 10)));
    CloseHandle(held);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return hold(argv[2], argv[3]);
    const bool console = argc == 3 && std::strcmp(argv[1], "console") == 0;
    if (argc != 2 && !console) return kUsage;
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const bool dismiss = std::strcmp(argv[1], "dismiss") == 0;
    const HWND window = find(dismiss);
    if (!window) return kNoWindow;
    if (std::strcmp(argv[1], "client") == 0) {
        RECT client{};
        POINT origin{0, 0};
        if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return kNoWindow;
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
        return 0;
    }
    if (std::strcmp(argv[1], "awareness") == 0) {
        std::printf("%s\n", awarenessName(::GetAwarenessFromDpiAwarenessContext(::GetWindowDpiAwarenessContext(window))));
        return 0;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (std::strcmp(argv[1], "minimise") == 0 || std::strcmp(argv[1], "restore") == 0) {
        PostMessageW(window, WM_SYSCOMMAND, argv[1][0] == 'm' ? SC_MINIMIZE : SC_RESTORE, 0);
        return 0;
    }
    if (console) {
        const char* which = argv[2];
        const DWORD event = std::strcmp(which, "c") == 0       ? CTRL_C_EVENT
                            : std::strcmp(which, "break") == 0 ? CTRL_BREAK_EVENT
                            : std::strcmp(which, "close") == 0 ? CTRL_CLOSE_EVENT
                                                               : MAXDWORD;
        if (event == MAXDWORD) return kUsage;
        const long ms = runConsoleEvent(window, event);
        if (ms < 0) return kNoWindow;
        std::printf("%ld\n", ms);
        return 0;
    }
    if (std::strcmp(argv[1], "state") == 0) {
        std::printf("%s\n", IsIconic(window) ? "minimised" : "shown");
        return 0;
    }
    if (dismiss) {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return 0;
    }
    return kUsage;
}
