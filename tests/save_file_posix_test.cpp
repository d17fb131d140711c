// Saving and loading where POSIX systems are what they are: permission bits
// (as an unprivileged user), a file size limit, FIFOs and devices at the
// save path, links at the save path, a folder watched through inotify while
// a rejected save is kept, and processes killed at random moments while they
// save.
#include "save/save_disk.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "save/save_path.h"
#include "save/save_writer.h"
#include "save_file_fixture.h"
#include "test_support.h"
#include "unprivileged_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole line of a save that failed at file: the message, the file and
// the system's words for the error.
std::string failureLine(const std::string& message, const fs::path& file, int error) {
    return message + " " + file.string() + ": " + std::strerror(error) + "\n";
}

// The line of a load that found a link leading nowhere.
std::string linkToNowhereLine(const fs::path& link) {
    return kLinkToNowhere + link.string() + " -> " + fs::read_symlink(link).string() + "\n";
}

TEST_F(SaveFile, ReadOnlySaveDirectoryKeepsOldSave) {
    writeFile(savePath(), kOldSave);
    unprivileged::giveToRunner(home.path());
    fs::permissions(home.saveDir(), fs::perms::owner_read | fs::perms::owner_exec);
    unprivileged::runUnprivileged(saves, [&] {
        const Console console = save({1, 2, 3});
        EXPECT_FALSE(console.saved);
        EXPECT_EQ(console.err, failureLine(kCannotOpen, tempPath(), EACCES));
        EXPECT_EQ(activeSlotSaveProblem(saves), SaveProblem::ReadOnly);
    });
    EXPECT_EQ(readFile(savePath()), kOldSave);
    EXPECT_FALSE(fs::exists(tempPath()));
}

// A write that fails part way (here: the file size limit) leaves the old save
// and removes its temporary file.
TEST_F(SaveFile, FailedWriteKeepsOldSave) {
    constexpr rlim_t kTooSmallForASave = 8;  // bytes
    writeFile(savePath(), kOldSave);
    stopSaveWriter(saves);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kTooSmallForASave, kTooSmallForASave};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const Console console = save({1, 2, 3});
        if (console.saved || console.err != failureLine(kCannotFinish, tempPath(), EFBIG)) ::_exit(1);
        ::_exit(activeSlotSaveProblem(saves) == SaveProblem::DiskFull ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: expected exactly \"" << failureLine(kCannotFinish, tempPath(), EFBIG)
                                      << "\" and no save; 3: the window would not say the disk is full";
    EXPECT_EQ(readFile(savePath()), kOldSave);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tempPath()))) << "the partial temporary file is still there";
}

