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

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kKeptSuffix = ".bad";  // then ".bad.2", ".bad.3", ...
constexpr int kMostKeptNames = 100000;       // kept names tried before a save gives up
constexpr int kMostLinkHops = 40;            // links followed, as many as the system follows

constexpr const char* kOpenForWriteFailed = "Could not open save file for writing.";
constexpr const char* kFinishWriteFailed = "Could not finish writing save file.";
constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kMovedAside = "Moved the save file that failed to load aside to ";
constexpr const char* kStrangerMovedAside = "Moved a save file that this game did not load or write aside to ";
constexpr const char* kAllKeptNamesTaken = "every kept name is taken";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kKeptForThisRunOnly = " is saved for this run only: ";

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

bool writeSaveFileOrThrow(SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters) {
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path file = fileBehindLinks(path);
    std::filesystem::path temp = file;  // names are added to the path, not to its text
    temp += kTempSuffix;

    StagedSave save;
    const ReplaceResult written = stageReplacement(file, temp, toPlatformText(formatSave(counters)), save.staged);
    disk.syncs += static_cast<std::uint64_t>(written.syncs);
    if (written.step == ReplaceStep::Open) {
        writeLine(std::cerr, std::string(kOpenForWriteFailed) + " " + temp.string() + ": " + written.reason);
        return false;
    }
    if (written.step != ReplaceStep::Done) {
        writeLine(std::cerr, std::string(kFinishWriteFailed) + " " + temp.string() + ": " + written.reason);
        return false;
    }

    // Looked at as late as can be, right before the rename: what stands at
    // the file now must be the one the game last saw there.
    const bool guarded = isSaveFileGuarded(disk, path);
    const FileIdentity there = fileIdentity(file);
    const bool stranger = !guarded && there.exists && !(there == knownFile(disk, path));
    KeptEntry kept;
    if (guarded || stranger) {
        kept = keepAside(file, true);
        if (kept.how == KeptEntry::Failed) {
            writeLine(std::cerr, kSaveFailedPrefix + std::string("could not move ") + file.string() + " aside to " +
                                     kept.name.string() + ": " + kept.reason +
                                     "; it is left as it was and nothing was saved");
            return false;
        }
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
        // The kept file is still in its place; its second name was only ours.
        if (kept.how == KeptEntry::Linked) std::filesystem::remove(kept.name);
        writeLine(std::cerr, kSaveFailedPrefix + std::string("cannot rename ") + temp.string() + " to " +
                                 file.string() + ": " + renamed.reason);
        return false;
    }
    if (kept.how == KeptEntry::Linked) writeLine(std::cerr, keptLine + kept.name.string());
    unguardSaveFile(disk, path);
    rememberSaveFile(disk, path, written.identity);
    if (renamed.step == ReplaceStep::Keep) {
        // The game plays on with it; the next save that is kept holds it too.
        writeLine(std::cerr, kSaveFailedPrefix + file.string() + kKeptForThisRunOnly + renamed.reason);
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path keptPath(const std::filesystem::path& path, int number) {
    std::filesystem::path name = path;
    name += kKeptSuffix;
    if (number > 1) {
        name += ".";
        name += std::to_string(number);
    }
    return name;
}

KeptEntry keepAside(const std::filesystem::path& path, bool keepAtPath) {
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::filesystem::path name = keptPath(path, number);
        NameChange change{NameOutcome::Unsupported, {}};
        if (keepAtPath) change = addHardLink(path, name);
        if (change.outcome == NameOutcome::Done) return {KeptEntry::Linked, name, {}};
        if (change.outcome == NameOutcome::Unsupported) {
            change = renameNoReplace(path, name);
            if (change.outcome == NameOutcome::Done) return {KeptEntry::Moved, name, {}};
        }
        if (change.outcome == NameOutcome::Taken) continue;   // the next number
        if (change.outcome == NameOutcome::Missing) return {}; // gone already: nothing to keep
        return {KeptEntry::Failed, name, change.reason};
    }
    return {KeptEntry::Failed, keptPath(path, kMostKeptNames), kAllKeptNamesTaken};
}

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
    try {
        return writeSaveFileOrThrow(disk, path, counters);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
        return false;
    }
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
