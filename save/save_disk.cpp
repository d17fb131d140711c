// One save file on disk. A save writes a temporary file beside the save,
// forces it to disk and renames it over the old one, so the file on disk is
// always a whole save, the previous one or the new one, even after a crash or
// a power cut. A read looks at no more than a small prefix and never waits
// on something that is not a regular file. A file the game did not load or
// write itself, one that failed to load or one another program put there, is
// kept under a name of its own, never overwritten, by the first save that
// would replace it; the save path holds it until the new save replaces it.
#include "save/save_disk.h"

#include "platform/console.h"
#include "platform/process.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr int kMostLinkHops = 40;            // links followed, as many as the system follows

constexpr const char* kOpenForWriteFailed = "Could not open save file for writing.";
constexpr const char* kFinishWriteFailed = "Could not finish writing save file.";
constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kMovedAside = "Moved the save file that failed to load aside to ";
constexpr const char* kStrangerMovedAside = "Moved a save file that this game did not load or write aside to ";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kKeptForThisRunOnly = " is saved for this run only: ";
constexpr const char* kOwnTempInfix = ".pelterwick-";  // then the process, a count and kTempSuffix
constexpr int kMostOwnTempNames = 100;                 // names of its own tried beside a link's target
constexpr const char* kLinkRefusedPrefix = "The save file was a link to something that holds no save of this game, left as it is: the link is kept aside as ";
constexpr const char* kLinkRefusedMiddle = ", and the saves go to ";
constexpr const char* kLinkRefusedEnd = " instead.";
constexpr const char* kAnotherGame = "Another game holds the save folder ";
constexpr const char* kAnotherGameEnd = " now: this game saves nothing more there while it does.";

// The file a save through path may replace without keeping it first; nothing
// for a path never loaded or written.
FileIdentity knownFile(SaveDisk& disk, const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    const auto it = disk.files.find(path.string());
    return it == disk.files.end() ? FileIdentity{} : it->second;
}

// The file a save at path replaces: path itself, or the file that the chain
// of symbolic links at path ends in, which need not exist yet. A loop, or a
// chain longer than the system follows, is replaced at path as a file is.
std::filesystem::path fileBehindLinks(const std::filesystem::path& path) {
    std::filesystem::path file = path;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) return file;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return path;
}

// A staged save, removed again unless it became the save.
struct StagedSave {
    StagedFile staged;
    ~StagedSave() { discardReplacement(staged); }
};

SaveProblem problemOf(FileTrouble trouble) {
    switch (trouble) {
    case FileTrouble::None: return SaveProblem::None;
    case FileTrouble::Full: return SaveProblem::DiskFull;
    case FileTrouble::ReadOnly: return SaveProblem::ReadOnly;
    case FileTrouble::InUse: return SaveProblem::InUse;
    case FileTrouble::Taken:
    case FileTrouble::Other: break;
    }
    return SaveProblem::NotWritten;
}

SaveProblem problemOf(const std::error_code& ec) {
    if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large) return SaveProblem::DiskFull;
    if (ec == std::errc::read_only_file_system || ec == std::errc::permission_denied ||
        ec == std::errc::operation_not_permitted)
        return SaveProblem::ReadOnly;
    return SaveProblem::NotWritten;
}

// Where a save through a link may go, after a look at what it leads to.
enum class BehindLink {
    Replace,         // a save the game loaded or wrote there, or nothing yet: replaced through the link
    KeepAndReplace,  // a save of this game's that it did not load or write: kept beside itself first
    Refuse,          // anything else: left as it is, and the save goes into the save folder
};

BehindLink lookBehindLink(SaveDisk& disk, const std::filesystem::path& link, const std::filesystem::path& file) {
    const FileStart start = readFileStart(file, kMaxSaveReadBytes);
    if (start.kind == FileStartKind::Missing) return BehindLink::Replace;
    if (start.kind != FileStartKind::Read) return BehindLink::Refuse;
    if (start.identity == knownFile(disk, link)) return BehindLink::Replace;
    SaveData save;
    if (parseSave(fromPlatformText(start.text), save, start.goesOn) == SaveParse::Ok) return BehindLink::KeepAndReplace;
    return BehindLink::Refuse;
}

// A name for a temporary file beside a file of another program's folder
// that no other program would use: the file's name, the game's, its
// process and a count.
std::filesystem::path ownTempBeside(const std::filesystem::path& file, int attempt) {
    std::filesystem::path temp = file;
    temp += kOwnTempInfix;
    temp += std::to_string(currentProcessId());
    temp += "-";
    temp += std::to_string(attempt);
    temp += kTempSuffix;
    return temp;
}

