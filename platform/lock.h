// Locks that keep a second game off a save folder: on the folder itself
// where the system locks folders, on a lock file in it where it does not.
// Held until released or until the process ends, however it ends; never
// inherited by a program the process starts.
//
// lock_posix.cpp (flock), lock_windows.cpp (LockFileEx) and lock_web.cpp
// (the page's own lock, taken before the game starts) implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

enum class LockState {
    Held,           // this process holds it; handle keeps it
    HeldElsewhere,  // another process holds it
    NotAFile,       // (lockFileAt) the name is taken by something that is no lock file
    Refused,        // the file system does not lock it; reason says why
};

using LockHandle = std::intptr_t;
inline constexpr LockHandle kNoLock = -1;

struct LockAttempt {
    LockState state = LockState::Refused;
    LockHandle handle = kNoLock;  // on Held
    std::string reason;           // the system's words, on Refused
};

// Takes an exclusive lock on the folder itself, without waiting.
LockAttempt lockFolderItself(const std::filesystem::path& folder);

// Takes an exclusive lock on the regular file at file, without waiting,
// creating it when nothing is there. Never opens through a link nor waits on
// a FIFO: anything at the name but a regular file it may lock is NotAFile.
LockAttempt lockFileAt(const std::filesystem::path& file);

// Lets go of a lock taken here.
void releaseLock(LockHandle handle);
