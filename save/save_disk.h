// One save file on disk, by its path: the durable, atomic write, the bounded
// read, and what keeps a save from being overwritten that the game did not
// load or write itself (a file that failed to load, or one put there by
// another program). Safe to call from the save writer's thread and the main
// thread, though never for the same path at the same time.
#pragma once

#include "platform/files.h"
#include "save/kept_files.h"
#include "save/save_format.h"
#include "save/save_lock.h"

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

// How long the game's last save waits for another program (an antivirus, a
// sync client) to let go of the save file: the last chance to keep the
// run's points is worth a few seconds of the closing window.
inline constexpr int kLastSaveHolderPatienceMs = 3000;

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

// Why the last save of a file is not on disk, as the player is told.
enum class SaveProblem {
    None,         // it is
    DiskFull,     // the disk (or the quota) is full
    ReadOnly,     // the folder or the file may not be written
    InUse,        // another program holds the file
    AnotherGame,  // another game holds the save folder now
    ThisRunOnly,  // in place, but the storage that keeps it for later runs refused it (the browser's)
    NotWritten,   // any other reason, said on stderr
};

// The few words the HUD says after "NOT SAVED: "; empty for None.
std::string_view saveProblemText(SaveProblem problem);

// What the saves know of their files on disk, by the path's text: whether
// the file there failed to load and is still to be kept aside, the file a
// load or a save last found there, why the last save there failed, the save
// folder's lock, and the syncs to disk the saves made. One lock guards it,
// taken briefly by the main thread and the save writer's.
struct SaveDisk {
    std::mutex lock;
    std::set<std::string> guarded;              // paths whose file failed to load, not kept aside yet
    std::map<std::string, FileIdentity> files;  // the file last loaded or written through each path
    std::map<std::string, SaveProblem> problems;  // why the last save through each path is not on disk
    FolderLock folderLock;                      // the lock of the folder the saves go into
    bool saidAnotherGame = false;               // the line that another game holds the folder was written
    std::atomic<std::uint64_t> syncs{0};        // syncs to disk, two per save that gets that far
    std::atomic<int> holderPatienceMs{kHolderPatienceMs};  // how long a rename waits for a program holding the save
    // What puts a staged save in its file's place: the platform's rename.
    // A test stands in for the rare refusal no disk gives at will.
    ReplaceResult (*commit)(StagedFile& staged) = commitReplacement;
};

// Reads the save file at path without ever blocking: a FIFO, a device or a
// socket is Unreadable without being opened for reading, and at most
// kMaxSaveReadBytes of a regular file are read. Prints nothing.
SaveReadResult readSaveFile(const std::filesystem::path& path);

// Writes the counters to path: a temporary file created afresh beside the
// file the save replaces, written, synced, then renamed over that file, and
// its folder synced. Creates the folders above path, and first makes sure
// that the folder is the one whose lock the game holds (see
// folderLockForSave).
//
// In the save folder the file is path itself, its temporary file path +
// ".tmp" (whatever stands at that name is removed first). If path is
// guarded (see guardSaveFile), or if what stands there is not the file last
// loaded or written through path (see rememberSaveFile), that file is first
// kept under the first free kept name (see keptPath): a hard link there, so
// that until the rename path holds the old file; where no hard link can be
// made, it is moved there. When it cannot be kept nothing is written.
//
// When path is a symbolic link, the save goes through it only to a regular
// file that holds a save the game loaded or wrote there, or where nothing
// stands yet (in a folder that is there), so that the link stays a link; a
// file there that reads as a save the game did not load or write is kept
// beside itself first. Its temporary file is created exclusively under a
// name of the game's own, and nothing else beside the link's target is
// ever opened, changed or removed. Anything else at the end of the link (a
// device, a FIFO, a folder, a file that is no save of this game) is left as
// it is: the link itself is kept aside like any file the game did not
// write, with one line that says so, and the save goes into the save folder.
//
// A temporary file whose save failed is removed. Every problem is one whole
// line on stderr and is noted for path (saveProblemOf); returns true only
// when the new save is in place.
bool writeSaveFile(SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters);

// Why the last save through path is not on disk; None after one that is.
SaveProblem saveProblemOf(SaveDisk& disk, const std::filesystem::path& path);

// Whether the last save through any path is not on disk.
bool anySaveProblem(SaveDisk& disk);

// Whether a save may go into folder, at the moment of the save: the path
// still leads to the folder whose lock the game holds, or the lock of the
// folder that stands there now (moved, deleted, replaced, restored) could be
// taken. When another game holds that one, says so once on stderr and
// returns AnotherGame: the game saves nothing into a folder another game
// plays on. None where the game runs without a lock.
SaveProblem folderLockForSave(SaveDisk& disk, const std::filesystem::path& folder);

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
