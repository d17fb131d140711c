// The platform's files and locks as Windows has them: text files with CR LF
// line ends, a device read without waiting, and locks on files only, which
// keep the lock file from being deleted or renamed while they are held;
// other programs that hold a file open, so that it cannot be moved over or
// deleted meanwhile; a stale temporary file cleared whatever it is, read-only
// too; and every move on disk before the call returns (write-through), which
// only the flags the files pass can show.
#include "platform/files.h"
#include "platform/files_windows.h"
#include "platform/lock.h"
#include "file_holder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

class WindowsFiles : public ::testing::Test {
protected:
    fs::path dir() const { return home.path(); }
    ScratchHome home;
};

// Every move of the files, as the system is asked for it.
struct Move {
    std::wstring from, to;
    unsigned long flags = 0;
    bool done = false;
    DWORD error = 0;
};
std::vector<Move> gMoves;

int recordMove(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    const int done = systemMoveFile(from, to, flags);
    gMoves.push_back(Move{from, to, flags, done != 0, done ? 0 : ::GetLastError()});
    if (!done) ::SetLastError(gMoves.back().error);
    return done;
}

// Records the moves while alive.
class MoveRecording {
public:
    MoveRecording() : before_(useMoveFileCall(recordMove)) { gMoves.clear(); }
    ~MoveRecording() { useMoveFileCall(before_); }
    MoveRecording(const MoveRecording&) = delete;
    MoveRecording& operator=(const MoveRecording&) = delete;

private:
    MoveFileCall before_;
};

TEST(WindowsWriteAll, ThroughARealDescriptor) {
    int ends[2];
    constexpr unsigned kPipeBytes = 256;
    ASSERT_EQ(::_pipe(ends, kPipeBytes, _O_BINARY), 0);
    EXPECT_TRUE(writeAll(ends[1], "a line\n"));
    char buffer[16] = {};
    EXPECT_EQ(::_read(ends[0], buffer, sizeof buffer), 7);
    ::_close(ends[0]);
    ::_close(ends[1]);
    EXPECT_STREQ(buffer, "a line\n");
    EXPECT_FALSE(writeAll(ends[1], "to a closed descriptor"));
}

