// Bob's two pictures and the splat animation decoded from their files on
// threads of their own, from right after SDL_Init, while the font, the
// window and the renderer are made. Textures are made from them later on the
// main thread, where the renderer lives: Bob's before the first frame, the
// splat frames before the first tomato needs them.
#pragma once

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <future>
#include <memory>
#include <string>

struct SurfaceRelease {
    void operator()(SDL_Surface* s) const { SDL_DestroySurface(s); }
};
struct AnimationRelease {
    void operator()(IMG_Animation* a) const { IMG_FreeAnimation(a); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceRelease>;
using AnimationPtr = std::unique_ptr<IMG_Animation, AnimationRelease>;

struct DecodedBob {
    SurfacePtr idle;    // nullptr when it could not be decoded
    SurfacePtr eat;
    std::string error;  // SDL's error of the last failed decode
};

struct DecodedAnimation {
    AnimationPtr animation;  // nullptr when it could not be decoded
    std::string error;
};

struct PictureLoads {
    std::future<DecodedBob> bob;
    std::future<DecodedAnimation> splat;
};

// Starts decoding the three files. Waiting for a result, or dropping the
// loads, waits for its thread; what is never taken is released.
PictureLoads startPictureLoads(const char* bobIdleFile, const char* bobEatFile, const char* splatFile);

// Waits for every decode still running and releases what it made: before
// SDL_Quit, which the decoding threads' SDL calls must not outlive.
void dropPictureLoads(PictureLoads& loads);
