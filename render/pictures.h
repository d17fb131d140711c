// The pictures the game draws with: Bob's two pictures, the splat
// animation's frames and the pictures prepared from them for the window.
// They belong to the renderer that made them and are released in one
// place, before it. The animation's timing is the world's: Game::splatDelays
// holds one delay for each frame here, both filled by the same load.
#pragma once

#include "render/sprite_cache.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <string>
#include <vector>

struct Pictures {
    SDL_Texture* bobIdleTexture = nullptr;    // "bobidle.png"
    SDL_Texture* bobEatTexture = nullptr;     // "bobeat.png"
    std::vector<SDL_Texture*> splatFrames;    // the splat animation, blended; may be empty
    SpriteCache sprites;                      // prepared for the window's width as frames are drawn
};

// Makes the splat frames from the decoded animation of file: one blended
// texture per frame into frames and its delay (splatDelayMs) into delays,
// so that the two always hold one entry per frame; a frame whose texture
// cannot be made is left out of both. Without an animation writes one line
// with SDL's error and leaves both empty.
void makeSplatFrames(SDL_Renderer* renderer, const char* file, const IMG_Animation* animation,
                     const std::string& error, std::vector<SDL_Texture*>& frames, std::vector<int>& delays);

// Decodes the splat animation in file and makes its frames and delays.
void loadSplatFrames(SDL_Renderer* renderer, const char* file, std::vector<SDL_Texture*>& frames,
                     std::vector<int>& delays);

// Destroys every texture, in reverse order of creation: the prepared
// pictures, the splat frames, Bob's pictures; leaves the record empty.
void releasePictures(Pictures& pictures);
