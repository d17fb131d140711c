// The save folder's lock: one holder at a time, released by the system when
// the holder ends however it ends, kept out of the programs the holder starts,
// never a save slot, never switched off by whatever stands at the lock file's
// name, remembered per folder within one process, and no obstacle where the
// folder cannot lock at all.
// Holders in other processes are forked here; on Windows the lock file is
// tested through platform/lock.h (platform_files_test.cpp) and by a second
// game under Wine (tests/wine/).
#include "save/save_lock.h"

#include "save/save_disk.h"
#include "save/save_path.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "save/save_slots.h"
#include "unprivileged_posix.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SaveLock : public ::testing::Test {
protected:
    void TearDown() override {
        for (const LockHandle h : held) releaseLock(h);
    }
    // lockFolder, with the lock released at the end of the test.
    FolderLock lock(const fs::path& folder) {
        const FolderLock l = lockFolder(folder);
        if (l.handle != kNoLock) held.push_back(l.handle);
        return l;
    }

    ScratchHome home;

    Saves saves;
    std::vector<LockHandle> held;
};

// Drops to the user nobody (when root) in a child process; false if it cannot.
bool dropToNobody() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(unprivileged::nobodyGid(), unprivileged::nobodyGid(),
                                                       unprivileged::nobodyGid()) == 0 &&
           ::setresuid(unprivileged::nobodyUid(), unprivileged::nobodyUid(), unprivileged::nobodyUid()) == 0;
}

// A child process that takes a lock (by default the save folder's, as a game
// starts) and then waits to be killed; unprivileged, it runs as nobody.
// Returns its pid once it holds the lock, -1 if it could not.
// The save folder's lock as a starting game takes it, held until the process ends.
FolderLock takeSaveFolderLock() {
    FolderLock held;
    return lockSaveFolder(held);
}

pid_t startHolder(const std::function<FolderLock()>& take = takeSaveFolderLock, bool unprivileged = false) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t parent = ::getpid();
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        char outcome = 'x';
        if (!unprivileged || dropToNobody()) outcome = take().outcome == LockOutcome::Held ? 'H' : 'x';
        if (::write(ready[1], &outcome, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char outcome = 0;
    const bool read = child > 0 && ::read(ready[0], &outcome, 1) == 1;
    ::close(ready[0]);
    if (read && outcome == 'H') return child;
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return -1;
}

void endHolder(pid_t holder) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

TEST_F(SaveLock, TakenOnAFreshHomeAndNoSlotOfItsOwn) {
    const FolderLock l = lock(getSaveFolder());
    ASSERT_EQ(l.outcome, LockOutcome::Held);
    ASSERT_NE(l.handle, kNoLock);
    EXPECT_NE(::fcntl(static_cast<int>(l.handle), F_GETFD) & FD_CLOEXEC, 0)
        << "a program the game starts would hold the lock on";
    EXPECT_TRUE(fs::is_empty(getSaveFolder())) << "the folder itself is locked: nothing is added to it";
    for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_EQ(slotState(slot), SlotState::Free) << "slot " << slot;
}

// Another process cannot take the lock while the holder lives, and gets it
// once the holder is killed: the system released it.
TEST_F(SaveLock, OneHolderAtATimeReleasedWhenTheHolderIsKilled) {
    const pid_t holder = startHolder();
    ASSERT_GT(holder, 0) << "the first process could not take the lock";
    EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::HeldElsewhere);
    EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::HeldElsewhere) << "asking again changes nothing";

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::Held);
}

// Each home has its own folder, so games of different homes never meet.
TEST_F(SaveLock, OtherFoldersAreNotHeld) {
    const pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    {
        ScratchHome other;
        EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::Held);
    }
    endHolder(holder);
}

