// One running game per save folder: an exclusive advisory lock (flock) on a
// lock file in the folder, taken at start-up before anything is loaded and
// held until the process ends, when the system releases it however the
// process ends. The lock file holds nothing and is never a save slot.
#pragma once

#include <filesystem>

inline constexpr const char* kLockFileName = "pelterwick.lock";

enum class LockOutcome {
    Held,           // this process holds the lock; fd stays open for it
    HeldElsewhere,  // another process holds it: a game already runs on the folder
    Unavailable,    // the folder cannot be made or its file system cannot lock
};

struct FolderLock {
    LockOutcome outcome = LockOutcome::Unavailable;
    int fd = -1;  // the lock file's descriptor on Held (never inherited by a
                  // program the process starts), -1 otherwise
};

// Takes the lock of folder without waiting, creating the folder (with the
// folders above it) and its lock file when they are missing. Prints nothing.
// Closing fd releases the lock; the game never does.
FolderLock lockFolder(const std::filesystem::path& folder);

// lockFolder of the save folder; a folder whose lock this process already
// holds is Held again with the same descriptor.
FolderLock lockSaveFolder();
