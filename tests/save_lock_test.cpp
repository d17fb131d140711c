// The save folder's lock: one holder at a time, released by the system when
// the holder ends however it ends, kept out of the programs the holder starts,
// never a save slot, and no obstacle where the folder cannot lock at all.
#include "save/save_lock.h"

#include "save/save_path.h"
#include "save/save_slots.h"
#include "save_unprivileged.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SaveLock : public ::testing::Test {
protected:
    void TearDown() override {
        for (const int fd : held) ::close(fd);
    }
    // lockFolder, with the descriptor closed at the end of the test.
    FolderLock lock(const fs::path& folder) {
        const FolderLock l = lockFolder(folder);
        if (l.fd >= 0) held.push_back(l.fd);
        return l;
    }

    ScratchHome home;
    std::vector<int> held;
};

// A child process that takes the save folder's lock and then waits to be
// killed. Returns its pid once it holds the lock, -1 if it could not.
pid_t startHolder() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        const char outcome = lockSaveFolder().outcome == LockOutcome::Held ? 'H' : 'x';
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

TEST_F(SaveLock, TakenOnAFreshHomeAndNoSlotOfItsOwn) {
    const FolderLock l = lock(getSaveFolder());
    ASSERT_EQ(l.outcome, LockOutcome::Held);
    ASSERT_GE(l.fd, 0);
    EXPECT_NE(::fcntl(l.fd, F_GETFD) & FD_CLOEXEC, 0) << "a program the game starts would hold the lock on";
    const std::vector<fs::path> entries{fs::directory_iterator(getSaveFolder()), fs::directory_iterator()};
    EXPECT_EQ(entries, std::vector<fs::path>{getSaveFolder() / kLockFileName}) << "the lock is all the folder gains";
    EXPECT_EQ(fs::file_size(getSaveFolder() / kLockFileName), 0u);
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
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// Where the folder cannot lock at all the game runs as it would without the
// lock; a lock file the player may only read still locks.
TEST_F(SaveLock, FoldersThatCannotLock) {
    writeFile(home.path() / ".config", "a file where a folder belongs");
    EXPECT_EQ(lock(getSaveFolder()).outcome, LockOutcome::Unavailable);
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
    unprivileged::runUnprivileged([&] {
        const FolderLock l = lockFolder(withLock);
        EXPECT_EQ(l.outcome, LockOutcome::Held);
        EXPECT_EQ(lockFolder(withoutLock).outcome, LockOutcome::Unavailable);
    });
    EXPECT_FALSE(fs::exists(withoutLock / kLockFileName));
}

}  // namespace
