// The message box's process on Linux and other POSIX systems. See
// box_process.h.
#include "platform/box_process.h"

#include "platform/own_program_posix.h"
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The box's process is the leader of its group, which holds whatever it
// forks to show the box: ended as a whole.
void endTheBoxGroup(int) { ::kill(0, SIGKILL); }

// Reaps every process of the box's group, the box's own last: the copy is
// their reaper (see showBoxUntilClosed), also of those whose parent ended
// first.
void reapTheBoxGroup(pid_t box) {
    while (::waitpid(-box, nullptr, 0) >= 0 || errno == EINTR) {
    }
}

}  // namespace

bool takeBoxRole() {
    const char* mark = std::getenv(kBoxModeVariable);
    if (!mark) return false;
    const std::string copy = mark;
    unsetEnvironment(kBoxModeVariable);
    for (const int signal : kEndSignals) {
        struct sigaction action {};
        action.sa_handler = endTheBoxGroup;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
#if defined(__linux__)
    // The copy's end, even by SIGKILL, ends the box: the system sends the
    // box's process SIGTERM when the copy is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // A copy gone before the line above leaves the box nobody to wait for.
    return std::to_string(::getppid()) == copy;
}

void showBoxUntilClosed(const std::function<void()>& show) {
    if (takeEndRequest()) return;
    OwnProgramStart start;
    start.markVariable = kBoxModeVariable;
    const std::string copy = std::to_string(::getpid());
    start.markValue = copy;
    start.ownGroup = true;
#if defined(__linux__)
    // What the box's process forks comes back to this copy once its parent
    // ends, to be reaped here rather than left to the system's first process.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    const pid_t box = startOwnProgram(start);
    if (box < 0) {
        // No process for it: the box is this copy's, and an end signal ends
        // the copy at once, as the signal's default does.
        if (releaseEndSignals()) show();
        return;
    }
    for (;;) {
        const pid_t ended = ::waitpid(box, nullptr, WNOHANG);
        if (ended == box || (ended < 0 && errno != EINTR)) return;
        if (takeEndRequest()) {
            ::kill(-box, SIGKILL);
            reapTheBoxGroup(box);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kBoxLookMs));
    }
}
