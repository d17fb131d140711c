// Drawing the helper kids. See kids_draw.h.
#include "render/kids_draw.h"

#include "render/renderer.h"

namespace {

// The figure, in units of the scale, measured from the point between the feet.
constexpr float kBodyHalfW = 9;
constexpr float kBodyH = 29;
constexpr float kHeadSize = 20;
constexpr float kLift = 18;           // how far a throwing kid pops up
constexpr float kShoulderDrop = 5;    // below the body's top
constexpr float kArmReachRest = 13;
constexpr float kArmReachThrow = 21;
constexpr float kArmDrop = 13;
constexpr float kHipHalfW = 4;
constexpr float kFootHalfW = 9;
// Soft outline: layers grown by 4, 3, 2, 1 around head and body.
struct OutlineLayer {
    float grow;
    Uint8 alpha;
};
// Each layer also covers the ones inside it, so the shade deepens toward the figure: the outermost
// ring gets alpha 30 alone, the innermost gets 30, 25, 20 and 15 in turn, about 31% black. This
// needs alpha blending as the renderer's draw mode, which is not set here.
constexpr OutlineLayer kOutline[] = {{4, 30}, {3, 25}, {2, 20}, {1, 15}};

void fillGrown(const SDL_FRect& r, float by) {
    const SDL_FRect g{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
    SDL_RenderFillRect(gRenderer, &g);
}

}  // namespace

void drawHelpers(const std::vector<Helper>& helpers, int helperCount, std::uint64_t now, SDL_Point window) {
    const float y = static_cast<float>(window.y + kKidFeetBelowEdge);
    // helperCount may exceed the list; the smaller of the two ends the loop.
    for (int i = 0; i < helperCount && i < static_cast<int>(helpers.size()); ++i)
        drawHelper(kidStationX(i, window.x), y, 1.0f, kidThrowing(helpers[static_cast<std::size_t>(i)], now));
}

void drawHelper(float x, float y, float scale, bool throwing) {
    const float s = scale;
    const float lift = throwing ? kLift * s : 0.0f;
    const SDL_FRect body{x - kBodyHalfW * s, y - kBodyH * s - lift, 2 * kBodyHalfW * s, kBodyH * s};
    const SDL_FRect head{x - kHeadSize * 0.5f * s, y - kBodyH * s - kHeadSize * s - lift, kHeadSize * s,
                         kHeadSize * s};

    // Drawn before the solid shapes, which cover the part of each layer that lies under them.
    for (const OutlineLayer& layer : kOutline) {
        SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, layer.alpha);
        fillGrown(head, layer.grow * s);
        fillGrown(body, layer.grow * s);
    }

    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
    SDL_RenderFillRect(gRenderer, &head);
    SDL_RenderFillRect(gRenderer, &body);

    const float shoulder = body.y + kShoulderDrop * s;
    // The arms slope down and outward from the body's sides: at scale 1 their ends lie 22 px from
    // x at rest and 30 px while throwing.
    const float reach = (throwing ? kArmReachThrow : kArmReachRest) * s;
    const float armEnd = shoulder + kArmDrop * s;
    SDL_RenderLine(gRenderer, x - kBodyHalfW * s, shoulder, x - kBodyHalfW * s - reach, armEnd);
    SDL_RenderLine(gRenderer, x + kBodyHalfW * s, shoulder, x + kBodyHalfW * s + reach, armEnd);

    // At rest the hip is level with y, so the legs lie flat along the feet line; a throw at scale
    // 1 lifts it 18 px and the legs slant down to the same feet.
    const float hip = body.y + kBodyH * s;
    SDL_RenderLine(gRenderer, x - kHipHalfW * s, hip, x - kFootHalfW * s, y);
    SDL_RenderLine(gRenderer, x + kHipHalfW * s, hip, x + kFootHalfW * s, y);
}
