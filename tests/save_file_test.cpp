// Saving and loading through real files in a scratch home directory: the
// console lines, what ends up on disk, failures that must leave the old save
// alone and no temporary file, every file that failed to load kept instead
// of overwritten, and saves another program put in place. (Permissions,
// FIFOs, links at the save path, and games killed at random moments while
// saving: save_file_posix_test.cpp.)
#include "save/save_file.h"

#include "save/save_disk.h"
#include "save/save_format.h"
#include "save/save_path.h"
#include "save/save_writer.h"
#include "save_file_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <climits>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

TEST_F(SaveFile, LoadWithoutFileIsSilent) {
    Counters c = kBefore;
    const Console console = loadInto(c);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(c, kBefore);
    EXPECT_FALSE(fs::exists(home.path() / ".config"));
}

const LoadCase kLoadCases[] = {
    {"Valid", kTag + "\n12\n3\n4\n", "Save loaded! Points: 12, helpers: 3, speed upgrades: 4\n", "",
     {12, 3, 4}},
    {"ValuesLimited", kTag + "\n-5\n250\n-1\n", "Save loaded! Points: 0, helpers: 100, speed upgrades: 0\n",
     "", {0, 100, 0}},
    {"IntMaxPoints", kTag + "\n2147483647\n0\n1\n",
     "Save loaded! Points: 2147483647, helpers: 0, speed upgrades: 1\n", "", {INT_MAX, 0, 1}},
    {"WrongTag", "PELTERWICK_SAVE_9\n12\n3\n4\n", "", kNotRecognized, kBefore},
    {"InTheSystemsTextMode", toPlatformText(kTag + "\n12\n3\n4\n"),
     "Save loaded! Points: 12, helpers: 3, speed upgrades: 4\n", "", {12, 3, 4}},
    {"InAnotherSystemsLineEnds", kOtherSystemsSave, "", kNotRecognized, kBefore},
    {"Empty", "", "", kNotRecognized, kBefore},
    {"TagOnly", kTag + "\n", "", kIncomplete, kBefore},
    {"TwoNumbers", kTag + "\n12\n3\n", "", kIncomplete, kBefore},
    {"LetterForNumber", kTag + "\n12\nx\n4\n", "", kIncomplete, kBefore},
    {"ElevenDigits", kTag + "\n12345678901\n3\n4\n", "", kIncomplete, kBefore},
};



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
    EXPECT_EQ(readTextFile(savePath()), kTag + "\n0\n2\n1\n");
    EXPECT_EQ(readFile(savePath()), toPlatformText(kTag + "\n0\n2\n1\n")) << "text mode's line ends";
    // Only the save itself is left behind: no temporary file.
    std::vector<fs::path> entries(fs::directory_iterator(home.saveDir()), fs::directory_iterator());
    EXPECT_EQ(entries, std::vector<fs::path>{savePath()});
}

TEST_F(SaveFile, SaveCreatesMissingParentsOfHome) {
    const fs::path deepHome = home.path() / "a" / "b" / "c";
    setEnvironment("HOME", deepHome.string().c_str());
    const Console console = save({5, 1, 0});
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(readTextFile(deepHome / ".config" / "Pelterwick" / "save.dat"), kTag + "\n5\n1\n0\n");
}

TEST_F(SaveFile, SaveGoesToTheActiveSlot) {
    activeSaveSlot = 4;
    save({40, 4, 44});
    EXPECT_EQ(readTextFile(home.saveDir() / "save-slot-4.dat"), kTag + "\n40\n4\n44\n");
    EXPECT_FALSE(fs::exists(savePath()));
}

TEST_F(SaveFile, SaveReplacesOldSaveAndStaleTempFile) {
    const std::string longer = kTag + "\n123456789\n100\n100\nmore text than a save has\n";
    writeFile(savePath(), longer);
    writeFile(tempPath(), longer);  // left by an earlier failed save
    save({1, 0, 0});
    EXPECT_EQ(readTextFile(savePath()), kTag + "\n1\n0\n0\n");
    EXPECT_FALSE(fs::exists(tempPath()));
}

TEST_F(SaveFile, LargestCountersSurviveSaveAndLoad) {
    save({INT_MAX, 101, 100});
    Counters c{0, 0, 0};
    const Console console = loadInto(c);
    EXPECT_EQ(console.out, "Save loaded! Points: 2147483647, helpers: 100, speed upgrades: 100\n");
    EXPECT_EQ(c, (Counters{INT_MAX, 100, 100}));
}

// Ways a save can fail. Each must print its one line on stderr, leave
// whatever stood at the save path exactly as it was, and leave no temporary
// file of its own behind.
struct FailureCase {
    const char* name;
    void (*arrange)(const ScratchHome&);
    std::string message;
    bool prefixOnly;  // message is only the start of the line
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }


