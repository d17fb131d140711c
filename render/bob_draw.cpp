// Drawing Bob. See bob_draw.h.
#include "render/bob_draw.h"

#include "render/pictures.h"
#include "render/renderer.h"
#include "render/sprite_cache.h"

// Picks the eating picture while bobEating holds at now, and lets the renderer scale it into rect
// only when drawScaledPicture returns false.
void drawBob(const Bob& bob, const Pictures& pictures, std::uint64_t now, const SDL_FRect& rect, float scale) {
    SDL_Texture* picture = bobEating(bob, now) ? pictures.bobEatTexture : pictures.bobIdleTexture;
    if (!drawScaledPicture(pictures.sprites, picture, rect, scale))
        SDL_RenderTexture(gRenderer, picture, nullptr, &rect);
}
