// What keeps a file on Linux and the BSDs: the disk, with its syncs, hard
// links and renames that never replace. See storage.h.
#include "platform/files.h"
#include "platform/storage.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

std::string errnoText(int error) { return std::strerror(error); }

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
    // The file system cannot be asked not to replace.
    return renameNoReplaceByLooking(from, to);
}
