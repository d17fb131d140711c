// Saving and loading through real files in a scratch home directory: the
// console lines, what ends up on disk, failures that must leave the old save
// alone, and a save process killed at random moments.
#include "save/save_file.h"

#include "save/save_format.h"
#include "save/save_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kTag = "PELTERWICK_SAVE_1";
const std::string kNotRecognized = "Save file format not recognized. Starting fresh.\n";
const std::string kIncomplete = "Save file was incomplete. Starting fresh.\n";
const std::string kCannotOpen = "Could not open save file for writing.\n";
const std::string kCannotFinish = "Could not finish writing save file.\n";
const std::string kSaveFailedPrefix = "Save failed: ";

struct Counters {
    int points;
    int helperCount;
    int speedUpgrades;
    bool operator==(const Counters&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counters& c) {
    return os << "{" << c.points << ", " << c.helperCount << ", " << c.speedUpgrades << "}";
}

constexpr Counters kBefore{7, 8, 9};  // what the caller had before a load

struct Console {
    std::string out;
    std::string err;
};

Console loadInto(Counters& c) {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    loadGame(c.points, c.helperCount, c.speedUpgrades);
    return {out.text(), err.text()};
}

Console save(const Counters& c) {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    saveGame(c.points, c.helperCount, c.speedUpgrades);
    return {out.text(), err.text()};
}

class SaveFile : public ::testing::Test {
protected:
    fs::path savePath() const { return home.saveDir() / "save.dat"; }
    fs::path tempPath() const { return home.saveDir() / "save.dat.tmp"; }

