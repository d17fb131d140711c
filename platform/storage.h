// What keeps a written file for later runs, where Linux and the web page part
// ways under the POSIX calls they share (files_posix.cpp): on Linux the disk,
// with its syncs, hard links and renames that refuse a taken name; in the
// page the browser's storage, which the page writes the files through to.
// storage_posix.cpp and storage_web.cpp implement it; the answers are errno
// values, which files_posix.cpp turns into the records of files.h.
#pragma once

#include <filesystem>
#include <string>

// Forces the open file fd to disk: 0, or -1 with errno set. Counts into
// syncs when it syncs anything.
int syncDescriptor(int fd, int& syncs);

// Makes a rename in dir durable, best effort (the new file is in place
// already, so a failure here changes nothing anyone could act on). Counts
// into syncs when it syncs anything.
void syncFolder(const std::filesystem::path& dir, int& syncs);

// Hands the files just replaced to whatever keeps them for later runs:
// empty when they are kept, otherwise why they are not.
std::string keepForLaterRuns();

// A second name for the entry at existing (a link itself, never what it
// leads to): 0, or the errno of the refusal.
int linkEntry(const std::filesystem::path& existing, const std::filesystem::path& newName);

// Renames from to to where the file system can be asked not to replace
// what stands at to: 0, or the errno of the refusal; EINVAL or ENOSYS when
// it cannot be asked.
int renameRefusingTaken(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames from to to unless something stands at to, looked at first: 0,
// EEXIST when something is there, or the errno of the rename. The fallback
// for a file system that cannot be asked (and the page, whose files only
// its one thread touches); the save folder's lock keeps other games from
// taking the name between the look and the rename.
int renameLookingFirst(const std::filesystem::path& from, const std::filesystem::path& to);
