// Saving and loading the active slot's file: the slot's path, the console
// lines of a load, and the hand-over of point saves to the save writer.
#include "save/save_file.h"

#include "save/save_disk.h"
#include "save/save_format.h"
#include "save/save_path.h"
#include "save/save_writer.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Each call works out the active slot's path afresh, then goes straight to the disk code or, for
// point saves, through the writer's queue. Direct saves and loads drain that queue first. A load's
// outcome sets or clears the path's guard, which the next save obeys.
constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kNotRecognized = "Save file format not recognized. Starting fresh.";
constexpr const char* kIncomplete = "Save file was incomplete. Starting fresh.";
constexpr const char* kLoadedPrefix = "Save loaded! Points: ";
constexpr const char* kLoadedHelpers = ", helpers: ";
constexpr const char* kLoadedUpgrades = ", speed upgrades: ";
constexpr const char* kLoadFailedPrefix = "Load failed: ";

}  // namespace

bool saveGame(const SaveData& progress) {
    // A point save still queued holds older counters and, written after this one, would put them
    // back.
    waitForPointSaves();
    try {
        return writeSaveFile(getSavePath(), progress);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
        return false;
    }
}

void queueSaveGame(const SaveData& progress) {
    try {
        // The path is fixed here, so the queued save keeps its slot even if activeSaveSlot changes
        // before it is written.
        queuePointSave(getSavePath(), progress);
    } catch (const std::exception& e) {
        writeLine(std::cerr, kSaveFailedPrefix + std::string(e.what()));
    }
}

void loadGame(SaveData& progress) {
    waitForPointSaves();
    try {
        const std::filesystem::path path = getSavePath();
        const SaveReadResult read = readSaveFile(path);
        switch (read.outcome) {
        case SaveRead::Missing:  // no save yet: a fresh start, silently
            // Drops a guard left by an earlier failed load.
            unguardSaveFile(path);
            return;
        case SaveRead::Unreadable:
            // With save.dat guarded, the next save keeps it as save.dat.bad, or save.dat.bad.2 if
            // that name is taken.
            guardSaveFile(path);
            writeLine(std::cerr, kLoadFailedPrefix + path.string() + ": " + read.reason);
            return;
        case SaveRead::NotRecognized:
            guardSaveFile(path);
            writeLine(std::cerr, kNotRecognized);
            return;
        case SaveRead::Incomplete:
            guardSaveFile(path);
            writeLine(std::cerr, kIncomplete);
            return;
        case SaveRead::Ok:
            unguardSaveFile(path);
            break;
        }
        // Only Ok gets here, with load limits already applied: a file listing 250 helpers loads,
        // and is reported, as 100.
        progress = read.data;
        writeLine(std::cout, kLoadedPrefix + std::to_string(progress.points) + kLoadedHelpers +
                                 std::to_string(progress.helperCount) + kLoadedUpgrades +
                                 std::to_string(progress.speedUpgrades));
    } catch (const std::exception& e) {
        writeLine(std::cerr, kLoadFailedPrefix + std::string(e.what()));
    }
}
