// The console and the process around the game: a line a stream cannot take
// is dropped without silencing the stream, closed standard streams never
// take the numbers of the game's own files, a pipe nobody reads any more
// never ends the game, and a hang-up the game was started ignoring stays
// ignored.
#include "platform/console.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A stream buffer that refuses its first writes, as a full disk or a pipe
// that is full for a moment does, then takes everything.
class RefusingBuffer : public std::streambuf {
public:
    explicit RefusingBuffer(int refusals) : refusalsLeft_(refusals) {}
    const std::string& text() const { return text_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (refusalsLeft_ > 0) {
            --refusalsLeft_;
            return 0;
        }
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int refusalsLeft_;
    std::string text_;
};

TEST(Console, RefusedLineIsDroppedAndTheNextGetsThrough) {
    RefusingBuffer buffer(1);
    std::ostream stream(&buffer);
    writeLine(stream, "Tomato Points: 1");
    writeLine(stream, "Tomato Points: 2");
    writeLine(stream, "Tomato Points: 3");
    EXPECT_EQ(buffer.text(), "Tomato Points: 2\nTomato Points: 3\n");
    EXPECT_TRUE(stream.good());
}

// The rest is about POSIX descriptors and signals; on Windows the game's
// streams and ends are checked by the end-to-end tests under Wine.
#if !defined(_WIN32)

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

#endif

}  // namespace
