// The saves' file-system calls in the browser: see platform.h. Replaces
// platform_posix.cpp in the web build. The page's files live in its memory
// (emscripten's MEMFS), and the page mirrors every file under HOME in the
// browser's local storage, putting them back before the game starts
// (tools/web/pre.js): a replace is done once the storage holds the new file.
// The page's files have no hard links, no FIFOs and no disk to sync to, and
// each tab has files of its own, so no file can lock them: the page takes
// the browser's Web Lock for the game before the game starts, and a second
// tab never runs it. The save folder's lock is that one.
#include "save/platform.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr const char* kNoHardLinks = "the browser's files have no hard links";
constexpr const char* kStorageRefused = "the browser's storage refused it: ";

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

// Writes the files under HOME through to the browser's storage; empty when
// it holds them now, otherwise the browser's words for its refusal (a full
// quota, storage switched off).
std::string keepInBrowserStorage() {
    const int kept = EM_ASM_INT({ return Module['pelterwickPersist'] ? Module['pelterwickPersist']() : 1; });
    if (kept) return {};
    return kStorageRefused + std::string(emscripten_run_script_string("String(Module['pelterwickStorageError'])"));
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
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;  // Missing
        result.kind = FileStartKind::Failed;
        result.reason = errnoText(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.kind = S_ISDIR(st.st_mode) ? FileStartKind::Directory : FileStartKind::NotRegular;
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.kind = FileStartKind::Failed;
        result.reason = errnoText(errno);
        return result;
    }
    // One byte more than is asked for tells whether the file goes on.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.kind = FileStartKind::Failed;
            result.reason = errnoText(errno);
            ::close(fd);
            return result;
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
    // Whatever an earlier save left at the temporary name goes first.
    if (::unlink(temp.c_str()) != 0 && errno == EISDIR) ::rmdir(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return {ReplaceStep::Open, errnoText(errno), {}};
    int error = writeAll(fd, contents) ? 0 : (errno != 0 ? errno : EIO);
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
    const FileIdentity identity = fileIdentity(staged.target);
    const std::string refused = keepInBrowserStorage();
    if (!refused.empty()) return {ReplaceStep::Keep, refused, identity};
    return {ReplaceStep::Done, {}, identity};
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
    if (renamed.step == ReplaceStep::Done || renamed.step == ReplaceStep::Keep) renamed.identity = written.identity;
    return renamed;
}

std::uint64_t replaceSyncCount() { return 0; }  // nothing to sync: the storage is written through

NameChange addHardLink(const std::filesystem::path&, const std::filesystem::path&) {
    return {NameOutcome::Unsupported, kNoHardLinks};
}

NameChange renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The page's files run on the page's one thread: nothing can take the
    // name between the look and the rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return {NameOutcome::Taken, {}};
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    if (errno == ENOENT) return {NameOutcome::Missing, {}};
    return {NameOutcome::Failed, errnoText(errno)};
}

LockAttempt lockFolderItself(const std::filesystem::path&) { return {LockState::Held, kNoLock, {}}; }

LockAttempt lockFileAt(const std::filesystem::path&) { return {LockState::Held, kNoLock, {}}; }

void releaseLock(LockHandle) {}

