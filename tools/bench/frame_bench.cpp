// Frame benchmark: runs the game's real frame code headless (dummy video,
// software renderer, the real assets and font) on a scripted clock that
// advances 8 ms per frame, and prints what a frame costs in busy and idle
// play, whether that cost or the process's memory grows over an hour of
// play, and how long start-up takes.
//
//   pelterwick_bench [--quick]
//
// Saves go to a scratch HOME, never to the player's own.
#include "app/app.h"
#include "app/frame.h"
#include "app/layout.h"
#include "render/text.h"
#include "save/save_file.h"
#include "save_rows.h"
#include "world/tomatoes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kStepMs = 8;
constexpr int kWinW = 960;
constexpr int kWinH = 540;
// Undrawn frames before measuring: every kid has started throwing (the last
// of 100 begins 25.75 s after being scheduled) and the tomatoes in the air
// have reached their steady number.
constexpr int kWarmupFrames = 30000 / kStepMs;
constexpr int kMeasuredFrames = 400;
constexpr int kMisses = 200;
constexpr int kBusyKids = 100;
constexpr int kSomeKids = 20;
constexpr int kFullSpeed = 6;
constexpr std::uint64_t kHourMs = 3600ull * 1000;
constexpr int kDrawEveryNthFrameInHour = 625;  // drawn every 5 s: the HUD and text cache follow the hour

struct Figures {
    double medianUs;
    double p99Us;
};

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Figures summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    return Figures{at(0.5), at(0.99)};
}

struct Bench {
    App app;
    std::uint64_t now = 0;

    // Puts the game in a known state: counters, fresh kids, no tomatoes.
    void reset(int kids, int upgrades) {
        Game& g = app.game;
        g.points = 0;
        g.helperCount = kids;
        g.speedUpgrades = upgrades;
        startGame(g, now);
    }

    // Times frames of events, world and drawing, the renderer's queued work
    // included; the present and the delay are not part of a frame's work.
    Figures measure(int frames) {
        for (int i = 0; i < kWarmupFrames; ++i) updateFrame(app.game, now += kStepMs, kWinW, kWinH);
        std::vector<double> samples;
        samples.reserve(frames);
        for (int i = 0; i < frames; ++i) {
            const auto start = Clock::now();
            runFrame(app.game, now += kStepMs, kWinW, kWinH);
            SDL_FlushRenderer(gRenderer);  // the renderer draws what was queued
            samples.push_back(microseconds(Clock::now() - start));
            SDL_RenderPresent(gRenderer);
        }
        return summarize(std::move(samples));
    }
};

void row(const char* what, const Figures& f, std::size_t tomatoes) {
    std::printf("| %-38s | %10.1f | %10.1f | %8zu |\n", what, f.medianUs, f.p99Us, tomatoes);
}