// Whatever an earlier run left at the temporary file's name is cleared away,
// and the save goes through: nothing outside the save is written through a
// link, and nothing waits on a FIFO.
TEST_F(SaveFile, StaleTemporaryFileNeverBlocksASave) {
    struct Case {
        const char* what;
        void (*arrange)(const fs::path& temp, const fs::path& home);
    } cases[] = {
        {"a longer file", [](const fs::path& t, const fs::path&) { writeFile(t, std::string(500, 'x')); }},
        {"an empty directory", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }},
        {"a link to /dev/full", [](const fs::path& t, const fs::path&) { fs::create_symlink("/dev/full", t); }},
        {"a link to nothing", [](const fs::path& t, const fs::path&) { fs::create_symlink("nowhere", t); }},
        {"a link to a file of the player's",
         [](const fs::path& t, const fs::path& h) { fs::create_symlink(h / "letter.txt", t); }},
        {"a link to the save itself", [](const fs::path& t, const fs::path&) { fs::create_symlink("save.dat", t); }},
        {"a FIFO", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchHome scratch;
        const fs::path target = scratch.saveDir() / "save.dat";
        const fs::path temp = scratch.saveDir() / "save.dat.tmp";
        writeFile(target, kOldSave);
        writeFile(scratch.path() / "letter.txt", "dear diary");
        c.arrange(temp, scratch.path());
        Counters loaded{0, 0, 0};
        loadInto(loaded);  // as the game does before it saves

        const Console console = save({4, 5, 6});
        EXPECT_TRUE(console.saved);
        EXPECT_EQ(console.err, "");
        EXPECT_EQ(readTextFile(target), saveText({4, 5, 6}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        EXPECT_EQ(readFile(scratch.path() / "letter.txt"), "dear diary");
    }
}

// A temporary file the player cannot open, left by a run as another user:
// removed, since the folder is the player's, and the save goes through.
TEST_F(SaveFile, StaleTemporaryFileOfAnotherUserNeverBlocksASave) {
    writeFile(savePath(), kOldSave);
    writeFile(tempPath(), "left by a run under sudo");
    unprivileged::giveToRunner(home.path());
    ASSERT_EQ(::lchown(tempPath().c_str(), 0, 0), 0);
    fs::permissions(tempPath(), fs::perms::owner_read | fs::perms::owner_write);
    unprivileged::runUnprivileged(saves, [&] {
        ASSERT_LT(::open(tempPath().c_str(), O_RDWR), 0) << "the stale file must be out of the runner's reach";
        Counters loaded{0, 0, 0};
        loadInto(loaded);  // as the game does before it saves
        const Console console = save({4, 5, 6});
        EXPECT_TRUE(console.saved);
        EXPECT_EQ(console.err, "");
    });
    EXPECT_EQ(readTextFile(savePath()), saveText({4, 5, 6}));
    EXPECT_FALSE(fs::exists(tempPath()));
}

// Entries at the save path that are not a plain save file. None of them
// may block or exhaust the loader; each gets its one line, or none when
// nothing is there, and the counters stay as they were unless a save loads.
TEST_F(SaveFile, LoadOfEntriesThatAreNoPlainSave) {
    const std::string notRegular = "Load failed: " + savePath().string() + ": not a regular file\n";
    const std::string tagLine = kTag + "\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;
        std::string out, err;
        Counters after;
    } cases[] = {
        {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "", kNotRecognized,
         kBefore},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "", notRegular, kBefore},
        {"a link to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }, "",
         notRegular, kBefore},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "", notRegular,
         kBefore},
        {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, "",
         kLinkToNowhere + savePath().string() + " -> nowhere\n", kBefore},
        {"a link to a valid save",
         [](const fs::path& p) {
             writeFile(p.parent_path() / "elsewhere.dat", kTag + "\n5\n6\n7\n");
             fs::create_symlink("elsewhere.dat", p);
         },
         "Save loaded! Points: 5, helpers: 6, speed upgrades: 7\n", "", {5, 6, 7}},
        {"a valid save with 4 GiB after it",
         [](const fs::path& p) {
             writeFile(p, kTag + "\n12\n3\n4\n");
             fs::resize_file(p, 4ull << 30);  // sparse: no disk space used
         },
         "Save loaded! Points: 12, helpers: 3, speed upgrades: 4\n", "", {12, 3, 4}},
        {"numbers that fit the part read",
         [&](const fs::path& p) {
             writeFile(p, tagLine + std::string(kMaxSaveReadBytes - tagLine.size() - 7, ' ') + "1 2 3\n" +
                              std::string(100, 'x'));
         },
         "Save loaded! Points: 1, helpers: 2, speed upgrades: 3\n", "", {1, 2, 3}},
        {"numbers beyond the part read",
         [&](const fs::path& p) { writeFile(p, tagLine + std::string(kMaxSaveReadBytes, '\n') + "1 2 3\n"); },
         "", kIncomplete, kBefore},
        {"the last number cut by the end of the part read",
         [&](const fs::path& p) {
             writeFile(p, tagLine + std::string(kMaxSaveReadBytes - tagLine.size() - 6, ' ') + "1 2 345\n");
         },
         "", kIncomplete, kBefore},
        {"a first line longer than the part read",
         [](const fs::path& p) { writeFile(p, std::string(3 * kMaxSaveReadBytes, 'P') + "\n1 2 3\n"); }, "",
         kNotRecognized, kBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(home.saveDir());
        std::error_code ec;
        fs::remove_all(savePath(), ec);
        c.arrange(savePath());
        Counters counters = kBefore;
        const Console console = loadInto(counters);
        EXPECT_EQ(console.out, c.out);
        EXPECT_EQ(console.err, c.err);
        EXPECT_EQ(counters, c.after);
        EXPECT_EQ(isSaveFileGuarded(saves.disk, savePath()), !c.err.empty() && !c.err.starts_with(kLinkToNowhere))
            << "guarded exactly when it failed to load";
    }
}

