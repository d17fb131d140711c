// The desktop's frames on POSIX systems: the game's own loop, and the end of
// the X server under it. See frames.h.
#include "platform/frames.h"

#include "platform/console.h"

#include <cstdlib>

#include <dlfcn.h>

namespace {

constexpr const char* kXlib = "libX11.so.6";
constexpr const char* kSetIOErrorHandler = "XSetIOErrorHandler";

using IOErrorHandler = int (*)(void* display);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler handler);

std::function<bool()> gLastSave;

// Xlib's call when the connection is gone: Xlib would print its line and
// exit with 1 once this returns, so it never returns.
int displayGone(void*) {
    const bool saved = gLastSave && gLastSave();
    drainStandardStreams();
    std::_Exit(saved ? 0 : 1);
}

}  // namespace

bool runFrames(const std::function<bool()>& pass, std::uint32_t pauseMs) {
    while (pass()) SDL_Delay(pauseMs);
    return true;
}

void saveWhenSessionEnds(SDL_Window*, std::function<void()>) {}

void endWhenDisplayGoes(std::function<bool()> lastSave) {
    // Xlib as SDL loaded it; nothing to do on a display without it.
    void* xlib = ::dlopen(kXlib, RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    const auto set = reinterpret_cast<SetIOErrorHandler>(::dlsym(xlib, kSetIOErrorHandler));
    if (set) {
        gLastSave = std::move(lastSave);
        set(displayGone);
    }
    ::dlclose(xlib);  // SDL keeps it loaded
}