// The saves' record holds the save folder's lock: asked again (a game started
// twice in one process, as the benchmark does), it gives the lock it holds;
// a second home's folder gets a lock of its own, which other processes then
// find held, and a record that goes lets its lock go.
TEST_F(SaveLock, HeldByTheSavesRecordAndGivenAgainForTheSameFolder) {
    const FolderLock first = lockSaveFolder(saves.disk.folderLock);
    ASSERT_EQ(first.outcome, LockOutcome::Held);
    const FolderLock again = lockSaveFolder(saves.disk.folderLock);
    EXPECT_EQ(again.outcome, LockOutcome::Held) << "the second start found its own lock taken";
    EXPECT_EQ(again.handle, first.handle);
    const fs::path firstFolder = getSaveFolder();

    ScratchHome other;
    {
        Saves otherSaves;
        const FolderLock second = lockSaveFolder(otherSaves.disk.folderLock);
        ASSERT_EQ(second.outcome, LockOutcome::Held);
        EXPECT_NE(second.handle, first.handle) << "the second folder was given the first folder's lock";
        EXPECT_EQ(lockSaveFolder(otherSaves.disk.folderLock).handle, second.handle);
        for (const fs::path& folder : {firstFolder, getSaveFolder()}) {
            const pid_t intruder = startHolder([folder] { return lockFolder(folder); });
            EXPECT_EQ(intruder, -1) << "another process took the lock of " << folder;
            if (intruder > 0) endHolder(intruder);
        }
    }
    const pid_t after = startHolder([folder = getSaveFolder()] { return lockFolder(folder); });
    EXPECT_GT(after, 0) << "a record that went kept its lock";
    if (after > 0) endHolder(after);
}

// A second game that may not open the save folder (not readable for it)
// cannot lock the folder itself, and its lock file would not keep it away
// from the game that holds the folder: it is refused all the same, and adds
// nothing to the folder.
TEST_F(SaveLock, AFolderTheSecondGameCannotOpenStillKeepsItOut) {
    const fs::path folder = getSaveFolder();
    fs::create_directories(folder);
    unprivileged::giveToRunner(home.path());
    const pid_t first = startHolder(takeSaveFolderLock, true);
    ASSERT_GT(first, 0) << "the first game could not lock the folder";
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);  // 0311
    unprivileged::runUnprivileged(saves, [&] {
        StreamCapture err(std::cerr);
        FolderLock held;
        EXPECT_EQ(lockSaveFolder(held).outcome, LockOutcome::HeldElsewhere) << "a second game would play beside the first";
        EXPECT_EQ(err.text(), "");
    });
    endHolder(first);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / kLockFileName))) << "a lock file was made";
}

const std::string kStrangerKept = "Moved a save file that this game did not load or write aside to ";

