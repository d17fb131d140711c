// The asking process on Linux and other POSIX systems: the game's own
// program executed anew with posix_spawn, its answer read from a pipe, and
// its own footing once it runs. See asking_process.h.
#include "platform/asking_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kRecordDir = "pelterwick";
constexpr const char* kRecordName = "drawing-device";
constexpr const char* kOwnProgram = "/proc/self/exe";  // the running program, even once replaced on disk
constexpr const char* kNullDevice = "/dev/null";
constexpr int kAnswerFd = STDERR_FILENO + 1;  // the answer's channel in the asking process
constexpr int kLowestPriority = 19;           // nice value
constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// This process's environment with the asking process's mark set to mode.
std::vector<std::string> markedEnvironment(std::string_view mode) {
    const std::string prefix = std::string(kProbeModeVariable) + "=";
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
    env.push_back(prefix + std::string(mode));
    return env;
}

// Waits for a started process's end on a thread of its own, so that it
// never lingers as a zombie while the game runs; the thread ends with it.
void reapWhenDone(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the process is reaped when the game ends.
    }
}

// The spawn itself: standard streams on /dev/null, the channel (if any) on
// kAnswerFd and no other descriptor, no blocked signal, SIGALRM's default
// action (the asking process gives up by it).
pid_t spawnAsker(int channel, char* const* envp) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    bool ready = true;
    for (const int fd : kStandardDescriptors)
        ready = ready && ::posix_spawn_file_actions_addopen(&actions, fd, kNullDevice,
                                                            fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0) == 0;
    if (channel >= 0) ready = ready && ::posix_spawn_file_actions_adddup2(&actions, channel, kAnswerFd) == 0;
    ready = ready && ::posix_spawn_file_actions_addclosefrom_np(&actions, channel >= 0 ? kAnswerFd + 1 : kAnswerFd) == 0;
    sigset_t noSignals;
    sigset_t defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGALRM);
    ready = ready && ::posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
            ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
            ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    std::string program = kOwnProgram;
    char* const argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (ready && ::posix_spawn(&pid, kOwnProgram, &actions, &attributes, argv, envp) != 0) pid = -1;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return ready ? pid : -1;
}

}  // namespace

std::optional<int> takeAskingRole() {
    const std::optional<bool> answering = takeProbeMode();
    if (!answering) return std::nullopt;
    const bool answers = *answering;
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
    std::vector<std::string> env = markedEnvironment(answerFd >= 0 ? kProbeAnswers : kProbeInBackground);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = spawnAsker(channel, envp.data());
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
