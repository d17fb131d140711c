// Tomatoes: a straight flight to the aimed point, a hit decided at the throw,
// the splat animation, and on Bob a fade that earns the point.
#include "world/tomatoes.h"

#include "app/console.h"
#include "app/game.h"
#include "app/layout.h"
#include "render/text.h"
#include "world/bob.h"
#include "world/sprite_cache.h"

#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_set>

void takeSplatFrames(SDL_Renderer* renderer, const char* file, const IMG_Animation* animation,
                     const std::string& error, std::vector<GifFrame>& frames) {
    if (!animation) {
        writeLine(std::cerr, "Could not load " + std::string(file) + ": " + error);
        return;
    }
    for (int i = 0; i < animation->count; ++i) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, animation->frames[i]);
        if (!texture) continue;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        frames.push_back(GifFrame{texture, splatDelayMs(animation->delays[i])});
    }
}

void loadSplatFrames(SDL_Renderer* renderer, const char* file, std::vector<GifFrame>& frames) {
    IMG_Animation* animation = IMG_LoadAnimation(file);
    takeSplatFrames(renderer, file, animation, animation ? "" : SDL_GetError(), frames);
    if (animation) IMG_FreeAnimation(animation);
}

int splatDelayMs(int gifDelayMs) { return gifDelayMs > kMinFrameDelayMs ? gifDelayMs : kMinFrameDelayMs; }

void launchTomato(Game& g, float startX, float startY, float targetX, float targetY,
                  std::uint64_t now, float bobX, float bobY, float bobW, float bobH) {
    Tomato t;
    t.startX = startX;
    t.startY = startY;
    t.targetX = targetX;
    t.targetY = targetY;
    t.posX = startX;
    t.posY = startY;
    const float dx = targetX - startX;
    const float dy = targetY - startY;
    t.duration = std::sqrt(dx * dx + dy * dy) / kFlightSpeedPxPerS;
    if (!(t.duration > kShortestFlightS)) t.duration = kShortestFlightS;
    t.frameStartedAt = now;
    const bool hit = hitBob(targetX, targetY, bobX, bobY, bobW, bobH);
    t.missed = !hit;
    if (hit) {
        t.stickX = targetX - (bobX + 0.5f * bobW);
        t.stickY = targetY - (bobY + 0.5f * bobH);
    }
    g.tomatoes.push_back(t);
}

void throwTomato(Game& g, const Layout& layout, float x, float y, std::uint64_t now) {
    const float startX = static_cast<float>(layout.winW) * kThrowStartXOfW;
    const float startY = static_cast<float>(layout.winH) * kThrowStartYOfH;
    launchTomato(g, startX, startY, x, y, now, g.bobX, layout.bobY, layout.bobW, layout.bobH);
}

namespace {

// A hit whose fade is over draws nothing and can never score again.
bool fadedAway(const Tomato& t, std::uint64_t now, bool haveFrames) { return haveFrames && fadeOver(t, now); }

// Without sprite frames a scored hit is a square that stays at its offset on
// Bob for good. Two such squares with the same offset cover the same pixels
// in every frame from now on, so the earlier one, drawn first, can never show
// and goes. Only squares that have scored count: nothing leaves before its
// point is in, and a later square still in flight covers nothing yet.
// An offset as a key: -0 and +0 place a square alike; NaN matches nothing.
std::optional<std::uint64_t> squareOffsetKey(const Tomato& t) {
    if (std::isnan(t.stickX) || std::isnan(t.stickY)) return std::nullopt;
    const auto x = std::bit_cast<std::uint32_t>(t.stickX + 0.0f);
    const auto y = std::bit_cast<std::uint32_t>(t.stickY + 0.0f);
    return (static_cast<std::uint64_t>(x) << 32) | y;
}

void dropCoveredSquares(std::vector<Tomato>& tomatoes) {
    std::unordered_set<std::uint64_t> laterOffsets;
    std::vector<bool> covered(tomatoes.size(), false);
    for (std::size_t i = tomatoes.size(); i-- > 0;) {
        const Tomato& t = tomatoes[i];
        if (!t.stuck || !t.scored) continue;
        const std::optional<std::uint64_t> key = squareOffsetKey(t);
        if (key && !laterOffsets.insert(*key).second) covered[i] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tomatoes.size(); ++i)
        if (!covered[i]) tomatoes[kept++] = tomatoes[i];
    tomatoes.resize(kept);
}

}  // namespace