// Stages the save for file: in the save folder at its own temporary name;
// beside a link's target at a fresh name of the game's own, created
// exclusively, another one when one is taken.
ReplaceResult stageSave(SaveDisk& disk, const std::filesystem::path& file, bool inSaveFolder, std::string_view text,
                        StagedSave& save) {
    save.staged.holderPatienceMs = disk.holderPatienceMs;
    if (inSaveFolder) {
        std::filesystem::path temp = file;  // names are added to the path, not to its text
        temp += kTempSuffix;
        return stageReplacement(file, temp, text, save.staged, TempName::Reuse);
    }
    ReplaceResult written;
    for (int attempt = 0; attempt < kMostOwnTempNames; ++attempt) {
        written = stageReplacement(file, ownTempBeside(file, attempt), text, save.staged, TempName::Exclusive);
        if (written.trouble != FileTrouble::Taken) break;
    }
    return written;
}

// A save that stopped: its line, and why (never None).
SaveProblem failed(const std::string& line, SaveProblem problem) {
    writeLine(std::cerr, line);
    return problem == SaveProblem::None ? SaveProblem::NotWritten : problem;
}

SaveProblem writeSaveFileOrThrow(SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return failed(kSaveFailedPrefix + path.parent_path().string() + ": " + ec.message(), problemOf(ec));
    if (const SaveProblem folder = folderLockForSave(disk, path.parent_path()); folder != SaveProblem::None)
        return folder;

    std::filesystem::path file = fileBehindLinks(path);
    bool guarded = isSaveFileGuarded(disk, path);
    bool inSaveFolder = file == path;
    KeptEntry link;  // the link at path, kept aside when what it leads to is no save of this game
    if (!inSaveFolder) {
        switch (lookBehindLink(disk, path, file)) {
        case BehindLink::Replace: guarded = false; break;
        case BehindLink::KeepAndReplace: guarded = false; break;
        case BehindLink::Refuse:
            link = keepAside(path, true);
            if (link.how == KeptEntry::Failed)
                return failed(kSaveFailedPrefix + std::string("could not move the link ") + path.string() +
                                  " aside to " + link.name.string() + ": " + link.reason,
                              SaveProblem::NotWritten);
            file = path;
            inSaveFolder = true;
            guarded = false;
            rememberSaveFile(disk, path, FileIdentity{});
            break;
        }
    }

    StagedSave save;
    const ReplaceResult written = stageSave(disk, file, inSaveFolder, toPlatformText(formatSave(counters)), save);
    disk.syncs += static_cast<std::uint64_t>(written.syncs);
    const std::string temp = save.staged.temp.string();
    if (written.step == ReplaceStep::Open)
        return failed(std::string(kOpenForWriteFailed) + " " + temp + ": " + written.reason, problemOf(written.trouble));
    if (written.step != ReplaceStep::Done)
        return failed(std::string(kFinishWriteFailed) + " " + temp + ": " + written.reason, problemOf(written.trouble));

    // Looked at as late as can be, right before the rename: what stands at
    // the file now must be the one the game last saw there. A save of this
    // game's beyond the save folder that it did not write is kept beside
    // itself; anything else there was turned away above.
    const FileIdentity there = fileIdentity(file);
    const bool stranger = !guarded && there.exists && !(there == knownFile(disk, path)) && link.how == KeptEntry::Nothing;
    KeptEntry kept;
    if (guarded || stranger) {
        kept = keepAside(file, true);
        if (kept.how == KeptEntry::Failed)
            return failed(kSaveFailedPrefix + std::string("could not move ") + file.string() + " aside to " +
                              kept.name.string() + ": " + kept.reason + "; it is left as it was and nothing was saved",
                          SaveProblem::NotWritten);
    }
    const char* keptLine = guarded ? kMovedAside : kStrangerMovedAside;
    if (kept.how == KeptEntry::Moved) {  // kept for good, whatever the rename does
        unguardSaveFile(disk, path);
        writeLine(std::cerr, keptLine + kept.name.string());
    }
    const ReplaceResult renamed = disk.commit(save.staged);
    disk.syncs += static_cast<std::uint64_t>(renamed.syncs);
    const bool inPlace = renamed.step == ReplaceStep::Done || renamed.step == ReplaceStep::Keep;
    if (!inPlace) {
        // The kept file (or link) is still in its place; its second name was only ours.
        if (kept.how == KeptEntry::Linked) std::filesystem::remove(kept.name, ec);
        if (link.how == KeptEntry::Linked) std::filesystem::remove(link.name, ec);
        return failed(kSaveFailedPrefix + std::string("cannot rename ") + temp + " to " + file.string() + ": " +
                          renamed.reason,
                      problemOf(renamed.trouble));
    }
    if (kept.how == KeptEntry::Linked) writeLine(std::cerr, keptLine + kept.name.string());
    if (link.how != KeptEntry::Nothing)
        writeLine(std::cerr, kLinkRefusedPrefix + link.name.string() + " -> " +
                                 std::filesystem::read_symlink(link.name, ec).string() + kLinkRefusedMiddle +
                                 path.string() + kLinkRefusedEnd);
    unguardSaveFile(disk, path);
    rememberSaveFile(disk, path, written.identity);
    if (renamed.step == ReplaceStep::Keep)
        // The game plays on with it; the next save that is kept holds it too.
        return failed(kSaveFailedPrefix + file.string() + kKeptForThisRunOnly + renamed.reason, SaveProblem::ThisRunOnly);
    return SaveProblem::None;
}

}  // namespace

