// This same program started anew on POSIX systems, for a process of the
// game's own (the asking process, the message box of a copy that does not
// start): posix_spawn of /proc/self/exe, so that nothing of the game's
// threads, locks or memory comes along, however many threads it has. Below
// asking_process_posix.cpp and box_process_posix.cpp.
#pragma once

#include <string_view>

#include <sys/types.h>

// The running program, even once replaced on disk.
inline constexpr const char* kOwnProgram = "/proc/self/exe";

struct OwnProgramStart {
    const char* markVariable = nullptr;  // set to markValue in its environment, and no other value of it
    std::string_view markValue;
    int channel = -1;    // a descriptor handed over at channelFd (-1: none)
    int channelFd = -1;  // the channel's number in the new process; every other one but the standard three is closed
    bool ownGroup = false;  // in a process group of its own, which can be ended as a whole
    const char* parentVariable = nullptr;  // set to this process's id in its environment, for endWithParent
};

// Starts the program: its standard streams on /dev/null, no blocked signal,
// SIGALRM's default action. Its id, or -1.
pid_t startOwnProgram(const OwnProgramStart& start);

// In a process started with parentVariable: ends it with the process that
// started it, even by SIGKILL (the system sends it SIGKILL then, on Linux),
// and takes the variable out of its environment. False when that process is
// gone already.
bool endWithParent(const char* parentVariable);