const FailureCase kFailureCases[] = {
    {"FileWhereSaveDirectoryShouldBe",
     [](const ScratchHome& h) { writeFile(h.saveDir(), "a file, not a directory"); },
     kSaveFailedPrefix, true},
    {"FileWhereConfigDirectoryShouldBe",
     [](const ScratchHome& h) { writeFile(h.path() / ".config", "a file, not a directory"); },
     kSaveFailedPrefix, true},
    {"FullDirectoryWhereTempFileShouldBe",
     [](const ScratchHome& h) {
         writeFile(h.saveDir() / "save.dat", kOldSave);
         writeFile(h.saveDir() / "save.dat.tmp" / "something", "kept");
     },
     kCannotOpen + " ", true},
};

class SaveFileFailure : public SaveFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFileFailure, ReportsAndLeavesSaveAlone) {
    const FailureCase& c = GetParam();
    c.arrange(home);
    const fs::path target = savePath();
    const bool existed = fs::exists(target);
    const fs::file_type typeBefore = fs::symlink_status(target).type();
    const std::string contentBefore = fs::is_regular_file(target) ? readFile(target) : "";
    const fs::file_type tempTypeBefore = fs::symlink_status(tempPath()).type();

    const Console console = save({1, 2, 3});

    EXPECT_FALSE(console.saved);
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
    EXPECT_EQ(fs::symlink_status(tempPath()).type(), tempTypeBefore) << "a failed save left its temporary file";
    EXPECT_NE(activeSlotSaveProblem(saves), SaveProblem::None) << "the window would not tell";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFileFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the window says of the slot in use: its last save failed until the
// next one that succeeds; another slot, never saved, has nothing to say.
TEST_F(SaveFile, TheSlotInUseSaysWhileItsLastSaveFailed) {
    EXPECT_EQ(activeSlotSaveProblem(saves), SaveProblem::None);
    writeFile(home.saveDir(), "a file, not a directory");
    EXPECT_FALSE(save({1, 2, 3}).saved);
    const SaveProblem problem = activeSlotSaveProblem(saves);
    EXPECT_NE(problem, SaveProblem::None);
    EXPECT_FALSE(saveProblemText(problem).empty());
    activeSaveSlot = 2;
    EXPECT_EQ(activeSlotSaveProblem(saves), SaveProblem::None) << "slot 2 has not failed";
    activeSaveSlot = 1;
    EXPECT_EQ(activeSlotSaveProblem(saves), problem);
    fs::remove(home.saveDir());
    EXPECT_TRUE(save({1, 2, 3}).saved);
    EXPECT_EQ(activeSlotSaveProblem(saves), SaveProblem::None) << "the line stays after a save that worked";
}

// A file that was found but failed to load is never destroyed: the first
// save that replaces it keeps it under the first free kept name, and later
// saves just write.
TEST_F(SaveFile, RejectedSaveIsKeptByTheNextSave) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;
        std::string loadErr;
        bool isDirectory;
    } cases[] = {
        {"a hand-edit typo", [](const fs::path& p) { writeFile(p, "PELTERWICK_SAVE_1\n12\nthree\n4\n"); },
         kIncomplete, false},
        {"a truncated file", [](const fs::path& p) { writeFile(p, "PELTERWICK_SAVE_1\n12\n"); }, kIncomplete, false},
        {"a later version", [](const fs::path& p) { writeFile(p, "PELTERWICK_SAVE_2\n12\n3\n4\n"); },
         kNotRecognized, false},
        {"an empty file", [](const fs::path& p) { writeFile(p, ""); }, kNotRecognized, false},
        {"a directory", [](const fs::path& p) { writeFile(p / "note", "mine"); }, kNotRecognized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchHome scratch;
        const fs::path target = getSavePathForSlot(1);
        const fs::path kept = keptPath(target);
        c.arrange(target);
        const std::string before = c.isDirectory ? "" : readFile(target);

        Counters counters{0, 0, 0};
        EXPECT_EQ(loadInto(counters).err, c.loadErr);
        const Console first = save({9, 1, 0});
        EXPECT_TRUE(first.saved);
        EXPECT_EQ(first.err, kMovedAsidePrefix + kept.string() + "\n");
        EXPECT_EQ(readTextFile(target), saveText({9, 1, 0}));
        EXPECT_EQ(readFile(c.isDirectory ? kept / "note" : kept), c.isDirectory ? "mine" : before);

        const Console second = save({10, 1, 0});
        EXPECT_TRUE(second.saved);
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(readTextFile(target), saveText({10, 1, 0}));
        EXPECT_EQ(readFile(c.isDirectory ? kept / "note" : kept), c.isDirectory ? "mine" : before)
            << "the kept file stays";
        EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(target, 2)))) << "kept once only";
    }
}

