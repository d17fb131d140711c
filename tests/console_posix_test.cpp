// The process around the game's console on POSIX systems: closed standard
// streams never take the numbers of the game's own files, a pipe nobody
// reads any more never ends the game, the end signals are requests to end,
// and a hang-up the game was started ignoring stays ignored. On Windows the
// game's streams and ends are checked by the end-to-end tests under Wine.
#include "platform/console.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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

// Everything a descriptor gives until its writers are gone.
std::string readToEnd(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// A pipe nobody reads (a launcher that never drains it, a paused terminal):
// the lines are queued at once, however full the pipe, until the queue's
// bound; the rest are dropped and counted, and once the pipe is read again
// the count comes in one line before the next line queued.
TEST(Console, APipeNobodyReadsNeverHoldsTheLinesBack) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Full before the first line: whoever would read it never has.
    std::string filler;
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    while (::write(ends[1], "=", 1) == 1) filler += "=";
    ::fcntl(ends[1], F_SETFL, 0);
    ConsoleQueue queue = startConsoleQueue(ends[1]);
    ASSERT_TRUE(queue.state);
    // Twice what the queue holds.
    const int lines = static_cast<int>(2 * kConsoleQueueBytes / std::string("Tomato Points: 10000\n").size());
    std::promise<std::vector<bool>> taken;
    std::future<std::vector<bool>> done = taken.get_future();
    std::thread game([&] {
        std::vector<bool> took;
        for (int i = 0; i < lines; ++i) took.push_back(queueLine(queue, "Tomato Points: " + std::to_string(10000 + i)));
        taken.set_value(took);
    });
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        game.detach();
        FAIL() << "queueing the lines waited for the pipe";
    }
    game.join();
    const std::vector<bool> took = done.get();
    int first = 0;
    while (first < lines && took[static_cast<std::size_t>(first)]) ++first;
    for (int i = first; i < lines; ++i) ASSERT_FALSE(took[static_cast<std::size_t>(i)]) << "line " << i;
    ASSERT_GT(first, 0);
    ASSERT_LT(first, lines) << "nothing was dropped: the pipe was read after all";
    EXPECT_EQ(droppedLines(queue), static_cast<std::uint64_t>(lines - first));

    // The pipe is read again: everything queued comes out in order, then the
    // count, then the next line.
    std::future<std::string> text = std::async(std::launch::async, [&] { return readToEnd(ends[0]); });
    ASSERT_TRUE(drainConsoleQueue(queue, std::chrono::seconds(30)));
    EXPECT_EQ(droppedLines(queue), static_cast<std::uint64_t>(lines - first)) << "said before a line was taken";
    EXPECT_TRUE(queueLine(queue, "Save loaded! Points: 1"));
    ASSERT_TRUE(drainConsoleQueue(queue, std::chrono::seconds(30)));
    stopConsoleQueue(queue);
    ::close(ends[1]);
    std::string expected = filler;
    for (int i = 0; i < first; ++i) expected += "Tomato Points: " + std::to_string(10000 + i) + "\n";
    expected += std::string(kDroppedLinesPrefix) + std::to_string(lines - first) + "\n";
    expected += "Save loaded! Points: 1\n";
    const std::string got = text.get();
    EXPECT_TRUE(got == expected) << "got " << got.size() << " bytes, expected " << expected.size()
                                 << "; the end of what came: " << got.substr(got.size() - std::min<std::size_t>(got.size(), 200));
    EXPECT_EQ(droppedLines(queue), 0u);
    ::close(ends[0]);
}

// A stream that refuses lines for a while (a file at its size limit, a
// full disk): each refused line is counted, a refused count line gives its
// count back, and the first line the stream takes again comes after the
// whole count.
TEST(Console, LinesAStreamRefusedAreCountedOnceItTakesAgain) {
    char name[] = "/tmp/pelterwick-console-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const int status = inChild([fd] {
        std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
        const auto limitTo = [](rlim_t bytes) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        };
        const auto line = [](int i) { return "line " + std::to_string(1000 + i); };  // 9 bytes and its newline
        if (!limitTo(20)) return 10;
        ConsoleQueue queue = startConsoleQueue(fd);
        if (!queue.state) return 11;
        const auto drained = [&] { return drainConsoleQueue(queue, std::chrono::seconds(30)); };
        if (!queueLine(queue, line(1)) || !queueLine(queue, line(2)) || !drained()) return 12;
        if (!queueLine(queue, line(3)) || !queueLine(queue, line(4)) || !drained()) return 13;
        if (droppedLines(queue) != 2) return 14;
        if (!queueLine(queue, line(5)) || !drained()) return 15;  // its count line refused too
        if (droppedLines(queue) != 3) return 16;
        if (!limitTo(RLIM_INFINITY)) return 17;
        if (!queueLine(queue, line(6)) || !drained()) return 18;
        return droppedLines(queue) == 0 ? 0 : 19;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(readToEnd(fd), "line 1001\nline 1002\n" + std::string(kDroppedLinesPrefix) + "3\nline 1006\n");
    ::close(fd);
    ::unlink(name);
}

}  // namespace