// Case 1 of an unreadable save: the player cannot read it. The load says so
// and names the file, the game starts at zero, and the next save keeps the
// old file as save.dat.bad before it writes.
TEST_F(SaveFile, UnreadableSaveIsReportedAndKept) {
    const std::string oldSave = kTag + "\n500\n3\n2\n";
    writeFile(savePath(), oldSave);
    unprivileged::giveToRunner(home.path());
    fs::permissions(savePath(), fs::perms::none);
    unprivileged::runUnprivileged(saves, [&] {
        Counters c{0, 0, 0};
        const Console load = loadInto(c);
        EXPECT_EQ(load.out, "");
        EXPECT_EQ(load.err, "Load failed: " + savePath().string() + ": " + std::strerror(EACCES) + "\n");
        EXPECT_EQ(c, (Counters{0, 0, 0}));

        const Console first = save({1, 0, 0});
        EXPECT_TRUE(first.saved);
        EXPECT_EQ(first.err, kMovedAsidePrefix + asidePath().string() + "\n");
        const Console second = save({2, 0, 0});
        EXPECT_TRUE(second.saved);
        EXPECT_EQ(second.err, "") << "moved aside once only";
    });
    EXPECT_EQ(readFile(asidePath()), oldSave);
    EXPECT_EQ(readTextFile(savePath()), saveText({2, 0, 0}));
}

// When the unreadable file cannot be moved aside (here: a shared folder with
// the sticky bit, where only a file's owner may rename it), the save is not
// written and the file stays exactly as it was.
TEST_F(SaveFile, SaveThatCannotMoveAnUnreadableFileAsideWritesNothing) {
    const std::string oldSave = kTag + "\n500\n3\n2\n";
    writeFile(savePath(), oldSave);
    fs::permissions(savePath(), fs::perms::none);
    fs::permissions(home.saveDir(), fs::perms::all | fs::perms::sticky_bit);
    for (const fs::path& above : {home.path(), home.path() / ".config"})  // searchable whatever the umask
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
    unprivileged::runUnprivileged(saves, [&] {
        Counters c{0, 0, 0};
        EXPECT_EQ(loadInto(c).err.rfind("Load failed: " + savePath().string() + ": ", 0), 0u);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Console console = save({1, 0, 0});
            EXPECT_FALSE(console.saved);
            EXPECT_EQ(console.err.rfind(kSaveFailedPrefix + "could not move " + savePath().string(), 0), 0u)
                << console.err;
            EXPECT_EQ(std::count(console.err.begin(), console.err.end(), '\n'), 1) << console.err;
        }
    });
    EXPECT_EQ(readFile(savePath()), oldSave);
    EXPECT_EQ(fs::status(savePath()).permissions() & fs::perms::all, fs::perms::none);
    EXPECT_FALSE(fs::exists(asidePath()));
    EXPECT_FALSE(fs::exists(tempPath())) << "the unused temporary file is cleared away";
}

// The changes a folder sees, in the order they happen, through inotify.
class FolderChanges {
public:
    explicit FolderChanges(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderChanges() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // Every change so far, as "create save.dat.bad", "moved-to save.dat", ...
    std::vector<std::string> take() {
        std::vector<std::string> changes;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                const char* kind = (e->mask & IN_CREATE)       ? "create "
                                   : (e->mask & IN_DELETE)     ? "delete "
                                   : (e->mask & IN_MOVED_FROM) ? "moved-from "
                                                               : "moved-to ";
                changes.push_back(kind + std::string(e->len ? e->name : ""));
                p += sizeof(inotify_event) + e->len;
            }
        }
        return changes;
    }

private:
    int fd_;
};

// Keeping a rejected save never leaves the save path empty: the file gets its
// kept name as a second name before the new save is renamed over it, so that
// at every moment the path holds the old file or the new save. Only an entry
// that takes no hard link (a directory) is moved aside first.
TEST_F(SaveFile, TheSavePathNeverEmptiesWhileARejectedSaveIsKept) {
    const std::string name = savePath().filename().string();
    const std::string kept = keptPath(savePath()).filename().string();
    const std::string temp = tempPath().filename().string();
    writeFile(savePath(), "garbage\n");
    Counters c{0, 0, 0};
    loadInto(c);

    FolderChanges changes(home.saveDir());
    ASSERT_TRUE(changes.watching());
    ASSERT_TRUE(save({1, 0, 0}).saved);
    EXPECT_EQ(changes.take(),
              (std::vector<std::string>{"create " + temp, "create " + kept, "moved-from " + temp, "moved-to " + name}));
    EXPECT_EQ(readFile(keptPath(savePath())), "garbage\n");

    fs::remove(savePath());
    fs::remove(keptPath(savePath()));
    writeFile(savePath() / "note", "mine");
    loadInto(c);
    changes.take();
    ASSERT_TRUE(save({2, 0, 0}).saved);
    EXPECT_EQ(changes.take(), (std::vector<std::string>{"create " + temp, "moved-from " + name, "moved-to " + kept,
                                                         "moved-from " + temp, "moved-to " + name}));
}

