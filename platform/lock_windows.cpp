// Locks on Windows, which locks byte ranges of files only: the folder's lock
// file with LockFileEx. See lock.h.
#include "platform/lock.h"

#include "platform/system_windows.h"

namespace {

// The lock file may be read and written by others (a second game opens it to
// try its lock), never deleted or renamed while a game holds it.
constexpr DWORD kLockShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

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

}  // namespace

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
    if (::GetFileType(lock.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(lock.h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {LockState::NotAFile, kNoLock, {}};
    LockAttempt attempt = lockHeld(lock);
    if (attempt.state == LockState::Refused && readOnly) attempt.state = LockState::NotAFile;
    return attempt;
}

void releaseLock(LockHandle handle) {
    if (handle != kNoLock) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}
