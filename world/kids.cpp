// Helper kids: they stand along the bottom edge in pairs from both sides and
// throw at Bob's body on their own timers.
#include "world/kids.h"

#include "world/tomatoes.h"

namespace {

constexpr float kMsPerS = 1000.0f;

}  // namespace

std::uint64_t kidThrowIntervalMs(int speedUpgrades) {
    // Six upgrades would give 1.8 - 6 * 0.25 = 0.3 s, so the 0.35 s floor applies; it also keeps a
    // negative period from reaching the unsigned cast.
    const float period = kKidBaseIntervalS - kKidIntervalStepS * static_cast<float>(speedUpgrades);
    return static_cast<std::uint64_t>((period > kKidMinIntervalS ? period : kKidMinIntervalS) * kMsPerS);
}

float kidStationX(int i, int winW) {
    // Integer division pairs the kids: 0 and 1 stand 35 px from the left and right edges, 2 and 3
    // stand 77 px in.
    const float along = kKidStationEdge + kKidStationPitch * static_cast<float>(i / 2);
    return i % 2 == 0 ? along : static_cast<float>(winW) - along;
}

void resetHelpers(std::vector<Helper>& helpers, int helperCount, std::uint64_t base) {
    helpers.clear();
    for (int k = 0; k < helperCount; ++k)
        helpers.push_back(Helper{base + kKidFirstThrowMs + kKidStaggerMs * static_cast<std::uint64_t>(k), 0});
}

bool kidThrowing(const Helper& kid, std::uint64_t now) { return now < kid.throwPoseUntil; }

// Kids added in the same frame share one first throw time, without the stagger of resetHelpers.
void addHelper(std::vector<Helper>& helpers, std::uint64_t now) { helpers.push_back(Helper{now + kKidFirstThrowMs, 0}); }

void updateHelpers(std::vector<Helper>& helpers, std::vector<Tomato>& tomatoes, const SaveData& progress,
                   std::uint64_t now, const SDL_FRect& bob, SDL_Point window) {
    while (static_cast<int>(helpers.size()) < progress.helperCount) addHelper(helpers, now);

    const float startY = static_cast<float>(window.y - kKidThrowHeight);
    const SDL_FPoint target{bob.x + 0.5f * bob.w, bob.y + kKidTargetYOfH * bob.h};
    // The top-up above keeps this index in range; kids beyond helperCount stay in the list but
    // don't throw.
    for (int i = 0; i < progress.helperCount; ++i) {
        Helper& kid = helpers[static_cast<std::size_t>(i)];
        if (now < kid.nextThrow) continue;
        kid.throwPoseUntil = now + kKidThrowPoseMs;
        launchTomato(tomatoes, SDL_FPoint{kidStationX(i, window.x), startY}, target, now, bob);
        // Counted from now, not from the missed due time, so a long frame yields one throw per kid
        // rather than a burst.
        kid.nextThrow = now + kidThrowIntervalMs(progress.speedUpgrades);
    }
}