    ScratchHome home;
};

TEST_F(SaveFile, LoadWithoutFileIsSilent) {
    Counters c = kBefore;
    const Console console = loadInto(c);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(c, kBefore);
    EXPECT_FALSE(fs::exists(home.path() / ".config"));
}

struct LoadCase {
    const char* name;
    std::string text;
    std::string out;
    std::string err;
    Counters after;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

const LoadCase kLoadCases[] = {
    {"Valid", kTag + "\n12\n3\n4\n", "Save loaded! Points: 12, helpers: 3, speed upgrades: 4\n", "",
     {12, 3, 4}},
    {"ValuesLimited", kTag + "\n-5\n250\n-1\n", "Save loaded! Points: 0, helpers: 100, speed upgrades: 0\n",
     "", {0, 100, 0}},
    {"IntMaxPoints", kTag + "\n2147483647\n0\n1\n",
     "Save loaded! Points: 2147483647, helpers: 0, speed upgrades: 1\n", "", {INT_MAX, 0, 1}},
    {"WrongTag", "PELTERWICK_SAVE_9\n12\n3\n4\n", "", kNotRecognized, kBefore},
    {"TagWithCr", kTag + "\r\n12\r\n3\r\n4\r\n", "", kNotRecognized, kBefore},
    {"Empty", "", "", kNotRecognized, kBefore},
    {"TagOnly", kTag + "\n", "", kIncomplete, kBefore},
    {"TwoNumbers", kTag + "\n12\n3\n", "", kIncomplete, kBefore},
    {"LetterForNumber", kTag + "\n12\nx\n4\n", "", kIncomplete, kBefore},
    {"ElevenDigits", kTag + "\n12345678901\n3\n4\n", "", kIncomplete, kBefore},
};

class SaveFileLoad : public SaveFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SaveFileLoad, MessagesAndCounters) {
    const LoadCase& c = GetParam();
    writeFile(savePath(), c.text);
    Counters counters = kBefore;
    const Console console = loadInto(counters);
    EXPECT_EQ(console.out, c.out);
    EXPECT_EQ(console.err, c.err);
    EXPECT_EQ(counters, c.after);
    EXPECT_EQ(readFile(savePath()), c.text) << "a load must not change the file";
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFileLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFile, LoadReadsTheActiveSlot) {
    writeFile(savePath(), kTag + "\n1\n1\n1\n");
    writeFile(home.saveDir() / "save-slot-3.dat", kTag + "\n30\n3\n33\n");
    activeSaveSlot = 3;
    Counters c = kBefore;
    loadInto(c);
    EXPECT_EQ(c, (Counters{30, 3, 33}));
}

TEST_F(SaveFile, SaveWritesExactTextAndCreatesDirectories) {
    ASSERT_FALSE(fs::exists(home.path() / ".config"));
    const Console console = save({-3, 2, 1});
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(readFile(savePath()), kTag + "\n0\n2\n1\n");
    // Only the save itself is left behind: no temporary file.
    std::vector<fs::path> entries(fs::directory_iterator(home.saveDir()), fs::directory_iterator());
    EXPECT_EQ(entries, std::vector<fs::path>{savePath()});
}

TEST_F(SaveFile, SaveCreatesMissingParentsOfHome) {
    const fs::path deepHome = home.path() / "a" / "b" / "c";
    setenv("HOME", deepHome.c_str(), 1);
    const Console console = save({5, 1, 0});
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(readFile(deepHome / ".config" / "Pelterwick" / "save.dat"), kTag + "\n5\n1\n0\n");
}

TEST_F(SaveFile, SaveGoesToTheActiveSlot) {
    activeSaveSlot = 4;
    save({40, 4, 44});
    EXPECT_EQ(readFile(home.saveDir() / "save-slot-4.dat"), kTag + "\n40\n4\n44\n");
    EXPECT_FALSE(fs::exists(savePath()));
}

TEST_F(SaveFile, SaveReplacesOldSaveAndStaleTempFile) {
    const std::string longer = kTag + "\n123456789\n100\n100\nmore text than a save has\n";
    writeFile(savePath(), longer);
    writeFile(tempPath(), longer);  // left by an earlier failed save
    save({1, 0, 0});
    EXPECT_EQ(readFile(savePath()), kTag + "\n1\n0\n0\n");
    EXPECT_FALSE(fs::exists(tempPath()));
}

TEST_F(SaveFile, SaveAfterUnrecognisedFileMakesItValid) {
    writeFile(savePath(), "not a save at all\n");
    Counters c{0, 0, 0};
    EXPECT_EQ(loadInto(c).err, kNotRecognized);
    save(c);
    EXPECT_EQ(readFile(savePath()), kTag + "\n0\n0\n0\n");
    c = kBefore;
    save(c);
    Counters loaded{0, 0, 0};
    EXPECT_EQ(loadInto(loaded).err, "");
    EXPECT_EQ(loaded, kBefore);
}

TEST_F(SaveFile, LargestCountersSurviveSaveAndLoad) {
    save({INT_MAX, 101, 100});
    Counters c{0, 0, 0};
    const Console console = loadInto(c);
    EXPECT_EQ(console.out, "Save loaded! Points: 2147483647, helpers: 100, speed upgrades: 100\n");
    EXPECT_EQ(c, (Counters{INT_MAX, 100, 100}));
}

// Ways a save can fail. Each must print its one line on stderr and leave
// whatever stood at the save path exactly as it was.
struct FailureCase {
    const char* name;
    void (*arrange)(const ScratchHome&);
    std::string message;
    bool prefixOnly;  // message is only the start of the line
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

const std::string kOldSave = "PELTERWICK_SAVE_1\n99\n9\n9\n";

const FailureCase kFailureCases[] = {
    {"FileWhereSaveDirectoryShouldBe",
     [](const ScratchHome& h) { writeFile(h.saveDir(), "a file, not a directory"); },
     kSaveFailedPrefix, true},
    {"FileWhereConfigDirectoryShouldBe",
     [](const ScratchHome& h) { writeFile(h.path() / ".config", "a file, not a directory"); },
     kSaveFailedPrefix, true},
    {"DirectoryWhereTempFileShouldBe",
     [](const ScratchHome& h) {
         writeFile(h.saveDir() / "save.dat", kOldSave);
         fs::create_directories(h.saveDir() / "save.dat.tmp");
     },
     kCannotOpen, false},
    {"TempFileOnFullDevice",
     [](const ScratchHome& h) {
         writeFile(h.saveDir() / "save.dat", kOldSave);
         fs::create_symlink("/dev/full", h.saveDir() / "save.dat.tmp");
     },
     kCannotFinish, false},
    {"DirectoryWhereSaveFileShouldBe",
     [](const ScratchHome& h) { fs::create_directories(h.saveDir() / "save.dat" / "inside"); },
     kSaveFailedPrefix, true},
};

class SaveFileFailure : public SaveFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFileFailure, ReportsAndLeavesSaveAlone) {
    const FailureCase& c = GetParam();
    if (std::string(c.name) == "TempFileOnFullDevice" && !fs::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    c.arrange(home);
    const fs::path target = savePath();
    const bool existed = fs::exists(target);
    const fs::file_type typeBefore = fs::symlink_status(target).type();
    const std::string contentBefore = fs::is_regular_file(target) ? readFile(target) : "";

    const Console console = save({1, 2, 3});

    EXPECT_EQ(console.out, "");
    if (c.prefixOnly)
        EXPECT_EQ(console.err.substr(0, c.message.size()), c.message) << console.err;
    else
        EXPECT_EQ(console.err, c.message);
    EXPECT_EQ(std::count(console.err.begin(), console.err.end(), '\n'), 1) << console.err;
    EXPECT_TRUE(console.err.ends_with("\n"));
    EXPECT_EQ(fs::exists(target), existed);
    EXPECT_EQ(fs::symlink_status(target).type(), typeBefore);
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(readFile(target), contentBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFileFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFile, ReadOnlySaveDirectoryKeepsOldSave) {
    writeFile(savePath(), kOldSave);
    fs::permissions(home.saveDir(), fs::perms::owner_read | fs::perms::owner_exec);
    struct RestoreAccess {
        fs::path dir;
        ~RestoreAccess() { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add); }
    } restore{home.saveDir()};
    // Permissions do not hold back a privileged user; find out first.
    const fs::path probe = home.saveDir() / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {
        ::close(fd);
        fs::remove(probe);
        GTEST_SKIP() << "this user can write into a read-only directory";
    }
    const Console console = save({1, 2, 3});
    EXPECT_EQ(console.err, kCannotOpen);
    EXPECT_EQ(readFile(savePath()), kOldSave);
}

// A save process killed at any moment leaves a whole save: the old one or a
// new one, never an empty or torn file. Every save the child makes keeps
// helpers = points % 100 and upgrades = points / 100 % 100, so a file mixed
// from two saves shows too.
TEST_F(SaveFile, KilledWhileSavingLeavesWholeSave) {
    constexpr int kRounds = 150;
    constexpr auto kTimeBudget = std::chrono::seconds(3);
    constexpr int kMaxKillDelayUs = 3000;
    constexpr int kChildSaveLimit = 100000;  // the child ends on its own even if never killed

    save({0, 0, 0});
    ASSERT_TRUE(fs::exists(savePath()));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killDelayUs(0, kMaxKillDelayUs);
    const auto deadline = std::chrono::steady_clock::now() + kTimeBudget;
    const pid_t parent = ::getpid();
    int newSavesSeen = 0;

    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(0);
            for (int i = 1; i <= kChildSaveLimit; ++i) {
                saveGame(i, i % 100, i / 100 % 100);
                if (i == 1) {
                    // The parent's clock starts once the child is saving.
                    const char byte = 1;
                    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
                    ::close(ready[1]);
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(killDelayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the child did not get through its first save";

        SaveData data;
        ASSERT_EQ(parseSave(readFile(savePath()), data), SaveParse::Ok)
            << "round " << round << ": '" << readFile(savePath()) << "'";
        EXPECT_EQ(data.helperCount, data.points % 100) << "round " << round;
        EXPECT_EQ(data.speedUpgrades, data.points / 100 % 100) << "round " << round;
        if (data.points > 0) ++newSavesSeen;
    }
    EXPECT_GT(newSavesSeen, 0);
}

}  // namespace
