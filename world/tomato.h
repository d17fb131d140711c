// One tomato as a plain record, the tomatoes' constants, and the rules of a
// tomato's life: its phase and the one way a phase changes, when its fade
// begins and ends, its opacity, and when its picture can no longer change.
// What the tomatoes' update and their drawing both ask.
#pragma once

#include <cstdint>

// Where a tomato is in its life. Whether it hits Bob is decided at the
// throw (Tomato::missed); a hit then goes Flying, OnBob, Fading, and a miss
// Flying, Landed. No phase is ever left backwards.
enum class TomatoPhase : std::uint8_t {
    Flying,  // on its way to the aimed point
    OnBob,   // a hit that has landed: follows Bob; its point not yet counted
    Fading,  // a hit whose point is counted: fades out over kFadeMs, still on Bob
    Landed,  // a miss where it was aimed, for good
};

// What can happen to a tomato in an update.
enum class TomatoEvent : std::uint8_t {
    FlightEnded,  // it reached its aimed point
    FadeDue,      // its animation reached the frame from which a hit fades
};

struct Tomato {
    float startX = 0, startY = 0;    // px, launch point
    float targetX = 0, targetY = 0;  // px, aimed point
    float posX = 0, posY = 0;        // px, current centre
    float progress = 0;              // flight progress 0..1
    float duration = 0;              // s, flight time
    float stickX = 0, stickY = 0;    // px, offset from Bob's centre for a hit
    std::uint64_t frameStartedAt = 0;  // ms, when the current animation frame began
    std::uint64_t fadeStartedAt = 0;   // ms, when the fade began
    int frameIndex = 0;              // the splat animation's frame shown
    TomatoPhase phase = TomatoPhase::Flying;
    bool missed = false;             // the hit test at the throw failed
    bool animDone = false;           // the animation has shown its last frame for its whole delay
};

inline constexpr float kThrowStartXOfW = 0.06f;
inline constexpr float kThrowStartYOfH = 0.78f;
inline constexpr float kFlightSpeedPxPerS = 900.0f;
inline constexpr float kShortestFlightS = 0.12f;
inline constexpr int kMinFrameDelayMs = 20;
inline constexpr int kFadeFramesFromEnd = 14;  // the fade starts this many frames before the end
inline constexpr std::uint64_t kFadeMs = 1000;

// The phase a tomato in phase moves to when event happens to it; every
// other pairing leaves it where it is.
TomatoPhase nextPhase(TomatoPhase phase, bool missed, TomatoEvent event);

// Whether the tomato's flight has ended.
inline bool hasLanded(const Tomato& t) { return t.phase != TomatoPhase::Flying; }

// Whether the tomato is a hit that has landed: it follows Bob.
inline bool onBob(const Tomato& t) { return t.phase == TomatoPhase::OnBob || t.phase == TomatoPhase::Fading; }

// Whether the tomato's point has been counted.
inline bool hasScored(const Tomato& t) { return t.phase == TomatoPhase::Fading; }

// The frame index from which a tomato stuck on Bob fades and scores.
int fadeThreshold(int frameCount);

// Whether a tomato's fade has run its whole kFadeMs at now.
bool fadeOver(const Tomato& t, std::uint64_t now);

// A tomato's opacity at now: 255, or falling to 0 over the fade.
int tomatoOpacity(const Tomato& t, std::uint64_t now);

// Whether a tomato's picture can no longer change: a miss that has landed
// and finished its animation, or a hit whose fade is over (with frames; a
// fallback square on Bob stays for good).
bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount);