void guardSaveFile(SaveDisk& disk, const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    disk.guarded.insert(path.string());
}

void unguardSaveFile(SaveDisk& disk, const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    disk.guarded.erase(path.string());
}

bool isSaveFileGuarded(SaveDisk& disk, const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    return disk.guarded.count(path.string()) != 0;
}

void rememberSaveFile(SaveDisk& disk, const std::filesystem::path& path, const FileIdentity& file) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    disk.files[path.string()] = file;
}

bool writeSaveFile(SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters) {
    SaveProblem problem = SaveProblem::NotWritten;
    try {
        problem = writeSaveFileOrThrow(disk, path, counters);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
    }
    const std::lock_guard<std::mutex> hold(disk.lock);
    if (problem == SaveProblem::None)
        disk.problems.erase(path.string());
    else
        disk.problems[path.string()] = problem;
    return problem == SaveProblem::None;
}

SaveProblem saveProblemOf(SaveDisk& disk, const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    const auto it = disk.problems.find(path.string());
    return it == disk.problems.end() ? SaveProblem::None : it->second;
}

bool anySaveProblem(SaveDisk& disk) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    return !disk.problems.empty();
}

std::string_view saveProblemText(SaveProblem problem) {
    switch (problem) {
    case SaveProblem::None: return {};
    case SaveProblem::DiskFull: return "disk full";
    case SaveProblem::ReadOnly: return "read-only";
    case SaveProblem::InUse: return "in use by another program";
    case SaveProblem::AnotherGame: return "another game holds the folder";
    case SaveProblem::ThisRunOnly: return "saved for this run only";
    case SaveProblem::NotWritten: break;
    }
    return "could not be written";
}

SaveProblem folderLockForSave(SaveDisk& disk, const std::filesystem::path& folder) {
    const std::lock_guard<std::mutex> hold(disk.lock);
    FolderLock& held = disk.folderLock;
    if (held.outcome != LockOutcome::Held) return SaveProblem::None;  // the game runs unlocked
    const FileIdentity there = fileIdentity(folder);  // the same folder: its size and times change with every save
    if (there.exists && there.device == held.identity.device && there.inode == held.identity.inode)
        return SaveProblem::None;
    // Another folder stands where the locked one was: its lock, or nothing.
    const FolderLock now = lockFolder(folder);
    if (now.outcome == LockOutcome::HeldElsewhere) {
        if (!disk.saidAnotherGame) writeLine(std::cerr, kAnotherGame + folder.string() + kAnotherGameEnd);
        disk.saidAnotherGame = true;
        return SaveProblem::AnotherGame;
    }
    if (now.outcome == LockOutcome::Held) {
        releaseLock(held.handle);
        held = now;
        disk.saidAnotherGame = false;
    }
    return SaveProblem::None;
}

SaveReadResult readSaveFile(const std::filesystem::path& path) {
    SaveReadResult result;
    const FileStart start = readFileStart(path, kMaxSaveReadBytes);
    switch (start.kind) {
    case FileStartKind::Missing: return result;
    case FileStartKind::Directory:  // no line can be read from a directory
        result.outcome = SaveRead::NotRecognized;
        return result;
    case FileStartKind::NotRegular:
        result.outcome = SaveRead::Unreadable;
        result.reason = kNotRegular;
        return result;
    case FileStartKind::Failed:
        result.outcome = SaveRead::Unreadable;
        result.reason = start.reason;
        return result;
    case FileStartKind::Read: break;
    }
    result.identity = start.identity;
    // Read as text mode reads it: CR LF line ends are newlines where the
    // system writes them so.
    switch (parseSave(fromPlatformText(start.text), result.data, start.goesOn)) {
    case SaveParse::Ok: result.outcome = SaveRead::Ok; break;
    case SaveParse::NotRecognized: result.outcome = SaveRead::NotRecognized; break;
    case SaveParse::Incomplete: result.outcome = SaveRead::Incomplete; break;
    }
    return result;
}
