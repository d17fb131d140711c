// The process around the game's console on POSIX systems: closed standard
// streams never take the numbers of the game's own files, a pipe nobody
// reads any more never ends the game, the end signals are requests to end,
// and a hang-up the game was started ignoring stays ignored. On Windows the
// game's streams and ends are checked by the end-to-end tests under Wine.
#include "platform/console.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {


// Runs body in a child process and returns its wait status.
int inChild(const std::function<int()>& body) {
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(Console, ClosedStandardStreamsAreNeverReusedForTheGamesFiles) {
    const int status = inChild([] {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        guardStandardStreams();
        // The next file the game opens, a save or its lock, must not become
        // standard output or error, where console lines would land in it.
        const int fd = ::open("/dev/null", O_RDONLY);
        if (fd <= STDERR_FILENO) return 1;
        if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 || ::fcntl(STDERR_FILENO, F_GETFD) == -1) return 2;
        writeLine(std::cout, "a line to nowhere");
        return std::cout.good() ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Console, LinesToAPipeNobodyReadsAreDroppedAndTheOtherStreamGoesOn) {
    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    const int status = inChild([&] {
        int outPipe[2];
        if (::pipe(outPipe) != 0) return 1;
        ::close(outPipe[0]);  // the reader of standard output is gone
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[0]);
        guardStandardStreams();
        for (int i = 1; i <= 3; ++i) {
            writeLine(std::cout, "Tomato Points: " + std::to_string(i));
            std::cout.flush();
            writeLine(std::cerr, "problem " + std::to_string(i));
        }
        return 0;
    });
    ::close(errPipe[1]);
    std::string err;
    char buf[256];
    for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, "problem 1\nproblem 2\nproblem 3\n");
}

TEST(Console, EndSignalsIgnoredAtStartStayIgnored) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const int status = inChild([signal] {
            std::signal(signal, SIG_IGN);
            catchEndSignals();
            ::raise(signal);
            return takeEndRequest() ? 1 : 0;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << signal << ", ignored at start, asked the game to end";
    }
}

// A process forked from the game (the drawing-device probe) is ended by an
// end signal as any process is; the game itself only notes it. A game that
// cannot start gives the signals their default back, so that a second copy
// waiting on its message box still ends at SIGTERM.
TEST(Console, EndSignalsEndForkedProcessesAndReleasedGames) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int status = inChild([signal] {
            catchEndSignals();
            const int forked = inChild([signal] {
                ::raise(signal);
                return 0;
            });
            if (!WIFSIGNALED(forked) || WTERMSIG(forked) != signal) return 1;
            ::raise(signal);
            return takeEndRequest() ? 0 : 2;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "the game ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the forked process lived on; 2: the game missed the signal";

        status = inChild([signal] {
            catchEndSignals();
            if (!releaseEndSignals()) return 3;
            ::raise(signal);
            return 4;
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    }
}

// SIGTERM, SIGINT and a hang-up (the terminal the game was started from is
// closed) are requests to end the game, one request each, like closing the
// window: the frame the request is seen in ends the game (input_test.cpp).
TEST(Console, EndSignalsAreRequestsToEnd) {
    catchEndSignals();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(takeEndRequest());
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(takeEndRequest()) << "the signal was not taken as a request to end";
        EXPECT_FALSE(takeEndRequest()) << "one signal is one request";
    }
}

}  // namespace
