// The game's process on POSIX systems (and in the web page, where nothing
// sends it signals): the end signals, the standard descriptors, SIGPIPE, the
// asset files' names and the environment.
#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
constexpr const char* kNullDevice = "/dev/null";
// Each of them ends the game as closing its window does.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kExitSaved = 0;
constexpr int kExitLastSaveFailed = 1;

// Set by the handler, taken by the frame loop. Lock-free, so that the
// handler may touch it.
std::atomic<bool> gEndRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The game's own process: a child forked from it ends by the signal instead.
std::atomic<pid_t> gGamePid{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void onEndSignal(int signal) {
    // Only async-signal-safe calls here.
    if (::getpid() != gGamePid.load(std::memory_order_relaxed)) {
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    gEndRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

void catchEndSignals() {
    gGamePid.store(::getpid(), std::memory_order_relaxed);
    for (const int signal : kEndSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // a save under way goes on where it was
        ::sigaction(signal, &action, nullptr);
    }
}

bool releaseEndSignals() {
    for (const int signal : kEndSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onEndSignal)
            std::signal(signal, SIG_DFL);
    }
    return !gEndRequested.load(std::memory_order_relaxed);
}

void requestEnd() { gEndRequested.store(true, std::memory_order_relaxed); }

bool takeEndRequest() { return gEndRequested.exchange(false, std::memory_order_relaxed); }

void guardStandardStreams() {
    for (const int fd : kStandardDescriptors) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free number: this one, since those below it
        // are open by now.
        const int opened = ::open(kNullDevice, O_RDWR | O_NOCTTY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

int exitCodeAfterLastSave(bool lastSaveWorked) { return lastSaveWorked ? kExitSaved : kExitLastSaveFailed; }

std::string assetFile(const char* name) { return name; }

std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeWhereUnset() { return std::nullopt; }

void setEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

void unsetEnvironment(const char* name) { ::unsetenv(name); }

ProcessId currentProcessId() { return ::getpid(); }