// The folder the game saves into is always the one whose lock it holds.
// Moved away, deleted, or restored from a backup while the game runs, the
// folder that stands there now is locked before the next save; where a
// second game holds it already, the first saves nothing there, says so
// once, and takes it up again once the second is gone.
TEST_F(SaveLock, AFolderReplacedUnderTheGameIsLockedAgainBeforeItsNextSave) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> replace;
        bool restoresTheSave;  // a save the game did not write stands there: kept aside by the next save
    } cases[] = {
        {"moved away", [](const fs::path& f) { fs::rename(f, f.string() + ".old"); }, false},
        {"deleted", [](const fs::path& f) { fs::remove_all(f); }, false},
        {"restored from a backup",
         [](const fs::path& f) {
             fs::copy(f, f.string() + ".backup", fs::copy_options::recursive);
             fs::remove_all(f);
             fs::rename(f.string() + ".backup", f);
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool secondGame : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (secondGame ? ", a second game started" : ", alone"));
            ScratchHome scratch;
            Saves first;
            ASSERT_EQ(lockSaveFolder(first.disk.folderLock).outcome, LockOutcome::Held);
            const fs::path folder = getSaveFolder();
            const fs::path save = getSavePathForSlot(1);
            ASSERT_TRUE(saveGame(first, SaveData{1, 0, 0}));
            c.replace(folder);
            const fs::path moved = folder.string() + ".old";
            const std::string movedBefore = fs::exists(moved / "save.dat") ? readFile(moved / "save.dat") : "";

            const pid_t second = secondGame ? startHolder() : 0;
            if (secondGame) {
                ASSERT_GT(second, 0) << "the second game could not lock the folder that stands there now";
            }
            const std::string before = fs::exists(save) ? readFile(save) : "";
            {
                StreamCapture err(std::cerr);
                EXPECT_EQ(saveGame(first, SaveData{2, 0, 0}), !secondGame);
                if (secondGame) {
                    EXPECT_EQ(err.text(), "Another game holds the save folder " + folder.string() +
                                              " now: this game saves nothing more there while it does.\n");
                    EXPECT_EQ(saveProblemOf(first.disk, save), SaveProblem::AnotherGame);
                    EXPECT_EQ(fs::exists(save) ? readFile(save) : "", before) << "saved beside the second game";
                    EXPECT_FALSE(saveGame(first, SaveData{3, 0, 0}));
                } else {
                    EXPECT_EQ(err.text(), c.restoresTheSave ? kStrangerKept + keptPath(save).string() + "\n" : "");
                    EXPECT_EQ(readTextFile(save), formatSave(SaveData{2, 0, 0}));
                }
            }
            if (fs::exists(moved)) {
                EXPECT_EQ(readFile(moved / "save.dat"), movedBefore) << "the moved folder was changed";
            }
            if (secondGame) {
                const std::string lineOnce = [&] {
                    StreamCapture err(std::cerr);
                    saveGame(first, SaveData{3, 0, 0});
                    return err.text();
                }();
                EXPECT_EQ(lineOnce, "") << "said more than once";
                endHolder(second);
                EXPECT_TRUE(saveGame(first, SaveData{4, 0, 0})) << "the folder's lock was not taken up again";
                EXPECT_EQ(readTextFile(save), formatSave(SaveData{4, 0, 0}));
                EXPECT_EQ(saveProblemOf(first.disk, save), SaveProblem::None);
            }
            // The first game now holds the folder that stands there: another
            // process finds it held.
            const pid_t intruder = startHolder([folder] { return lockFolder(folder); });
            EXPECT_EQ(intruder, -1) << "the folder that stands there now is not held";
            if (intruder > 0) {
                endHolder(intruder);
            }
        }
    }
}

// Whatever stands at the lock file's name, a second game is refused while
// the first runs: the lock is the folder's own, and the fallback through the
// lock file keeps the stray entry aside and locks a fresh file.
struct Stray {
    const char* name;
    std::function<void(const fs::path& at)> make;
    fs::file_type kind;  // what the entry is, not what it leads to
};

const Stray kStrays[] = {
    {"a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); }, fs::file_type::directory},
    {"a link to a file",
     [](const fs::path& at) {
         writeFile(at.parent_path() / "elsewhere", "another program's");
         fs::create_symlink("elsewhere", at);
     },
     fs::file_type::symlink},
    {"a link to nothing", [](const fs::path& at) { fs::create_symlink("nowhere/at/all", at); }, fs::file_type::symlink},
    {"a loop of links",
     [](const fs::path& at) {
         fs::create_symlink("loop-b", at);
         fs::create_symlink("loop-c", at.parent_path() / "loop-b");
         fs::create_symlink(at.filename(), at.parent_path() / "loop-c");
     },
     fs::file_type::symlink},
    {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, fs::file_type::fifo},
    {"a read-only file",
     [](const fs::path& at) {
         writeFile(at, "");
         fs::permissions(at, fs::perms::owner_read);
     },
     fs::file_type::regular},
};

void PrintTo(const Stray& s, std::ostream* os) { *os << s.name; }

class SaveLockStray : public ::testing::TestWithParam<Stray> {
protected:
    void SetUp() override {
        fs::create_directories(home.saveDir());
        GetParam().make(stray());
        // The read-only file only means something to a user that root is not.
        unprivileged::giveToRunner(home.path());
    }
    fs::path stray() const { return home.saveDir() / kLockFileName; }
    fs::file_type kindAt(const fs::path& p) const { return fs::symlink_status(p).type(); }

    ScratchHome home;

    Saves saves;
};

TEST_P(SaveLockStray, ASecondGameIsRefused) {
    const pid_t first = startHolder(takeSaveFolderLock, true);
    ASSERT_GT(first, 0) << "the first game could not lock the folder with " << GetParam().name << " in it";
    unprivileged::runUnprivileged(saves, [&] {
        const FolderLock second = lockFolder(getSaveFolder());
        EXPECT_EQ(second.outcome, LockOutcome::HeldElsewhere) << "a second game would play on the same saves";
        releaseLock(second.handle);
    });
    endHolder(first);
    EXPECT_EQ(kindAt(stray()), GetParam().kind) << "the stray entry was changed";
}

TEST_P(SaveLockStray, ThroughTheLockFileTheStrayIsKeptAndAFreshFileLocked) {
    const fs::path folder = getSaveFolder();
    const bool keptAside = GetParam().kind != fs::file_type::regular;  // a read-only file still locks
    const pid_t first = startHolder([folder] { return lockFolderThroughFile(folder); }, true);
    ASSERT_GT(first, 0) << "the lock file could not be locked with " << GetParam().name << " at its name";
    EXPECT_EQ(kindAt(stray()), fs::file_type::regular) << "no lock file of its own";
    if (keptAside) {
        EXPECT_EQ(kindAt(keptPath(stray())), GetParam().kind) << "the stray entry was not kept";
    }
    unprivileged::runUnprivileged(saves, [&] {
        StreamCapture err(std::cerr);
        const FolderLock second = lockFolderThroughFile(folder);
        EXPECT_EQ(second.outcome, LockOutcome::HeldElsewhere) << "a second game would play on the same saves";
        EXPECT_EQ(err.text(), "") << "the fresh lock file was kept aside again";
        releaseLock(second.handle);
    });
    endHolder(first);
    EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(stray(), 2)))) << "kept more than once";
}