// A save path that is a symbolic link (into a synced folder, say) stays a
// link: the save goes to the file it leads to, with the temporary file beside
// that file, so the link and its target stay current. A dangling link is
// saved through when the target's folder exists; a link loop is reported at
// the load and replaced like a file that failed to load.
TEST_F(SaveFile, ALinkedSaveStaysALink) {
    const std::string kNotRegularLoad = "not a regular file";  // the load's line names the link and this reason
    enum class Outcome {
        Through,  // saved through the link, which stays
        Refused,  // what it leads to is left as it is; the link kept aside, the save in the save folder
        Fails,    // the temporary file beside the target cannot be made
    };
    struct Case {
        const char* what;
        // Makes the link at save; returns the file the link leads to.
        std::function<fs::path(const fs::path& save, const fs::path& synced)> arrange;
        std::string loadErr;  // kLinkToNowhere: that line for the link
        Outcome outcome;
    } cases[] = {
        {"a relative link to a save, with another program's .tmp file beside it",
         [](const fs::path& s, const fs::path& d) {
             writeFile(d / "save.dat", kOldSave);
             writeFile(d / "save.dat.tmp", "the sync client's own\n");
             fs::create_symlink("../../synced/save.dat", s);
             return d / "save.dat";
         },
         "", Outcome::Through},
        {"a chain of two links",
         [](const fs::path& s, const fs::path& d) {
             writeFile(d / "real.dat", kOldSave);
             fs::create_symlink("real.dat", d / "save.dat");
             fs::create_symlink(d / "save.dat", s);
             return d / "real.dat";
         },
         "", Outcome::Through},
        {"a dangling link into a folder that exists",
         [](const fs::path& s, const fs::path& d) {
             fs::create_directories(d);
             fs::create_symlink(d / "save.dat", s);
             return d / "save.dat";
         },
         kLinkToNowhere, Outcome::Through},
        {"a link to a save that fails to load: a damaged save stays where it is",
         [](const fs::path& s, const fs::path& d) {
             writeFile(d / "save.dat", "garbage\n");
             fs::create_symlink(d / "save.dat", s);
             return d / "save.dat";
         },
         kNotRecognized, Outcome::Refused},
        {"a link to a document with a .tmp file beside it",
         [](const fs::path& s, const fs::path& d) {
             writeFile(d / "thesis.txt", "Chapter one\n");
             writeFile(d / "thesis.txt.tmp", "notes the editor keeps\n");
             fs::create_symlink(d / "thesis.txt", s);
             return d / "thesis.txt";
         },
         kNotRecognized, Outcome::Refused},
        {"a link to a file of the system's own",
         [](const fs::path& s, const fs::path& d) {
             writeFile(d / "passwd", "root:x:0:0:root:/root:/bin/sh\n");
             fs::create_symlink(d / "passwd", s);
             return d / "passwd";
         },
         kNotRecognized, Outcome::Refused},
        {"a link to a device node",
         [](const fs::path& s, const fs::path& d) {
             // A node of its own where the test may make one (root), else the system's.
             fs::create_directories(d);
             const fs::path node = d / "zero";
             const fs::path target = ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? node : "/dev/zero";
             fs::create_symlink(target, s);
             return target;
         },
         kNotRegularLoad, Outcome::Refused},
        {"a link to a FIFO",
         [](const fs::path& s, const fs::path& d) {
             fs::create_directories(d);
             EXPECT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
             fs::create_symlink(d / "pipe", s);
             return d / "pipe";
         },
         kNotRegularLoad, Outcome::Refused},
        {"a link to a folder",
         [](const fs::path& s, const fs::path& d) {
             fs::create_directories(d / "photos");
             writeFile(d / "photos" / "one.jpg", "jpeg");
             fs::create_symlink(d / "photos", s);
             return d / "photos";
         },
         kNotRecognized, Outcome::Refused},
        {"a dangling link into a folder that is not there",
         [](const fs::path& s, const fs::path& d) {
             fs::create_symlink(d / "save.dat", s);
             return d / "save.dat";
         },
         kLinkToNowhere, Outcome::Fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchHome scratch;
        const fs::path link = getSavePathForSlot(1);
        const fs::path synced = scratch.path() / "synced";
        fs::create_directories(link.parent_path());
        const fs::path file = c.arrange(link, synced);
        const fs::path linkText = fs::read_symlink(link);
        // What the link leads to and every entry beside it: each name, its
        // kind, and a regular file's text.
        const auto entry = [](const fs::path& p) {
            const fs::file_status st = fs::symlink_status(p);
            return p.string() + " " + std::to_string(static_cast<int>(st.type())) + " " +
                   (fs::is_regular_file(st) ? readFile(p) : "");
        };
        const auto targetAndBeside = [&] {
            std::vector<std::string> entries{entry(file)};
            std::error_code ec;
            if (fs::is_directory(file.parent_path(), ec))
                for (const auto& e : fs::directory_iterator(file.parent_path()))
                    if (e.path() != file) entries.push_back(entry(e.path()));
            std::sort(entries.begin() + 1, entries.end());
            return entries;
        };
        const std::vector<std::string> before = targetAndBeside();

        Counters counters{0, 0, 0};
        const std::string loadErr = c.loadErr == kLinkToNowhere  ? linkToNowhereLine(link)
                                    : c.loadErr == kNotRegularLoad ? "Load failed: " + link.string() + ": " + kNotRegularLoad + "\n"
                                                                   : c.loadErr;
        EXPECT_EQ(loadInto(counters).err, loadErr);
        const Console console = save({4, 5, 6});
        EXPECT_EQ(console.saved, c.outcome != Outcome::Fails);
        switch (c.outcome) {
        case Outcome::Through: {
            EXPECT_EQ(console.err, "");
            ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
            EXPECT_EQ(fs::read_symlink(link), linkText);
            EXPECT_EQ(readTextFile(file), saveText({4, 5, 6}));
            EXPECT_EQ(readTextFile(link), saveText({4, 5, 6}));
            std::vector<fs::path> besideLink{fs::directory_iterator(link.parent_path()), fs::directory_iterator()};
            EXPECT_EQ(besideLink, std::vector<fs::path>{link}) << "the save folder gained an entry";
            break;
        }
        case Outcome::Refused:
            EXPECT_EQ(console.err, kLinkRefusedPrefix + keptPath(link).string() + " -> " + file.string() +
                                       ", and the saves go to " + link.string() + " instead.\n");
            ASSERT_FALSE(fs::is_symlink(link)) << "the save did not go into the save folder";
            EXPECT_EQ(readTextFile(link), saveText({4, 5, 6}));
            EXPECT_EQ(fs::read_symlink(keptPath(link)), linkText) << "the link was not kept";
            break;
        case Outcome::Fails:
            EXPECT_TRUE(console.err.starts_with(kCannotOpen + " " + file.string() + ".pelterwick-")) << console.err;
            EXPECT_TRUE(console.err.ends_with(std::string(": ") + std::strerror(ENOENT) + "\n")) << console.err;
            ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
            EXPECT_FALSE(fs::exists(synced)) << "the target's folder was made";
            break;
        }
        const std::vector<std::string> after = targetAndBeside();
        if (c.outcome != Outcome::Through) {
            EXPECT_EQ(after[0], before[0]) << "what the link leads to was changed";
        }
        EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
                  std::vector<std::string>(before.begin() + 1, before.end()))
            << "an entry beside the link's target was made, changed or taken away";
        EXPECT_FALSE(fs::exists(fs::symlink_status(link.string() + ".tmp")));
    }

    // A loop is no save: reported by the load as before, and kept like any
    // entry that failed to load when the first save puts a file there.
    ScratchHome scratch;
    const fs::path link = getSavePathForSlot(1);
    fs::create_directories(link.parent_path());
    fs::create_symlink("save.dat", link);
    Counters counters{0, 0, 0};
    EXPECT_EQ(loadInto(counters).err, "Load failed: " + link.string() + ": " + std::strerror(ELOOP) + "\n");
    const Console console = save({4, 5, 6});
    EXPECT_TRUE(console.saved);
    EXPECT_EQ(console.err, kMovedAsidePrefix + keptPath(link).string() + "\n");
    EXPECT_EQ(readTextFile(link), saveText({4, 5, 6}));
    EXPECT_EQ(fs::read_symlink(keptPath(link)), "save.dat");
}

