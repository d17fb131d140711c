// The platform's files (platform/files.h) through their own interface, as
// every system's side must behave: whole writes that stop on a write of
// nothing, the atomic replace and where it stops, identities that tell a
// file from its replacement, names that never replace, and bounded reads.
// What only one kind of system does, and the locks, which each locks its
// own way: platform_files_posix_test.cpp, platform_files_windows_test.cpp.
#include "platform/files.h"
#include "platform/lock.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>


namespace fs = std::filesystem;

namespace {

// A write call that answers from a script, one answer per call: a count of
// bytes taken, or -errno. Past the script it fails with EBADF, so that a
// loop that does not stop by itself still ends.
struct ScriptedWrite {
    std::vector<long> answers;
    // Everything accepted over all calls, in order, so a loop that resends or skips bytes after a
    // short write shows up as a different text.
    std::string taken;
    int calls = 0;
    // The returned call captures this, so it counts and collects in this object, which must stay
    // in place for as long as the call is used.
    WriteCall call() {
        return [this](const char* data, std::size_t size) -> std::ptrdiff_t {
            const long a = calls < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(calls)] : -EBADF;
            ++calls;
            if (a < 0) {
                // Fails the way a system write does, with -1 and the reason in errno: an answer of
                // -ENOSPC becomes errno ENOSPC.
                errno = static_cast<int>(-a);
                return -1;
            }
            // An answer larger than what is offered is cut to it, so 100 in a script means "take
            // all the rest": with "abcdef" it takes 6 bytes.
            const std::size_t n = std::min(size, static_cast<std::size_t>(a));
            taken.append(data, n);
            return static_cast<std::ptrdiff_t>(n);
        };
    }
};

