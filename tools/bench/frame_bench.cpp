// Frame benchmark: runs the game's real frame code (the real assets and
// font) and prints what a frame costs, with the renderer the game chooses
// for itself and with opengl, side by side in one table:
//
//   pelterwick_bench [--quick] [--wine WINDOWS_BUILD]
//
// First it asks, as the game does at start-up, which device SDL's default
// renderer draws with on this machine's display (DISPLAY, else the
// offscreen video driver), and prints the renderer the game would choose.
// Each renderer then runs in a child process of its own (a fresh SDL, its
// own peak memory): the game's own choice on the dummy video driver (SDL's
// software renderer; start-up there goes through the same steps as the
// game's), and opengl, named as a player would (SDL_RENDER_DRIVER=opengl),
// on the offscreen video driver, which draws it with Mesa. A frame's work is
// its events, world update and drawing, and the present; the 8 ms delay is
// not work. The clock is scripted: it advances 8 ms per frame, except in the
// real-pace and resizing rows, where each frame's step is its measured work
// plus the 8 ms delay, as in the game.
//
// Beside the table: the same endgame picture composited by a plain C++ loop
// into a buffer on one core (the floor), the goals, the memory of the
// prepared pictures and the process's peak, a simulated hour of 100 kids,
// start-up time and disk saves.
//
// Last, on Linux, the real-window rows (wine_rows.h): Linux and Windows
// under Wine side by side in windows of one private Xvfb, from this same
// benchmark built for Windows (WINDOWS_BUILD, a Windows build folder or its
// game/pelterwick_bench.exe; by default the build-windows folder that
// tools/windows/make-zip.sh makes), each row in a child process of its own:
// --first-frame (start-up to the first frame, from the child's start),
// --bare-first-frame (the same for a bare SDL window: the system's floor) and
// --rows window (frames at real pace, the game minimised, peak memory).
//
// The real game in a real window is measured by tools/bench/real-window.sh.
//
// Saves go to a scratch HOME, never to the player's own.
#include "app/app.h"
#include "render/tomatoes_draw.h"
#include "app/device_probe.h"
#include "app/frame.h"
#include "platform/frames.h"
#include "platform/process.h"
#include "world/game.h"
#include "app/renderer_choice.h"
#include "ui/layout.h"
#include "render/text.h"
#include "save/save_file.h"
#include "world/bob.h"
#include "world/kids.h"
#include "render/sprite_cache.h"
#include "bench_system.h"
#include "save_rows.h"
#include "world/tomato.h"
#include "world/tomatoes.h"
#include "wine_rows.h"  // the Linux side starts the Windows one under Wine

#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <functional>
#include <map>
#include <optional>
#include <ratio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kStepMs = 8;   // the scripted clock's step per frame
// The same benchmark built for Windows (tools/windows/make-zip.sh builds it there).
constexpr const char* kWindowsBenchDefault = PELTERWICK_SOURCE_DIR "/build-windows/game/pelterwick_bench.exe";
constexpr int kWinW = 960;
constexpr int kWinH = 540;
// Undrawn frames before measuring: every kid has started throwing (the last
// of 100 begins 25.75 s after being scheduled) and the tomatoes in the air
// have reached their steady number.
constexpr std::uint64_t kWarmupMs = 30000;
constexpr std::uint64_t kRealPaceWarmupMs = 30000;
constexpr int kMeasuredFrames = 400;
constexpr int kMeasuredFramesDefault = 150;  // the default renderer is slower here
constexpr int kMisses = 5000;
constexpr int kBusyKids = 100;
constexpr int kSomeKids = 20;
constexpr int kFullSpeed = 6;
constexpr int kFloorRuns = 40;
constexpr std::uint64_t kHourMs = 3600ull * 1000;
constexpr int kDrawEveryNthFrameInHour = 625;  // drawn every 5 s: the HUD and text cache follow the hour
constexpr double kWorkGoalMs = 8.0;            // median, for 60 frames a second with the 8 ms delay
constexpr double kWorkP99GoalMs = 12.0;
constexpr double kMissesGoalRatio = 1.15;
constexpr double kFloorGoalRatio = 3.0;
constexpr std::uint64_t kWindowWarmupMs = 30000;
constexpr int kWindowPasses = 300;
constexpr int kStartUps = 7;           // start-ups timed for the start-up row's median
constexpr int kDrawnWarmupFrames = 60;  // drawn before timing: the fades' copies made
constexpr int kDragSteps = 40;          // a drag of the window's corner, one size a frame
constexpr int kFramesAfterDrag = 200;   // the new pictures made and in use
struct WindowSize {
    int w, h;
    const char* key;
};
constexpr WindowSize kBigWindows[] = {{1920, 1080, "1920"}, {3840, 2160, "3840"}};