// A link to a file of another user that holds no save, readable or not:
// the file and its folder stay as they are, and the saves go into the
// player's own save folder, where they keep being made.
TEST_F(SaveFile, ALinkToAFileOfAnotherUserSavesInTheSaveFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file the runner is not";
    struct Case {
        const char* what;
        fs::perms perms;
        std::string loadReason;  // "" when the file can be read
    } cases[] = {
        {"readable by all", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
         ""},
        {"readable by its owner only", fs::perms::owner_read | fs::perms::owner_write, std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchHome scratch;
        const fs::path link = getSavePathForSlot(1);
        const fs::path system = scratch.path() / "etc";
        const fs::path file = system / "passwd";
        const std::string text = "root:x:0:0:root:/root:/bin/sh\n";
        fs::create_directories(link.parent_path());
        writeFile(file, text);
        fs::create_symlink(file, link);
        unprivileged::giveToRunner(scratch.path());
        ASSERT_EQ(::lchown(system.c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);
        fs::permissions(file, c.perms);
        Saves ownSaves;
        unprivileged::runUnprivileged(ownSaves, [&] {
            SaveData loaded{0, 0, 0};
            {
                StreamCapture err(std::cerr);
                loadGame(ownSaves, loaded);
                EXPECT_EQ(err.text(), c.loadReason.empty() ? kNotRecognized
                                                           : "Load failed: " + link.string() + ": " + c.loadReason + "\n");
            }
            StreamCapture err(std::cerr);
            EXPECT_TRUE(saveGame(ownSaves, SaveData{4, 5, 6}));
            EXPECT_TRUE(saveGame(ownSaves, SaveData{7, 5, 6}));
            EXPECT_EQ(err.text(), kLinkRefusedPrefix + keptPath(link).string() + " -> " + file.string() +
                                      ", and the saves go to " + link.string() + " instead.\n");
        });
        EXPECT_EQ(readTextFile(link), saveText({7, 5, 6}));
        EXPECT_EQ(fs::read_symlink(keptPath(link)), file);
        EXPECT_EQ(readFile(file), text);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(system), fs::directory_iterator()),
                  std::vector<fs::path>{file});
    }
}

