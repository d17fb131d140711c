// What keeps a file on Linux and the BSDs: the disk, with its syncs, hard
// links and renames that refuse a taken name. See storage.h.
#include "platform/storage.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int syncDescriptor(int fd, int& syncs) {
    ++syncs;
    return ::fsync(fd);
}

void syncFolder(const std::filesystem::path& dir, int& syncs) {
    const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncDescriptor(fd, syncs);
    ::close(fd);
}

std::string keepForLaterRuns() { return {}; }  // the disk keeps them

int linkEntry(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    // linkat without AT_SYMLINK_FOLLOW: a link gets a second name itself.
    return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, newName.c_str(), 0) == 0 ? 0 : errno;
}

int renameRefusingTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}
