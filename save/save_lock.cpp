// The save folder's lock: the folder itself where its file system locks
// folders, its lock file where it does not.
#include "save/save_lock.h"

#include "platform/console.h"
#include "save/kept_files.h"
#include "save/save_path.h"

#include <exception>
#include <iostream>
#include <system_error>

namespace {

// Strays at the lock file's name moved aside before the fallback gives up:
// a new one would have to appear each time for this to run out.
constexpr int kMostStrayKeeps = 3;
constexpr const char* kStrayMovedAside = "Moved what stood at the save folder's lock file aside to ";
constexpr const char* kRunsUnlocked = "The save folder cannot be locked, so the game runs unlocked: ";

// Shared by the folder lock and the lock file. NotAFile and Refused both end as Unavailable with
// the attempt's reason; folder and identity stay empty here for lockFolder to fill in.
FolderLock outcomeOf(const LockAttempt& attempt) {
    switch (attempt.state) {
    case LockState::Held: return {LockOutcome::Held, attempt.handle, {}, {}, {}};
    case LockState::HeldElsewhere: return {LockOutcome::HeldElsewhere, kNoLock, {}, {}, {}};
    case LockState::NotAFile: break;
    case LockState::Refused: break;
    }
    return {LockOutcome::Unavailable, kNoLock, attempt.reason, {}, {}};
}

}  // namespace

FolderLock lockFolderThroughFile(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kLockFileName;
    // Each pass tries the lock before moving anything, so with a limit of 3 there are at most four
    // attempts and three moves: a stray met on the fourth attempt ends the loop.
    for (int keeps = 0;; ++keeps) {
        const LockAttempt attempt = lockFileAt(file);
        if (attempt.state != LockState::NotAFile) return outcomeOf(attempt);
        if (keeps == kMostStrayKeeps) return {LockOutcome::Unavailable, kNoLock, file.string() + " keeps being replaced", {}, {}};
        const KeptEntry kept = keepAside(file, false);
        if (kept.how == KeptEntry::Failed)
            return {LockOutcome::Unavailable, kNoLock, "cannot move " + file.string() + " aside: " + kept.reason, {}, {}};
        // An outcome that is neither Failed nor Moved goes round again without a line, but still
        // counts towards the limit.
        if (kept.how == KeptEntry::Moved) writeLine(std::cerr, kStrayMovedAside + kept.name.string());
    }
}

FolderLock lockFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {LockOutcome::Unavailable, kNoLock, folder.string() + ": " + ec.message(), folder, {}};
    const LockAttempt itself = lockFolderItself(folder);
    FolderLock lock;
    // Only a refusal leads to the lock file. HeldElsewhere must stop here, or this process could
    // lock the file while another game holds the folder.
    if (itself.state != LockState::Refused) {
        lock = outcomeOf(itself);
    } else {
        lock = lockFolderThroughFile(folder);
        if (lock.outcome == LockOutcome::Unavailable)
            lock.reason = folder.string() + ": " + itself.reason + "; " + lock.reason;
    }
    // Set for both branches, since neither fills it in; lockSaveFolder compares it to recognise a
    // lock it already has.
    lock.folder = folder;
    if (lock.outcome == LockOutcome::Held) lock.identity = fileIdentity(folder);
    return lock;
}

FolderLock lockSaveFolder(FolderLock& held) {
    FolderLock lock;
    try {
        const std::filesystem::path folder = getSaveFolder();
        // The copy returned shares its handle with held, so the handle must be released through
        // one of them only.
        if (held.outcome == LockOutcome::Held && held.folder == folder) return held;
        releaseFolderLock(held);
        lock = lockFolder(folder);
        // HeldElsewhere and Unavailable leave held empty, as the release above reset it.
        if (lock.outcome == LockOutcome::Held) held = lock;
    } catch (const std::exception& e) {
        lock = {LockOutcome::Unavailable, kNoLock, e.what(), {}, {}};  // the folder's path cannot be made
    }
    if (lock.outcome == LockOutcome::Unavailable) writeLine(std::cerr, kRunsUnlocked + lock.reason);
    return lock;
}

void releaseFolderLock(FolderLock& held) {
    if (held.outcome == LockOutcome::Held) releaseLock(held.handle);
    // The reset makes a second call do nothing, so the handle is not released twice.
    held = FolderLock{};
}