std::filesystem::path scratchHome() {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "pelterwick-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// Times saves into a folder on the real file system: a scoring frame pays
// for one, fsync included. The benchmark's own saves go to memory.
Figures timeDiskSaves(int count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelterwick-bench-disk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Figures{0, 0};
    const std::string oldHome = std::getenv("HOME");
    setenv("HOME", pattern.c_str(), 1);
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        saveGame(i, 3, 4);
        samples.push_back(microseconds(Clock::now() - start));
    }
    setenv("HOME", oldHome.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return summarize(std::move(samples));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const std::uint64_t hourMs = quick ? kHourMs / 60 : kHourMs;

    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    const std::filesystem::path home = scratchHome();
    if (home.empty() || chdir(PELTERWICK_GAME_DIR) != 0) {
        std::fprintf(stderr, "cannot prepare the benchmark's folders\n");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);

    // The game's own console lines would drown the table.
    std::cout.rdbuf(nullptr);

    Bench b;
    const auto startUpBegan = Clock::now();
    if (!startUp(b.app)) return 1;
    b.now = SDL_GetTicks();
    runFrame(b.app.game, b.now, kWinW, kWinH);
    SDL_RenderPresent(gRenderer);
    const double startUpMs = microseconds(Clock::now() - startUpBegan) / 1000.0;
    const int measured = quick ? kMeasuredFrames / 4 : kMeasuredFrames;

    std::printf("Pelterwick frame benchmark: %dx%d, software renderer, %llu ms per frame%s\n\n", kWinW, kWinH,
                static_cast<unsigned long long>(kStepMs), quick ? " (quick: 1 simulated minute)" : "");
    std::printf("| %-38s | %10s | %10s | %8s |\n", "frame (events, world, drawing)", "median us", "p99 us", "tomatoes");
    std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(10, '-').c_str());

    b.reset(0, 0);
    {
        const Figures f = b.measure(measured);
        row("idle", f, b.app.game.tomatoes.size());
    }

    b.reset(kSomeKids, kFullSpeed);
    {
        const Figures f = b.measure(measured);
        row("20 kids at 6 upgrades", f, b.app.game.tomatoes.size());
    }

    b.reset(0, 0);
    for (int i = 0; i < kMisses; ++i) {
        const float x = 20.0f + 920.0f * static_cast<float>(i) / kMisses;
        const float y = 70.0f + 40.0f * static_cast<float>(i % 4);
        throwTomato(b.app.game, computeLayout(kWinW, kWinH, false, false), x, y, b.now);
    }
    {
        const Figures f = b.measure(measured);
        row("200 misses left on screen", f, b.app.game.tomatoes.size());
    }

    b.reset(kBusyKids, kFullSpeed);
    const Figures busyBefore = b.measure(measured);
    const std::size_t tomatoesBefore = b.app.game.tomatoes.size();
    row("100 kids at 6 upgrades", busyBefore, tomatoesBefore);
    const long rssBefore = peakRssKiB();
    const std::size_t textsBefore = gTextCache.entries.size();

    // The hour: the same frames, drawn once a simulated second.
    const auto hourBegan = Clock::now();
    const std::uint64_t hourEnd = b.now + hourMs;
    std::size_t mostTomatoes = 0;
    for (int frame = 1; b.now < hourEnd; ++frame) {
        Layout layout = updateFrame(b.app.game, b.now += kStepMs, kWinW, kWinH);
        if (frame % kDrawEveryNthFrameInHour == 0) {
            drawFrame(b.app.game, layout, b.now);
            SDL_RenderPresent(gRenderer);
        }
        mostTomatoes = std::max(mostTomatoes, b.app.game.tomatoes.size());
    }
    const double hourSeconds = microseconds(Clock::now() - hourBegan) / 1e6;
    const Figures busyAfter = b.measure(measured);
    const std::size_t tomatoesAfter = b.app.game.tomatoes.size();
    row("100 kids at 6 upgrades, after the hour", busyAfter, tomatoesAfter);
    row("one save, fsynced to a disk folder", timeDiskSaves(quick ? 50 : 200), 0);
    const long rssAfter = peakRssKiB();

    std::printf("\n| %-38s | %23s |\n", "over the simulated hour", "figure");
    std::printf("|%s|%s|\n", std::string(40, '-').c_str(), std::string(25, '-').c_str());
    std::printf("| %-38s | %23.3f |\n", "busy frame after / before (median)", busyAfter.medianUs / busyBefore.medianUs);
    std::printf("| %-38s | %23.3f |\n", "busy frame after / before (p99)", busyAfter.p99Us / busyBefore.p99Us);
    std::printf("| %-38s | %23ld |\n", "peak RSS before (KiB)", rssBefore);
    std::printf("| %-38s | %23ld |\n", "peak RSS after (KiB)", rssAfter);
    std::printf("| %-38s | %23ld |\n", "peak RSS growth (KiB)", rssAfter - rssBefore);
    std::printf("| %-38s | %23zu |\n", "most tomatoes at once", mostTomatoes);
    std::printf("| %-38s | %11zu -> %9zu |\n", "cached texts", textsBefore, gTextCache.entries.size());
    std::printf("| %-38s | %23d |\n", "points scored", b.app.game.points);
    std::printf("| %-38s | %23.1f |\n", "hour simulated in (s)", hourSeconds);
    std::printf("| %-38s | %23.1f |\n", "start-up to first frame (ms)", startUpMs);

    printSaveRows(b.app, quick);
    shutDown(b.app);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
