// One save file on disk. A save writes a temporary file beside the save,
// forces it to disk and renames it over the old one, so the file on disk is
// always a whole save, the previous one or the new one, even after a crash or
// a power cut. A read looks at no more than a small prefix and never waits
// on something that is not a regular file. A file that failed to load is
// moved aside, not overwritten, by the first save that would replace it.
#include "save/save_disk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kMovedAsideSuffix = ".bad";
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

// Writes all of text to fd, going on after short writes and interruptions.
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

// Moves a guarded save aside, replacing an older moved-aside entry of any
// kind. True when nothing is left at path to overwrite; otherwise reason
// says why the move failed.
bool moveAside(const std::filesystem::path& path, std::string& reason) {
    const std::filesystem::path aside = movedAsidePath(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        int error = errno;
        if (error == ENOENT) return true;  // gone already: nothing to keep
        if (error == EISDIR || error == ENOTDIR || error == ENOTEMPTY || error == EEXIST) {
            // The older entry is of another kind or a full directory.
            std::error_code ec;
            std::filesystem::remove_all(aside, ec);
            error = ::rename(path.c_str(), aside.c_str()) == 0 ? 0 : errno;
        }
        if (error != 0) {
            reason = errnoText(error);
            return false;
        }
    }
    writeLine(std::cerr, kMovedAside + aside.string());
    return true;
}

bool writeSaveFileOrThrow(const std::filesystem::path& target, const SaveData& counters) {
    std::filesystem::create_directories(target.parent_path());
    const std::string temp = target.string() + kTempSuffix;
    const std::string text = formatSave(counters.points, counters.helperCount, counters.speedUpgrades);

    const int fd = createTempFile(temp);
    if (fd < 0) {
        writeLine(std::cerr, kOpenForWriteFailed);
        return false;
    }
    if (!finishTempFile(fd, text)) {
        writeLine(std::cerr, kFinishWriteFailed);
        return false;
    }
    if (isSaveFileGuarded(target)) {
        std::string reason;
        if (!moveAside(target, reason)) {
            ::unlink(temp.c_str());
            writeLine(std::cerr, kSaveFailedPrefix + std::string("could not move ") + target.string() +
                                     " aside to " + movedAsidePath(target).string() + ": " + reason +
                                     "; it is left as it was and nothing was saved");
            return false;
        }
        unguardSaveFile(target);
    }
    std::filesystem::rename(temp, target);
    syncDirectory(target.parent_path());
    return true;
}

}  // namespace

void writeLine(std::ostream& stream, const std::string& text) { stream << text + "\n"; }

std::filesystem::path movedAsidePath(const std::filesystem::path& path) {
    return std::filesystem::path(path.string() + kMovedAsideSuffix);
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
