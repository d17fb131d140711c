// The pictures the game draws with: Bob's two pictures, the splat animation's
// frames and the pictures prepared from them for the window. They belong to
// the renderer that made them and are released in one place, before it.
#pragma once

#include "world/sprite_cache.h"
#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <vector>

struct Pictures {
    SDL_Texture* bobIdleTexture = nullptr;  // "bobidle.png"
    SDL_Texture* bobEatTexture = nullptr;   // "bobeat.png"
    std::vector<GifFrame> splatFrames;      // the splat animation; may be empty
    SpriteCache sprites;                    // prepared for the window's width as frames are drawn
};

// Destroys every texture, in reverse order of creation: the prepared
// pictures, the splat frames, Bob's pictures; leaves the record empty.
void releasePictures(Pictures& pictures);
