// One save file on disk, by its path: the durable, atomic write, the bounded
// read, and what keeps a save from being overwritten that the game did not
// load or write itself (a file that failed to load, or one put there by
// another program). Safe to call from the save writer's thread and the main
// thread, though never for the same path at the same time.
#pragma once

#include "platform/files.h"
#include "save/save_format.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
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
    SaveData data;          // the values, on Ok only
    std::string reason;     // why the file could not be read, on Unreadable only
    FileIdentity identity;  // of the file read, on Ok, NotRecognized and Incomplete
};

// What the saves know of their files on disk, by the path's text: whether
// the file there failed to load and is still to be kept aside, the file a
// load or a save last found there, and the syncs to disk the saves made.
// One lock guards it, taken briefly by the main thread and the save writer's.
struct SaveDisk {
    std::mutex lock;
    std::set<std::string> guarded;              // paths whose file failed to load, not kept aside yet
    std::map<std::string, FileIdentity> files;  // the file last loaded or written through each path
    std::atomic<std::uint64_t> syncs{0};        // syncs to disk, two per save that gets that far
    // What puts a staged save in its file's place: the platform's rename.
    // A test stands in for the rare refusal no disk gives at will.
    ReplaceResult (*commit)(StagedFile& staged) = commitReplacement;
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
// (see guardSaveFile), or if what stands there is not the file last loaded
// or written through path (see rememberSaveFile), that file is first kept
// under the first free kept name (see keptPath): a hard link there, so that
// until the rename path holds the old file; where no hard link can be made,
// it is moved there. When it cannot be kept nothing is written. Creates the
// folders above path. A temporary file whose save failed is removed. Every
// problem is one whole line on stderr; returns true only when the new save
// is in place.
bool writeSaveFile(SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters);

// Marks the file at path as one that failed to load: the next write to path
// keeps it under a kept name before replacing it.
void guardSaveFile(SaveDisk& disk, const std::filesystem::path& path);

// Ends the guard of path: its file loaded, or nothing is there to keep.
void unguardSaveFile(SaveDisk& disk, const std::filesystem::path& path);

bool isSaveFileGuarded(SaveDisk& disk, const std::filesystem::path& path);

// Notes the file that a load through path has found (exists = false:
// nothing there): the one file a save through path may replace without
// keeping it first. A save notes the file it writes itself. Through a path
// never noted, a save expects to find nothing.
void rememberSaveFile(SaveDisk& disk, const std::filesystem::path& path, const FileIdentity& file);

// The kept names of a file that is kept aside: path + ".bad" for number 1,
// then path + ".bad.2", ".bad.3", ... A save never replaces anything that
// stands at a kept name.
std::filesystem::path keptPath(const std::filesystem::path& path, int number = 1);

// Keeps the entry at path aside under its first free kept name, never
// replacing anything there: by a hard link when keepAtPath is set (path
// holds it too until something is renamed over it), otherwise, or where no
// hard link can be made, by moving it there.
struct KeptEntry {
    enum How { Nothing, Linked, Moved, Failed } how = Nothing;  // Nothing: path was gone
    std::filesystem::path name;  // the kept name, unless Nothing
    std::string reason;          // the system's words, on Failed
};
KeptEntry keepAside(const std::filesystem::path& path, bool keepAtPath);
