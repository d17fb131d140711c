// The drawing device's asking process on POSIX systems (the test program
// started anew, as the game starts itself), the remembered answer's file,
// and the renderer actually made on SDL's offscreen driver for whatever
// device this machine's default renderer has. On Windows the start-up tests
// and the end-to-end tests under Wine start the asking process.
#include "app/device_probe.h"
#include "app/renderer_choice.h"
#include "test_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process whose failures fail the test. The graphics
// driver that the offscreen video driver loads keeps blocks to the end that
// the leak checker would count against the test; the child ends without
// that check.
void inChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (see above)";
}

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(10);

// The exit status of a child of this process once it has ended, waiting at
// most until deadline; nothing (and the child still there) when it has not.
std::optional<int> exitOf(pid_t child, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child) return status;
        if (got < 0 && errno != EINTR) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

// Whether a process of this user is gone, waiting at most until deadline.
bool goneBy(pid_t pid, Clock::time_point deadline) {
    while (::kill(pid, 0) == 0 || errno != ESRCH) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// A pipe whose write end is full and blocks: an asker's answer into it
// waits for good. False when it cannot be made so.
bool makeFullPipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const std::string filler(4096, 'x');
    while (::write(fds[1], filler.data(), filler.size()) > 0) {
    }
    if (errno != EAGAIN) return false;
    return ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) & ~O_NONBLOCK) == 0;
}

std::string linkText(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::read_symlink(p, ec).string();
}

// An asking process that never answers (a driver stuck in its set-up) holds
// the game's first start up for the wait limit and no longer: the answer is
// given up after kProbeWaitMs. The wait runs in a child of the test, so
// that a limit read in the wrong unit fails the test instead of hanging it.
TEST(AwaitDeviceProbe, AnAskingProcessThatNeverAnswersIsGivenUpAtTheWaitLimit) {
    int answer[2];
    int release[2];
    ASSERT_EQ(::pipe2(answer, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t stuck = ::fork();
    ASSERT_GE(stuck, 0);
    if (stuck == 0) {  // holds the answer's channel open and says nothing until released
        ::close(release[1]);
        char c;
        while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    ::close(release[0]);

    const Clock::time_point began = Clock::now();
    const pid_t waiter = ::fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        DeviceProbe probe(answer[0]);
        const bool none = !awaitDeviceProbe(probe).has_value();
        ::_exit(none && probe.answerFd == -1 ? 0 : 1);
    }
    ::close(answer[0]);
    // Loose enough for a loaded machine, and a thousandth of a limit read
    // in seconds.
    const auto bound = std::chrono::milliseconds(4 * kProbeWaitMs);
    const std::optional<int> status = exitOf(waiter, began + bound);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    if (!status) {
        ::kill(waiter, SIGKILL);
        ::waitpid(waiter, nullptr, 0);
    }
    ::close(release[1]);  // the stuck asker ends
    ASSERT_TRUE(exitOf(stuck, Clock::now() + bound).has_value()) << "the stuck asker did not end";

    ASSERT_TRUE(status.has_value()) << "still waiting for the answer after " << bound.count() << " ms";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "no answer, and the channel closed";
    EXPECT_GE(waited.count(), kProbeWaitMs - 50) << "an answer may still come within the limit";
}

// A scratch cache folder for the length of a test.
class ScratchCache : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache = old != nullptr;
        if (old) oldCache = old;
        setEnvironment("XDG_CACHE_HOME", home.path().c_str());
    }
    void TearDown() override {
        if (hadCache)
            setEnvironment("XDG_CACHE_HOME", oldCache.c_str());
        else
            unsetEnvironment("XDG_CACHE_HOME");
    }
    ScratchHome home;
    std::string oldCache;
    bool hadCache = false;
};