TEST(PlatformWriteAll, GoesOnAfterShortWritesAndInterruptionsAndStopsOnNothingWritten) {
    // Each script goes on past the point where the loop should stop where that matters: in {2, 0,
    // 100} two bytes go, the 0 ends it at call 2 with EIO, and the 100 would let a loop that
    // retries finish wrongly.
    struct Case {
        const char* what;
        std::vector<long> answers;
        bool whole;
        int calls;
        int error;  // errno after a failure
    } cases[] = {
        {"one write", {100}, true, 1, 0},
        {"a byte at a time", {1, 1, 1, 1, 1, 1}, true, 6, 0},
        {"interrupted, then whole", {-EINTR, -EINTR, 100}, true, 3, 0},
        {"a write of nothing", {0, 0, 0, 100}, false, 1, EIO},
        {"short, then nothing", {2, 0, 100}, false, 2, EIO},
        {"a failing write", {3, -ENOSPC}, false, 2, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWrite w{c.answers, {}, 0};
        // Cleared so that an errno left by an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(writeAllWith(w.call(), "abcdef"), c.whole);
        EXPECT_EQ(w.calls, c.calls) << "asked the system again after a write of nothing";
        if (c.whole) {
            EXPECT_EQ(w.taken, "abcdef");
        } else {
            EXPECT_EQ(errno, c.error);
        }
    }
}

class PlatformFiles : public ::testing::Test {
protected:
    fs::path dir() const { return home.path(); }
    // GoogleTest builds a new fixture object for each test, so no two tests share a ScratchHome
    // object, though they use the same file names.
    ScratchHome home;
    Saves saves;
};

TEST_F(PlatformFiles, AnAtomicReplaceLeavesTheWholeFileAndNoTemporaryOne) {
    const fs::path target = dir() / "record";
    const fs::path temp = dir() / "record.tmp";
    ReplaceResult r = replaceFileAtomically(target, temp, "first\n");
    ASSERT_EQ(r.step, ReplaceStep::Done) << r.reason;
    EXPECT_EQ(readFile(target), "first\n");
    EXPECT_EQ(r.syncs, 2) << "the file and its folder";
    // The identity is reported by the replace itself and must match a fresh look at the target,
    // taken after the temporary file has received its final name.
    EXPECT_EQ(r.identity, fileIdentity(target));
    r = replaceFileAtomically(target, temp, "again\n");
    ASSERT_EQ(r.step, ReplaceStep::Done) << r.reason;
    EXPECT_EQ(readFile(target), "again\n") << "over a file that is there";
    EXPECT_EQ(r.identity, fileIdentity(target)) << "the identity the game remembers is the one a later look sees";

    if (symbolicLinksWork()) {
        writeFile(dir() / "letter.txt", "dear diary");
        // Opening this name for writing without clearing it first would follow the link and
        // overwrite letter.txt.
        fs::create_symlink(dir() / "letter.txt", temp);  // a stale temporary name, a link
        r = replaceFileAtomically(target, temp, "second\n");
        ASSERT_EQ(r.step, ReplaceStep::Done) << r.reason;
        EXPECT_EQ(readFile(target), "second\n");
        EXPECT_EQ(readFile(dir() / "letter.txt"), "dear diary") << "written through the stale link";
    }
    // symlink_status looks at the name itself; a plain exists follows links and would miss a
    // leftover link that points nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
}

TEST_F(PlatformFiles, AReplaceStopsWithTheStepAndTheSystemsWords) {
    // No folder for the temporary file.
    const fs::path nowhere = dir() / "missing" / "record";
    ReplaceResult r = replaceFileAtomically(nowhere, nowhere.string() + ".tmp", "x");
    EXPECT_EQ(r.step, ReplaceStep::Open);
    EXPECT_FALSE(r.reason.empty()) << "the system's words";

    // A folder with something in it where the file belongs: the rename fails,
    // the folder stays as it was and the temporary file goes.
    const fs::path target = dir() / "taken";
    // Nothing else here creates the folder "taken"; writeFile has to make it on the way to the
    // file inside.
    writeFile(target / "inside", "kept");
    r = replaceFileAtomically(target, dir() / "taken.tmp", "x");
    EXPECT_EQ(r.step, ReplaceStep::Rename);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(readFile(target / "inside"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "taken.tmp")));

    // Staged, then given up: nothing changes.
    writeFile(dir() / "record", "old\n");
    StagedFile staged;
    // Done here means only that the new text is in the temporary file; the target keeps its old
    // contents until commitReplacement moves it.
    r = stageReplacement(dir() / "record", dir() / "record.tmp", "new\n", staged);
    ASSERT_EQ(r.step, ReplaceStep::Done);
    EXPECT_EQ(readFile(dir() / "record.tmp"), "new\n");
    discardReplacement(staged);
    EXPECT_FALSE(fs::exists(dir() / "record.tmp"));
    EXPECT_EQ(readFile(dir() / "record"), "old\n");
    EXPECT_EQ(commitReplacement(staged).step, ReplaceStep::Rename) << "a discarded file cannot be committed";
    EXPECT_EQ(readFile(dir() / "record"), "old\n");
}

TEST_F(PlatformFiles, IdentityTellsAFileFromItsReplacement) {
    const fs::path file = dir() / "save";
    EXPECT_FALSE(fileIdentity(file).exists);
    writeFile(file, "one\n");
    const FileIdentity first = fileIdentity(file);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(fileIdentity(file), first) << "the same file, unchanged";
    // Moved away and back again, so that the checks below find the file under its first name.
    fs::rename(file, dir() / "moved");
    EXPECT_EQ(fileIdentity(dir() / "moved"), first) << "a rename keeps a file's identity";
    fs::rename(dir() / "moved", file);

    writeFile(file, "two\n");  // the same size, written in place
    // The size is 4 bytes both times, and two quick writes can fall within one tick of a coarse
    // file clock. Setting the time an hour back makes the difference certain.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_NE(fileIdentity(file), first) << "rewritten in place";

    const FileIdentity second = fileIdentity(file);
    writeFile(dir() / "other", "two\n");
    // Now text, size and modification time are all equal, so only the file itself can tell the two
    // apart. Both exist at once before the rename, so the system cannot have given the second one
    // the first one's number.
    fs::last_write_time(dir() / "other", fs::last_write_time(file));
    fs::rename(dir() / "other", file);
    EXPECT_NE(fileIdentity(file), second) << "another file renamed over it";

    if (symbolicLinksWork()) {
        // A relative link target is resolved from the link's own folder, so this reaches dir() /
        // "save".
        fs::create_symlink("save", dir() / "link");
        EXPECT_EQ(fileIdentity(dir() / "link"), fileIdentity(file)) << "through a link";
        fs::create_symlink("nowhere", dir() / "dangling");
        EXPECT_FALSE(fileIdentity(dir() / "dangling").exists);
        // A link to itself fails to resolve with an error other than "not found". Reporting it as
        // absent would let a caller take the name for a free one.
        fs::create_symlink("loop", dir() / "loop");
        EXPECT_TRUE(fileIdentity(dir() / "loop").exists) << "a loop cannot be looked at, but something is there";
    }
}

