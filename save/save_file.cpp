// Saving and loading the active slot's file: the slot's path, the console
// lines of a load, what a load found (the one file a later save may replace
// without keeping it), and the hand-over of point saves to the save writer.
#include "save/save_file.h"

#include "platform/console.h"
#include "save/save_path.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kNotRecognized = "Save file format not recognized. Starting fresh.";
constexpr const char* kIncomplete = "Save file was incomplete. Starting fresh.";
constexpr const char* kLoadedPrefix = "Save loaded! Points: ";
constexpr const char* kLoadedHelpers = ", helpers: ";
constexpr const char* kLoadedUpgrades = ", speed upgrades: ";
constexpr const char* kLoadFailedPrefix = "Load failed: ";
constexpr const char* kLinkToNowhere = "The save file is a link to a file that cannot be reached, so the game starts fresh: ";

// A save path that is a link leading nowhere (into a folder that is not
// mounted yet, say) is said once; the game starts fresh, and should the file
// appear later, the next save keeps it aside instead of overwriting it.
void reportLinkToNowhere(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    writeLine(std::cerr, kLinkToNowhere + path.string() + " -> " + target.string());
}

}  // namespace

Saves::~Saves() {
    stopSaveWriter(writer);
    releaseFolderLock(disk.folderLock);
}

bool saveGame(Saves& saves, const SaveData& progress) {
    waitForPointSaves(saves.writer);
    std::filesystem::path path;
    try {
        path = getSavePath();
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
        return false;
    }
    return writeSaveFile(saves.disk, path, progress);  // reports every failure itself
}

void queueSaveGame(Saves& saves, const SaveData& progress) {
    try {
        queuePointSave(saves.writer, saves.disk, getSavePath(), progress);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
    }
}

SaveProblem activeSlotSaveProblem(Saves& saves) {
    if (!anySaveProblem(saves.disk)) return SaveProblem::None;  // every frame: no path is made for it
    try {
        return saveProblemOf(saves.disk, getSavePath());
    } catch (const std::exception&) {
        return SaveProblem::NotWritten;
    }
}

void loadGame(Saves& saves, SaveData& progress) {
    waitForPointSaves(saves.writer);
    SaveDisk& disk = saves.disk;
    try {
        const std::filesystem::path path = getSavePath();
        const SaveReadResult read = readSaveFile(path);
        switch (read.outcome) {
        case SaveRead::Missing:  // no save yet: a fresh start, silently
            unguardSaveFile(disk, path);
            rememberSaveFile(disk, path, FileIdentity{});
            reportLinkToNowhere(path);
            return;
        case SaveRead::Unreadable:
            guardSaveFile(disk, path);
            writeLine(std::cerr, kLoadFailedPrefix + path.string() + ": " + read.reason);
            return;
        case SaveRead::NotRecognized:
            guardSaveFile(disk, path);
            writeLine(std::cerr, kNotRecognized);
            return;
        case SaveRead::Incomplete:
            guardSaveFile(disk, path);
            writeLine(std::cerr, kIncomplete);
            return;
        case SaveRead::Ok:
            unguardSaveFile(disk, path);
            rememberSaveFile(disk, path, read.identity);
            break;
        }
        progress = read.data;
        writeLine(std::cout, kLoadedPrefix + std::to_string(progress.points) + kLoadedHelpers +
                                 std::to_string(progress.helperCount) + kLoadedUpgrades +
                                 std::to_string(progress.speedUpgrades));
    } catch (const std::exception& e) {
        writeLine(std::cerr, kLoadFailedPrefix + std::string(e.what()));
    }
}

void stopSaveWriter(Saves& saves) { stopSaveWriter(saves.writer); }
