// Loading the splat animation and releasing the game's pictures. See
// pictures.h.
#include "render/pictures.h"

#include "platform/console.h"
#include "world/tomatoes.h"

#include <iostream>

// Turns a decoded animation into textures and delays with matching indices, and later frees the
// textures held in Pictures. loadSplatFrames owns the decoded animation just for the length of the
// makeSplatFrames call, which appends to both lists without clearing them first.
void makeSplatFrames(SDL_Renderer* renderer, const char* file, const IMG_Animation* animation,
                     const std::string& error, std::vector<SDL_Texture*>& frames, std::vector<int>& delays) {
    if (!animation) {
        writeLine(std::cerr, "Could not load " + std::string(file) + ": " + error);
        return;
    }
    for (int i = 0; i < animation->count; ++i) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, animation->frames[i]);
        if (!texture) continue;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        frames.push_back(texture);
        delays.push_back(splatDelayMs(animation->delays[i]));
    }
}

void loadSplatFrames(SDL_Renderer* renderer, const char* file, std::vector<SDL_Texture*>& frames,
                     std::vector<int>& delays) {
    IMG_Animation* animation = IMG_LoadAnimation(file);
    // The error text is read right after the load, before another SDL call can replace it.
    makeSplatFrames(renderer, file, animation, animation ? "" : SDL_GetError(), frames, delays);
    // The textures hold their own copy of the pixels.
    if (animation) IMG_FreeAnimation(animation);
}

void releasePictures(Pictures& pictures) {
    releaseSpriteCache(pictures.sprites);
    for (SDL_Texture* frame : pictures.splatFrames)
        if (frame) SDL_DestroyTexture(frame);
    if (pictures.bobIdleTexture) SDL_DestroyTexture(pictures.bobIdleTexture);
    if (pictures.bobEatTexture) SDL_DestroyTexture(pictures.bobEatTexture);
    // Clears the destroyed pointers, so a repeated call does not destroy them twice.
    pictures = Pictures{};
}