struct Figures {
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Figures summarize(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    return Figures{at(0.5), at(0.99), samples.back()};
}

// --- The plain-loop floor --------------------------------------------------

// A picture as ARGB pixels, trimmed to its visible part, which sits at
// (x, y) in the untrimmed picture.
struct Pixels {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint32_t> px;
};

Pixels trimmed(const Pixels& p) {
    int left = p.w, top = p.h, right = -1, bottom = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.px[static_cast<std::size_t>(y) * p.w + x] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Pixels out;
    if (right < 0) return out;
    out.x = left;
    out.y = top;
    out.w = right - left + 1;
    out.h = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        out.px.insert(out.px.end(), p.px.begin() + static_cast<std::ptrdiff_t>(y) * p.w + left,
                      p.px.begin() + static_cast<std::ptrdiff_t>(y) * p.w + right + 1);
    return out;
}

Pixels scaledPicture(SDL_Surface* source, int w, int h) {
    Pixels out;
    SDL_Surface* scaled = SDL_ScaleSurface(source, w, h, SDL_SCALEMODE_LINEAR);
    SDL_Surface* argb = scaled ? SDL_ConvertSurface(scaled, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (argb) {
        out.w = argb->w;
        out.h = argb->h;
        out.px.resize(static_cast<std::size_t>(out.w) * out.h);
        for (int y = 0; y < out.h; ++y)
            std::memcpy(&out.px[static_cast<std::size_t>(y) * out.w],
                        static_cast<const Uint8*>(argb->pixels) + y * argb->pitch, static_cast<std::size_t>(out.w) * 4);
    }
    SDL_DestroySurface(scaled);
    SDL_DestroySurface(argb);
    return out;
}

// The game's pictures scaled once to their drawn sizes, as a careful
// straightforward program would keep them.
struct FloorPictures {
    Pixels bobIdle, bobEat;
    std::vector<Pixels> splats;
    std::vector<float> splatH;  // px, untruncated height of each frame
};

FloorPictures loadFloorPictures(const Layout& l) {
    FloorPictures f;
    const int bobW = static_cast<int>(l.bobW), bobH = static_cast<int>(l.bobH);
    for (auto [file, out] : {std::pair{"bobidle.png", &f.bobIdle}, std::pair{"bobeat.png", &f.bobEat}}) {
        SDL_Surface* s = IMG_Load(file);
        if (s) *out = trimmed(scaledPicture(s, bobW, bobH));
        SDL_DestroySurface(s);
    }
    const float w = static_cast<float>(l.winW) * kSpriteWidthOfW;
    if (IMG_Animation* anim = IMG_LoadAnimation("tomato-splat.gif")) {
        for (int i = 0; i < anim->count; ++i) {
            const float h = static_cast<float>(anim->frames[i]->h) * w / static_cast<float>(anim->frames[i]->w);
            f.splats.push_back(trimmed(scaledPicture(anim->frames[i], static_cast<int>(w), static_cast<int>(h))));
            f.splatH.push_back(h);
        }
        IMG_FreeAnimation(anim);
    }
    return f;
}

// Source-over of a row of pixels, each alpha first scaled by opacity / 256
// (256 is opaque): red and blue in one multiply, green in another. Without
// branches, so that the compiler vectorises it, for AVX2 where the CPU has it.
// Where the object format has the run-time choice among clones (ELF).
#if defined(__ELF__)
#define PELTERWICK_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PELTERWICK_AVX2_CLONES
#endif
PELTERWICK_AVX2_CLONES void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n,
                                                                std::uint32_t opacity) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t s = src[x], d = dst[x];
        const std::uint32_t a = ((s >> 24) * opacity) >> 8;
        const std::uint32_t na = 255 - a;
        const std::uint32_t rb = (((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
        const std::uint32_t g = (((s & 0x00FF00u) * a + (d & 0x00FF00u) * na) >> 8) & 0x00FF00u;
        dst[x] = 0xFF000000u | rb | g;
    }
}

// The picture the floor composites into: w x h opaque ARGB pixels.
struct Canvas {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
};

// A trimmed picture whose untrimmed top-left corner is at (left, top).
void blendPicture(Canvas& c, const Pixels& p, int left, int top, int opacity) {
    left += p.x;
    top += p.y;
    const int x0 = std::max(0, -left), x1 = std::min(p.w, c.w - left);
    const int y0 = std::max(0, -top), y1 = std::min(p.h, c.h - top);
    const std::uint32_t scale = static_cast<std::uint32_t>(opacity) + (opacity == 255 ? 1 : 0);
    for (int y = y0; y < y1 && x0 < x1; ++y)
        blendRow(&c.px[static_cast<std::size_t>(top + y) * c.w + left + x0], &p.px[static_cast<std::size_t>(y) * p.w + x0],
                 x1 - x0, scale);
}

void blendRect(Canvas& c, float fx, float fy, float fw, float fh, int alpha) {
    const int x0 = std::max(0, static_cast<int>(fx)), y0 = std::max(0, static_cast<int>(fy));
    const int x1 = std::min(c.w, static_cast<int>(fx + fw)), y1 = std::min(c.h, static_cast<int>(fy + fh));
    if (x1 <= x0) return;
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(x1 - x0), 0xFF000000u);
    for (int y = y0; y < y1; ++y)
        blendRow(&c.px[static_cast<std::size_t>(y) * c.w + x0], black.data(), x1 - x0,
                 static_cast<std::uint32_t>(alpha) + (alpha == 255 ? 1 : 0));
}

// The world of the game's current state composited into buf: white, Bob,
// the kids' rectangles (their thin lines left out), every tomato at its
// opacity in launch order.
void compositeWorld(const Game& g, const Layout& l, const FloorPictures& f, std::uint64_t now, Canvas& buf) {
    std::fill(buf.px.begin(), buf.px.end(), 0xFFFFFFFFu);
    blendPicture(buf, now - g.bob.bobLastEat < kBobEatShowMs ? f.bobEat : f.bobIdle, static_cast<int>(g.bob.bobX),
                 static_cast<int>(l.bobY), 255);
    constexpr int kOutlineAlpha[] = {30, 25, 20, 15};
    const float ground = static_cast<float>(l.winH + 5);
    for (int i = 0; i < g.progress.helperCount && i < static_cast<int>(g.helpers.size()); ++i) {
        const float x = kidStationX(i, l.winW);
        const float lift = now < g.helpers[static_cast<std::size_t>(i)].throwPoseUntil ? 18.0f : 0.0f;
        const float bodyTop = ground - 29 - lift, headTop = bodyTop - 20;
        for (int n = 4; n >= 1; --n) {
            const float grow = static_cast<float>(n);
            blendRect(buf, x - 10 - grow, headTop - grow, 20 + 2 * grow, 20 + 2 * grow, kOutlineAlpha[4 - n]);
            blendRect(buf, x - 9 - grow, bodyTop - grow, 18 + 2 * grow, 29 + 2 * grow, kOutlineAlpha[4 - n]);
        }
        blendRect(buf, x - 10, headTop, 20, 20, 255);
        blendRect(buf, x - 9, bodyTop, 18, 29, 255);
    }
    const float w = static_cast<float>(l.winW) * kSpriteWidthOfW;
    for (const Tomato& t : g.tomatoes) {
        const std::size_t i = static_cast<std::size_t>(t.frameIndex);
        const int opacity = tomatoOpacity(t, now);
        if (opacity == 0 || i >= f.splats.size()) continue;
        blendPicture(buf, f.splats[i], static_cast<int>(t.posX - 0.5f * w), static_cast<int>(t.posY - 0.5f * f.splatH[i]), opacity);
    }
}

// The floor of the game's current state in a window w x h.
Figures measureFloor(const Game& g, std::uint64_t now, int w = kWinW, int h = kWinH) {
    const Layout l = computeLayout(w, h, false, false);
    const FloorPictures f = loadFloorPictures(l);
    Canvas buf{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    std::vector<double> samples;
    for (int i = 0; i < kFloorRuns; ++i) {
        const auto start = Clock::now();
        compositeWorld(g, l, f, now, buf);
        samples.push_back(milliseconds(Clock::now() - start));
    }
    return summarize(std::move(samples));
}

// --- The game's own frames --------------------------------------------------

struct Bench {
    std::unique_ptr<App> owned = std::make_unique<App>();  // made anew for each start
    App& app() { return *owned; }
    std::uint64_t now = 0;
    int measuredFrames = kMeasuredFrames;
    int winW = kWinW, winH = kWinH;

    void resize(int w, int h) {
        SDL_SetWindowSize(app().window, w, h);
        SDL_SyncWindow(app().window);
        winW = w;
        winH = h;
    }

    // Puts the game in a known state: counters, fresh kids, no tomatoes.
    void reset(int kids, int upgrades) {
        Game& g = app().game;
        g.progress.points = 0;
        g.progress.helperCount = kids;
        g.progress.speedUpgrades = upgrades;
        startGame(g, now);
    }

    // Times one whole frame: events, world, drawing and the present.
    double frame(std::uint64_t at) {
        const auto start = Clock::now();
        playFrame(app().game, app().saves, app().pictures, app().runs, at, winW, winH, 0);
        // Reading a pixel back waits until the frame is drawn: opengl on
        // the CPU (llvmpipe) draws in threads of its own after the calls return.
        const SDL_Rect onePixel{0, 0, 1, 1};
        SDL_DestroySurface(SDL_RenderReadPixels(gRenderer, &onePixel));
        return milliseconds(Clock::now() - start);
    }

    // The pictures for this size made, and drawn frames until the fades'
    // pre-faded copies are there: what a game settled at this size draws with.
    void settleDrawing() {
        Game& g = app().game;
        prepareSpritesNow(app().pictures.sprites, spriteSources(app().pictures, computeLayout(winW, winH, false, false)),
                          g.tomatoes, now, winW);
        for (int i = 0; i < kDrawnWarmupFrames; ++i) frame(now += kStepMs);
    }

    // Undrawn frames to a steady state on the scripted clock, drawn frames
    // with the prepared pictures, then the timed ones.
    Figures measure() {
        for (std::uint64_t end = now + kWarmupMs; now < end;) updateFrame(app().game, app().saves, now += kStepMs, winW, winH);
        settleDrawing();
        std::vector<double> samples;
        for (int i = 0; i < measuredFrames; ++i) samples.push_back(frame(now += kStepMs));
        return summarize(std::move(samples));
    }

    // The corner dragged from this size to w x h, one size a frame, then
    // frames until the pictures for the new size are made and in use, all
    // at real pace: the figures of every frame, max as the p99.
    Figures measureDrag(int w, int h) {
        const int fromW = winW, fromH = winH;
        double work = 0, longest = 0;
        std::vector<double> samples;
        const auto one = [&] {
            work = frame(now += kStepMs + static_cast<std::uint64_t>(work));
            samples.push_back(work);
            longest = std::max(longest, work);
        };
        for (int i = 1; i <= kDragSteps; ++i) {
            resize(fromW + (w - fromW) * i / kDragSteps, fromH + (h - fromH) * i / kDragSteps);
            one();
        }
        for (int i = 0; i < kFramesAfterDrag; ++i) one();
        Figures f = summarize(std::move(samples));
        f.p99Ms = longest;
        return f;
    }

    // Every frame drawn, and the clock advanced by the frame's own work plus
    // the delay, as the game's loop does.
    Figures measureAtRealPace(std::uint64_t warmupMs) {
        double work = 0;
        for (std::uint64_t end = now + warmupMs; now < end;) work = frame(now += kStepMs + static_cast<std::uint64_t>(work));
        std::vector<double> samples;
        for (int i = 0; i < measuredFrames; ++i) {
            work = frame(now += kStepMs + static_cast<std::uint64_t>(work));
            samples.push_back(work);
        }
        return summarize(std::move(samples));
    }

    // Frames at real pace, as in the game's loop: a frame's work, then the
    // game's pause; each frame's clock is the one before's whole period
    // later. After the warmup and the settling of measure. work: the frame's
    // work; period: work and pause, what the player waits between frames.
    struct Paced {
        Figures work, period;
    };
    Paced measurePaced() {
        for (std::uint64_t end = now + kWarmupMs; now < end;)
            updateFrame(app().game, app().saves, now += kStepMs, winW, winH);
        settleDrawing();
        std::vector<double> work, period;
        double last = static_cast<double>(kStepMs);
        for (int i = 0; i < measuredFrames; ++i) {
            const auto start = Clock::now();
            work.push_back(frame(now += static_cast<std::uint64_t>(last)));
            SDL_Delay(kFrameDelayMs);
            last = milliseconds(Clock::now() - start);
            period.push_back(last);
        }
        return Paced{summarize(std::move(work)), summarize(std::move(period))};
    }

    // The player's misses, spread over the window away from Bob.
    void throwMisses(int count) {
        Game& g = app().game;
        const Layout l = computeLayout(winW, winH, false, false);
        for (int i = 0, thrown = 0; thrown < count; ++i) {
            const float x = 10.0f + static_cast<float>((i * 7919) % 940);
            const float y = 60.0f + static_cast<float>((i * 104729) % 470);
            if (hitBob(SDL_FPoint{x, y}, SDL_FRect{g.bob.bobX, l.bobY, l.bobW, l.bobH})) continue;
            throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{x, y}, now, bobRect(g.bob.bobX, l));
            ++thrown;
        }
    }
};

// Bytes of the prepared pictures: scaled, trimmed, pre-faded, the layer.
struct CacheBytes {
    std::size_t faded = 0, opaque = 0, layer = 0, bob = 0;
};

CacheBytes cacheBytes(const SpriteCache& c) {
    CacheBytes b;
    const auto bytes = [](const Sprite& s) { return static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h) * 4; };
    for (const PictureSet* set : {&c.current, &c.next}) {
        for (const SplatSprite& s : set->splats) b.opaque += bytes(s.opaque);
        for (const OpaquePixels& pixels : set->opaque) b.opaque += pixels.argb.size() * 4;
        for (const FadedCopy& f : set->faded) b.faded += bytes(f.sprite);
        b.layer += layerBytes(set->layer);
        for (const ScaledPicture& p : set->bob) b.bob += bytes(p.sprite);
    }
    return b;
}

