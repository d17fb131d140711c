// What the save-file tests share: the game's lines, the counters as a test
// writes them, the console a load or a save printed, and a fixture with a
// scratch home and the saves' record of its own.
#pragma once

#include "platform/files.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

inline const std::string kTag = "PELTERWICK_SAVE_1";
inline const std::string kNotRecognized = "Save file format not recognized. Starting fresh.\n";
inline const std::string kIncomplete = "Save file was incomplete. Starting fresh.\n";
inline const std::string kCannotOpen = "Could not open save file for writing.";
inline const std::string kCannotFinish = "Could not finish writing save file.";
inline const std::string kLinkToNowhere = "The save file is a link to a file that cannot be reached, so the game starts fresh: ";
inline const std::string kLinkRefusedPrefix =
    "The save file was a link to something that holds no save of this game, left as it is: the link is kept aside as ";
inline const std::string kStrangerKeptPrefix = "Moved a save file that this game did not load or write aside to ";

inline const std::string kSaveFailedPrefix = "Save failed: ";
inline const std::string kOldSave = "PELTERWICK_SAVE_1\n99\n9\n9\n";  // a save the game found there
inline const std::string kMovedAsidePrefix = "Moved the save file that failed to load aside to ";

struct Counters {
    int points;
    int helperCount;
    int speedUpgrades;
    bool operator==(const Counters&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Counters& c) {
    return os << "{" << c.points << ", " << c.helperCount << ", " << c.speedUpgrades << "}";
}

inline constexpr Counters kBefore{7, 8, 9};  // what the caller had before a load

struct Console {
    std::string out;
    std::string err;
    bool saved = false;  // what saveGame answered
};

inline std::string saveText(const Counters& c) { return formatSave(SaveData{c.points, c.helperCount, c.speedUpgrades}); }

class SaveFile : public ::testing::Test {
protected:
    void TearDown() override { stopSaveWriter(saves); }
    Console loadInto(Counters& c) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        SaveData progress{c.points, c.helperCount, c.speedUpgrades};
        loadGame(saves, progress);
        c = Counters{progress.points, progress.helperCount, progress.speedUpgrades};
        return {out.text(), err.text()};
    }

    Console save(const Counters& c) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        const bool saved = saveGame(saves, SaveData{c.points, c.helperCount, c.speedUpgrades});
        return {out.text(), err.text(), saved};
    }

    std::filesystem::path savePath() const { return home.saveDir() / "save.dat"; }
    std::filesystem::path tempPath() const { return home.saveDir() / "save.dat.tmp"; }
    std::filesystem::path asidePath() const { return home.saveDir() / "save.dat.bad"; }

    ScratchHome home;
    Saves saves;
};

// A save in the line ends of another system's text files (CR LF where a text
// file holds LF, CR alone where it holds CR LF): no save to this one.
inline const std::string kOtherSystemsSave =
    toPlatformText("\n") == "\n" ? kTag + "\r\n99999\r\n3\r\n4\r\n" : kTag + "\r99999\r3\r4\r";

struct LoadCase {
    const char* name;
    std::string text;
    std::string out;
    std::string err;
    Counters after;
};

inline std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class SaveFileLoad : public SaveFile, public ::testing::WithParamInterface<LoadCase> {};
