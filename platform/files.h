// Files and folders as the game uses them, the same on every system: the
// identity of a file, a bounded read that never blocks, the atomic replace
// of a file (staged, then committed), hard links and renames that never
// replace, writing a whole text, and text mode. Paths in, plain records
// out; every failure comes back with the system's own words for it.
//
// files_posix.cpp implements it for Linux, the BSDs and the web page (with
// storage_posix.cpp or storage_web.cpp for what keeps a file there),
// files_windows.cpp for Windows; files_shared.cpp holds what is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// What tells one file from another, and a file from itself after a change:
// the same file, unchanged, has the same identity. A rename keeps it.
struct FileIdentity {
    bool exists = false;         // something is at the path (false: nothing)
    std::uint64_t device = 0;    // the file system it lies on (an id; 0 on Windows, see files_windows.cpp)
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

// One call that reads as read(2) does: the bytes read (0 at the end), or -1
// with the reason in the caller's hands.
using ReadCall = std::function<std::ptrdiff_t(char* data, std::size_t size)>;

// The end of every readFileStart: at most maxBytes read through read, and
// whether the file goes on beyond them, into start (kind Read). False, with
// start untouched, when a read fails.
bool readStartWith(const ReadCall& read, std::size_t maxBytes, FileStart& start);

// Where an atomic replace stopped.
enum class ReplaceStep {
    Done,    // the new file is in place and on disk
    Open,    // the temporary file could not be created
    Write,   // writing, syncing or closing the temporary file failed
    Rename,  // the temporary file could not be renamed over the target
    Keep,    // the new file is in place, but the storage that keeps it for
             // later runs refused it (the browser's, for the web page)
};

// What stopped a write, as far as a player can act on it.
enum class FileTrouble {
    None,      // nothing: it was written
    Full,      // the disk (or the quota) is full
    ReadOnly,  // the folder or the file may not be written
    InUse,     // another program holds the file (Windows)
    Taken,     // the temporary name was taken (an exclusive name only)
    Other,     // any other reason
};

// How an atomic replace treats what stands at its temporary name.
enum class TempName {
    Reuse,      // the game's own name in its own folder: whatever stands there is removed first
    Exclusive,  // a name of its own beside another program's files: nothing there is ever touched
};

struct ReplaceResult {
    ReplaceStep step = ReplaceStep::Done;
    std::string reason;     // the system's words, unless Done
    FileIdentity identity;  // of the new file, once it is written
    int syncs = 0;          // syncs to disk this step made: the file's, then its folder's
    FileTrouble trouble = FileTrouble::None;  // unless Done
};

// The longest a rename may wait for another program that holds its target
// open, where the system refuses it meanwhile (Windows), ms.
inline constexpr int kHolderPatienceMs = 200;

// A file written beside its target and not yet renamed over it.
struct StagedFile {
    std::filesystem::path target;  // the file it is to replace
    std::filesystem::path temp;    // where it is written meanwhile
    bool pending = false;          // temp holds it and must be renamed or removed
    int holderPatienceMs = kHolderPatienceMs;  // how long the rename may wait for a holder
};

// The first half of an atomic replace: temp is created afresh, never opened
// through a link (with TempName::Reuse whatever an earlier run left at its
// name is removed first; with Exclusive a name that is taken stops it with
// FileTrouble::Taken, nothing touched), contents written to it, synced to
// disk and closed. On Done, staged holds it until commitReplacement or
// discardReplacement; on failure nothing of it is left at temp.
ReplaceResult stageReplacement(const std::filesystem::path& target, const std::filesystem::path& temp,
                               std::string_view contents, StagedFile& staged, TempName name = TempName::Reuse);

// The second half: the staged file renamed over its target, then the
// target's folder synced, so that the rename outlives a power cut. On
// failure the temporary file is removed and the target is as it was.
ReplaceResult commitReplacement(StagedFile& staged);

// Removes a staged file that is not to replace its target after all.
void discardReplacement(StagedFile& staged);

// Both halves at once: target holds contents, whole, or is as it was. The
// identity is the written file's; syncs count both halves'.
ReplaceResult replaceFileAtomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                    std::string_view contents);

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

// Writes all of text to the open file descriptor fd, going on after short
// writes and interruptions; false on the first write that fails or writes
// nothing.
bool writeAll(int fd, std::string_view text);

// One call that writes as write(2) does: the bytes written, or -1 with errno
// set (EINTR: interrupted before anything was written).
using WriteCall = std::function<std::ptrdiff_t(const char* data, std::size_t size)>;

// The loop of writeAll around any such call.
bool writeAllWith(const WriteCall& write, std::string_view text);

// Text with '\n' line ends as a text file of this system holds it (CR LF on
// Windows, unchanged elsewhere), and back: a file's bytes as text mode reads
// them (each CR LF a '\n' on Windows; unchanged elsewhere).
std::string toPlatformText(std::string_view text);
std::string fromPlatformText(std::string_view bytes);
