// The platform's files and locks as POSIX systems have them: text is the
// bytes themselves, the system's own words for a failure, a FIFO or a loop
// of links read without waiting, the rename that cannot be asked not to
// replace, and flock on the folder itself or on a lock file, one process at
// a time.
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/storage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PosixFiles : public ::testing::Test {
protected:
    fs::path dir() const { return home.path(); }
    ScratchHome home;
};

TEST(PosixWriteAll, ThroughARealDescriptor) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_TRUE(writeAll(ends[1], "a line\n"));
    char buffer[16] = {};
    EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 7);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_STREQ(buffer, "a line\n");
    EXPECT_FALSE(writeAll(ends[1], "to a closed descriptor"));
}

TEST(PosixText, TextFilesHoldTheBytesThemselves) {
    EXPECT_EQ(toPlatformText("a\nb\n"), "a\nb\n");
    EXPECT_EQ(fromPlatformText("a\r\nb\n"), "a\r\nb\n");
}

TEST_F(PosixFiles, AFailedReplaceSaysWhatTheSystemSaid) {
    const fs::path nowhere = dir() / "missing" / "record";
    const ReplaceResult r = replaceFileAtomically(nowhere, nowhere.string() + ".tmp", "x");
    EXPECT_EQ(r.step, ReplaceStep::Open);
    EXPECT_EQ(r.reason, std::strerror(ENOENT));
}

TEST_F(PosixFiles, ReadingTheStartOfAFileNeverWaits) {
    ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readFileStart(dir() / "fifo", 16).kind, FileStartKind::NotRegular);
    fs::create_symlink("loop", dir() / "loop");
    const FileStart loop = readFileStart(dir() / "loop", 16);
    EXPECT_EQ(loop.kind, FileStartKind::Failed);
    EXPECT_EQ(loop.reason, std::strerror(ELOOP));
}

// The rename that looks before it renames, for file systems that cannot be
// asked not to replace (and the web page's files), run on purpose: ext4 and
// tmpfs take renameat2's RENAME_NOREPLACE, so the game never runs it here.
TEST_F(PosixFiles, TheRenameThatLooksFirstNeverReplaces) {
    struct Case {
        const char* what;
        bool fromThere, toTaken;
        int error;         // 0: renamed
        const char* atTo;  // what stands at the new name afterwards; nullptr: nothing
    } cases[] = {
        {"to a free name", true, false, 0, "moved"},
        {"to a taken name", true, true, EEXIST, "in the way"},
        {"from nothing", false, false, ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path from = dir() / "from", to = dir() / "to";
        fs::remove(from);
        fs::remove(to);
        if (c.fromThere) writeFile(from, "moved");
        if (c.toTaken) writeFile(to, "in the way");
        EXPECT_EQ(renameLookingFirst(from, to), c.error);
        if (c.atTo)
            EXPECT_EQ(readFile(to), c.atTo);
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(to)));
        EXPECT_EQ(fs::exists(from), c.fromThere && c.toTaken) << "the old name goes only with a rename";
    }
    // A link at the new name is something there too, even one to nowhere.
    writeFile(dir() / "from", "moved");
    fs::create_symlink("nowhere", dir() / "link");
    EXPECT_EQ(renameLookingFirst(dir() / "from", dir() / "link"), EEXIST);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir() / "link")));
}

// The state another process finds a lock in while this one holds it.
LockState stateElsewhere(const std::function<LockAttempt()>& take) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(static_cast<int>(take().state));
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<LockState>(WEXITSTATUS(status)) : LockState::Refused;
}

TEST_F(PosixFiles, LocksHeldByOneProcessAtATime) {
    const fs::path folder = dir() / "saves";
    fs::create_directory(folder);
    const LockAttempt held = lockFolderItself(folder);
    ASSERT_EQ(held.state, LockState::Held) << held.reason;
    EXPECT_EQ(stateElsewhere([&] { return lockFolderItself(folder); }), LockState::HeldElsewhere);
    releaseLock(held.handle);
    EXPECT_EQ(stateElsewhere([&] { return lockFolderItself(folder); }), LockState::Held);

    const fs::path file = folder / "lock";
    const LockAttempt byFile = lockFileAt(file);
    ASSERT_EQ(byFile.state, LockState::Held) << byFile.reason;
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(stateElsewhere([&] { return lockFileAt(file); }), LockState::HeldElsewhere);
    releaseLock(byFile.handle);
    EXPECT_EQ(stateElsewhere([&] { return lockFileAt(file); }), LockState::Held) << "released";

    // Anything at the name but a regular file is no lock file, and is never
    // opened through nor waited on.
    fs::create_directory(folder / "a-folder");
    fs::create_symlink("lock", folder / "a-link");
    ASSERT_EQ(::mkfifo((folder / "a-fifo").c_str(), 0600), 0);
    for (const char* name : {"a-folder", "a-link", "a-fifo"})
        EXPECT_EQ(lockFileAt(folder / name).state, LockState::NotAFile) << name;
}

}  // namespace
