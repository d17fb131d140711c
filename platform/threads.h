// Whether the game may start threads of its own, and how it starts one that
// nobody waits for. In the browser a page built without shared memory has
// the one thread that runs its frames: the pictures are then decoded, and
// the point saves written, on that thread, by the same fallbacks that serve
// a system refusing a thread.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kOwnThreads = false;
#else
inline constexpr bool kOwnThreads = true;
#endif

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

// Runs work on a thread of its own that nobody waits for; false when the
// system gives no thread.
inline bool runDetached(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
