// See own_program_posix.h.
#include "platform/own_program_posix.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

// Starts the program at kOwnProgram through posix_spawn, with marks added to its environment, its
// standard streams on the null device and at most one channel handed over. startOwnProgram runs in
// the asking process, which may also leave its process id in a variable. endWithParent is the
// other half: the started process calls it with that variable's name, to learn whether its parent
// still lives and, on Linux, to die with it.
extern char** environ;

namespace {

constexpr const char* kNullDevice = "/dev/null";
constexpr int kStandardDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

using Mark = std::pair<const char*, std::string>;

// This process's environment with each mark set to its value.
std::vector<std::string> markedEnvironment(const std::vector<Mark>& marks) {
    // The '=' must follow the name at once: a mark AB replaces AB=1 but leaves ABC=1 alone.
    const auto marked = [&](const char* entry) {
        for (const auto& [variable, value] : marks) {
            const std::size_t n = std::strlen(variable);
            if (std::strncmp(entry, variable, n) == 0 && entry[n] == '=') return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!marked(*e)) env.emplace_back(*e);
    for (const auto& [variable, value] : marks) env.push_back(std::string(variable) + "=" + value);
    return env;
}

}  // namespace

pid_t startOwnProgram(const OwnProgramStart& start) {
    std::vector<Mark> marks{{start.markVariable, std::string(start.markValue)}};
    if (start.parentVariable) marks.emplace_back(start.parentVariable, std::to_string(::getpid()));
    std::vector<std::string> env = markedEnvironment(marks);
    // These pointers lead into env's strings, so env must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The first failure skips the later steps, but both objects are still destroyed at the end.
    bool ready = true;
    // The child carries these actions out in the order added: the channel is copied after the null
    // device has taken 0 to 2, and before the closing, which would take its source away.
    for (const int fd : kStandardDescriptors)
        ready = ready && ::posix_spawn_file_actions_addopen(&actions, fd, kNullDevice,
                                                            fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0) == 0;
    const bool channel = start.channel >= 0;
    if (channel) ready = ready && ::posix_spawn_file_actions_adddup2(&actions, start.channel, start.channelFd) == 0;
    ready = ready &&
            ::posix_spawn_file_actions_addclosefrom_np(&actions, channel ? start.channelFd + 1 : STDERR_FILENO + 1) == 0;
    // A blocked or ignored signal stays so across exec, so both are reset.
    sigset_t noSignals;
    sigset_t defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGALRM);  // the asking process gives up by it
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (start.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        ready = ready && ::posix_spawnattr_setpgroup(&attributes, 0) == 0;
    }
    ready = ready && ::posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
            ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
            ::posix_spawnattr_setflags(&attributes, flags) == 0;
    std::string program = kOwnProgram;
    char* const argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number and may leave pid unspecified.
    if (ready && ::posix_spawn(&pid, kOwnProgram, &actions, &attributes, argv, envp.data()) != 0) pid = -1;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return ready ? pid : -1;
}

// Returns false when the parent has already gone: with 4120 in the variable and a new parent 1,
// the texts differ. Without the variable it returns true.
bool endWithParent(const char* parentVariable) {
    const char* value = std::getenv(parentVariable);
    // Copied, since unsetenv may end the life of what getenv returned.
    const std::string parent = value ? value : "";
    ::unsetenv(parentVariable);
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // A parent gone before the line above sent nothing: this process looks.
    return parent.empty() || std::to_string(::getppid()) == parent;
}
