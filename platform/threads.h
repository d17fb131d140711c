// Whether the game may start threads of its own. In the browser a page
// built without shared memory has the one thread that runs its frames: the
// pictures are then decoded, and the point saves written, on that thread,
// by the same fallbacks that serve a system refusing a thread.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kOwnThreads = false;
#else
inline constexpr bool kOwnThreads = true;
#endif