// A save whose last step, the rename over the rejected file, is refused:
// the rejected file is still where it was, and the second name it was
// given to keep it goes again, so no kept name holds a copy of a file that
// was never replaced. The next save keeps it as usual.
TEST_F(SaveFile, ARefusedRenameLeavesTheRejectedFileWithoutAKeptName) {
    const std::string rejected = "PELTERWICK_SAVE_1\n12\n";
    writeFile(savePath(), rejected);
    Counters counters{0, 0, 0};
    EXPECT_EQ(loadInto(counters).err, kIncomplete);
    saves.disk.commit = [](StagedFile& staged) {
        discardReplacement(staged);
        return ReplaceResult{ReplaceStep::Rename, "refused for the test", {}, 0};
    };
    const Console refused = save({9, 1, 0});
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.err, kSaveFailedPrefix + "cannot rename " + tempPath().string() + " to " + savePath().string() +
                               ": refused for the test\n");
    EXPECT_EQ(readFile(savePath()), rejected) << "the rejected file was changed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(savePath())))) << "its second name stayed behind";
    EXPECT_FALSE(fs::exists(fs::symlink_status(tempPath())));

    saves.disk.commit = commitReplacement;
    const Console next = save({10, 1, 0});
    EXPECT_TRUE(next.saved);
    EXPECT_EQ(next.err, kMovedAsidePrefix + keptPath(savePath()).string() + "\n");
    EXPECT_EQ(readFile(keptPath(savePath())), rejected);
    EXPECT_EQ(readTextFile(savePath()), saveText({10, 1, 0}));
}

// Rejected saves one after another: each is kept under a name of its own,
// the first free of save.dat.bad, save.dat.bad.2, ...; an earlier kept file,
// and whatever else stands at a kept name, is never replaced or removed.
TEST_F(SaveFile, EveryRejectedSaveIsKeptUnderAFreeName) {
    const std::string crlfSave = kOtherSystemsSave;
    const std::string damaged = kTag + "\n12\n";
    const auto rejectAndSave = [&](const Counters& c) {
        Counters loaded{0, 0, 0};
        EXPECT_NE(loadInto(loaded).err, "") << "the load was expected to fail";
        return save(c);
    };

    writeFile(savePath(), crlfSave);
    EXPECT_EQ(rejectAndSave({1, 0, 0}).err, kMovedAsidePrefix + keptPath(savePath(), 1).string() + "\n");

    writeFile(savePath(), damaged);
    EXPECT_EQ(rejectAndSave({2, 0, 0}).err, kMovedAsidePrefix + keptPath(savePath(), 2).string() + "\n");
    EXPECT_EQ(readFile(keptPath(savePath(), 1)), crlfSave) << "the first kept save was replaced";
    EXPECT_EQ(readFile(keptPath(savePath(), 2)), damaged);

    // Names 3 and 4 are taken by entries the game never wrote; a rejected
    // directory (no hard link can be made to it) goes to name 5.
    writeFile(keptPath(savePath(), 3) / "inside", "the player's");
    if (symbolicLinksWork())
        fs::create_symlink("somewhere", keptPath(savePath(), 4));
    else
        writeFile(keptPath(savePath(), 4), "somewhere");
    fs::remove(savePath());
    writeFile(savePath() / "note", "mine");
    EXPECT_EQ(rejectAndSave({3, 0, 0}).err, kMovedAsidePrefix + keptPath(savePath(), 5).string() + "\n");

    EXPECT_EQ(readTextFile(savePath()), saveText({3, 0, 0}));
    EXPECT_EQ(readFile(keptPath(savePath(), 1)), crlfSave);
    EXPECT_EQ(readFile(keptPath(savePath(), 2)), damaged);
    EXPECT_EQ(readFile(keptPath(savePath(), 3) / "inside"), "the player's");
    if (symbolicLinksWork())
        EXPECT_EQ(fs::read_symlink(keptPath(savePath(), 4)), "somewhere");
    else
        EXPECT_EQ(readFile(keptPath(savePath(), 4)), "somewhere");
    EXPECT_EQ(readFile(keptPath(savePath(), 5) / "note"), "mine");
}