void updateTomatoes(Game& g, std::uint64_t now, float dt, const Layout& layout) {
    const int frameCount = static_cast<int>(g.splatFrames.size());
    const float bobCenterX = g.bobX + 0.5f * layout.bobW;
    const float bobCenterY = layout.bobY + 0.5f * layout.bobH;

    bool newSquareOnBob = false;  // a hit scored as a fallback square in this update
    for (Tomato& t : g.tomatoes) {
        if (!t.landed) {
            const float p = dt / t.duration + t.progress;
            if (p < 1.0f) {
                t.progress = p;
            } else {
                t.landed = true;
                t.progress = 1.0f;
                if (!t.missed) t.stuck = true;
            }
            t.posX = t.startX + (t.targetX - t.startX) * t.progress;
            t.posY = t.startY + (t.targetY - t.startY) * t.progress;
        }
        if (t.stuck) {
            t.posX = bobCenterX + t.stickX;
            t.posY = bobCenterY + t.stickY;
        }
        if (frameCount > 0 && !t.animDone &&
            now - t.frameStartedAt >= static_cast<std::uint64_t>(g.splatFrames[t.frameIndex].delayMs)) {
            t.frameStartedAt = now;
            if (t.frameIndex + 1 < frameCount)
                ++t.frameIndex;
            else
                t.animDone = true;
        }
        if (t.stuck && !t.fading && t.frameIndex >= fadeThreshold(frameCount)) {
            t.fading = true;
            t.fadeStartedAt = now;
            g.bobLastEat = now;
            if (!t.scored) {
                t.scored = true;
                if (g.points < INT_MAX) ++g.points;  // a full counter stays full
                writeLine(std::cout, "Tomato Points: " + std::to_string(g.points));
                g.scoredThisFrame = true;
                if (frameCount == 0) newSquareOnBob = true;
            }
        }
    }

    const bool haveFrames = frameCount > 0;
    std::erase_if(g.tomatoes, [&](const Tomato& t) { return fadedAway(t, now, haveFrames); });
    if (newSquareOnBob) dropCoveredSquares(g.tomatoes);
}

void drawTomatoesFromFrames(const Game& g, std::uint64_t now, int winW) {
    const float w = static_cast<float>(winW) * kSpriteWidthOfW;
    for (const Tomato& t : g.tomatoes) {
        SDL_Texture* texture = g.splatFrames[t.frameIndex].texture;
        float texW = 0, texH = 0;
        SDL_GetTextureSize(texture, &texW, &texH);
        const float h = spriteHeight(w, texW, texH);
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(tomatoOpacity(t, now)));
        const SDL_FRect dst{t.posX - 0.5f * w, t.posY - 0.5f * h, w, h};
        SDL_RenderTexture(gRenderer, texture, nullptr, &dst);
        SDL_SetTextureAlphaMod(texture, 255);
    }
}

void drawTomatoes(const Game& g, std::uint64_t now, int winW) {
    if (g.splatFrames.empty()) {
        SDL_SetRenderDrawColor(gRenderer, kFallbackColor.r, kFallbackColor.g, kFallbackColor.b,
                               kFallbackColor.a);
        const float half = kFallbackSquarePx * 0.5f;
        for (const Tomato& t : g.tomatoes) {
            const SDL_FRect r{t.posX - half, t.posY - half, kFallbackSquarePx, kFallbackSquarePx};
            SDL_RenderFillRect(gRenderer, &r);
        }
        return;
    }
    if (!drawTomatoSprites(g.sprites, g.splatFrames, g.tomatoes, now, winW)) drawTomatoesFromFrames(g, now, winW);
}
