// Decoding the pictures off the main thread. See picture_loads.h.
#include "app/picture_loads.h"

#include "platform/threads.h"

#include <string>
#include <system_error>

namespace {

DecodedBob decodeBob(std::string idleFile, std::string eatFile, bool ownThread) {
    DecodedBob bob;
    // Both are decoded before either result is looked at; the error is the
    // one SDL reports last, as when loading them one after the other.
    bob.idle.reset(IMG_Load(idleFile.c_str()));
    if (!bob.idle) bob.error = SDL_GetError();
    bob.eat.reset(IMG_Load(eatFile.c_str()));
    if (!bob.eat) bob.error = SDL_GetError();
    if (ownThread) SDL_CleanupTLS();  // SDL's error text of a thread it did not make
    return bob;
}

DecodedAnimation decodeAnimation(std::string file, bool ownThread) {
    DecodedAnimation decoded;
    decoded.animation.reset(IMG_LoadAnimation(file.c_str()));
    if (!decoded.animation) decoded.error = SDL_GetError();
    if (ownThread) SDL_CleanupTLS();
    return decoded;
}

}  // namespace

PictureLoads startPictureLoads(const char* bobIdleFile, const char* bobEatFile, const char* splatFile) {
    PictureLoads loads;
    if (kOwnThreads) {
        try {
            loads.bob = std::async(std::launch::async, decodeBob, std::string(bobIdleFile), std::string(bobEatFile), true);
            loads.splat = std::async(std::launch::async, decodeAnimation, std::string(splatFile), true);
        } catch (const std::system_error&) {
            // No threads to be had: the fallback below.
        }
    }
    // Without threads the main thread decodes them when it needs them.
    if (!loads.bob.valid())
        loads.bob = std::async(std::launch::deferred, decodeBob, std::string(bobIdleFile), std::string(bobEatFile), false);
    if (!loads.splat.valid())
        loads.splat = std::async(std::launch::deferred, decodeAnimation, std::string(splatFile), false);
    return loads;
}

void dropPictureLoads(PictureLoads& loads) { loads = PictureLoads{}; }