// A loop of three links at the save path: the save goes to the save path
// itself, never into one of the links further along the loop, which stay
// as they were.
TEST_F(SaveFile, ALoopOfThreeLinksIsKeptAndReplacedAtTheSavePath) {
    const fs::path link = savePath();
    const fs::path b = home.saveDir() / "loop-b";
    const fs::path c = home.saveDir() / "loop-c";
    fs::create_directories(home.saveDir());
    fs::create_symlink("loop-b", link);
    fs::create_symlink("loop-c", b);
    fs::create_symlink("save.dat", c);
    Counters counters{0, 0, 0};
    EXPECT_EQ(loadInto(counters).err, "Load failed: " + link.string() + ": " + std::strerror(ELOOP) + "\n");
    const Console console = save({4, 5, 6});
    EXPECT_TRUE(console.saved);
    EXPECT_EQ(console.err, kMovedAsidePrefix + keptPath(link).string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    EXPECT_EQ(readTextFile(link), saveText({4, 5, 6}));
    EXPECT_EQ(fs::read_symlink(keptPath(link)), "loop-b");
    ASSERT_TRUE(fs::is_symlink(b) && fs::is_symlink(c)) << "a link further along the loop was replaced";
    EXPECT_EQ(fs::read_symlink(b), "loop-c");
    EXPECT_EQ(fs::read_symlink(c), "save.dat");
    EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(b))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(keptPath(c))));
}

// A child process that saves until it is killed (or its body ends). The
// body calls ready() once it has begun; the parent's clock starts then.
struct SavingChild {
    pid_t pid = -1;
    bool ready = false;  // the child got as far as ready()
};

