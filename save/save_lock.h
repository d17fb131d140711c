// One running game per save folder: an exclusive advisory lock on the save
// folder itself, taken at start-up before anything is loaded and held until
// the process ends, when the system releases it however the process ends.
// Nothing that stands in the folder can switch it off. Where the file system
// does not lock folders (some network file systems only lock files open for
// writing), a lock file in the folder, pelterwick.lock, takes its place; an
// entry of another kind at that name is kept aside and a fresh file locked.
#pragma once

#include "platform/files.h"
#include "platform/lock.h"

#include <filesystem>
#include <string>

inline constexpr const char* kLockFileName = "pelterwick.lock";

enum class LockOutcome {
    Held,           // this process holds the lock; handle stays open for it
    HeldElsewhere,  // another process holds it: a game already runs on the folder
    Unavailable,    // the folder cannot be made or its file system cannot lock
};

struct FolderLock {
    LockOutcome outcome = LockOutcome::Unavailable;
    LockHandle handle = kNoLock;  // on Held (never inherited by a program the
                                  // process starts), kNoLock otherwise
    std::string reason;           // the system's words, on Unavailable
    std::filesystem::path folder; // the folder it is the lock of
    FileIdentity identity;        // that folder's, when the lock was taken: the folder it holds
};

// Takes the lock of folder without waiting, creating the folder (with the
// folders above it) when it is missing: the folder itself, or where its file
// system refuses that, its lock file (lockFolderThroughFile). Prints nothing
// but the line of an entry kept aside. Releasing handle releases the lock;
// the game never does.
FolderLock lockFolder(const std::filesystem::path& folder);

// The lock of a folder through its lock file, created when missing. Whatever
// else stands at its name (a folder, a link, a FIFO, a file this process may
// not lock) is moved aside under the first free kept name, with one line on
// stderr naming it, and a fresh lock file takes its place.
FolderLock lockFolderThroughFile(const std::filesystem::path& folder);

// lockFolder of the save folder, kept in held: the lock held there already
// for that folder is given again (a game started twice in one process, as
// the benchmark does), and one held for another folder is let go first.
// Where the folder cannot be locked, says once on stderr that the game runs
// unlocked.
FolderLock lockSaveFolder(FolderLock& held);

// Lets go of the lock held, if any.
void releaseFolderLock(FolderLock& held);
