// One save file on disk. A save writes a temporary file beside the save,
// forces it to disk and renames it over the old one, so the file on disk is
// always a whole save, the previous one or the new one, even after a crash or
// a power cut. A read looks at no more than a small prefix and never waits
// on something that is not a regular file. A file that failed to load is
// kept under a name of its own, never overwritten, by the first save that
// would replace it; the save path holds it until the new save replaces it.
#include "save/save_disk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kKeptSuffix = ".bad";  // then ".bad.2", ".bad.3", ...
constexpr int kMostKeptNames = 100000;       // kept names tried before a save gives up
constexpr int kMostLinkHops = 40;            // links followed, as many as the system follows
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

constexpr const char* kOpenForWriteFailed = "Could not open save file for writing.";
constexpr const char* kFinishWriteFailed = "Could not finish writing save file.";
constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kMovedAside = "Moved the save file that failed to load aside to ";
constexpr const char* kNotRegular = "not a regular file";

std::atomic<std::uint64_t> gSyncCount{0};

// Paths whose file failed to load and has not been moved aside yet.
std::mutex gGuardLock;
std::set<std::string> gGuarded;

std::string errnoText(int error) { return std::strerror(error); }

int syncCounted(int fd) {
    gSyncCount.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

// Writes, syncs and closes the temporary file; false if any step failed.
// The descriptor is closed in every case.
bool finishTempFile(int fd, std::string_view text) {
    bool ok = writeAll(fd, text);
    ok = ok && syncCounted(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Makes the rename itself durable. Best effort: the new save is already in
// place, so a failure here changes nothing the player could act on.
void syncDirectory(const std::filesystem::path& dir) {
    const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncCounted(fd);
    ::close(fd);
}

// Creates the temporary file afresh: whatever an earlier run left at its name
// (a file of another owner, a link, an empty directory) is removed first,
// and the new file is created exclusively, never through a link. -1 when
// that cannot be done.
int createTempFile(const std::string& temp) {
    if (::unlink(temp.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(temp.c_str());
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
}

// Reasons a file system gives for making no hard link where a rename would
// still work: no hard links at all, a directory, too many links already, a
// file that is not the player's own under protected_hardlinks.
bool cannotLink(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
           error == ENOSYS;
}

// rename that never replaces what stands at to: EEXIST instead.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system cannot be asked not to replace: look first. The save
    // folder's lock keeps other games from taking the name meanwhile.
    struct stat st {};
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

struct Kept {
    enum How { Nothing, Linked, Moved, Failed } how = Nothing;
    std::filesystem::path name;  // the kept name, unless Nothing
    std::string reason;          // why it failed, on Failed
};

// Keeps the file that failed to load under the first free kept name, never
// replacing anything there: by a hard link, so that the file stays at its
// own name until the new save is renamed over it, or, where the file system
// makes no hard link, by moving it there. Nothing when the file is gone.
Kept keepRejected(const std::filesystem::path& file) {
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::filesystem::path name = keptPath(file, number);
        int error = ::link(file.c_str(), name.c_str()) == 0 ? 0 : errno;
        if (error == 0) return {Kept::Linked, name, {}};
        if (cannotLink(error)) {
            error = renameNoReplace(file.c_str(), name.c_str()) == 0 ? 0 : errno;
            if (error == 0) return {Kept::Moved, name, {}};
        }
        if (error == EEXIST) continue;   // taken: the next number
        if (error == ENOENT) return {};  // gone already: nothing to keep
        return {Kept::Failed, name, errnoText(error)};
    }
    return {Kept::Failed, keptPath(file, kMostKeptNames), "every kept name is taken"};
}

// The file a save at path replaces: path itself, or the file that the chain
// of symbolic links at path ends in, which need not exist yet. A loop, or a
// chain longer than the system follows, is replaced at path as a file is.
std::filesystem::path fileBehindLinks(const std::filesystem::path& path) {
    std::filesystem::path file = path;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) return file;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return path;
}

// A save's temporary file, removed again unless it became the save.
struct TempFile {
    std::string path;
    bool created = false;
    bool renamed = false;
    ~TempFile() {
        if (created && !renamed) ::unlink(path.c_str());
    }
};

bool writeSaveFileOrThrow(const std::filesystem::path& path, const SaveData& counters) {
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path file = fileBehindLinks(path);
    const std::string text = formatSave(counters);

    TempFile temp{file.string() + kTempSuffix};
    const int fd = createTempFile(temp.path);
    if (fd < 0) {
        writeLine(std::cerr, kOpenForWriteFailed);
        return false;
    }
    temp.created = true;
    if (!finishTempFile(fd, text)) {
        writeLine(std::cerr, kFinishWriteFailed);
        return false;
    }
    Kept kept;
    if (isSaveFileGuarded(path)) {
        kept = keepRejected(file);
        if (kept.how == Kept::Failed) {
            writeLine(std::cerr, kSaveFailedPrefix + std::string("could not move ") + file.string() + " aside to " +
                                     kept.name.string() + ": " + kept.reason +
                                     "; it is left as it was and nothing was saved");
            return false;
        }
        if (kept.how == Kept::Moved) {  // kept for good, whatever the rename does
            unguardSaveFile(path);
            writeLine(std::cerr, kMovedAside + kept.name.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp.path, file, ec);
    if (ec) {
        // The rejected file is still in its place; its second name was only ours.
        if (kept.how == Kept::Linked) ::unlink(kept.name.c_str());
        throw std::filesystem::filesystem_error("cannot rename", temp.path, file, ec);
    }
    temp.renamed = true;
    if (kept.how == Kept::Linked) writeLine(std::cerr, kMovedAside + kept.name.string());
    unguardSaveFile(path);
    syncDirectory(file.parent_path());
    return true;
}

}  // namespace

std::filesystem::path keptPath(const std::filesystem::path& path, int number) {
    std::string name = path.string();
    name += kKeptSuffix;
    if (number > 1) {
        name += '.';
        name += std::to_string(number);
    }
    return name;
}

void guardSaveFile(const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(gGuardLock);
    gGuarded.insert(path.string());
}

void unguardSaveFile(const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(gGuardLock);
    gGuarded.erase(path.string());
}

bool isSaveFileGuarded(const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(gGuardLock);
    return gGuarded.count(path.string()) != 0;
}

std::uint64_t saveSyncCount() { return gSyncCount.load(std::memory_order_relaxed); }

bool writeSaveFile(const std::filesystem::path& path, const SaveData& counters) {
    try {
        return writeSaveFileOrThrow(path, counters);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
        return false;
    }
}

SaveReadResult readSaveFile(const std::filesystem::path& path) {
    SaveReadResult result;
    const auto unreadable = [&](std::string reason) {
        result.outcome = SaveRead::Unreadable;
        result.reason = std::move(reason);
        return result;
    };

    // Look before opening: opening a FIFO waits for a writer, and opening a
    // device can have effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;  // Missing
        return unreadable(errnoText(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        result.outcome = SaveRead::NotRecognized;  // no line can be read from a directory
        return result;
    }
    if (!S_ISREG(st.st_mode)) return unreadable(kNotRegular);

    // O_NONBLOCK: should a FIFO have taken the file's place since the look,
    // the open still returns at once, and fstat below turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        return unreadable(errnoText(errno));
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(errnoText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            result.outcome = SaveRead::NotRecognized;
            return result;
        }
        return unreadable(kNotRegular);
    }

    // One byte more than is ever parsed tells whether the file goes on.
    std::string text(kMaxSaveReadBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return unreadable(errnoText(error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const bool goesOn = got > kMaxSaveReadBytes;
    text.resize(goesOn ? kMaxSaveReadBytes : got);

    switch (parseSave(text, result.data, goesOn)) {
    case SaveParse::Ok: result.outcome = SaveRead::Ok; break;
    case SaveParse::NotRecognized: result.outcome = SaveRead::NotRecognized; break;
    case SaveParse::Incomplete: result.outcome = SaveRead::Incomplete; break;
    }
    return result;
}
