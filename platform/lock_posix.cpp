// Locks on POSIX systems: flock on the folder itself or on a lock file. See
// lock.h.
#include "platform/lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// Never through a link, never waiting on a FIFO, never out of this process.
constexpr int kLockOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::string errnoText(int error) { return std::strerror(error); }

LockAttempt flockHeld(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {LockState::Held, fd, {}};
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return {LockState::HeldElsewhere, kNoLock, {}};
    return {LockState::Refused, kNoLock, errnoText(error)};
}

}  // namespace

LockAttempt lockFolderItself(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {LockState::Refused, kNoLock, errnoText(errno)};
    return flockHeld(fd);
}

LockAttempt lockFileAt(const std::filesystem::path& file) {
    bool readOnly = false;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kLockOpenFlags, kNewFileMode);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A lock file one may only read (a read-only folder) may lock all the same.
        readOnly = true;
        fd = ::open(file.c_str(), O_RDONLY | kLockOpenFlags);
    }
    if (fd < 0) {
        // A link (O_NOFOLLOW), a folder, a socket: the name is taken.
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EMLINK) return {LockState::NotAFile, kNoLock, {}};
        return {LockState::Refused, kNoLock, errnoText(errno)};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {LockState::NotAFile, kNoLock, {}};
    }
    LockAttempt attempt = flockHeld(fd);
    // Some file systems lock only files open for writing: one this process
    // cannot open so is no lock file for it.
    if (attempt.state == LockState::Refused && readOnly) attempt.state = LockState::NotAFile;
    return attempt;
}

void releaseLock(LockHandle handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
}
