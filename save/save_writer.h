// The save writer: one background thread that puts the frame loop's point
// saves on disk, so that no frame waits for the disk. It always writes the
// newest progress of a save file, folds saves that arrive while it is busy
// into one, and starts a point save at most every kMinPointSaveGapMs. Only
// this file knows about the thread; the rest of the game stays on one.
#pragma once

#include "save/save_format.h"

#include <cstdint>
#include <filesystem>

// Least time between the starts of two point saves: at most five writes a
// second, and a file never further behind the game than this plus one write.
inline constexpr std::uint64_t kMinPointSaveGapMs = 200;

// When the writer may start its next write, in ms on the same clock as nowMs:
// at once for its first write or when someone waits for it, otherwise
// kMinPointSaveGapMs after the start of its last write, never before nowMs.
std::uint64_t nextPointSaveAt(std::uint64_t nowMs, std::uint64_t lastWriteStartMs, bool wroteBefore,
                              bool someoneWaits);

// Hands the newest counters for the file at path to the writer and returns
// at once; they replace counters for that file that have not been written
// yet. Starts the writer's thread when it is not running.
void queuePointSave(const std::filesystem::path& path, const SaveData& counters);

// Returns once every queued save has been written or has failed; saves that
// wait for their gap are written at once.
void waitForPointSaves();

// Writes what is queued, then ends the writer's thread. Harmless when it is
// not running; a later queuePointSave starts it again.
void stopSaveWriter();

// Point saves the writer has made since the process started.
std::uint64_t pointSavesWritten();
