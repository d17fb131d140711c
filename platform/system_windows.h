// What the Windows files of the platform share: the system's header with its
// narrowing macros off, text between UTF-8 and the system's wide strings,
// the system's words for an error, and a handle that closes itself.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

std::wstring wideOf(std::string_view text);
std::string utf8Of(std::wstring_view text);

// The system's words for an error, on one line.
std::string errorText(DWORD error);

// A handle that closes itself.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    BOOL close() {
        BOOL done = TRUE;
        if (ok()) done = ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        return done;
    }
};
