// The few file-system calls of the saves that differ between systems: the
// atomic replace of a file, a bounded read that never blocks, the identity of
// a file, hard links and renames that never replace, and the save folder's
// lock, the home folder and the text of a file in the system's text mode.
// Paths in, plain records out; every failure comes back with the system's own
// words for it. Everything else in save/ is written against this header
// alone (platform_posix.cpp implements it for Linux and the BSDs,
// platform_windows.cpp for Windows, platform_web.cpp for the web page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What tells one file from another, and a file from itself after a change:
// the same file, unchanged, has the same identity. A rename keeps it.
struct FileIdentity {
    bool exists = false;         // something is at the path (false: nothing)
    std::uint64_t device = 0;    // the file system it lies on (an id; 0 on Windows, see platform_windows.cpp)
    std::uint64_t inode = 0;     // its number there (an id)
    std::uint64_t size = 0;      // bytes
    std::int64_t modifiedNs = 0; // last change of its contents, ns since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path leads to, through links. Nothing there (or a
// link that leads nowhere) is exists = false; a path that cannot be looked at
// (a loop of links, a folder that may not be searched) exists, with an
// identity no file has.
FileIdentity fileIdentity(const std::filesystem::path& path);

enum class FileStartKind {
    Missing,     // nothing at the path, or a link that leads nowhere
    Directory,   // a folder: no line can be read from it
    NotRegular,  // a FIFO, a device, a socket: never opened for reading
    Failed,      // it is there but cannot be read; reason says why
    Read,        // text holds the start of a regular file
};

struct FileStart {
    FileStartKind kind = FileStartKind::Missing;
    std::string text;        // at most maxBytes of the file, on Read
    bool goesOn = false;     // the file is longer than text, on Read
    FileIdentity identity;   // of the very file read, on Read
    std::string reason;      // the system's words, on Failed
};

// Reads at most maxBytes from the start of the regular file at path, through
// links, without ever waiting on something that is not a regular file.
FileStart readFileStart(const std::filesystem::path& path, std::size_t maxBytes);

// Where an atomic replace stopped.
enum class ReplaceStep {
    Done,    // the new file is in place and on disk
    Open,    // the temporary file could not be created
    Write,   // writing, syncing or closing the temporary file failed
    Rename,  // the temporary file could not be renamed over the target
    Keep,    // the new file is in place, but the storage that keeps it for
             // later runs refused it (the browser's, for the web page)
};

struct ReplaceResult {
    ReplaceStep step = ReplaceStep::Done;
    std::string reason;     // the system's words, unless Done
    FileIdentity identity;  // of the new file, once it is written
};

// A file written beside its target and not yet renamed over it.
struct StagedFile {
    std::filesystem::path target;  // the file it is to replace
    std::filesystem::path temp;    // where it is written meanwhile
    bool pending = false;          // temp holds it and must be renamed or removed
};

// The first half of an atomic replace: temp is created afresh (whatever an
// earlier run left at its name is removed first; it is never opened through
// a link), contents written to it, synced to disk and closed. On Done,
// staged holds it until commitReplacement or discardReplacement; on failure
// nothing is left at temp.
ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged);

// The second half: the staged file renamed over its target, then the
// target's folder synced, so that the rename outlives a power cut. On
// failure the temporary file is removed and the target is as it was.
ReplaceResult commitReplacement(StagedFile& staged);

// Removes a staged file that is not to replace its target after all.
void discardReplacement(StagedFile& staged);

// Both halves at once: target holds contents, whole, or is as it was.
ReplaceResult replaceFileAtomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                    std::string_view contents);

// How many syncs to disk the replaces have made since the process started:
// two per replace that gets that far, the file and its folder.
std::uint64_t replaceSyncCount();

enum class NameOutcome {
    Done,         // the new name is in place
    Taken,        // something stands at the new name already; nothing changed
    Missing,      // nothing at the old name; nothing changed
    Unsupported,  // no hard link can be made here (the file system, a folder, ...)
    Failed,       // any other reason; reason says it
};

struct NameChange {
    NameOutcome outcome = NameOutcome::Done;
    std::string reason;  // the system's words, on Failed
};

// A second name for the entry at existing (a link itself, never what it
// leads to); never replaces what stands at newName.
NameChange addHardLink(const std::filesystem::path& existing, const std::filesystem::path& newName);

// Renames from to to, never replacing what stands at to.
NameChange renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

enum class LockState {
    Held,           // this process holds it; handle keeps it
    HeldElsewhere,  // another process holds it
    NotAFile,       // (lockFileAt) the name is taken by something that is no lock file
    Refused,        // the file system does not lock it; reason says why
};

using LockHandle = std::intptr_t;
inline constexpr LockHandle kNoLock = -1;

struct LockAttempt {
    LockState state = LockState::Refused;
    LockHandle handle = kNoLock;  // on Held; never inherited by programs the process starts
    std::string reason;           // the system's words, on Refused
};

// Takes an exclusive lock on the folder itself, without waiting. Held until
// releaseLock or the end of the process, however it ends.
LockAttempt lockFolderItself(const std::filesystem::path& folder);

// Takes an exclusive lock on the regular file at file, without waiting,
// creating it when nothing is there. Never opens through a link nor waits on
// a FIFO: anything at the name but a regular file it may lock is NotAFile.
LockAttempt lockFileAt(const std::filesystem::path& file);

// Lets go of a lock taken here.
void releaseLock(LockHandle handle);

// Writes all of text to the open file descriptor fd, going on after short
// writes and interruptions; false on the first write that fails or writes
// nothing.
bool writeAll(int fd, std::string_view text);

// One call that writes as write(2) does: the bytes written, or -1 with errno
// set (EINTR: interrupted before anything was written).
using WriteCall = std::function<std::ptrdiff_t(const char* data, std::size_t size)>;

// The loop of writeAll around any such call.
bool writeAllWith(const WriteCall& write, std::string_view text);

// The value of the environment variable name as a path, decoded as the system
// encodes its environment; nothing when it is not set (set but empty is an
// empty path).
std::optional<std::filesystem::path> pathFromEnvironment(const char* name);

// The user's home folder where HOME is not set: on Windows the profile folder
// (USERPROFILE), since the working folder is often the game's own, read-only
// one there; nothing on systems where HOME is always the home.
std::optional<std::filesystem::path> homeWhereUnset();

// Text with '\n' line ends as a text file of this system holds it (CR LF on
// Windows, unchanged elsewhere), and back: a file's bytes as text mode reads
// them (each CR LF a '\n' on Windows; unchanged elsewhere).
std::string toPlatformText(std::string_view text);
std::string fromPlatformText(std::string_view bytes);
