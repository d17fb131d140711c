// The desktop's frames on POSIX systems: the game's own loop. See frames.h.
#include "platform/frames.h"

bool runFrames(const std::function<bool()>& pass, std::uint32_t pauseMs) {
    while (pass()) SDL_Delay(pauseMs);
    return true;
}

void saveWhenSessionEnds(SDL_Window*, std::function<void()>) {}
