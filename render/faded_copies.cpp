// Pre-faded copies of the splat frames. See faded_copies.h.
#include "render/faded_copies.h"

#include <algorithm>

namespace {

// Makes copies of splat frames with a fade already multiplied into their alpha, and rations that
// work by frame. startFrameBudget opens the allowance for one value of now, makeFadedCopyWithin
// spends it on a frame and level not yet in the list, and findFadedCopy looks the result up. The
// copies own their textures, which destroyFadedCopies frees.
constexpr std::uint32_t kAlphaShift = 24;
constexpr std::uint32_t kColorMask = 0x00FFFFFFu;

}  // namespace

// Rounds to the nearest step: 7 gives 0, 8 gives 1, and 248 gives 16, one past kFadeCopies.
int fadeLevel(int opacity) { return (opacity + kFadeOpacityStep / 2) / kFadeOpacityStep; }

std::vector<std::uint32_t> fadedPixels(const std::vector<std::uint32_t>& px, int opacity) {
    std::vector<std::uint32_t> out(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint32_t alpha = static_cast<std::uint32_t>((alphaOf(px[i]) * opacity + kOpaque / 2) / kOpaque);
        out[i] = (alpha << kAlphaShift) | (px[i] & kColorMask);
    }
    return out;
}

bool makeFadedCopy(const FadeSource& source, int level, Sprite& out) {
    out = Sprite{};
    const SplatSprite& s = *source.sprite;
    // A frame with nothing opaque counts as made, so its empty copy is stored and not tried again.
    if (!s.opaque.texture) return true;
    const SDL_Rect b{s.opaque.x, s.opaque.y, s.opaque.w, s.opaque.h};
    std::vector<std::uint32_t> opaque = source.pixels ? source.pixels->argb : std::vector<std::uint32_t>{};
    if (opaque.empty()) {
        std::vector<std::uint32_t> full;
        if (!scaledPixels(source.frame, s.drawnW, s.drawnH, full)) return false;
        opaque = cropped(full, s.drawnW, b);
    }
    SDL_Texture* t = textureOf(fadedPixels(opaque, level * kFadeOpacityStep), b.w, b.h);
    if (!t) return false;
    out = Sprite{t, b.x, b.y, b.w, b.h};
    return true;
}

long fadedBytes(const std::vector<FadedCopy>& copies) {
    long bytes = 0;
    for (const FadedCopy& f : copies) bytes += spriteBytes(f.sprite);
    return bytes;
}

void startFrameBudget(FadeBudget& budget, std::uint64_t now) {
    if (budget.frameNow == now) return;
    budget.frameNow = now;
    budget.pixelsLeft = kFadedPixelsPerFrame;
}

const Sprite* findFadedCopy(const std::vector<FadedCopy>& copies, int frame, int level) {
    for (const FadedCopy& f : copies)
        if (f.frame == frame && f.level == level) return &f.sprite;
    return nullptr;
}

void makeFadedCopyWithin(std::vector<FadedCopy>& copies, FadeBudget& budget, const FadeSource& source, int frame,
                         int level) {
    // The check is for anything left, not for enough, so the last copy may push pixelsLeft below
    // zero.
    if (findFadedCopy(copies, frame, level) || budget.pixelsLeft <= 0) return;
    const SplatSprite& s = *source.sprite;
    const bool held = source.pixels && !source.pixels->argb.empty();
    // Without held pixels the whole drawn frame is scaled again, so its full area is charged, even
    // if making the copy fails.
    budget.pixelsLeft -= held ? area(s.opaque.w, s.opaque.h) : area(s.drawnW, s.drawnH);
    FadedCopy copy{frame, level, {}};
    if (makeFadedCopy(source, level, copy.sprite)) copies.push_back(copy);
}

void destroyFadedCopies(std::vector<FadedCopy>& copies) {
    for (FadedCopy& f : copies) destroySprite(f.sprite);
    copies.clear();
}