std::filesystem::path scratchHome() { return makeScratchFolder(scratchBase(), "pelterwick-bench"); }

// Times saves into a folder on the real file system: a scoring frame pays
// for one, fsync included. The benchmark's own saves go to memory.
Figures timeDiskSaves(int count) {
    const std::filesystem::path folder = makeScratchFolder(std::filesystem::temp_directory_path(), "pelterwick-bench-disk");
    if (folder.empty()) return Figures{};
    const char* oldHomeEnv = std::getenv("HOME");
    const std::string oldHome = oldHomeEnv ? oldHomeEnv : "";
    setEnvironment("HOME", folder.string().c_str());
    std::vector<double> samples;
    Saves saves;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        saveGame(saves, SaveData{i, 3, 4});
        samples.push_back(milliseconds(Clock::now() - start));
    }
    setEnvironment("HOME", oldHome.c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return summarize(std::move(samples));
}

// One line of figures for the parent: "row KEY MEDIAN P99 TOMATOES" or
// "fig KEY VALUE".
void reportRow(const char* key, const Figures& f, std::size_t tomatoes) {
    std::printf("row %s %.3f %.3f %zu\n", key, f.medianMs, f.p99Ms, tomatoes);
}
void reportFigure(const char* key, double value) { std::printf("fig %s %.3f\n", key, value); }

