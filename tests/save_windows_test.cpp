// The saves' system layer on Windows, where other programs hold files open
// and Windows keeps them from being moved or deleted meanwhile: a save that
// meets a program holding the save open tries again until it lets go; a
// lock file another program holds open is judged by how it shares it; a
// stale temporary file is cleared whatever it is, read-only too; and every
// move reaches the disk before the call returns (write-through), which only
// the flags the saves pass can show. Built for Windows only.
#include "save/platform.h"
#include "save/platform_windows.h"
#include "save/save_lock.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kHolderExe = L"pelterwick_hold_file.exe";  // beside the tests' executable
constexpr DWORD kHolderStartMs = 20000;  // a first Wine start of a program takes its while
constexpr DWORD kHolderEndMs = 20000;

// Every move the saves make, as the system is asked for it.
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

fs::path besideThisProgram(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

// Another program holding a file open with the sharing given (letters r, w,
// d, or "-"): started, and holding the file, once made; it lets go after
// holdMs, or at letGo. Ended (let go and waited for) when destroyed.
class Holder {
public:
    Holder(const fs::path& file, const std::string& sharing, DWORD holdMs) {
        static std::atomic<int> made{0};
        const std::wstring stem =
            L"pelterwick-test-hold-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
        const std::wstring readyName = stem + L"-ready";
        const std::wstring releaseName = stem + L"-release";
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = ::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        std::wstring command = L"\"" + besideThisProgram(kHolderExe).wstring() + L"\" \"" + file.wstring() + L"\" " +
                               std::wstring(sharing.begin(), sharing.end()) + L" " + readyName + L" " + releaseName +
                               L" " + std::to_wstring(holdMs);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!ready_ || !release_ ||
            !::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            return;
        ::CloseHandle(process_.hThread);
        const HANDLE either[2] = {ready_, process_.hProcess};
        holding = ::WaitForMultipleObjects(2, either, FALSE, kHolderStartMs) == WAIT_OBJECT_0;
    }
    ~Holder() {
        letGo();
        if (process_.hProcess) ::CloseHandle(process_.hProcess);
        if (ready_) ::CloseHandle(ready_);
        if (release_) ::CloseHandle(release_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Asks it to let go and waits until it has ended; its exit code.
    DWORD letGo() {
        if (!process_.hProcess) return MAXDWORD;
        ::SetEvent(release_);
        DWORD code = MAXDWORD;
        if (::WaitForSingleObject(process_.hProcess, kHolderEndMs) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process_.hProcess, &code);
        else
            ::TerminateProcess(process_.hProcess, MAXDWORD);  // its own handle: nothing else is touched
        return code;
    }

    bool holding = false;  // it has the file open

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_{};
};

class WindowsSaves : public ::testing::Test {
protected:
    fs::path dir() const { return home.path(); }
    ScratchHome home;
};

TEST_F(WindowsSaves, AReplaceTriesAgainWhileAnotherProgramHoldsTheSaveOpen) {
    // Held for reading and writing but not for deleting, as a virus scanner
    // or an indexer holds a file: the save cannot be moved over meanwhile.
    struct Case {
        const char* what;
        DWORD holdMs;
        ReplaceStep step;
        const char* after;  // the save's contents afterwards
    } cases[] = {
        {"let go of after 50 ms", 50, ReplaceStep::Done, "new\n"},
        {"held for longer than the save tries", 20000, ReplaceStep::Rename, "old\n"},
    };
    const fs::path target = dir() / "save.dat";
    const fs::path temp = dir() / "save.dat.tmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, "old\n");
        Holder holder(target, "rw", c.holdMs);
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

TEST_F(WindowsSaves, EveryMoveReachesTheDiskBeforeItReturns) {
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

TEST_F(WindowsSaves, AStaleTemporaryFileIsClearedWhateverItIs) {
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

TEST_F(WindowsSaves, ALockFileAnotherProgramHoldsOpenIsJudgedByItsSharing) {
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
        Holder holder(folder / kLockFileName, c.sharing, kHolderEndMs);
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
