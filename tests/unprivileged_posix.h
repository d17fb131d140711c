// Running a piece of a test as an ordinary user. Permission bits do not hold
// back root, and the suite runs as root in CI, so cases about permissions run
// their subject in a child process that has dropped to the user "nobody".
// Users and permission bits as POSIX systems have them: for *_posix_test.cpp.
#pragma once

#include "save/save_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

inline constexpr uid_t kFallbackNobodyId = 65534;

inline uid_t nobodyUid() {
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_uid : kFallbackNobodyId;
}

inline gid_t nobodyGid() {
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_gid : kFallbackNobodyId;
}

// Hands a file or folder (and what lies below it) to the user the body runs
// as: nobody when the test runs as root, the test's own user otherwise.
inline void giveToRunner(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    const auto chownOne = [](const std::filesystem::path& p) {
        if (::lchown(p.c_str(), nobodyUid(), nobodyGid()) != 0)
            ADD_FAILURE() << "cannot hand " << p << " to nobody";
    };
    chownOne(path);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        for (const auto& e : std::filesystem::recursive_directory_iterator(path)) chownOne(e.path());
}

// Runs body in a child process without privileges: as nobody when the test
// runs as root (no supplementary groups), as the test's own user otherwise.
// The body's own EXPECTs decide the child's exit code, which is checked here;
// their messages show in the test's output. The save writer is stopped first,
// since its thread would not live on in the child.
inline void runUnprivileged(Saves& saves, const std::function<void()>& body) {
    stopSaveWriter(saves);
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyGid(), nobodyGid(), nobodyGid()) != 0 ||
                ::setresuid(nobodyUid(), nobodyUid(), nobodyUid()) != 0) {
                std::fprintf(stderr, "cannot drop to the user nobody\n");
                ::_exit(2);
            }
        }
        if (::geteuid() == 0) ::_exit(3);  // still privileged: the case would prove nothing
        body();
        stopSaveWriter(saves);
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (exit code " << WEXITSTATUS(status)
                                      << "; 2: could not drop privileges, 3: still privileged)";
}

}  // namespace unprivileged