// The rows of one renderer, run in this process; software adds the floor,
// the hour and the saves.
int runRows(bool software, bool quick) {
    if (software) {
        // No renderer named: the game's own choice, by its own start-up.
        setEnvironment("SDL_VIDEO_DRIVER", "dummy");
        unsetEnvironment("SDL_RENDER_DRIVER");
    } else {
        setEnvironment("SDL_VIDEO_DRIVER", "offscreen");
        setEnvironment("SDL_RENDER_DRIVER", "opengl");
    }
    const std::filesystem::path home = scratchHome();
    if (home.empty() || !enterGameFolder()) {
        std::fprintf(stderr, "cannot prepare the benchmark's folders\n");
        return 1;
    }
    setEnvironment("HOME", home.string().c_str());
    setEnvironment(cacheFolderVariable(), home.string().c_str());
    std::cout.rdbuf(nullptr);  // the game's own console lines would drown the figures

    // Start-up to the first frame on screen, as the game does it: the first
    // with nothing remembered about the drawing device, then the median of
    // the starts after it.
    Bench b;
    std::vector<double> startUps;
    for (int i = 0;; ++i) {
        const auto startUpBegan = Clock::now();
        if (!startUp(b.app())) return 1;
        b.now = SDL_GetTicks();
        b.frame(b.now);
        startUps.push_back(milliseconds(Clock::now() - startUpBegan));
        if (i == kStartUps) break;
        shutDown(b.app());
        b.owned = std::make_unique<App>();
    }
    awaitSplatFrames(b.app());  // what the game's loop does before the first tomato
    reportFigure("startup_first", startUps.front());
    reportFigure("startup", summarize(std::vector<double>(startUps.begin() + 1, startUps.end())).medianMs);
    std::printf("renderer %s\n", SDL_GetRendererName(gRenderer));
    const int measured = software ? kMeasuredFrames : kMeasuredFramesDefault;
    b.measuredFrames = quick ? measured / 4 : measured;
    Game& g = b.app().game;
    // Figures first, then the number of tomatoes they were measured with.
    const auto report = [&](const char* key, const Figures& f) { reportRow(key, f, g.tomatoes.size()); };

    b.reset(0, 0);
    report("idle", b.measure());
    b.reset(kSomeKids, kFullSpeed);
    report("kids20", b.measure());
    b.reset(kBusyKids, kFullSpeed);
    report("kids100", b.measure());
    if (software) {
        report("floor", measureFloor(g, b.now));
        const CacheBytes bytes = cacheBytes(b.app().pictures.sprites);
        reportFigure("bytes_faded", static_cast<double>(bytes.faded));
        reportFigure("bytes_opaque", static_cast<double>(bytes.opaque));
        reportFigure("bytes_layer", static_cast<double>(bytes.layer));
        reportFigure("bytes_bob", static_cast<double>(bytes.bob));
    }
    b.reset(0, 0);
    b.throwMisses(kMisses);
    report("misses", b.measure());
    b.reset(kBusyKids, kFullSpeed);
    b.throwMisses(kMisses);
    report("kids100misses", b.measure());
    if (software) report("floormisses", measureFloor(g, b.now));
    b.reset(kBusyKids, kFullSpeed);
    report("realpace", b.measureAtRealPace(kRealPaceWarmupMs));

    // Bigger windows: the 100 kids, the prepared pictures, and a drag of
    // the corner from 960 x 540 to the size.
    for (const WindowSize& size : kBigWindows) {
        b.resize(kWinW, kWinH);
        b.reset(kBusyKids, kFullSpeed);
        b.measure();
        report((std::string("drag") + size.key).c_str(), b.measureDrag(size.w, size.h));
        b.reset(kBusyKids, kFullSpeed);
        report((std::string("kids100at") + size.key).c_str(), b.measure());
        if (software) report((std::string("floorat") + size.key).c_str(), measureFloor(g, b.now, size.w, size.h));
        reportFigure((std::string("bytes_at") + size.key).c_str(), static_cast<double>(spriteCacheBytes(b.app().pictures.sprites)));
    }
    b.resize(kWinW, kWinH);

    if (software) {
        // The hour: 100 kids, drawn every 5 simulated seconds.
        b.reset(kBusyKids, kFullSpeed);
        const Figures before = b.measure();
        const std::size_t tomatoesBefore = g.tomatoes.size();
        const std::size_t textsBefore = gTextCache.entries.size();
        const long rssBefore = peakMemoryKiB();
        const std::uint64_t hourEnd = b.now + (quick ? kHourMs / 60 : kHourMs);
        const auto hourBegan = Clock::now();
        std::size_t mostTomatoes = 0;
        for (int frame = 1; b.now < hourEnd; ++frame) {
            const FrameStep step = updateFrame(g, b.app().saves, b.now += kStepMs, b.winW, b.winH);
            if (frame % kDrawEveryNthFrameInHour == 0) {
                prepareFrame(b.app().pictures, g, step);
                drawFrame(g, b.app().pictures, b.app().runs, step);
                SDL_RenderPresent(gRenderer);
            }
            mostTomatoes = std::max(mostTomatoes, g.tomatoes.size());
        }
        reportFigure("hour_seconds", milliseconds(Clock::now() - hourBegan) / 1000.0);
        reportRow("hourbefore", before, tomatoesBefore);
        report("hourafter", b.measure());
        reportFigure("hour_most_tomatoes", static_cast<double>(mostTomatoes));
        reportFigure("hour_points", g.progress.points);
        reportFigure("texts_before", static_cast<double>(textsBefore));
        reportFigure("texts_after", static_cast<double>(gTextCache.entries.size()));
        reportFigure("rss_growth", static_cast<double>(peakMemoryKiB() - rssBefore));
        reportRow("save", timeDiskSaves(quick ? 50 : 200), 0);
    }
    reportFigure("rss", static_cast<double>(peakMemoryKiB()));

    if (software) printSaveRows(b.app(), quick);  // its own tables, passed on by the parent
    shutDown(b.app());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

// --- In a real window: the rows a Windows build under Wine is held against ---

constexpr const char* kBenchHomeVariable = "PELTERWICK_BENCH_HOME";  // a home kept between the starts
constexpr const char* kExecTimeVariable = "PELTERWICK_BENCH_T0_NS";   // the wall clock when the child was started
constexpr std::uint64_t kShownBeforeUnseenMs = 2000;  // the game's own loop, shown, before it is minimised
constexpr std::uint64_t kUnseenWithinMs = 2000;       // for the window to be minimised or hidden
constexpr std::uint64_t kUnseenSettleMs = 1000;
constexpr std::uint64_t kUnseenSpanMs = 5000;         // the span its CPU time is taken over

// The home the parent keeps for the real-window starts, made the game's
// home and its cache (so that later starts remember the drawing device),
// and the game's folder entered; false when that cannot be done.
bool enterBenchHome() {
    // Copied at once: a change to the environment may move its strings.
    const char* homeText = std::getenv(kBenchHomeVariable);
    const std::string home = homeText ? homeText : "";
    if (home.empty() || !enterGameFolder()) {
        std::fprintf(stderr, "the real-window rows need %s and the game's folder\n", kBenchHomeVariable);
        return false;
    }
    setEnvironment("HOME", home.c_str());
    setEnvironment(cacheFolderVariable(), home.c_str());
    std::cout.rdbuf(nullptr);  // the game's own console lines would drown the figures
    return true;
}

// Start-up as the game does it in the window of this display, from the
// process's start (the parent's clock when it started it) to the first
// frame's present, and start-up's own part of it.
int runFirstFrame() {
    // Copied at once: a change to the environment may move its strings.
    const char* startedText = std::getenv(kExecTimeVariable);
    const std::string started = startedText ? startedText : "";
    if (started.empty() || !enterBenchHome()) return 1;
    Bench b;
    const auto began = Clock::now();
    if (!startUp(b.app())) return 1;
    b.now = SDL_GetTicks();
    b.frame(b.now);
    const std::int64_t shown = wallClockNs();
    reportFigure("first_frame", static_cast<double>(shown - std::stoll(started)) / 1e6);
    reportFigure("startup", milliseconds(Clock::now() - began));
    shutDown(b.app());
    return 0;
}

// The floor under start-up on this system: SDL's window and software
// renderer alone, nothing of the game's, from the process's start to the
// first present of a cleared window.
int runBareFirstFrame() {
    const char* startedText = std::getenv(kExecTimeVariable);
    if (!startedText) return 1;
    const std::int64_t started = std::stoll(startedText);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game's software renderer presents
    if (!SDL_Init(SDL_INIT_VIDEO)) return 1;
    SDL_Window* window = SDL_CreateWindow("Pelterwick", kWinW, kWinH, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    reportFigure("first_frame", static_cast<double>(wallClockNs() - started) / 1e6);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The game's own loop (its passes, and the platform's pauses between them)
// on the real clock for ms, or until until says so.
void loopFor(App& app, std::uint64_t ms, const std::function<bool()>& until = {}) {
    const std::uint64_t end = SDL_GetTicks() + ms;
    runFrames(
        [&] {
            playFrame(app);
            return SDL_GetTicks() < end && !(until && until());
        },
        kFrameDelayMs);
}

// The game minimised (hidden where nothing minimises windows: X without a
// window manager) with 100 kids playing, its own loop running: the CPU time
// of the process over a span, as a share of one core. The lines "mark
// unseen-begin" and "mark unseen-end" around the span let the parent measure
// what else works for the game meanwhile (the Wine server).
void reportUnseen(Bench& b, bool quick) {
    App& app = b.app();
    // The kids all throwing before the game's own loop takes over at the
    // clock's now: undrawn steps from a start that far back.
    const std::uint64_t ticks = SDL_GetTicks();
    b.now = ticks > kWarmupMs ? ticks - kWarmupMs : 0;
    b.reset(kBusyKids, kFullSpeed);
    while (b.now + kStepMs < ticks) updateFrame(app.game, app.saves, b.now += kStepMs, b.winW, b.winH);
    loopFor(app, kShownBeforeUnseenMs);
    const auto unseen = [&] { return !windowCanBeSeen(SDL_GetWindowFlags(app.window)); };
    SDL_MinimizeWindow(app.window);
    SDL_SyncWindow(app.window);
    loopFor(app, kUnseenWithinMs, unseen);
    const bool minimised = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_MINIMIZED) != 0;
    if (!unseen()) {
        SDL_HideWindow(app.window);
        SDL_SyncWindow(app.window);
        loopFor(app, kUnseenWithinMs, unseen);
    }
    if (!unseen()) return;  // no figure: the parent says so
    loopFor(app, kUnseenSettleMs);
    const int pointsBefore = app.game.progress.points;
    std::printf("mark unseen-begin\n");
    std::fflush(stdout);
    const double cpuBefore = processCpuSeconds();
    const auto began = Clock::now();
    loopFor(app, quick ? kUnseenSpanMs / 2 : kUnseenSpanMs);
    const double seconds = milliseconds(Clock::now() - began) / 1000.0;
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("mark unseen-end\n");
    std::fflush(stdout);
    reportFigure("unseen_cpu_pct", 100.0 * cpu / seconds);
    reportFigure("unseen_minimised", minimised ? 1 : 0);
    reportFigure("unseen_points_per_s", (app.game.progress.points - pointsBefore) / seconds);
    SDL_RestoreWindow(app.window);
    SDL_ShowWindow(app.window);
}

// The frame rows in a real window of this display, at real pace, with the
// renderer the game chooses; then the game minimised; then peak memory.
int runWindowRows(bool quick) {
    if (!enterBenchHome()) return 1;
    Bench b;
    if (!startUp(b.app())) return 1;
    awaitSplatFrames(b.app());
    std::printf("renderer %s\n", SDL_GetRendererName(gRenderer));
    std::printf("driver %s\n", SDL_GetCurrentVideoDriver());
    b.measuredFrames = quick ? kMeasuredFrames / 4 : kMeasuredFrames;
    b.now = SDL_GetTicks();
    Game& g = b.app().game;
    // "win KEY WORK PERIOD P99 LONGEST TOMATOES", all in ms.
    const auto report = [&](const char* key, const Bench::Paced& p) {
        std::printf("win %s %.3f %.3f %.3f %.3f %zu\n", key, p.work.medianMs, p.period.medianMs, p.period.p99Ms,
                    p.period.maxMs, g.tomatoes.size());
        std::fflush(stdout);
    };
    b.reset(0, 0);
    report("idle", b.measurePaced());
    b.reset(kBusyKids, kFullSpeed);
    report("kids100", b.measurePaced());
    b.reset(0, 0);
    b.throwMisses(kMisses);
    report("misses", b.measurePaced());
    b.resize(kBigWindows[0].w, kBigWindows[0].h);
    b.reset(kBusyKids, kFullSpeed);
    report("kids100at1920", b.measurePaced());
    b.resize(kWinW, kWinH);
    reportUnseen(b, quick);
    reportFigure("rss", static_cast<double>(peakMemoryKiB()));
    shutDown(b.app());
    return 0;
}

// --- The parent: one table from the children's figures ---------------------

struct RendererRun {
    std::string renderer;
    std::map<std::string, std::vector<double>> rows;  // median, p99, tomatoes
    std::map<std::string, double> figures;
    std::string tables;  // tables the child printed whole, shown after the parent's own
    bool ok = false;
};

RendererRun runChild(const char* self, const char* which, bool quick) {
    RendererRun run;
    const std::string command = commandLine(self, std::string("--rows ") + which + (quick ? " --quick" : ""));
    FILE* pipe = startCommand(command);
    if (!pipe) return run;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char key[64] = {};
        double a = 0, b = 0, c = 0;
        char name[128] = {};
        if (std::sscanf(line, "row %63s %lf %lf %lf", key, &a, &b, &c) == 4)
            run.rows[key] = {a, b, c};
        else if (std::sscanf(line, "fig %63s %lf", key, &a) == 2)
            run.figures[key] = a;
        else if (std::sscanf(line, "renderer %127s", name) == 1)
            run.renderer = name;
        else if (line[0] == '|' || line[0] == '\n')
            run.tables += line;
    }
    run.ok = closeCommand(pipe) == 0;
    return run;
}

