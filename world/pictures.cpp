// Releasing the game's pictures. See pictures.h.
#include "world/pictures.h"

void releasePictures(Pictures& pictures) {
    releaseSpriteCache(pictures.sprites);
    for (const GifFrame& frame : pictures.splatFrames)
        if (frame.texture) SDL_DestroyTexture(frame.texture);
    if (pictures.bobIdleTexture) SDL_DestroyTexture(pictures.bobIdleTexture);
    if (pictures.bobEatTexture) SDL_DestroyTexture(pictures.bobEatTexture);
    // Clears the destroyed handles, so a second call finds nothing left to destroy and later code
    // sees null pictures and no frames.
    pictures = Pictures{};
}