// A save never replaces a file the game did not load or write itself: what
// another program put at the save path (through the link, if it is one) is
// kept under the first free kept name, with one line that names it, and the
// game's own progress goes into the save. The save after it just writes.
TEST_F(SaveFile, ASaveTheGameDidNotLoadOrWriteIsKept) {
    const std::string stranger = kTag + "\n5000\n40\n3\n";
    struct Case {
        const char* what;
        // Before the game starts: the save path as it is then; returns the
        // file a save through it reaches.
        std::function<fs::path(const fs::path& save, const fs::path& home)> before;
        bool loads;  // the game loads the slot first (and saves once)
        // While the game runs, another program does its work on that file.
        std::function<void(const fs::path& file)> meanwhile;
        bool throughWriter;  // the save after it is a point save
        fs::file_type keptKind;
        bool throughALink = false;  // made of a symbolic link, where the system makes them
    } cases[] = {
        {"a link into a folder mounted after the start",
         [](const fs::path& s, const fs::path& h) {
             fs::create_symlink(h / "mnt" / "synced" / "save.dat", s);
             return h / "mnt" / "synced" / "save.dat";
         },
         true, [&](const fs::path& f) { writeFile(f, stranger); }, false, fs::file_type::regular, true},
        {"a save renamed over it by a sync client",
         [](const fs::path& s, const fs::path&) {
             writeFile(s, kTag + "\n10\n1\n1\n");
             return s;
         },
         true,
         [&](const fs::path& f) {
             writeFile(f.string() + ".sync-part", stranger);
             fs::rename(f.string() + ".sync-part", f);
         },
         true, fs::file_type::regular},
        {"a backup copied into it, its time kept",
         [](const fs::path& s, const fs::path&) {
             writeFile(s, kTag + "\n10\n1\n1\n");
             return s;
         },
         true,
         [&](const fs::path& f) {
             const auto before = fs::status(f);
             writeFile(f, stranger);  // the same file, truncated and written, as cp does
             fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
             ASSERT_EQ(fs::status(f).type(), before.type());
         },
         true, fs::file_type::regular},
        {"a save put into a slot the game found free",
         [](const fs::path& s, const fs::path&) { return s; }, false,
         [&](const fs::path& f) { writeFile(f, stranger); }, false, fs::file_type::regular},
        {"a folder where a free slot's file belongs",
         [](const fs::path& s, const fs::path&) { return s; }, false,
         [&](const fs::path& f) { writeFile(f / "inside", stranger); }, false, fs::file_type::directory},
    };
    for (const Case& c : cases) {
        if (c.throughALink && !symbolicLinksWork()) continue;
        SCOPED_TRACE(c.what);
        ScratchHome scratch;
        const fs::path path = getSavePathForSlot(1);
        fs::create_directories(path.parent_path());
        const fs::path file = c.before(path, scratch.path());
        if (c.loads) {
            Counters counters{0, 0, 0};
            loadInto(counters);
            // Saves go through while the file's folder is there.
            if (fs::exists(file.parent_path())) {
                EXPECT_EQ(save({counters.points + 1, 1, 1}).err, "") << "the game's own file was kept aside";
            }
        }
        c.meanwhile(file);
        StreamCapture err(std::cerr);
        if (c.throughWriter) {
            queueSaveGame(saves, SaveData{77, 1, 1});
            waitForPointSaves(saves.writer);
        } else {
            EXPECT_TRUE(saveGame(saves, SaveData{77, 1, 1}));
        }
        EXPECT_EQ(err.text(), kStrangerKeptPrefix + keptPath(file).string() + "\n");
        ASSERT_EQ(fs::symlink_status(keptPath(file)).type(), c.keptKind);
        EXPECT_EQ(readFile(c.keptKind == fs::file_type::directory ? keptPath(file) / "inside" : keptPath(file)),
                  stranger)
            << "the stranger's save was not kept whole";
        EXPECT_EQ(readTextFile(file), saveText({77, 1, 1}));
        EXPECT_EQ(fs::symlink_status(path).type(), path == file ? fs::file_type::regular : fs::file_type::symlink);
        EXPECT_EQ(save({78, 1, 1}).err, "") << "the game's own save was kept aside";
        EXPECT_EQ(readTextFile(file), saveText({78, 1, 1}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(file, 2))));
    }
}

// The guard belongs to one slot's file and ends when that file loads.
TEST_F(SaveFile, GuardIsPerSlotAndEndsWithASuccessfulLoad) {
    const fs::path slot2 = getSavePathForSlot(2);
    writeFile(slot2, "damaged\n");
    activeSaveSlot = 2;
    Counters c{0, 0, 0};
    EXPECT_EQ(loadInto(c).err, kNotRecognized);

    activeSaveSlot = 3;  // another slot saves as usual
    EXPECT_EQ(save({1, 0, 0}).err, "");
    EXPECT_FALSE(fs::exists(keptPath(getSavePathForSlot(3))));

    activeSaveSlot = 2;  // the player mends the file by hand and loads it again
    writeFile(slot2, kTag + "\n8\n0\n0\n");
    EXPECT_EQ(loadInto(c).err, "");
    EXPECT_EQ(save({9, 0, 0}).err, "");
    EXPECT_FALSE(fs::exists(keptPath(slot2))) << "a file that loaded is replaced as usual";
    EXPECT_EQ(readTextFile(slot2), saveText({9, 0, 0}));
}






}  // namespace
