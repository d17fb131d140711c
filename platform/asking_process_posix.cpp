// The asking process on Linux and other POSIX systems: the game's own
// program executed anew with posix_spawn, its answer read from a pipe, and
// its own footing once it runs. See asking_process.h.
#include "platform/asking_process.h"

#include "platform/own_program_posix.h"
#include "platform/threads.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kRecordDir = "pelterwick";
constexpr const char* kRecordName = "drawing-device";
constexpr const char* kNullDevice = "/dev/null";
// The game's id in the asking process's environment: the asker ends with it.
constexpr const char* kProbeParentVariable = "PELTERWICK_DEVICE_PROBE_GAME";
constexpr int kAnswerFd = STDERR_FILENO + 1;  // the answer's channel in the asking process
constexpr int kLowestPriority = 19;           // nice value
constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Waits for a started process's end on a thread of its own, so that it
// never lingers as a zombie while the game runs; the thread ends with it.
// Without a thread to be had the process is reaped when the game ends.
void reapWhenDone(pid_t pid) {
    runDetached([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
}

}  // namespace

std::optional<int> takeAskingRole() {
    const std::optional<bool> answering = takeProbeMode();
    if (!answering) return std::nullopt;
    const bool answers = *answering;
    // Nobody waits for it once the game is gone, and the X server it asks may
    // go next: it goes with the game, and asks again at the next start.
    if (!endWithParent(kProbeParentVariable)) endAskingProcess(false);
    // Named after its program's file, not after the name it was started by.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink(kOwnProgram, ec);
    if (!ec) ::prctl(PR_SET_NAME, self.filename().c_str());
    // No console, however it was started; an answer only into a pipe.
    const int devNull = ::open(kNullDevice, O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
        for (const int fd : kStandardDescriptors) ::dup2(devNull, fd);
        if (devNull > STDERR_FILENO) ::close(devNull);
    }
    struct stat channel {};
    const int answerFd = answers && ::fstat(kAnswerFd, &channel) == 0 && S_ISFIFO(channel.st_mode) ? kAnswerFd : -1;
    if (answerFd >= 0) ::fcntl(answerFd, F_SETFD, FD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);  // an answer nobody waits for any more is still remembered
    if (!answers) ::setpriority(PRIO_PROCESS, 0, kLowestPriority);
    ::alarm(kProbeGiveUpS);
    return answerFd;
}

void endAskingProcess(bool answered) { ::_exit(answered ? 0 : 1); }

ProcessId startAskingProcess(int answerFd) {
    if (std::getenv(kProbeModeVariable)) return -1;  // never a chain of them
    // posix_spawn's dup2 onto the very number would leave the channel
    // close-on-exec with some C libraries: it moves first.
    int channel = answerFd;
    if (answerFd == kAnswerFd) {
        channel = ::fcntl(answerFd, F_DUPFD_CLOEXEC, kAnswerFd + 1);
        if (channel < 0) return -1;
    }
    OwnProgramStart start;
    start.markVariable = kProbeModeVariable;
    start.markValue = answerFd >= 0 ? kProbeAnswers : kProbeInBackground;
    start.channel = answerFd >= 0 ? channel : -1;
    start.channelFd = kAnswerFd;
    start.parentVariable = kProbeParentVariable;
    const pid_t pid = startOwnProgram(start);
    if (channel != answerFd) ::close(channel);
    if (pid < 0) return -1;
    reapWhenDone(pid);
    return pid;
}

DeviceProbe startDeviceProbe(bool wantAnswer) {
    int pipeFds[2] = {-1, -1};
    if (wantAnswer && ::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const ProcessId started = startAskingProcess(pipeFds[1]);
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    if (started < 0) {
        if (pipeFds[0] >= 0) ::close(pipeFds[0]);
        return {};
    }
    return DeviceProbe(pipeFds[0]);
}

std::string readProbeAnswer(DeviceProbe& probe, int waitMs, std::size_t maxBytes) {
    if (probe.answerFd < 0) return {};
    using Clock = std::chrono::steady_clock;
    std::string text;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || text.size() > maxBytes) break;
        pollfd p{probe.answerFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(probe.answerFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the asking process is done
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(probe.answerFd);
    probe.answerFd = -1;
    return text;
}

std::string displayIdentity() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "video=" + envOr("SDL_VIDEO_DRIVER") + " wayland=" + envOr("WAYLAND_DISPLAY") + " x11=" + envOr("DISPLAY") +
           " host=" + host;
}

std::filesystem::path deviceRecordPath() {
    const std::string cache = envOr("XDG_CACHE_HOME");
    if (!cache.empty()) return std::filesystem::path(cache) / kRecordDir / kRecordName;
    const std::string home = envOr("HOME");
    if (!home.empty()) return std::filesystem::path(home) / ".cache" / kRecordDir / kRecordName;
    return {};
}


void closeAnswerChannel(int fd) { ::close(fd); }
