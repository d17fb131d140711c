// Files and folders on Windows: see files.h. Paths go to the system as the
// wide strings std::filesystem keeps them in; the system's reasons come back
// in UTF-8.
#include "platform/files.h"
#include "platform/files_windows.h"

#include "platform/files_parts.h"
#include "platform/system_windows.h"

#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <string>
#include <thread>

#include <io.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A replace the system refuses for a moment (a virus scanner or an indexer
// holds the target open) is tried again this far apart, for as long as the
// staged file's patience lasts.
constexpr auto kReplaceRetryGap = std::chrono::milliseconds(20);
constexpr std::uint64_t kTicksPerSecond = 10000000;          // FILETIME counts 100 ns
constexpr std::uint64_t kEpochGapSeconds = 11644473600ULL;  // from 1601 to 1970
// NtQueryInformationFile's answer when the room given holds all but a long name.
constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005L);
constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

bool isTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// What a rename over a file another program holds open meets (Wine says
// access denied, Windows a sharing violation).
bool heldByAnother(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

FileTrouble troubleOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileTrouble::Full;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return FileTrouble::ReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileTrouble::InUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return FileTrouble::Taken;
    default: return FileTrouble::Other;
    }
}

// Every move of a file goes through it (see files_windows.h).
std::atomic<MoveFileCall> gMoveFile{systemMoveFile};

BOOL moveFile(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    return gMoveFile.load(std::memory_order_relaxed)(from.c_str(), to.c_str(), flags);
}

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

bool flushCounted(HANDLE h, int& syncs) {
    ++syncs;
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
    if (copy.ok() && ::FlushFileBuffers(copy.h)) return {};
    const DWORD error = ::GetLastError();
    copy.close();
    ::DeleteFileW(newName.c_str());
    return {NameOutcome::Failed, errorText(error)};
}

}  // namespace

int systemMoveFile(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    return ::MoveFileExW(from, to, flags);
}

MoveFileCall useMoveFileCall(MoveFileCall call) { return gMoveFile.exchange(call, std::memory_order_relaxed); }

FileStart readFileStart(const std::filesystem::path& path, std::size_t maxBytes) {
    FileStart result;
    const auto failed = [](DWORD error) { return failedStart(errorText(error)); };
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

    DWORD error = 0;
    const bool read = readStartWith(
        [&](char* data, std::size_t size) -> std::ptrdiff_t {
            DWORD n = 0;
            if (!::ReadFile(file.h, data, static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)), &n, nullptr)) {
                error = ::GetLastError();
                return -1;
            }
            return n;
        },
        maxBytes, result);
    if (!read) return failed(error);
    result.identity = identityOf(info);
    return result;
}

FileIdentity fileIdentity(const std::filesystem::path& path) {
    Handle file(openToLookAt(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.ok() && lookAt(file.h, &info)) return identityOf(info);
    FileIdentity unknown;
    unknown.exists = file.ok() || !isMissing(::GetLastError());
    return unknown;
}

ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged, TempName name) {
    staged = StagedFile{target, temp, false, staged.holderPatienceMs};
    if (name == TempName::Reuse) clearName(temp);
    // CREATE_NEW: a file of its own, never an earlier one nor through a link;
    // the handle is not inherited by any program the game starts.
    Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        const DWORD error = ::GetLastError();
        return {ReplaceStep::Open, errorText(error), {}, 0, troubleOf(error)};
    }
    DWORD error = 0;
    const bool written = writeAllWith(
        [&](const char* data, std::size_t size) -> std::ptrdiff_t {
            DWORD n = 0;
            if (::WriteFile(file.h, data, static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)), &n, nullptr))
                return n;
            error = ::GetLastError();
            errno = EIO;
            return -1;
        },
        contents);
    if (!written && error == 0) error = ERROR_WRITE_FAULT;
    int syncs = 0;
    if (error == 0 && !flushCounted(file.h, syncs)) error = ::GetLastError();
    if (!file.close() && error == 0) error = ::GetLastError();
    // Looked at once closed: the close may still set the time of the last write.
    BY_HANDLE_FILE_INFORMATION info{};
    if (error == 0) {
        Handle look(openToLookAt(temp));
        if (!look.ok() || !lookAt(look.h, &info)) error = ::GetLastError();
    }
    if (error != 0) return endStage(staged, {ReplaceStep::Write, errorText(error), {}, syncs, troubleOf(error)});
    return endStage(staged, {ReplaceStep::Done, {}, identityOf(info), syncs});
}

ReplaceResult commitReplacement(StagedFile& staged) {
    if (!takePending(staged)) return {ReplaceStep::Rename, errorText(ERROR_FILE_NOT_FOUND), {}, 0, FileTrouble::Other};
    // Write-through: the move is on disk when the call returns, which is what
    // syncing the folder does elsewhere; it counts as that second sync.
    DWORD error = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(staged.holderPatienceMs);
    for (;;) {
        if (moveFile(staged.temp, staged.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = 0;
            break;
        }
        error = ::GetLastError();
        if (!heldByAnother(error) || std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(kReplaceRetryGap);
    }
    if (error != 0) {
        removeFile(staged.temp);
        return {ReplaceStep::Rename, errorText(error), {}, 0,
                heldByAnother(error) ? FileTrouble::InUse : troubleOf(error)};
    }
    return {ReplaceStep::Done, {}, fileIdentity(staged.target), 1};
}

void removeFile(const std::filesystem::path& path) { ::DeleteFileW(path.c_str()); }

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


bool writeAll(int fd, std::string_view text) {
    return writeAllWith(
        [fd](const char* data, std::size_t size) {
            const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
            return static_cast<std::ptrdiff_t>(::_write(fd, data, chunk));
        },
        text);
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

