// The saves' file-system calls on Windows: see platform.h. The only file of
// the saves that calls the system directly there. Paths go to the system as
// the wide strings std::filesystem keeps them in; the system's reasons come
// back in UTF-8.
#if defined(_WIN32)
#include "save/platform.h"
#include "save/platform_windows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>
#include <winternl.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The lock file may be read and written by others (a second game opens it to
// try its lock), never deleted or renamed while a game holds it.
constexpr DWORD kLockShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A replace the system refuses for a moment (a virus scanner or an indexer
// holds the target open) is tried again, this often, this far apart.
constexpr int kReplaceTries = 10;
constexpr auto kReplaceRetryGap = std::chrono::milliseconds(20);
constexpr std::uint64_t kTicksPerSecond = 10000000;          // FILETIME counts 100 ns
constexpr std::uint64_t kEpochGapSeconds = 11644473600ULL;  // from 1601 to 1970
// NtQueryInformationFile's answer when the room given holds all but a long name.
constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005L);
constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::atomic<std::uint64_t> gSyncCount{0};
// Every move of a file goes through it (see platform_windows.h).
std::atomic<MoveFileCall> gMoveFile{systemMoveFile};

BOOL moveFile(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    return gMoveFile.load(std::memory_order_relaxed)(from.c_str(), to.c_str(), flags);
}

std::string utf8Of(const wchar_t* text, int length) {
    if (length == 0) return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The system's words for an error, on one line.
std::string errorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8Of(buffer, static_cast<int>(length)) : std::string{};
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == kLf || text.back() == kCr || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

bool isTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// What the system knows of an open file, as GetFileInformationByHandle
// gives it, in one question (NtQueryInformationFile, FileAllInformation),
// but for its volume's serial number, which is left 0: asking for that
// makes Wine ask its mount manager, another process, every time (three
// times a save, most of what a save cost the game under Wine), and the
// files the game compares are those of one path, on one volume.
BOOL lookAt(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    struct {
        FILE_ALL_INFORMATION all;
        wchar_t name[MAX_PATH];  // room for the file's name, which the question also answers
    } facts{};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtQueryInformationFile(file, &io, &facts, sizeof facts, FileAllInformation);
    // A name longer than the room given still leaves everything else filled in.
    if (status < 0 && status != kBufferOverflow) {
        ::SetLastError(::RtlNtStatusToDosError(status));
        return FALSE;
    }
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = facts.all.BasicInformation.FileAttributes;
    info->ftLastWriteTime.dwLowDateTime = facts.all.BasicInformation.LastWriteTime.LowPart;
    info->ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(facts.all.BasicInformation.LastWriteTime.HighPart);
    info->nFileSizeLow = facts.all.StandardInformation.EndOfFile.LowPart;
    info->nFileSizeHigh = static_cast<DWORD>(facts.all.StandardInformation.EndOfFile.HighPart);
    info->nFileIndexLow = facts.all.InternalInformation.IndexNumber.LowPart;
    info->nFileIndexHigh = static_cast<DWORD>(facts.all.InternalInformation.IndexNumber.HighPart);
    info->nNumberOfLinks = facts.all.StandardInformation.NumberOfLinks;
    return TRUE;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity id;
    id.exists = true;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    id.modifiedNs = (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kEpochGapSeconds * kTicksPerSecond)) * 100;
    return id;
}

// A handle that closes itself.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    BOOL close() {
        BOOL done = TRUE;
        if (ok()) done = ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        return done;
    }
};

