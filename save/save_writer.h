// The save writer: one background thread that puts the frame loop's point
// saves on disk, so that no frame waits for the disk. It always writes the
// newest progress of a save file, folds saves that arrive while it is busy
// into one, and starts a point save at most every kMinPointSaveGapMs. Only
// this file knows about the thread; the rest of the game stays on one.
#pragma once

#include "save/save_disk.h"
#include "save/save_format.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Least time between the starts of two point saves: at most five writes a
// second, and a file never further behind the game than this plus one write.
inline constexpr std::uint64_t kMinPointSaveGapMs = 200;

// Milliseconds on a steady clock: the writer's, which a test may stand in for.
using WriterClock = std::function<std::uint64_t()>;
std::uint64_t steadyClockMs();

struct PendingSave {
    std::filesystem::path path;  // the save file
    SaveData counters;           // the newest progress for it
};

// The writer's state: one lock, one queue of the newest counters per save
// file, and two signals, one to the thread (work, hurry, stop) and one back
// to whoever waits for the queue to run dry. Stopped (its queue written) when
// it goes.
struct SaveWriter {
    std::mutex lock;
    std::condition_variable work;  // to the thread: a save queued, someone waits, or stop
    std::condition_variable done;  // to waiters: nothing queued and nothing being written
    std::vector<PendingSave> queue;  // at most one entry per file, oldest first
    bool writing = false;            // the thread is writing a save right now
    int waiters = 0;                 // callers inside waitForPointSaves
    bool stopping = false;           // the thread ends once the queue is empty
    bool wroteBefore = false;        // lastWriteStartMs holds a real time
    std::uint64_t lastWriteStartMs = 0;  // ms on clock
    std::uint64_t written = 0;           // point saves made
    WriterClock clock = steadyClockMs;
    std::thread thread;

    SaveWriter() = default;
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;
    ~SaveWriter();
};

// When the writer may start its next write, in ms on the same clock as nowMs:
// at once for its first write or when someone waits for it, otherwise
// kMinPointSaveGapMs after the start of its last write, never before nowMs.
std::uint64_t nextPointSaveAt(std::uint64_t nowMs, std::uint64_t lastWriteStartMs, bool wroteBefore,
                              bool someoneWaits);

// Hands the newest counters for the file at path to the writer and returns
// at once; they replace counters for that file that have not been written
// yet. Starts the writer's thread, which writes through disk, when it is not
// running.
void queuePointSave(SaveWriter& writer, SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters);

// Returns once every queued save has been written or has failed; saves that
// wait for their gap are written at once.
void waitForPointSaves(SaveWriter& writer);

// Writes what is queued, at once, then ends the writer's thread. Harmless
// when it is not running; a later queuePointSave starts it again.
void stopSaveWriter(SaveWriter& writer);

// Point saves the writer has made.
std::uint64_t pointSavesWritten(SaveWriter& writer);