TEST_F(ScratchCache, RememberedDeviceIsReadFromARegularFileOnly) {
    EXPECT_EQ(deviceRecordPath(), home.path() / "pelterwick" / "drawing-device");
    EXPECT_FALSE(rememberedDevice()) << "nothing remembered yet";
    std::filesystem::create_directories(deviceRecordPath().parent_path());
    writeFile(deviceRecordPath(), formatDeviceRecord(displayKey(), DrawingDevice{"opengl", "Mesa", "llvmpipe"}));
    const std::optional<DrawingDevice> d = rememberedDevice();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->device, "llvmpipe");

    // A FIFO in its place is not waited on.
    std::filesystem::remove(deviceRecordPath());
    ASSERT_EQ(::mkfifo(deviceRecordPath().c_str(), 0600), 0);
    EXPECT_FALSE(rememberedDevice());
}

// The asking process is this program executed anew, not a copy of the
// asking one: it holds none of its memory and none of its descriptors but
// the answer's channel, and carries the mark in the environment it was
// started with. A channel that is full already stops it at its answer, so
// that it can be looked at; it is ended by its id.
TEST_F(ScratchCache, TheAskingProcessIsThisProgramStartedAnew) {
    // What a fork would carry along: a mapped memory file, open without
    // close-on-exec, on a number that the answer's channel cannot take.
    const char* kMarkName = "pelterwick-asker-parent-only";
    constexpr int kMarkLowestFd = 100;
    const int created = ::memfd_create(kMarkName, 0);
    ASSERT_GE(created, 0);
    const int mark = ::fcntl(created, F_DUPFD, kMarkLowestFd);
    ::close(created);
    ASSERT_GE(mark, kMarkLowestFd);
    ASSERT_EQ(::ftruncate(mark, 4096), 0);
    void* mapped = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, mark, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::string markLink = linkText("/proc/self/fd/" + std::to_string(mark));

    int answer[2];
    ASSERT_TRUE(makeFullPipe(answer)) << "no pipe whose writes wait";
    struct stat pipeStat {};
    ASSERT_EQ(::fstat(answer[0], &pipeStat), 0);

    const ProcessId asker = startAskingProcess(answer[1]);
    ::close(answer[1]);
    ASSERT_GT(asker, 0);
    const std::filesystem::path proc = "/proc/" + std::to_string(asker);

    EXPECT_EQ(linkText(proc / "exe"), linkText("/proc/self/exe")) << "this very program";
    const std::string environment = readFile(proc / "environ");
    EXPECT_NE(environment.find(std::string(kProbeModeVariable) + "=" + std::string(kProbeAnswers) + '\0'),
              std::string::npos)
        << "started with the mark in its environment";
    EXPECT_EQ(readFile(proc / "maps").find(kMarkName), std::string::npos) << "the asking process's memory came along";
    std::vector<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd")) {
        const std::string link = linkText(entry.path());
        const std::string number = entry.path().filename().string();
        descriptors.push_back(number + " -> " + link);
        EXPECT_NE(link, markLink) << "a descriptor of the asking process came along as " << number;
        if (number == "0" || number == "1" || number == "2") {
            EXPECT_EQ(link, "/dev/null") << "no console";
        } else if (number == "3") {
            EXPECT_EQ(link, "pipe:[" + std::to_string(pipeStat.st_ino) + "]") << "the answer's channel";
        }
    }
    EXPECT_GE(descriptors.size(), 4u);

    EXPECT_EQ(::kill(static_cast<pid_t>(asker), SIGKILL), 0);
    EXPECT_TRUE(goneBy(static_cast<pid_t>(asker), Clock::now() + std::chrono::milliseconds(kProbeWaitMs)))
        << "the ended asker lingers (not reaped?)";
    ::close(answer[0]);
    ::munmap(mapped, 4096);
    ::close(mark);
}

// An asking process stuck for good (here in the write of its answer, into
// a pipe nobody empties) ends itself at its own limit, kProbeGiveUpS: it
// never lingers for the rest of the game's run.
TEST_F(ScratchCache, AStuckAskingProcessEndsItselfAtItsOwnLimit) {
    int answer[2];
    ASSERT_TRUE(makeFullPipe(answer)) << "no pipe whose writes wait";

    const Clock::time_point began = Clock::now();
    const ProcessId asker = startAskingProcess(answer[1]);
    ::close(answer[1]);
    ASSERT_GT(asker, 0);
    const auto limit = std::chrono::seconds(kProbeGiveUpS);
    const bool gone = goneBy(static_cast<pid_t>(asker), began + limit + std::chrono::seconds(15));
    const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    if (!gone) {
        ::kill(static_cast<pid_t>(asker), SIGKILL);
        goneBy(static_cast<pid_t>(asker), Clock::now() + std::chrono::seconds(5));
    }
    ::close(answer[0]);
    EXPECT_TRUE(gone) << "the stuck asker was still there " << lived.count() << " ms after it started";
    EXPECT_GE(lived, limit - std::chrono::seconds(1)) << "it ended before its limit: it was not stuck";
}

