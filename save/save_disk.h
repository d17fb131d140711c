// One save file on disk, by its path: the durable, atomic write, the bounded
// read, and the guard that keeps a file which failed to load from being
// overwritten. Safe to call from the save writer's thread and the main
// thread, though never for the same path at the same time.
#pragma once

#include "save/console.h"
#include "save/save_format.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <iosfwd>
#include <string>

// The most of a save file that is ever read: plenty for the tag and three
// numbers with any sensible white space between them. A real save is about
// forty bytes; whatever lies beyond this is never looked at.
inline constexpr std::size_t kMaxSaveReadBytes = 4096;

enum class SaveRead {
    Missing,        // nothing at the path: a fresh start
    Unreadable,     // something is there but cannot be read; reason says why
    NotRecognized,  // no first line (empty file, a directory) or a wrong tag
    Incomplete,     // the tag, but not three numbers within the bounded read
    Ok,             // data holds the loaded values
};

struct SaveReadResult {
    SaveRead outcome = SaveRead::Missing;
    SaveData data;       // the values, on Ok only
    std::string reason;  // why the file could not be read, on Unreadable only
};

// Reads the save file at path without ever blocking: a FIFO, a device or a
// socket is Unreadable without being opened for reading, and at most
// kMaxSaveReadBytes of a regular file are read. Prints nothing.
SaveReadResult readSaveFile(const std::filesystem::path& path);

// Writes the counters to path: a temporary file created afresh beside the
// file the save replaces (whatever stood at the temporary file's name is
// removed first), written, synced, then renamed over that file, and its
// folder synced. The file the save replaces is path itself or, when path is
// a symbolic link, the file the link leads to (created when missing, as long
// as its folder is there), so that the link stays a link. If path is guarded
// (see guardSaveFile), that file is first kept under the first free kept
// name (see keptPath): a hard link there, so that until the rename path
// holds the old file; where no hard link can be made, it is moved there.
// When it cannot be kept nothing is written. Creates the folders above path.
// A temporary file whose save failed is removed. Every problem is one whole
// line on stderr; returns true only when the new save is in place.
bool writeSaveFile(const std::filesystem::path& path, const SaveData& counters);

// Marks the file at path as one that failed to load: the next write to path
// keeps it under a kept name before replacing it.
void guardSaveFile(const std::filesystem::path& path);

// Ends the guard of path: its file loaded, or nothing is there to keep.
void unguardSaveFile(const std::filesystem::path& path);

bool isSaveFileGuarded(const std::filesystem::path& path);

// The kept names of a file that failed to load, in the order they are
// tried: path + ".bad" for number 1, then path + ".bad.2", ".bad.3", ... A
// save never replaces anything that stands at a kept name.
std::filesystem::path keptPath(const std::filesystem::path& path, int number = 1);

// How many fsync calls saves have made since the process started: two per
// save that gets that far, one for the file and one for its directory.
std::uint64_t saveSyncCount();

// Writes all of text to fd, going on after short writes and interruptions;
// false on the first write that fails.
bool writeAll(int fd, std::string_view text);