// In the game's own process the line that names the kept entry is written;
// a read-only file that locks is left as it is, without a word.
TEST_P(SaveLockStray, KeepingTheStraySaysWhereItWent) {
    const bool keptAside = GetParam().kind != fs::file_type::regular;
    const fs::path folder = getSaveFolder();
    unprivileged::runUnprivileged(saves, [&] {
        StreamCapture err(std::cerr);
        const FolderLock l = lockFolderThroughFile(folder);
        EXPECT_EQ(l.outcome, LockOutcome::Held);
        EXPECT_EQ(err.text(), keptAside ? "Moved what stood at the save folder's lock file aside to " +
                                              keptPath(stray()).string() + "\n"
                                        : "");
        releaseLock(l.handle);
    });
    EXPECT_EQ(fs::exists(fs::symlink_status(keptPath(stray()))), keptAside);
}

INSTANTIATE_TEST_SUITE_P(Entries, SaveLockStray, ::testing::ValuesIn(kStrays),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                             return n;
                         });

// Where the folder cannot be made, there is nothing to lock: the game runs
// unlocked and says so once. A read-only folder is locked all the same, and
// gains nothing.
TEST_F(SaveLock, FoldersThatCannotLock) {
    writeFile(home.path() / ".config", "a file where a folder belongs");
    EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::Unavailable);
    {
        StreamCapture capture(std::cerr);
        EXPECT_EQ(lockSaveFolder(saves.disk.folderLock).outcome, LockOutcome::Unavailable);
        const std::string err = capture.text();
        EXPECT_TRUE(err.starts_with("The save folder cannot be locked, so the game runs unlocked: " +
                                    getSaveFolder().string() + ": "))
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_EQ(readFile(home.path() / ".config"), "a file where a folder belongs");

    ScratchHome readOnly;
    const fs::path withLock = readOnly.path() / "with-lock";
    const fs::path withoutLock = readOnly.path() / "without-lock";
    writeFile(withLock / kLockFileName, "");
    fs::create_directories(withoutLock);
    unprivileged::giveToRunner(readOnly.path());
    for (const fs::path& folder : {withLock, withoutLock})
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(withLock / kLockFileName, fs::perms::owner_read);
    unprivileged::runUnprivileged(saves, [&] {
        EXPECT_EQ(lockFolder(withLock).outcome, LockOutcome::Held);
        EXPECT_EQ(lockFolder(withoutLock).outcome, LockOutcome::Held);
        EXPECT_EQ(lockFolderThroughFile(withLock).outcome, LockOutcome::Held) << "a read-only lock file locks";
    });
    EXPECT_FALSE(fs::exists(withoutLock / kLockFileName));
}

}  // namespace