// An asking process goes with the game that started it, however the game
// ends: nobody waits for its answer then, and the X server it asks may go
// next (a driver can crash under it). Here the game is a process of the
// test's own that starts an asker stuck in the write of its answer, says
// its id and ends at once; the orphaned asker comes back to this process,
// its reaper, which sees it end long before its own limit.
TEST_F(ScratchCache, AnAskingProcessEndsWithTheGameThatStartedIt) {
    int answer[2];
    ASSERT_TRUE(makeFullPipe(answer)) << "no pipe whose writes wait";
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    std::fflush(nullptr);
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        const pid_t asker = static_cast<pid_t>(startAskingProcess(answer[1]));
        const bool told = ::write(report[1], &asker, sizeof asker) == static_cast<ssize_t>(sizeof asker);
        ::_exit(told ? 0 : 1);
    }
    ::close(answer[1]);
    ::close(report[1]);
    pid_t asker = -1;
    const bool told = ::read(report[0], &asker, sizeof asker) == static_cast<ssize_t>(sizeof asker);
    ::close(report[0]);
    const std::optional<int> gameEnd = exitOf(game, Clock::now() + std::chrono::seconds(kProbeGiveUpS));
    ASSERT_TRUE(told && asker > 0) << "the game started no asker";
    ASSERT_TRUE(gameEnd && WIFEXITED(*gameEnd));

    const Clock::time_point gameGone = Clock::now();
    const std::optional<int> askerEnd = exitOf(asker, gameGone + std::chrono::seconds(kProbeGiveUpS + 5));
    const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gameGone);
    if (!askerEnd) ::kill(asker, SIGKILL), exitOf(asker, Clock::now() + std::chrono::seconds(5));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ::close(answer[0]);
    ASSERT_TRUE(askerEnd) << "the asker was still there " << lived.count() << " ms after its game ended";
    EXPECT_LT(lived, std::chrono::seconds(kProbeGiveUpS / 4)) << "it ended only at its own limit, not with its game";
    EXPECT_TRUE(WIFSIGNALED(*askerEnd) || (WIFEXITED(*askerEnd) && WEXITSTATUS(*askerEnd) != 0))
        << "it ended as if it had answered";
}

// A program started to ask that went on past the start of main (one that
// forgot runDeviceProbeIfAsked) starts no asker of its own: no chain.
TEST_F(ScratchCache, NoAskerIsStartedByAProcessStartedToAsk) {
    setEnvironment(kProbeModeVariable, std::string(kProbeInBackground).c_str());
    const ProcessId started = startAskingProcess(-1);
    unsetEnvironment(kProbeModeVariable);
    EXPECT_EQ(started, -1);
    if (started > 0) ::kill(static_cast<pid_t>(started), SIGKILL);
}

