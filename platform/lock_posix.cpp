// Locks on POSIX systems: flock on the folder itself or on a lock file. See
// lock.h.
#include "platform/lock.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr const char* kSystemLocks = "/proc/locks";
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

// Whether the system lists a lock held on the folder itself (Linux's
// /proc/locks: "id: FLOCK ADVISORY WRITE pid major:minor:inode start end",
// the device's numbers in hexadecimal). False where it keeps no such list.
bool heldOnTheSystem(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    std::ifstream locks(kSystemLocks);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        if (!(fields >> id >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino) return true;
    }
    return false;
}

}  // namespace

LockAttempt lockFolderItself(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return flockHeld(fd);
    const int error = errno;
    // A folder this process may not open (not readable for it) can still be
    // locked by a game that may: the lock file would not keep that one out.
    if ((error == EACCES || error == EPERM) && heldOnTheSystem(folder)) return {LockState::HeldElsewhere, kNoLock, {}};
    return {LockState::Refused, kNoLock, errnoText(error)};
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
