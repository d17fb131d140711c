// The save writer: when it may write, that it folds a stream of point saves
// into a few writes a second while the file follows the game closely, that
// waiting and stopping leave the newest counters on disk, and that its
// failure lines never mix with the main thread's. Needs only the save code
// and the C library, so it also runs under ThreadSanitizer on its own.
#include "platform/console.h"
#include "save/save_disk.h"
#include "save/save_format.h"
#include "save/save_writer.h"
#include "stderr_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ratio>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <random>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A fresh folder on the real disk for one test, removed afterwards.
class WriterFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::temp_directory_path() / ("pelterwick-writer-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override {
        stopSaveWriter(writer);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    SaveDisk disk;
    SaveWriter writer;
};

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The points of a save file, or -1 when there is no whole save.
int pointsOnDisk(const fs::path& p) {
    SaveData data;
    return parseSave(fromPlatformText(fileText(p)), data) == SaveParse::Ok ? data.points : -1;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

TEST(SaveWriterSchedule, WhenTheNextWriteMayStart) {
    struct Case {
        const char* what;
        std::uint64_t now, lastStart;
        bool wroteBefore, someoneWaits;
        std::uint64_t due;
    } cases[] = {
        {"first write: at once", 50, 0, false, false, 50},
        {"right after a write: the gap", 1010, 1000, true, false, 1000 + kMinPointSaveGapMs},
        {"one ms before the gap ends", 1199, 1000, true, false, 1200},
        {"the gap just over", 1200, 1000, true, false, 1200},
        {"long after: at once", 5000, 1000, true, false, 5000},
        {"someone waits: at once", 1010, 1000, true, true, 1010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextPointSaveAt(c.now, c.lastStart, c.wroteBefore, c.someoneWaits), c.due) << c.what;
}

// A frame loop's worth of point saves: one every 2 ms for over a second. The
// writer folds them into a few writes a second, the file follows the game by
// no more than a moment, and after waiting it holds the newest counters.
TEST_F(WriterFolder, FoldsAStreamOfSavesAndFollowsIt) {
    constexpr double kStreamMs = 1200;
    constexpr double kQueueEveryMs = 2;
    constexpr double kSampleEveryMs = 10;
    // Far above the gap plus a write, so that a busy machine does not fail
    // the test; a writer that waits for the end, or for a stop, is caught.
    constexpr double kMostLagMs = 1500;

    const fs::path path = dir / "save.dat";
    const std::uint64_t writtenBefore = pointSavesWritten(writer);
    std::vector<double> queuedAt;  // ms since start at which points = index + 1 was queued
    double worstLagMs = 0;
    const Clock::time_point start = Clock::now();
    double nextSample = 0;
    int points = 0;
    while (msSince(start) < kStreamMs) {
        ++points;
        queuedAt.push_back(msSince(start));
        queuePointSave(writer, disk, path, SaveData{points, points % 100, 7});
        if (msSince(start) >= nextSample) {
            nextSample += kSampleEveryMs;
            const int onDisk = pointsOnDisk(path);
            // Stale since the first save newer than the file was queued.
            const std::size_t firstNewer = onDisk < 0 ? 0 : static_cast<std::size_t>(onDisk);
            if (firstNewer < queuedAt.size())
                worstLagMs = std::max(worstLagMs, msSince(start) - queuedAt[firstNewer]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(kQueueEveryMs * 1000)));
    }
    const double streamMs = msSince(start);
    waitForPointSaves(writer);
    const std::uint64_t writes = pointSavesWritten(writer) - writtenBefore;

    EXPECT_EQ(fromPlatformText(fileText(path)), formatSave(SaveData{points, points % 100, 7}));
    EXPECT_GT(points, 100) << "the stream was busy";
    EXPECT_GE(writes, 3u) << "the file follows the game while it runs";
    EXPECT_LE(writes, 2 + static_cast<std::uint64_t>(streamMs / kMinPointSaveGapMs))
        << "at most one point save per gap, plus the one made while waiting";
    EXPECT_LT(worstLagMs, kMostLagMs);
    std::cout << points << " saves queued, " << writes << " written in " << streamMs << " ms; the file was "
              << worstLagMs << " ms behind at worst\n";
}

TEST_F(WriterFolder, WaitingAndStoppingLeaveTheNewestOnDisk) {
    const fs::path a = dir / "save.dat";
    const fs::path b = dir / "save-slot-2.dat";
    // Saves for two files, each folded to its newest, are all written by a wait.
    for (int i = 1; i <= 50; ++i) {
        queuePointSave(writer, disk, a, SaveData{i, 1, 2});
        queuePointSave(writer, disk, b, SaveData{1000 + i, 3, 4});
    }
    waitForPointSaves(writer);
    EXPECT_EQ(fromPlatformText(fileText(a)), formatSave(SaveData{50, 1, 2}));
    EXPECT_EQ(fromPlatformText(fileText(b)), formatSave(SaveData{1050, 3, 4}));

    // A save made right after the last write, inside its gap, is written by
    // the stop, and the writer starts again for the next one.
    queuePointSave(writer, disk, a, SaveData{60, 1, 2});
    stopSaveWriter(writer);
    EXPECT_EQ(fromPlatformText(fileText(a)), formatSave(SaveData{60, 1, 2}));
    queuePointSave(writer, disk, a, SaveData{61, 1, 2});
    waitForPointSaves(writer);
    EXPECT_EQ(fromPlatformText(fileText(a)), formatSave(SaveData{61, 1, 2}));
    stopSaveWriter(writer);
    stopSaveWriter(writer);  // a second stop does nothing
    EXPECT_EQ(fromPlatformText(fileText(a)), formatSave(SaveData{61, 1, 2}));
    EXPECT_FALSE(fs::exists(dir / "save.dat.tmp"));
}

// A stop writes what is queued at once, however long its gap still has to
// run: with the writer's clock standing still, the gap after the first write
// never ends, and only a stop that does not wait for it can finish.
TEST_F(WriterFolder, AStopWritesAtOnceWithoutWaitingOutTheGap) {
    constexpr auto kStopDeadline = std::chrono::seconds(20);  // a stop that waits for the gap never returns
    std::atomic<std::uint64_t> clockMs{1000};
    writer.clock = [&clockMs] { return clockMs.load(); };
    const fs::path path = dir / "save.dat";
    queuePointSave(writer, disk, path, SaveData{1, 0, 0});
    waitForPointSaves(writer);  // the first write, which starts the gap
    queuePointSave(writer, disk, path, SaveData{2, 0, 0});

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        stopSaveWriter(writer);
        stopped = true;
    });
    const Clock::time_point deadline = Clock::now() + kStopDeadline;
    while (!stopped && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool stoppedInTime = stopped;
    clockMs += kMinPointSaveGapMs;  // lets a stop that waited finish, so the test can end
    stopper.join();

    EXPECT_TRUE(stoppedInTime) << "the stop waited for the gap to end";
    EXPECT_EQ(fromPlatformText(fileText(path)), formatSave(SaveData{2, 0, 0}));
}

// The writer's failure lines and the main thread's lines go to the same
// stderr at the same time; every line must come out whole.
TEST_F(WriterFolder, FailureLinesNeverMixWithOtherLines) {
    constexpr int kRounds = 4;
    constexpr double kRoundMs = 260;  // longer than the gap: the writer writes mid-round
    const std::string mainLine = "a line of the main thread that is long enough to be cut in two";

    // A regular file where the save's directory belongs: every save fails.
    {
        std::ofstream(dir / "not-a-folder") << "x";
    }
    const fs::path path = dir / "not-a-folder" / "save.dat";

    const fs::path errFile = dir / "stderr.txt";
    StderrToFile toFile(errFile);
    ASSERT_TRUE(toFile.redirected());

    // The exact failure line, from one save made here.
    const bool savedHere = writeSaveFile(disk, path, SaveData{1, 1, 1});
    const std::uint64_t writtenBefore = pointSavesWritten(writer);
    for (int round = 0; round < kRounds; ++round) {
        queuePointSave(writer, disk, path, SaveData{round, 1, 1});
        const Clock::time_point start = Clock::now();
        // Each line written before the next: a burst faster than any
        // stream would have lines dropped, which is not what this is about.
        while (msSince(start) < kRoundMs) {
            writeLine(std::cerr, mainLine);
            drainStandardStreams();
        }
    }
    waitForPointSaves(writer);
    const std::uint64_t writes = pointSavesWritten(writer) - writtenBefore;
    std::cerr.flush();
    toFile.restore();

    EXPECT_FALSE(savedHere);
    std::istringstream lines(fileText(errFile));
    std::string first;
    ASSERT_TRUE(std::getline(lines, first));
    EXPECT_EQ(first.rfind("Save failed: ", 0), 0u) << first;
    int writerLines = 0, mainLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == first)
            ++writerLines;
        else if (line == mainLine)
            ++mainLines;
        else
            ADD_FAILURE() << "a mixed line: '" << line << "'";
    }
    EXPECT_EQ(static_cast<std::uint64_t>(writerLines), writes);
    EXPECT_GE(writerLines, 2) << "the writer wrote while the main thread did";
    EXPECT_GT(mainLines, 100);
}
