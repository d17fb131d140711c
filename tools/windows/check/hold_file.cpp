// Holds a file open the way another program does (a virus scanner, an
// indexer, a backup tool, a second game), for the Windows tests under Wine:
//
//   hold_file PATH SHARING READY RELEASE MS
//
// opens the existing file PATH for reading with the sharing given (a word of
// the letters r, w and d: others may read, write, delete or rename it; "-"
// for none), sets the named event READY once it holds it, then lets go when
// the named event RELEASE is set or after MS milliseconds, whichever comes
// first. Exit code 0 after letting go, 2 when the file cannot be opened (its
// error on stderr), 1 on a wrong call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

constexpr int kUsage = 1;
constexpr int kCannotOpen = 2;

std::wstring wideOf(const char* text) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    out.resize(std::wcslen(out.c_str()));
    return out;
}

bool sharingOf(const char* word, DWORD& sharing) {
    sharing = 0;
    if (std::strcmp(word, "-") == 0) return true;
    for (const char* c = word; *c; ++c) {
        switch (*c) {
        case 'r': sharing |= FILE_SHARE_READ; break;
        case 'w': sharing |= FILE_SHARE_WRITE; break;
        case 'd': sharing |= FILE_SHARE_DELETE; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DWORD sharing = 0;
    if (argc != 6 || !sharingOf(argv[2], sharing)) return kUsage;
    const DWORD holdMs = static_cast<DWORD>(std::strtoul(argv[5], nullptr, 10));
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, wideOf(argv[3]).c_str());
    const HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, wideOf(argv[4]).c_str());
    if (!ready || !release) return kUsage;
    const HANDLE file = ::CreateFileW(wideOf(argv[1]).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[1], ::GetLastError());
        return kCannotOpen;
    }
    ::SetEvent(ready);
    ::WaitForSingleObject(release, holdMs);
    ::CloseHandle(file);
    return 0;
}