// Opens what the path leads to, to look at it only (folders too).
HANDLE openToLookAt(const std::filesystem::path& path) {
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Removes whatever an earlier run left at temp: a file, a link, an empty folder.
void clearName(const std::filesystem::path& temp) {
    const DWORD attributes = ::GetFileAttributesW(temp.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(temp.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        ::RemoveDirectoryW(temp.c_str());
    else
        ::DeleteFileW(temp.c_str());
}

bool flushCounted(HANDLE h) {
    gSyncCount.fetch_add(1, std::memory_order_relaxed);
    return ::FlushFileBuffers(h) != 0;
}

NameChange nameChangeOf(DWORD error) {
    if (isTaken(error)) return {NameOutcome::Taken, {}};
    if (isMissing(error)) return {NameOutcome::Missing, {}};
    return {NameOutcome::Failed, errorText(error)};
}

// Reasons for making no hard link where a copy may still be made: a file
// system without them (FAT, some network shares), another volume, too many
// links already, a folder.
bool cannotLink(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE ||
           error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER;
}

// A copy of the file at existing under newName, on disk before it counts:
// the second name where no link can be made.
NameChange copyBeside(const std::filesystem::path& existing, const std::filesystem::path& newName, DWORD linkError) {
    if (!::CopyFileExW(existing.c_str(), newName.c_str(), nullptr, nullptr, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
        const DWORD error = ::GetLastError();
        if (isTaken(error)) return {NameOutcome::Taken, {}};
        if (isMissing(error)) return {NameOutcome::Missing, {}};
        return {NameOutcome::Unsupported, errorText(linkError)};
    }
    Handle copy(::CreateFileW(newName.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (copy.ok() && flushCounted(copy.h)) return {};
    const DWORD error = ::GetLastError();
    copy.close();
    ::DeleteFileW(newName.c_str());
    return {NameOutcome::Failed, errorText(error)};
}

LockAttempt lockHeld(Handle& file) {
    OVERLAPPED at{};
    if (::LockFileEx(file.h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const LockHandle handle = reinterpret_cast<LockHandle>(file.h);
        file.h = INVALID_HANDLE_VALUE;  // kept open for the lock
        return {LockState::Held, handle, {}};
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return {LockState::HeldElsewhere, kNoLock, {}};
    return {LockState::Refused, kNoLock, errorText(error)};
}

std::wstring wideOf(std::string_view text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

}  // namespace

int systemMoveFile(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    return ::MoveFileExW(from, to, flags);
}

MoveFileCall useMoveFileCall(MoveFileCall call) { return gMoveFile.exchange(call, std::memory_order_relaxed); }

FileIdentity fileIdentity(const std::filesystem::path& path) {
    Handle file(openToLookAt(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.ok() && lookAt(file.h, &info)) return identityOf(info);
    FileIdentity unknown;
    unknown.exists = file.ok() || !isMissing(::GetLastError());
    return unknown;
}

FileStart readFileStart(const std::filesystem::path& path, std::size_t maxBytes) {
    FileStart result;
    const auto failed = [&](DWORD error) {
        result.kind = FileStartKind::Failed;
        result.reason = errorText(error);
        return result;
    };
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) return result;  // Missing
        return failed(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.kind = FileStartKind::Directory;
        return result;
    }
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file.ok()) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) return result;
        return failed(error);
    }
    // A pipe, a console or a device standing at the name is never read.
    if (::GetFileType(file.h) != FILE_TYPE_DISK) {
        result.kind = FileStartKind::NotRegular;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!lookAt(file.h, &info)) return failed(::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.kind = FileStartKind::Directory;
        return result;
    }

    // One byte more than is asked for tells whether the file goes on.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - got, MAXDWORD));
        if (!::ReadFile(file.h, text.data() + got, want, &n, nullptr)) return failed(::GetLastError());
        if (n == 0) break;
        got += n;
    }
    result.kind = FileStartKind::Read;
    result.goesOn = got > maxBytes;
    text.resize(result.goesOn ? maxBytes : got);
    result.text = std::move(text);
    result.identity = identityOf(info);
    return result;
}

ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged) {
    staged = StagedFile{target, temp, false};
    clearName(temp);
    // CREATE_NEW: a file of its own, never an earlier one nor through a link;
    // the handle is not inherited by any program the game starts.
    Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return {ReplaceStep::Open, errorText(::GetLastError()), {}};
    DWORD error = 0;
    while (error == 0 && !contents.empty()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(contents.size(), MAXDWORD));
        if (!::WriteFile(file.h, contents.data(), want, &n, nullptr))
            error = ::GetLastError();
        else if (n == 0)
            error = ERROR_WRITE_FAULT;
        else
            contents.remove_prefix(n);
    }
    if (error == 0 && !flushCounted(file.h)) error = ::GetLastError();
    if (!file.close() && error == 0) error = ::GetLastError();
    // Looked at once closed: the close may still set the time of the last write.
    BY_HANDLE_FILE_INFORMATION info{};
    if (error == 0) {
        Handle look(openToLookAt(temp));
        if (!look.ok() || !lookAt(look.h, &info)) error = ::GetLastError();
    }
    if (error != 0) {
        ::DeleteFileW(temp.c_str());
        return {ReplaceStep::Write, errorText(error), {}};
    }
    staged.pending = true;
    return {ReplaceStep::Done, {}, identityOf(info)};
}

ReplaceResult commitReplacement(StagedFile& staged) {
    if (!staged.pending) return {ReplaceStep::Rename, errorText(ERROR_FILE_NOT_FOUND), {}};
    staged.pending = false;
    // Write-through: the move is on disk when the call returns, which is what
    // syncing the folder does elsewhere; it counts as that second sync.
    DWORD error = 0;
    for (int attempt = 0; attempt < kReplaceTries; ++attempt) {
        if (moveFile(staged.temp, staged.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = 0;
            break;
        }
        error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
        std::this_thread::sleep_for(kReplaceRetryGap);
    }
    if (error != 0) {
        ::DeleteFileW(staged.temp.c_str());
        return {ReplaceStep::Rename, errorText(error), {}};
    }
    gSyncCount.fetch_add(1, std::memory_order_relaxed);
    return {ReplaceStep::Done, {}, fileIdentity(staged.target)};
}

void discardReplacement(StagedFile& staged) {
    if (staged.pending) ::DeleteFileW(staged.temp.c_str());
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
    // The new name comes first here. A folder, or a file system without
    // links, gets a flushed copy instead: the file never leaves its path.
    if (::CreateHardLinkW(newName.c_str(), existing.c_str(), nullptr)) return {};
    const DWORD error = ::GetLastError();
    if (isTaken(error)) return {NameOutcome::Taken, {}};
    if (isMissing(error)) return {NameOutcome::Missing, {}};
    const DWORD attributes = ::GetFileAttributesW(existing.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {NameOutcome::Unsupported, errorText(error)};
    if (cannotLink(error)) return copyBeside(existing, newName, error);
    return {NameOutcome::Failed, errorText(error)};
}

NameChange renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name.
    if (moveFile(from, to, MOVEFILE_WRITE_THROUGH)) return {};
    return nameChangeOf(::GetLastError());
}

LockAttempt lockFolderItself(const std::filesystem::path&) {
    // Windows locks byte ranges of files only: the folder's lock file does it.
    return {LockState::Refused, kNoLock, errorText(ERROR_NOT_SUPPORTED)};
}

LockAttempt lockFileAt(const std::filesystem::path& file) {
    // Never through a link, never a folder: those keep the name from being a
    // lock file.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {LockState::NotAFile, kNoLock, {}};
    Handle lock(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kLockShare, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    bool readOnly = false;
    if (!lock.ok() && ::GetLastError() == ERROR_ACCESS_DENIED) {
        // A lock file one may only read (a read-only folder or file) locks all the same.
        readOnly = true;
        lock.h = ::CreateFileW(file.c_str(), GENERIC_READ, kLockShare, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (!lock.ok()) {
        const DWORD error = ::GetLastError();
        // Another program holds the name open for itself alone: a game that
        // holds it never does, so it is no lock file.
        if (error == ERROR_SHARING_VIOLATION) return {LockState::NotAFile, kNoLock, {}};
        return {LockState::Refused, kNoLock, errorText(error)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(lock.h) != FILE_TYPE_DISK || !lookAt(lock.h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {LockState::NotAFile, kNoLock, {}};
    LockAttempt attempt = lockHeld(lock);
    if (attempt.state == LockState::Refused && readOnly) attempt.state = LockState::NotAFile;
    return attempt;
}

void releaseLock(LockHandle handle) {
    if (handle != kNoLock) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool writeAllWith(const WriteCall& write, std::string_view text) {
    while (!text.empty()) {
        const std::ptrdiff_t n = write(text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // Nothing written and no error: asking again would loop for ever.
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAllWith(
        [fd](const char* data, std::size_t size) {
            const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
            return static_cast<std::ptrdiff_t>(::_write(fd, data, chunk));
        },
        text);
}

std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
    const std::wstring wideName = wideOf(name);
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    if (!value) return std::nullopt;
    return std::filesystem::path(std::wstring(value));
}

std::optional<std::filesystem::path> homeWhereUnset() {
    std::optional<std::filesystem::path> profile = pathFromEnvironment("USERPROFILE");
    if (profile && profile->empty()) return std::nullopt;
    return profile;
}

std::string toPlatformText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == kLf) out += kCr;
        out += c;
    }
    return out;
}

std::string fromPlatformText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) continue;
        out += bytes[i];
    }
    return out;
}

#endif
