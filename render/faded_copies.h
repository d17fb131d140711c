// Copies of the splat frames a hit fades on, pre-faded to a step of
// opacity: a fading tomato is drawn from the copy nearest its opacity
// instead of by modulating the frame's alpha, which the software renderer
// does slowly. Each copy is made the first time a fade needs it, within a
// budget of pixels per frame by the frame's preparing step; until then the
// fade is drawn by modulating the frame's alpha. They are made only where every copy of every level fits within
// kFadedCopiesBytes (windows up to about 2000 pixels wide); wider windows
// composite their fades instead (fade_batch).
#pragma once

#include "render/sprite_pixels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Opacity step of the pre-faded copies: a fading tomato is drawn with the
// nearest multiple of it, never more than half a step off.
inline constexpr int kFadeOpacityStep = 16;
// Levels of the pre-faded copies: opacities 16, 32, ..., 240 (0 draws
// nothing and 256 rounds to the opaque frame).
inline constexpr int kFadeCopies = 255 / kFadeOpacityStep;
// Bytes of pre-faded copies a set may hold. A 1920-pixel-wide window's
// copies take about 41 MB; at 3840 pixels they would take 164 MB.
inline constexpr std::size_t kFadedCopiesBytes = 48u << 20;
// Pixels of pre-faded copies made while drawing one frame; fades beyond it
// are drawn by modulating the frame's alpha until their copy exists.
inline constexpr long kFadedPixelsPerFrame = 1'000'000;

// A splat frame pre-faded to one level.
struct FadedCopy {
    int frame = 0;                // index of the splat frame
    int level = 0;                // opacity level * kFadeOpacityStep, 1..kFadeCopies
    Sprite sprite;
};

// What making copies may still spend.
struct FadeBudget {
    std::uint64_t frameNow = 0;                // now of the frame pixelsLeft belongs to
    long pixelsLeft = kFadedPixelsPerFrame;    // of that frame's pixels
    std::size_t bytesLimit = kFadedCopiesBytes;  // of copies in one set: wider windows composite fades
};

// The frame a copy is made from: the splat frame, its sprite at the drawn
// size and, for the frames hits fade on, its trimmed pixels at full opacity.
struct FadeSource {
    SDL_Texture* frame = nullptr;
    const SplatSprite* sprite = nullptr;
    const OpaquePixels* pixels = nullptr;  // their argb may be empty
};

// The level of the copy an opacity is drawn with: 0 draws nothing, and
// above kFadeCopies the opaque frame is drawn.
int fadeLevel(int opacity);

// The same pixels with their alpha scaled by opacity / 255, as alpha
// modulation would draw them.
std::vector<std::uint32_t> fadedPixels(const std::vector<std::uint32_t>& px, int opacity);

// A splat frame's sprite pre-faded to level, from its opaque pixels, or from
// the frame scaled again when none are held.
bool makeFadedCopy(const FadeSource& source, int level, Sprite& out);

// Bytes the copies hold.
long fadedBytes(const std::vector<FadedCopy>& copies);

// A new frame's budget, the first time it is asked for at now.
void startFrameBudget(FadeBudget& budget, std::uint64_t now);

// The copy of frame at level among copies; nullptr when there is none.
const Sprite* findFadedCopy(const std::vector<FadedCopy>& copies, int frame, int level);

// Makes the copy of frame at level and adds it to copies, unless it is there
// already or this frame's budget is spent.
void makeFadedCopyWithin(std::vector<FadedCopy>& copies, FadeBudget& budget, const FadeSource& source, int frame,
                         int level);

void destroyFadedCopies(std::vector<FadedCopy>& copies);
