// The save folder's lock. A lock file rather than the folder itself: some
// network file systems only lock files open for writing.
#include "save/save_lock.h"

#include "save/save_path.h"

#include <cerrno>
#include <exception>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr mode_t kLockFileMode = 0666;  // narrowed by the umask
// Never through a link, never waiting on a FIFO, never out of this process.
constexpr int kLockOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens the lock file, creating it when it is missing; a lock file the
// player may only read (a read-only folder) is locked all the same.
int openLockFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kLockOpenFlags, kLockFileMode);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
    return ::open(file.c_str(), O_RDONLY | kLockOpenFlags);
}

}  // namespace

FolderLock lockFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {};
    const int fd = openLockFile(folder / kLockFileName);
    if (fd < 0) return {};
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {LockOutcome::Held, fd};
    const int error = errno;
    ::close(fd);
    // Anything but "someone holds it" (ENOLCK, EOPNOTSUPP, ...) means the file
    // system cannot lock: the game then runs without.
    if (error == EWOULDBLOCK) return {LockOutcome::HeldElsewhere, -1};
    return {};
}

FolderLock lockSaveFolder() {
    // A process that starts the game again (the benchmark does) finds the
    // lock it took the first time still its own.
    static std::map<std::filesystem::path, FolderLock> held;
    try {
        const std::filesystem::path folder = getSaveFolder();
        if (const auto it = held.find(folder); it != held.end()) return it->second;
        const FolderLock lock = lockFolder(folder);
        if (lock.outcome == LockOutcome::Held) held[folder] = lock;
        return lock;
    } catch (const std::exception&) {
        return {};  // the folder's path cannot be made: no folder to lock
    }
}
