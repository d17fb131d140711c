// The save folder's lock on Windows, where it is the folder's lock file and
// other programs may hold that file open: a program that holds it without
// sharing its reading and writing is no game, and what it holds is moved
// aside where it lets that be done. Built for Windows only.
#include "save/save_lock.h"

#include "file_holder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kHoldMs = 20000;  // longer than the test: it lets go when told

class WindowsSaveLock : public ::testing::Test {
protected:
    fs::path dir() const { return home.path(); }
    ScratchHome home;
};

TEST_F(WindowsSaveLock, ALockFileAnotherProgramHoldsOpenIsJudgedByItsSharing) {
    // A game opens its lock file for reading and writing, sharing both: a
    // program that holds it without sharing reading or writing is no game
    // (a backup tool, say). What it holds is moved aside where it lets that
    // be done (it shares deleting), and the game locks a lock file of its own.
    struct Case {
        const char* what;
        const char* sharing;
        LockOutcome outcome;
        bool movedAside;
    } cases[] = {
        {"shared for deleting only", "d", LockOutcome::Held, true},
        {"shared for reading and writing", "rw", LockOutcome::Held, false},
        {"shared for nothing", "-", LockOutcome::Unavailable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir() / (std::string("saves-") + c.sharing);
        fs::create_directories(folder);
        writeFile(folder / kLockFileName, "");
        FileHolder holder(folder / kLockFileName, c.sharing, kHoldMs);
        ASSERT_TRUE(holder.holding) << "the other program could not hold the lock file open";
        const StreamCapture err(std::cerr);
        const FolderLock lock = lockFolder(folder);
        EXPECT_EQ(lock.outcome, c.outcome) << lock.reason;
        EXPECT_EQ(fs::exists(folder / (std::string(kLockFileName) + ".bad")), c.movedAside);
        EXPECT_EQ(err.text().find("Moved what stood at the save folder's lock file aside") != std::string::npos,
                  c.movedAside)
            << err.text();
        if (lock.outcome == LockOutcome::Held) {
            releaseLock(lock.handle);
        }
        EXPECT_EQ(holder.letGo(), 0u);
    }
}

}  // namespace
