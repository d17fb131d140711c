// Drawing the tomatoes. See tomatoes_draw.h.
#include "render/tomatoes_draw.h"

#include "render/pictures.h"
#include "render/renderer.h"
#include "render/sprite_cache.h"

// Draws the tomatoes by one of three ways, chosen in drawTomatoes: plain squares when there are no
// splat frames, else the prepared sprites, else, when drawTomatoSprites returns false, the frames
// themselves. shownFrame turns a frame index outside the list into nullptr, and
// drawTomatoesFromFrames skips such a tomato.
SDL_Texture* shownFrame(const Tomato& t, const std::vector<SDL_Texture*>& frames) {
    if (t.frameIndex < 0 || static_cast<std::size_t>(t.frameIndex) >= frames.size()) return nullptr;
    return frames[static_cast<std::size_t>(t.frameIndex)];
}

void drawTomatoesFromFrames(const std::vector<Tomato>& tomatoes, const std::vector<SDL_Texture*>& frames,
                            std::uint64_t now, int winW) {
    const float w = spriteWidth(winW);
    for (const Tomato& t : tomatoes) {
        SDL_Texture* texture = shownFrame(t, frames);
        if (!texture) continue;
        float texW = 0, texH = 0;
        SDL_GetTextureSize(texture, &texW, &texH);
        const float h = spriteHeight(w, texW, texH);
        // Tomatoes on the same frame share its texture, so the opacity is set anew for each draw
        // and put back to 255 afterwards, leaving no fade for the next user.
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(tomatoOpacity(t, now)));
        // Logical pixels, hence no scale here, unlike tomatoSpriteRect.
        const SDL_FRect dst{t.posX - 0.5f * w, t.posY - 0.5f * h, w, h};
        SDL_RenderTexture(gRenderer, texture, nullptr, &dst);
        SDL_SetTextureAlphaMod(texture, 255);
    }
}

void drawTomatoes(const std::vector<Tomato>& tomatoes, const Pictures& pictures, FadeRuns& runs, std::uint64_t now,
                  int winW, float scale) {
    // Checked first, because without frames shownFrame finds nothing and no tomato would appear.
    if (pictures.splatFrames.empty()) {
        SDL_SetRenderDrawColor(gRenderer, kFallbackColor.r, kFallbackColor.g, kFallbackColor.b,
                               kFallbackColor.a);
        // Centres the square: at position 100 it spans 90 to 110.
        const float half = kFallbackSquarePx * 0.5f;
        for (const Tomato& t : tomatoes) {
            const SDL_FRect r{t.posX - half, t.posY - half, kFallbackSquarePx, kFallbackSquarePx};
            SDL_RenderFillRect(gRenderer, &r);
        }
        return;
    }
    if (!drawTomatoSprites(pictures.sprites, runs, pictures.splatFrames, tomatoes, now, winW, scale))
        drawTomatoesFromFrames(tomatoes, pictures.splatFrames, now, winW);
}
