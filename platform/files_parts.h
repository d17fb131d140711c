// What every system's files share (files_shared.cpp) below files.h: the
// record of a read that failed, and the bookkeeping of an atomic replace,
// around the one call each system makes its own way, removing a file
// (files_posix.cpp, files_windows.cpp).
#pragma once

#include "platform/files.h"

#include <filesystem>
#include <string>

// A bounded read that failed, for the system's reason.
FileStart failedStart(std::string reason);

// Removes the file at path, if it can; nothing is said when it cannot.
void removeFile(const std::filesystem::path& path);

// The end of a stage: on Done the staged file is pending; otherwise what was
// written at its temporary name goes.
ReplaceResult endStage(StagedFile& staged, const ReplaceResult& written);

// The start of a commit: true, and the file no longer pending, when a
// staged file waits to be renamed.
bool takePending(StagedFile& staged);