void printRow(const char* label, const char* key, const RendererRun& sw, const RendererRun& def) {
    const auto cell = [](const RendererRun& r, const char* k, std::size_t i, const char* fmt) {
        static char buf[32];
        const auto it = r.rows.find(k);
        if (it == r.rows.end()) return std::string("-");
        std::snprintf(buf, sizeof buf, fmt, it->second[i]);
        return std::string(buf);
    };
    std::printf("| %-44s | %8s | %8s | %8s | %8s | %8s | %8s |\n", label, cell(sw, key, 0, "%.2f").c_str(),
                cell(sw, key, 1, "%.2f").c_str(), cell(sw, key, 2, "%.0f").c_str(), cell(def, key, 0, "%.2f").c_str(),
                cell(def, key, 1, "%.2f").c_str(), cell(def, key, 2, "%.0f").c_str());
}

double rowValue(const RendererRun& r, const char* key, std::size_t i) {
    const auto it = r.rows.find(key);
    return it == r.rows.end() ? 0.0 : it->second[i];
}

double figure(const RendererRun& r, const char* key) {
    const auto it = r.figures.find(key);
    return it == r.figures.end() ? 0.0 : it->second;
}

void printGoal(const char* what, double value, const char* unit, double goal) {
    std::printf("| %-52s | %9.2f %-2s | %6.2f | %-4s |\n", what, value, unit, goal, value <= goal ? "met" : "NOT");
}

}  // namespace