SavingChild startSavingChild(const std::function<void(const std::function<void()>& ready)>& body) {
    const pid_t parent = ::getpid();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return {};
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        body([&] {
            const char byte = 1;
            if (::write(pipeEnds[1], &byte, 1) != 1) ::_exit(1);
            ::close(pipeEnds[1]);
        });
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char byte = 0;
    const bool ready = ::read(pipeEnds[0], &byte, 1) == 1;
    ::close(pipeEnds[0]);
    return {child, ready};
}

// Kills the child and reaps it.
void killChild(const SavingChild& child) {
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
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
    int newSavesSeen = 0;

    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        const SavingChild child = startSavingChild([this](const std::function<void()>& ready) {
            for (int i = 1; i <= kChildSaveLimit; ++i) {
                saveGame(saves, SaveData{i, i % 100, i / 100 % 100});
                if (i == 1) ready();
            }
        });
        ASSERT_GE(child.pid, 0);
        ::usleep(static_cast<useconds_t>(killDelayUs(rng)));
        killChild(child);
        ASSERT_TRUE(child.ready) << "the child did not get through its first save";

        SaveData data;
        ASSERT_EQ(parseSave(readTextFile(savePath()), data), SaveParse::Ok)
            << "round " << round << ": '" << readFile(savePath()) << "'";
        EXPECT_EQ(data.helperCount, data.points % 100) << "round " << round;
        EXPECT_EQ(data.speedUpgrades, data.points / 100 % 100) << "round " << round;
        if (data.points > 0) ++newSavesSeen;
    }
    EXPECT_GT(newSavesSeen, 0);
}

// The same for a game whose point saves go through the save writer: killed
// at any moment, it leaves a whole, valid save that is at most a moment
// behind the progress it had handed over. The child's points are the
// milliseconds since a start both processes share, so the file tells how far
// behind it was when the kill came.
TEST_F(SaveFile, KilledWhilePointSavesRunLeavesRecentWholeSave) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 12;
    constexpr auto kTimeBudget = std::chrono::seconds(8);
    constexpr int kMaxKillDelayMs = 800;
    constexpr int kFrameUs = 2000;      // one point save every 2 ms, as in a busy game
    constexpr int kChildLifeMs = 20000;  // the child ends on its own even if never killed
    // Far above the writer's gap plus one write, so that a busy machine does
    // not fail the test; a writer that only writes at its stop is caught.
    constexpr int kMostBehindMs = 1000;

    stopSaveWriter(saves);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killDelayMs(0, kMaxKillDelayMs);
    const auto deadline = Clock::now() + kTimeBudget;
    int recentSeen = 0;

    for (int round = 0; round < kRounds && Clock::now() < deadline; ++round) {
        ASSERT_TRUE(save({0, 0, 0}).saved);  // nothing of the last round's child left
        const Clock::time_point base = Clock::now();
        const auto msSinceBase = [base] {
            return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - base).count());
        };
        const SavingChild child = startSavingChild([&](const std::function<void()>& ready) {
            for (bool first = true; msSinceBase() < kChildLifeMs; first = false) {
                const int points = msSinceBase();
                queueSaveGame(saves, SaveData{points, points % 100, points / 100 % 100});
                if (first) ready();
                ::usleep(kFrameUs);
            }
        });
        ASSERT_GE(child.pid, 0);
        const int firstQueuedMs = msSinceBase();
        ::usleep(static_cast<useconds_t>(killDelayMs(rng)) * 1000);
        const int killedAtMs = msSinceBase();
        killChild(child);
        ASSERT_TRUE(child.ready) << "the child did not get to its first save";

        SaveData data;
        const std::string text = readFile(savePath());
        ASSERT_EQ(parseSave(text, data), SaveParse::Ok) << "round " << round << ": '" << text << "'";
        EXPECT_EQ(data.helperCount, data.points % 100) << "round " << round;
        EXPECT_EQ(data.speedUpgrades, data.points / 100 % 100) << "round " << round;
        EXPECT_LE(data.points, killedAtMs) << "round " << round;
        if (killedAtMs - firstQueuedMs > kMostBehindMs) {
            EXPECT_GE(data.points, killedAtMs - kMostBehindMs)
                << "round " << round << ": the file was " << killedAtMs - data.points << " ms behind";
        }
        if (data.points > 0 && killedAtMs - data.points <= kMostBehindMs) ++recentSeen;
    }
    EXPECT_GT(recentSeen, 0);
}

}  // namespace
