// Process set-up: the standard descriptors, SIGPIPE and SIGHUP.
#include "app/process.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
constexpr const char* kNullDevice = "/dev/null";

// Set by the SIGHUP handler, taken by the frame loop. Lock-free, so that the
// handler may touch it.
std::atomic<bool> gHangUp{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onHangUp(int) { gHangUp.store(true, std::memory_order_relaxed); }

}  // namespace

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

void catchHangUp() {
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a save under way goes on where it was
    ::sigaction(SIGHUP, &action, nullptr);
}

bool takeHangUp() { return gHangUp.exchange(false, std::memory_order_relaxed); }