int main(int argc, char** argv) {
    runDeviceProbeIfAsked();  // the benchmark's starts ask as the game does, by running this program anew
    prepareBenchOutput();
    bool quick = false;
    bool firstFrame = false;
    bool bareFirstFrame = false;
    const char* rows = nullptr;
    std::filesystem::path windowsBench = kWindowsBenchDefault;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") quick = true;
        else if (arg == "--first-frame") firstFrame = true;
        else if (arg == "--bare-first-frame") bareFirstFrame = true;
        else if (arg == "--rows" && i + 1 < argc) rows = argv[++i];
        else if (arg == "--wine" && i + 1 < argc) windowsBench = argv[++i];
    }
    if (firstFrame) return runFirstFrame();
    if (bareFirstFrame) return runBareFirstFrame();
    if (rows && std::string(rows) == "window") return runWindowRows(quick);
    if (rows) return runRows(std::string(rows) == "software", quick);

    // What the game chooses on this machine, asked the way it asks.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setEnvironment("SDL_VIDEO_DRIVER", "offscreen");
    unsetEnvironment("SDL_RENDER_DRIVER");
    const std::string display = std::getenv("SDL_VIDEO_DRIVER") ? std::string("the offscreen video driver")
                                                                : std::string("this display");
    unsetEnvironment(cacheFolderVariable());
    setEnvironment("HOME", "/nonexistent");  // nothing remembered, nothing written
    DeviceProbe probe = startDeviceProbe(true);
    const std::optional<DrawingDevice> device = awaitDeviceProbe(probe);
    unsetEnvironment("SDL_VIDEO_DRIVER");

    const std::string self = thisProgram().string();
    const RendererRun sw = runChild(self.c_str(), "software", quick);
    const RendererRun def = runChild(self.c_str(), "default", quick);
    if (!sw.ok) {
        std::fprintf(stderr, "the software renderer's run failed\n");
        return 1;
    }
    if (device)
        std::printf("On %s SDL's default renderer is %s, drawing with \"%s\" (%s): the game draws with %s.\n", display.c_str(),
                    device->renderer.c_str(), device->device.c_str(), device->vendor.c_str(),
                    wantsSoftwareRenderer(*device) ? "SDL's software renderer" : "SDL's default renderer");
    else
        std::printf("On %s the drawing device could not be asked: the game would ask SDL's default renderer itself.\n",
                    display.c_str());
    const char* span = quick ? "the simulated minute" : "the simulated hour";

    std::printf("Pelterwick frame benchmark: %dx%d; a frame's work is events, world, drawing and present%s\n", kWinW, kWinH,
                quick ? " (quick: fewer frames, 1 simulated minute)" : "");
    std::printf("Left: the game's own choice on the dummy video driver (%s). Right: SDL_RENDER_DRIVER=opengl"
                " on the offscreen video driver (%s).\n\n",
                sw.renderer.c_str(), def.ok ? def.renderer.c_str() : "did not run");
    std::printf("| %-44s | %17s %8s | %17s %8s |\n", "", (sw.renderer + " (ms)").c_str(), "", (def.renderer + " (ms)").c_str(), "");
    std::printf("| %-44s | %8s | %8s | %8s | %8s | %8s | %8s |\n", "frame work", "median", "p99", "tomatoes", "median",
                "p99", "tomatoes");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str());
    printRow("idle", "idle", sw, def);
    printRow("20 kids at 6 upgrades", "kids20", sw, def);
    printRow("100 kids at 6 upgrades, steady", "kids100", sw, def);
    printRow("5,000 misses, no kids", "misses", sw, def);
    printRow("100 kids at 6 upgrades + 5,000 misses", "kids100misses", sw, def);
    printRow("100 kids, real pace (steps of work + 8 ms)", "realpace", sw, def);
    printRow("100 kids at 1920x1080", "kids100at1920", sw, def);
    printRow("100 kids at 3840x2160", "kids100at3840", sw, def);
    printRow("drag 960x540 to 1920x1080 (p99 = longest)", "drag1920", sw, def);
    printRow("drag 960x540 to 3840x2160 (p99 = longest)", "drag3840", sw, def);
    printRow("floor: 100 kids, plain C++ loop", "floor", sw, def);
    printRow("floor: 100 kids + 5,000 misses, plain loop", "floormisses", sw, def);
    printRow("floor: 100 kids at 1920x1080, plain loop", "floorat1920", sw, def);
    printRow("floor: 100 kids at 3840x2160, plain loop", "floorat3840", sw, def);
    printRow(quick ? "100 kids, before the simulated minute" : "100 kids, before the simulated hour", "hourbefore", sw, def);
    printRow(quick ? "100 kids, after the simulated minute" : "100 kids, after the simulated hour", "hourafter", sw, def);
    printRow("one save, fsynced to a disk folder", "save", sw, def);

    const double kids = rowValue(sw, "kids100", 0);
    std::printf("\n| %-52s | %12s | %6s | %-4s |\n", "goal (software renderer)", "measured", "goal", "");
    std::printf("|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(14, '-').c_str(), std::string(8, '-').c_str(),
                std::string(6, '-').c_str());
    printGoal("100 kids, median frame work", kids, "ms", kWorkGoalMs);
    printGoal("100 kids, p99 frame work", rowValue(sw, "kids100", 1), "ms", kWorkP99GoalMs);
    printGoal("with 5,000 misses / without (median)", kids > 0 ? rowValue(sw, "kids100misses", 0) / kids : 0, "x", kMissesGoalRatio);
    printGoal("100 kids / plain-loop floor (median)", rowValue(sw, "floor", 0) > 0 ? kids / rowValue(sw, "floor", 0) : 0, "x",
              kFloorGoalRatio);
    printGoal("100 kids + 5,000 misses / its floor (median)",
              rowValue(sw, "floormisses", 0) > 0 ? rowValue(sw, "kids100misses", 0) / rowValue(sw, "floormisses", 0) : 0, "x",
              kFloorGoalRatio);

    std::printf("\n| %-52s | %23s |\n", "memory and time", "figure");
    std::printf("|%s|%s|\n", std::string(54, '-').c_str(), std::string(25, '-').c_str());
    const auto kib = [](double bytes) { return bytes / 1024.0; };
    std::printf("| %-52s | %23.0f |\n", "pre-faded splat copies (KiB)", kib(figure(sw, "bytes_faded")));
    std::printf("| %-52s | %23.0f |\n", "opaque splat sprites, texture + pixels (KiB)", kib(figure(sw, "bytes_opaque")));
    std::printf("| %-52s | %23.0f |\n", "settled-tomato layer, texture + pixels (KiB)", kib(figure(sw, "bytes_layer")));
    std::printf("| %-52s | %23.0f |\n", "Bob's scaled pictures (KiB)", kib(figure(sw, "bytes_bob")));
    std::printf("| %-52s | %23.0f |\n", "prepared pictures, 100 kids at 1920x1080 (KiB)", kib(figure(sw, "bytes_at1920")));
    std::printf("| %-52s | %23.0f |\n", "prepared pictures, 100 kids at 3840x2160 (KiB)", kib(figure(sw, "bytes_at3840")));
    std::printf("| %-52s | %23.0f |\n", "peak RSS, software run (KiB)", figure(sw, "rss"));
    std::printf("| %-52s | %23.0f |\n", "peak RSS, default-renderer run (KiB)", figure(def, "rss"));
    std::printf("| %-52s | %23.0f |\n", (std::string("peak RSS growth over ") + span + " (KiB)").c_str(), figure(sw, "rss_growth"));
    std::printf("| %-52s | %23.0f |\n", (std::string("most tomatoes at once over ") + span).c_str(), figure(sw, "hour_most_tomatoes"));
    std::printf("| %-52s | %11.0f -> %9.0f |\n", "cached texts", figure(sw, "texts_before"), figure(sw, "texts_after"));
    std::printf("| %-52s | %23.0f |\n", "points scored", figure(sw, "hour_points"));
    std::printf("| %-52s | %23.1f |\n", (span + std::string(", run in (s)")).c_str(), figure(sw, "hour_seconds"));
    std::printf("| %-52s | %23.1f |\n", ("start-up to first frame, " + sw.renderer + ", first (ms)").c_str(), figure(sw, "startup_first"));
    std::printf("| %-52s | %23.1f |\n", ("start-up to first frame, " + sw.renderer + ", median (ms)").c_str(), figure(sw, "startup"));
    std::printf("| %-52s | %23.1f |\n", ("start-up to first frame, " + def.renderer + ", median (ms)").c_str(), figure(def, "startup"));
    std::fputs(sw.tables.c_str(), stdout);
    printRealWindowRows(self, windowsBench, quick);
    return 0;
}