// SDL on the offscreen video driver, whose default renderer is opengl on
// Mesa where Mesa is installed (llvmpipe without a GPU), with no renderer
// named by the player; each case runs in a child process of its own.
class OffscreenSdl : public ScratchCache {
protected:
    void SetUp() override {
        ScratchCache::SetUp();
        for (const char* name : {"SDL_VIDEO_DRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"}) {
            const char* v = std::getenv(name);
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetEnvironment(name);
        }
        setEnvironment("SDL_VIDEO_DRIVER", "offscreen");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setEnvironment(name, value->c_str());
            else
                unsetEnvironment(name);
        }
        ScratchCache::TearDown();
    }
    // The device SDL's default renderer draws with here, asked directly;
    // in the child.
    static DrawingDevice defaultDevice() {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            ADD_FAILURE() << SDL_GetError();
            return {};
        }
        SDL_Window* window = SDL_CreateWindow("Pelterwick", 320, 240, 0);
        SDL_Renderer* plain = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
        EXPECT_NE(plain, nullptr) << SDL_GetError();
        const DrawingDevice here = plain ? askDrawingDevice(plain) : DrawingDevice{};
        if (plain) SDL_DestroyRenderer(plain);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return here;
    }
    // The name of the renderer createGameRenderer makes for a new window,
    // and whether it was asked for vsync; in the child.
    static std::pair<std::string, int> gameRenderer(const std::optional<DrawingDevice>& known) {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            ADD_FAILURE() << SDL_GetError();
            return {};
        }
        SDL_Window* window = SDL_CreateWindow("Pelterwick", 320, 240, 0);
        SDL_Renderer* renderer = window ? createGameRenderer(window, known) : nullptr;
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        std::pair<std::string, int> made{renderer ? SDL_GetRendererName(renderer) : "", 0};
        if (renderer) SDL_GetRenderVSync(renderer, &made.second);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return made;
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// Whatever this machine has, asked afresh: a CPU rasterizer behind the
// default renderer is replaced by the software renderer, anything else
// (a GPU, or SDL's software renderer itself where there is no OpenGL) is
// kept, with vsync.
TEST_F(OffscreenSdl, TheGameDrawsWithWhatThisMachinesDeviceCallsFor) {
    inChild([] {
        const DrawingDevice here = defaultDevice();
        ASSERT_FALSE(here.renderer.empty());
        const auto [name, vsync] = gameRenderer(std::nullopt);
        if (wantsSoftwareRenderer(here)) {
            std::printf("this machine's default renderer draws on the CPU: %s on %s\n", here.renderer.c_str(),
                        here.device.c_str());
            EXPECT_EQ(name, "software") << "asked, and replaced";
        } else {
            std::printf("this machine's default renderer draws on a GPU or is software: %s on %s\n",
                        here.renderer.c_str(), here.device.c_str());
            EXPECT_EQ(name, here.renderer) << "asked, and kept";
            EXPECT_EQ(vsync, 1) << "asked for vsync";
        }
    });
}

TEST_F(OffscreenSdl, AKnownGpuKeepsTheDefaultRendererWithVSync) {
    inChild([] {
        const std::string here = defaultDevice().renderer;
        const auto [name, vsync] = gameRenderer(DrawingDevice{"opengl", "Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"});
        EXPECT_EQ(name, here) << "SDL's default renderer, not asked again";
        EXPECT_EQ(vsync, 1) << "asked for vsync";
    });
}

TEST_F(OffscreenSdl, AKnownCpuDeviceGoesStraightToSoftware) {
    inChild([] {
        EXPECT_EQ(gameRenderer(DrawingDevice{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"}).first, "software");
    });
}

TEST_F(OffscreenSdl, ARendererThePlayerNamesIsKept) {
    setEnvironment("SDL_RENDER_DRIVER", "opengl");
    inChild([] {
        EXPECT_EQ(gameRenderer(DrawingDevice{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"}).first, "opengl");
    });
}

// The asking process's answer is what this machine's default renderer
// says when asked directly, and it is remembered for this display.
TEST_F(OffscreenSdl, TheAskingProcessAnswersAndRemembers) {
    inChild([] {
        DeviceProbe probe = startDeviceProbe(true);
        ASSERT_GE(probe.answerFd, 0);
        const std::optional<DrawingDevice> answer = awaitDeviceProbe(probe);
        ASSERT_TRUE(answer.has_value()) << "no answer within " << kProbeWaitMs << " ms";
        EXPECT_EQ(probe.answerFd, -1) << "the pipe is closed";
        const DrawingDevice here = defaultDevice();
        EXPECT_EQ(answer->renderer, here.renderer);
        EXPECT_EQ(answer->vendor, here.vendor);
        EXPECT_EQ(answer->device, here.device);
        const std::optional<DrawingDevice> remembered = rememberedDevice();
        ASSERT_TRUE(remembered.has_value()) << "the answer is remembered for this display";
        EXPECT_EQ(remembered->renderer, answer->renderer);
        EXPECT_EQ(remembered->device, answer->device);
    });
}

}  // namespace
