// What keeps a written file for later runs, where Linux and the web page part
// ways under the POSIX calls they share (files_posix.cpp): on Linux the disk,
// synced; in the page the browser's storage, which the page writes the files
// through to. storage_posix.cpp and storage_web.cpp implement it; the hard
// links and renames of files.h that differ between the two live there too.
#pragma once

#include "platform/files.h"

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

// Renames from to to unless something stands at to, looked at first: for a
// file system that cannot be asked not to replace (and the page, whose
// files only its one thread touches). The save folder's lock keeps other
// games from taking the name between the look and the rename.
NameChange renameNoReplaceByLooking(const std::filesystem::path& from, const std::filesystem::path& to);
