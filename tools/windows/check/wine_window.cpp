// Looks at and acts on the game's windows the way Windows itself sees them,
// for the end-to-end tests under Wine, where Wine draws each window's frame
// into its X window: the game's client area on the screen, its close as the
// frame's close button sends it, and the message box of a second copy; and
// a file held open the way an antivirus or a sync client holds it.
//
//   wine_window client    prints "X Y W H" of the game window's client area, in screen pixels
//   wine_window close     closes the game window as its close button does
//   wine_window dismiss   closes the message box titled Pelterwick, as its OK button does
//   wine_window hold FILE MS
//                         holds FILE open for MS ms, sharing only its reading (no rename
//                         or deletion of it meanwhile); prints "held" once it holds it
//
// Exit code 0 when done, 2 when there is no such window (yet) or no such file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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
    if (argc != 2) return kUsage;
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
    if (std::strcmp(argv[1], "close") == 0) {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (dismiss) {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return 0;
    }
    return kUsage;
}
