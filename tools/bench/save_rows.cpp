// Saving in the benchmark. The busy frame (100 kids at full speed, a point
// nearly every frame) is timed with the saves going to a folder on the disk
// and to one in memory (/dev/shm): with the save writer off the frame's
// thread, the two should cost the same. For comparison the same frames are
// timed once more with every scoring frame waiting for its save, as a frame
// that saved on its own thread would. The frame's work is timed without its
// drawing, which is the same in every row and, with the software renderer,
// large enough to hide what a save costs. Then the endgame runs in real
// time for a few seconds, paced like the game (a frame, then 8 ms), and the
// fsyncs that saves made are counted per second.
#include "save_rows.h"

#include "bench_system.h"

#include "app/frame.h"
#include "platform/process.h"
#include "world/game.h"
#include "save/save_disk.h"
#include "save/save_file.h"
#include "save/save_writer.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ratio>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kStepMs = kFrameDelayMs;  // the scripted clock's step per frame
constexpr int kWinW = 960;
constexpr int kWinH = 540;
constexpr int kBusyKids = 100;
constexpr int kFullSpeed = 6;
constexpr int kWarmupFrames = 30000 / kStepMs;  // every kid throwing, tomatoes at their steady number
constexpr int kMeasuredFrames = 600;
constexpr double kEndgameSeconds = 5.0;

struct Timing {
    double medianUs = 0;
    double p99Us = 0;
    int scoringFrames = 0;
};

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A folder for saves under base, or an empty path.
std::filesystem::path makeFolder(const std::filesystem::path& base) {
    return makeScratchFolder(base, "pelterwick-bench-saves");
}

// Times the work of frames up to their drawing: events, world and the save
// after a point. waitForEachSave: a scoring frame also waits until its save
// is on disk.
Timing timeFrames(Game& g, Saves& saves, std::uint64_t& now, int frames, bool waitForEachSave) {
    std::vector<double> samples;
    samples.reserve(frames);
    Timing t;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        if (updateFrame(g, saves, now += kStepMs, kWinW, kWinH).scored) {
            ++t.scoringFrames;
            if (waitForEachSave) waitForPointSaves(saves.writer);
        }
        samples.push_back(microseconds(Clock::now() - start));
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    t.medianUs = at(0.5);
    t.p99Us = at(0.99);
    return t;
}

void row(const char* what, const Timing& t) {
    std::printf("| %-50s | %10.1f | %10.1f | %8d |\n", what, t.medianUs, t.p99Us, t.scoringFrames);
}

void figure(const char* what, double value) { std::printf("| %-50s | %34.2f |\n", what, value); }

}  // namespace

void printSaveRows(App& app, bool quick) {
    const char* oldHomeEnv = std::getenv("HOME");
    const std::string oldHome = oldHomeEnv ? oldHomeEnv : "";
    const std::filesystem::path disk = makeFolder(std::filesystem::temp_directory_path());
    const std::filesystem::path memory =
        makeFolder(scratchBase());
    if (disk.empty() || memory.empty()) {
        std::fprintf(stderr, "cannot make the folders for the save rows\n");
        return;
    }
    const int frames = quick ? kMeasuredFrames / 4 : kMeasuredFrames;

    Game& g = app.game;
    Saves& saves = app.saves;
    std::uint64_t now = g.lastTicks;
    g.progress.points = 0;
    g.progress.helperCount = kBusyKids;
    g.progress.speedUpgrades = kFullSpeed;
    startGame(g, now);
    setEnvironment("HOME", memory.string().c_str());
    for (int i = 0; i < kWarmupFrames; ++i) updateFrame(g, saves, now += kStepMs, kWinW, kWinH);

    const auto timeInto = [&](const std::filesystem::path& home, bool waitForEachSave) {
        waitForPointSaves(saves.writer);
        setEnvironment("HOME", home.string().c_str());
        return timeFrames(g, saves, now, frames, waitForEachSave);
    };
    const Timing toDisk = timeInto(disk, false);
    const Timing toMemory = timeInto(memory, false);
    const Timing waitingOnDisk = timeInto(disk, true);

    // The endgame in real time, paced like the game: a frame's work, then
    // the pause; undrawn, so that the frames come as often as in the game.
    waitForPointSaves(saves.writer);
    setEnvironment("HOME", disk.string().c_str());
    const double endgameSeconds = quick ? kEndgameSeconds / 5 : kEndgameSeconds;
    const std::uint64_t syncsBefore = saves.disk.syncs.load();
    const std::uint64_t writesBefore = pointSavesWritten(saves.writer);
    int scoringFrames = 0;
    const auto began = Clock::now();
    std::uint64_t ticks = SDL_GetTicks();
    std::uint64_t gameNow = now;
    while (microseconds(Clock::now() - began) < endgameSeconds * 1e6) {
        const std::uint64_t t = SDL_GetTicks();
        gameNow += t - ticks;  // the game's clock runs on from the warmed-up state
        ticks = t;
        if (updateFrame(g, saves, gameNow, kWinW, kWinH).scored) ++scoringFrames;
        SDL_Delay(kFrameDelayMs);
    }
    const double seconds = microseconds(Clock::now() - began) / 1e6;
    const double syncsPerSecond = static_cast<double>(saves.disk.syncs.load() - syncsBefore) / seconds;
    const double writesPerSecond = static_cast<double>(pointSavesWritten(saves.writer) - writesBefore) / seconds;
    waitForPointSaves(saves.writer);
    setEnvironment("HOME", oldHome.c_str());

    std::printf("\n| %-50s | %10s | %10s | %8s |\n", "saving: 100 kids at 6 upgrades", "median us", "p99 us",
                "scoring");
    std::printf("|%s|%s|%s|%s|\n", std::string(52, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(10, '-').c_str());
    row("busy frame's work, saves to a disk folder", toDisk);
    row("busy frame's work, saves to /dev/shm", toMemory);
    row("busy frame's work waiting for each save, disk", waitingOnDisk);
    std::printf("\n| %-50s | %34s |\n", "saving figures", "figure");
    std::printf("|%s|%s|\n", std::string(52, '-').c_str(), std::string(36, '-').c_str());
    figure("busy frame disk / /dev/shm (median)", toDisk.medianUs / toMemory.medianUs);
    figure("busy frame disk / /dev/shm (p99)", toDisk.p99Us / toMemory.p99Us);
    figure("waiting for each save / disk (median)", waitingOnDisk.medianUs / toDisk.medianUs);
    figure("endgame, 8 ms pauses, real time: seconds", seconds);
    figure("endgame: scoring frames per second", scoringFrames / seconds);
    figure("endgame: point saves written per second", writesPerSecond);
    figure("endgame: save fsyncs per second", syncsPerSecond);

    std::error_code ec;
    std::filesystem::remove_all(disk, ec);
    std::filesystem::remove_all(memory, ec);
}