TEST(WindowsText, TextFilesHaveCrLfLineEnds) {
    EXPECT_EQ(toPlatformText("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(fromPlatformText("a\r\nb\r\n"), "a\nb\n");
    EXPECT_EQ(fromPlatformText("a\rb\r"), "a\rb\r") << "a CR alone is no line end";
}

TEST_F(WindowsFiles, ReadingTheStartOfADeviceNeverWaits) {
    EXPECT_EQ(readFileStart("NUL", 16).kind, FileStartKind::NotRegular) << "a device";
}

// The state another process finds a lock in while this one holds it: a lock
// keeps out every other handle of the file, this process's own included, so
// a second one taken here stands for another process (the end-to-end tests
// start a second game).
LockState stateElsewhere(const std::function<LockAttempt()>& take) {
    const LockAttempt other = take();
    if (other.state == LockState::Held) releaseLock(other.handle);
    return other.state;
}

TEST_F(WindowsFiles, LocksHeldByOneProcessAtATime) {
    const fs::path folder = dir() / "saves";
    fs::create_directory(folder);
    EXPECT_EQ(lockFolderItself(folder).state, LockState::Refused) << "Windows locks files, not folders";

    const fs::path file = folder / "lock";
    const LockAttempt byFile = lockFileAt(file);
    ASSERT_EQ(byFile.state, LockState::Held) << byFile.reason;
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(stateElsewhere([&] { return lockFileAt(file); }), LockState::HeldElsewhere);
    // Nothing can take the lock file away while it is held: it is open
    // without the right to be deleted or renamed.
    std::error_code ec;
    EXPECT_FALSE(fs::remove(file, ec));
    EXPECT_TRUE(ec);
    fs::rename(file, folder / "lock.moved", ec);
    EXPECT_TRUE(ec);
    EXPECT_TRUE(fs::is_regular_file(file));
    releaseLock(byFile.handle);
    EXPECT_EQ(stateElsewhere([&] { return lockFileAt(file); }), LockState::Held) << "released";

    // A folder at the name is no lock file.
    fs::create_directory(folder / "a-folder");
    EXPECT_EQ(lockFileAt(folder / "a-folder").state, LockState::NotAFile);
}

// Another program holding the file open without sharing its deletion (an
// antivirus, a sync client) turns the rename away. The replace keeps trying
// for as long as it may wait, and says "in use" when it gives up.
TEST_F(WindowsFiles, AReplaceWaitsForTheFilesHolderAsLongAsItMay) {
    const fs::path target = dir() / "save.dat";
    const fs::path temp = dir() / "save.dat.tmp";
    const auto holdTarget = [&] {
        return ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const auto replace = [&](int patienceMs) {
        StagedFile staged;
        staged.holderPatienceMs = patienceMs;
        const ReplaceResult written = stageReplacement(target, temp, "new", staged);
        EXPECT_EQ(written.step, ReplaceStep::Done) << written.reason;
        return commitReplacement(staged);
    };
    writeFile(target, "old");

    HANDLE held = holdTarget();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ReplaceResult refused = replace(0);
    EXPECT_EQ(refused.step, ReplaceStep::Rename);
    EXPECT_EQ(refused.trouble, FileTrouble::InUse) << refused.reason;
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(fs::exists(temp)) << "the staged file was left behind";

    // Let go of well within the patience: the save goes through.
    constexpr auto kHeldFor = std::chrono::milliseconds(300);
    constexpr int kPatienceMs = 10000;
    std::thread holder([held, kHeldFor] {
        std::this_thread::sleep_for(kHeldFor);
        ::CloseHandle(held);
    });
    const ReplaceResult waited = replace(kPatienceMs);
    holder.join();
    EXPECT_EQ(waited.step, ReplaceStep::Done) << waited.reason;
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(WindowsFiles, AReplaceTriesAgainWhileAnotherProgramHoldsTheSaveOpen) {
    // Held for reading and writing but not for deleting, as a virus scanner
    // or an indexer holds a file: the save cannot be moved over meanwhile.
    struct Case {
        const char* what;
        DWORD holdMs;
        ReplaceStep step;
        const char* after;  // the save's contents afterwards
    } cases[] = {
        {"let go of after 50 ms", 50, ReplaceStep::Done, "new\n"},
        {"held for longer than a point save waits", 20000, ReplaceStep::Rename, "old\n"},
    };
    const fs::path target = dir() / "save.dat";
    const fs::path temp = dir() / "save.dat.tmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, "old\n");
        FileHolder holder(target, "rw", c.holdMs);
        ASSERT_TRUE(holder.holding) << "the other program could not hold the save open";
        const MoveRecording recording;
        const ReplaceResult r = replaceFileAtomically(target, temp, "new\n");
        EXPECT_EQ(r.step, c.step) << r.reason;
        ASSERT_GE(gMoves.size(), 2u) << "the replace was not tried again";
        EXPECT_FALSE(gMoves.front().done) << "the save was held, yet the first move went through";
        EXPECT_EQ(gMoves.back().done, c.step == ReplaceStep::Done);
        EXPECT_EQ(holder.letGo(), 0u);
        EXPECT_EQ(readFile(target), c.after);
        EXPECT_FALSE(fs::exists(temp)) << "a temporary file was left";
        if (c.step != ReplaceStep::Done) {
            EXPECT_FALSE(r.reason.empty());
        }
    }
}

TEST_F(WindowsFiles, EveryMoveReachesTheDiskBeforeItReturns) {
    // MOVEFILE_WRITE_THROUGH: what syncing the folder does elsewhere. No
    // other program sees it, so the flags themselves are looked at.
    writeFile(dir() / "save.dat", "old\n");
    writeFile(dir() / "a", "a");
    struct Case {
        const char* what;
        std::function<bool()> move;
        unsigned long flags;
    } cases[] = {
        {"a save over the old one",
         [&] { return replaceFileAtomically(dir() / "save.dat", dir() / "save.dat.tmp", "new\n").step == ReplaceStep::Done; },
         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH},
        {"a rename that never replaces", [&] { return renameNoReplace(dir() / "a", dir() / "b").outcome == NameOutcome::Done; },
         MOVEFILE_WRITE_THROUGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MoveRecording recording;
        EXPECT_TRUE(c.move());
        ASSERT_EQ(gMoves.size(), 1u);
        EXPECT_EQ(gMoves[0].flags, c.flags);
    }
}

TEST_F(WindowsFiles, AStaleTemporaryFileIsClearedWhateverItIs) {
    // Left by a run that ended between writing and moving it, or put there
    // by hand or by a copy tool that kept the read-only attribute: Windows
    // refuses to delete a read-only file or folder until that is cleared.
    const fs::path target = dir() / "save.dat";
    const fs::path temp = dir() / "save.dat.tmp";
    const auto readOnly = [](const fs::path& p) {
        return ::SetFileAttributesW(p.c_str(), ::GetFileAttributesW(p.c_str()) | FILE_ATTRIBUTE_READONLY) != 0;
    };
    struct Case {
        const char* what;
        std::function<bool()> leave;
    } cases[] = {
        {"a file", [&] { writeFile(temp, "stale"); return true; }},
        {"a read-only file", [&] { writeFile(temp, "stale"); return readOnly(temp); }},
        {"an empty folder", [&] { return fs::create_directory(temp); }},
        {"a read-only empty folder", [&] { return fs::create_directory(temp) && readOnly(temp); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, "old\n");
        ASSERT_TRUE(c.leave());
        const ReplaceResult r = replaceFileAtomically(target, temp, "new\n");
        EXPECT_EQ(r.step, ReplaceStep::Done) << r.reason;
        EXPECT_EQ(readFile(target), "new\n");
        EXPECT_FALSE(fs::exists(temp));
    }
}

}  // namespace
