// The saves' file-system calls on POSIX systems (Linux, the BSDs): see
// platform.h. The only file of the saves that calls the system directly.
#if !defined(_WIN32)
#include "save/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// Never through a link, never waiting on a FIFO, never out of this process.
constexpr int kLockOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::atomic<std::uint64_t> gSyncCount{0};

std::string errnoText(int error) { return std::strerror(error); }

int syncCounted(int fd) {
    gSyncCount.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

// Makes a rename in dir durable. Best effort: the new file is in place
// already, so a failure here changes nothing anyone could act on.
void syncFolder(const std::filesystem::path& dir) {
    const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncCounted(fd);
    ::close(fd);
}

// Creates temp afresh: whatever stands at its name (a file of another owner,
// a link, an empty folder) is removed first, and the new file is created
// exclusively, never through a link. -1 with errno when that cannot be done.
int createFresh(const std::filesystem::path& temp) {
    if (::unlink(temp.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(temp.c_str());
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
}

// Reasons a file system gives for making no hard link where a rename would
// still work: no hard links at all, a folder, too many links already, a file
// that is not one's own under protected_hardlinks.
bool cannotLink(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
           error == ENOSYS;
}

NameChange nameChangeOf(int error) {
    if (error == 0) return {};
    if (error == EEXIST) return {NameOutcome::Taken, {}};
    if (error == ENOENT) return {NameOutcome::Missing, {}};
    return {NameOutcome::Failed, errnoText(error)};
}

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

FileIdentity fileIdentity(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return identityOf(st);
    FileIdentity unknown;
    unknown.exists = !(errno == ENOENT || errno == ENOTDIR);
    return unknown;
}

FileStart readFileStart(const std::filesystem::path& path, std::size_t maxBytes) {
    FileStart result;
    const auto failed = [&](int error) {
        result.kind = FileStartKind::Failed;
        result.reason = errnoText(error);
        return result;
    };
    const auto kindOf = [&](const struct stat& st) {
        result.kind = S_ISDIR(st.st_mode) ? FileStartKind::Directory : FileStartKind::NotRegular;
        return result;
    };

    // Look before opening: opening a FIFO waits for a writer, and opening a
    // device can have effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;  // Missing
        return failed(errno);
    }
    if (!S_ISREG(st.st_mode)) return kindOf(st);

    // O_NONBLOCK: should a FIFO have taken the file's place since the look,
    // the open still returns at once, and fstat below turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        return failed(errno);
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return kindOf(st);
    }

    // One byte more than is asked for tells whether the file goes on.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    result.kind = FileStartKind::Read;
    result.goesOn = got > maxBytes;
    text.resize(result.goesOn ? maxBytes : got);
    result.text = std::move(text);
    result.identity = identityOf(st);
    return result;
}

ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged) {
    staged = StagedFile{target, temp, false};
    const int fd = createFresh(temp);
    if (fd < 0) return {ReplaceStep::Open, errnoText(errno), {}};
    int error = writeAll(fd, contents) ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0 && syncCounted(fd) != 0) error = errno;
    struct stat st {};
    if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return {ReplaceStep::Write, errnoText(error), {}};
    }
    staged.pending = true;
    return {ReplaceStep::Done, {}, identityOf(st)};
}

ReplaceResult commitReplacement(StagedFile& staged) {
    if (!staged.pending) return {ReplaceStep::Rename, errnoText(ENOENT), {}};
    staged.pending = false;
    if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
        const int error = errno;
        ::unlink(staged.temp.c_str());
        return {ReplaceStep::Rename, errnoText(error), {}};
    }
    syncFolder(staged.target.parent_path());
    return {ReplaceStep::Done, {}, fileIdentity(staged.target)};
}

void discardReplacement(StagedFile& staged) {
    if (staged.pending) ::unlink(staged.temp.c_str());
    staged.pending = false;
}

ReplaceResult replaceFileAtomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                    std::string_view contents) {
    StagedFile staged;
    const ReplaceResult written = stageReplacement(target, temp, contents, staged);
    if (written.step != ReplaceStep::Done) return written;
    ReplaceResult renamed = commitReplacement(staged);
    if (renamed.step == ReplaceStep::Done) renamed.identity = written.identity;
    return renamed;
}

std::uint64_t replaceSyncCount() { return gSyncCount.load(std::memory_order_relaxed); }

NameChange addHardLink(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    // linkat without AT_SYMLINK_FOLLOW: a link gets a second name itself.
    if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, newName.c_str(), 0) == 0) return {};
    const int error = errno;
    if (cannotLink(error)) return {NameOutcome::Unsupported, errnoText(error)};
    return nameChangeOf(error);
}

NameChange renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return nameChangeOf(errno);
    // The file system cannot be asked not to replace: look first. The save
    // folder's lock keeps other games from taking the name meanwhile.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return {NameOutcome::Taken, {}};
    return nameChangeOf(::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
}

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

#endif
