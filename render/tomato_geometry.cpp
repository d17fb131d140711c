// Where a tomato's picture lies. See tomato_geometry.h.
#include "render/tomato_geometry.h"

// Sizes a sprite from the window's width and centres it on its tomato; tomatoSpriteRect scales the
// position alone, as the size comes in device pixels.
float spriteWidth(int winW) { return static_cast<float>(winW) * kSpriteWidthOfW; }

float spriteHeight(float spriteW, float frameW, float frameH) {
    return frameW > 0 && frameH > 0 ? frameH * spriteW / frameW : spriteW;
}

SDL_FRect tomatoSpriteRect(const Tomato& t, float spriteW, float spriteH, float scale) {
    return SDL_FRect{t.posX * scale - 0.5f * spriteW, t.posY * scale - 0.5f * spriteH, spriteW, spriteH};
}