TEST_F(PlatformFiles, NamesThatNeverReplace) {
    writeFile(dir() / "a", "a");
    writeFile(dir() / "b", "b");
    EXPECT_EQ(addHardLink(dir() / "a", dir() / "b").outcome, NameOutcome::Taken);
    EXPECT_EQ(renameNoReplace(dir() / "a", dir() / "b").outcome, NameOutcome::Taken);
    EXPECT_EQ(readFile(dir() / "b"), "b");
    // Neither "gone" nor "c" exists, so Missing speaks of the source; a free destination is no
    // obstacle.
    EXPECT_EQ(addHardLink(dir() / "gone", dir() / "c").outcome, NameOutcome::Missing);
    EXPECT_EQ(renameNoReplace(dir() / "gone", dir() / "c").outcome, NameOutcome::Missing);

    EXPECT_EQ(addHardLink(dir() / "a", dir() / "c").outcome, NameOutcome::Done);
    EXPECT_EQ(fileIdentity(dir() / "c"), fileIdentity(dir() / "a"));
    if (symbolicLinksWork()) {
        fs::create_symlink("a", dir() / "link");
        // The system's link call may follow a symbolic link or not, depending on the platform;
        // read_symlink below succeeds only if link2 is itself a link.
        EXPECT_EQ(addHardLink(dir() / "link", dir() / "link2").outcome, NameOutcome::Done);
        EXPECT_EQ(fs::read_symlink(dir() / "link2"), "a") << "a link gets a second name itself";
    }
    fs::create_directory(dir() / "folder");
    // The refusal must also leave folder2 unmade, or the rename on the next line would find the
    // name taken.
    EXPECT_EQ(addHardLink(dir() / "folder", dir() / "folder2").outcome, NameOutcome::Unsupported);
    EXPECT_EQ(renameNoReplace(dir() / "folder", dir() / "folder2").outcome, NameOutcome::Done);
    EXPECT_TRUE(fs::is_directory(dir() / "folder2"));
}

TEST_F(PlatformFiles, ReadingTheStartOfAFileIsBounded) {
    fs::create_directory(dir() / "folder");
    EXPECT_EQ(readFileStart(dir() / "folder", 16).kind, FileStartKind::Directory);
    EXPECT_EQ(readFileStart(dir() / "missing", 16).kind, FileStartKind::Missing);

    writeFile(dir() / "long", std::string(20, 'x'));
    const FileStart start = readFileStart(dir() / "long", 16);
    ASSERT_EQ(start.kind, FileStartKind::Read);
    EXPECT_EQ(start.text, std::string(16, 'x'));
    EXPECT_TRUE(start.goesOn);
    EXPECT_EQ(start.identity, fileIdentity(dir() / "long"));
    // A limit equal to the size is the edge: all 20 bytes fit, nothing follows, so goesOn must be
    // false, while 16 of 20 above leaves 4 unread.
    EXPECT_FALSE(readFileStart(dir() / "long", 20).goesOn);
}

}  // namespace
