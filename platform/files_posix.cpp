// Files and folders on POSIX systems (Linux, the BSDs) and in the web page,
// whose files emscripten gives the same calls: see files.h. What keeps a
// written file differs between the two and lives in storage_posix.cpp and
// storage_web.cpp.
#include "platform/files.h"
#include "platform/files_parts.h"
#include "platform/storage.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

std::string errnoText(int error) { return std::strerror(error); }

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

// Creates temp afresh, exclusively and never through a link; with Reuse
// whatever stands at its name (a file of another owner, a link, an empty
// folder) is removed first. -1 with errno when that cannot be done.
int createFresh(const std::filesystem::path& temp, TempName name) {
    if (name == TempName::Reuse && ::unlink(temp.c_str()) != 0 && (errno == EISDIR || errno == EPERM))
        ::rmdir(temp.c_str());
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
}

FileTrouble troubleOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileTrouble::Full;
    case EROFS:
    case EACCES:
    case EPERM: return FileTrouble::ReadOnly;
    case EEXIST: return FileTrouble::Taken;
    default: return FileTrouble::Other;
    }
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
    const auto failed = [](int error) { return failedStart(errnoText(error)); };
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
    const bool read = readStartWith(
        [fd](char* data, std::size_t size) {
            ssize_t n = 0;
            do {
                n = ::read(fd, data, size);
            } while (n < 0 && errno == EINTR);
            return static_cast<std::ptrdiff_t>(n);
        },
        maxBytes, result);
    const int error = errno;
    ::close(fd);
    if (!read) return failed(error);
    result.identity = identityOf(st);
    return result;
}

ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged, TempName name) {
    staged = StagedFile{target, temp, false, staged.holderPatienceMs};
    const int fd = createFresh(temp, name);
    if (fd < 0) return {ReplaceStep::Open, errnoText(errno), {}, 0, troubleOf(errno)};
    int syncs = 0;
    int error = writeAll(fd, contents) ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0 && syncDescriptor(fd, syncs) != 0) error = errno;
    struct stat st {};
    if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return endStage(staged, {ReplaceStep::Write, errnoText(error), {}, syncs, troubleOf(error)});
    return endStage(staged, {ReplaceStep::Done, {}, identityOf(st), syncs});
}

ReplaceResult commitReplacement(StagedFile& staged) {
    if (!takePending(staged)) return {ReplaceStep::Rename, errnoText(ENOENT), {}, 0, FileTrouble::Other};
    if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
        const int error = errno;
        removeFile(staged.temp);
        return {ReplaceStep::Rename, errnoText(error), {}, 0, troubleOf(error)};
    }
    int syncs = 0;
    syncFolder(staged.target.parent_path(), syncs);
    const FileIdentity identity = fileIdentity(staged.target);
    const std::string refused = keepForLaterRuns();
    if (!refused.empty()) return {ReplaceStep::Keep, refused, identity, syncs};
    return {ReplaceStep::Done, {}, identity, syncs};
}

void removeFile(const std::filesystem::path& path) { ::unlink(path.c_str()); }

int renameLookingFirst(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

NameChange addHardLink(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    const int error = linkEntry(existing, newName);
    if (cannotLink(error)) return {NameOutcome::Unsupported, errnoText(error)};
    return nameChangeOf(error);
}

NameChange renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int error = renameRefusingTaken(from, to);
    if (error != EINVAL && error != ENOSYS) return nameChangeOf(error);
    return nameChangeOf(renameLookingFirst(from, to));
}

bool writeAll(int fd, std::string_view text) {
    return writeAllWith([fd](const char* data, std::size_t size) { return ::write(fd, data, size); }, text);
}

std::string toPlatformText(std::string_view text) { return std::string(text); }

std::string fromPlatformText(std::string_view bytes) { return std::string(bytes); }
