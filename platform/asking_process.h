// The process that asks which device SDL's default renderer draws with: the
// game's own program started anew, told by the environment variable
// kProbeModeVariable what it is, sharing nothing with the game but the
// answer's channel, however many threads the game has when it asks. Its
// start, its own footing once it runs, the channel and the wait for the
// answer are here; what it asks and remembers is the game's
// (app/device_probe.h). asking_process_posix.cpp (posix_spawn of
// /proc/self/exe, a pipe), asking_process_windows.cpp (CreateProcessW of the
// executable, a pipe handle) and asking_process_web.cpp (a page starts no
// program) implement it.
#pragma once

#include "platform/process.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Set in the environment of the asking process only, to kProbeAnswers or
// kProbeInBackground. The game takes no arguments, and a launcher may hand
// it any, so the mark is not an argument.
inline constexpr const char* kProbeModeVariable = "PELTERWICK_DEVICE_PROBE";
inline constexpr std::string_view kProbeAnswers = "answer";          // answers on its channel, normal priority
inline constexpr std::string_view kProbeInBackground = "background";  // answers nobody, lowest priority
inline constexpr unsigned kProbeGiveUpS = 20;  // the asking process ends itself after this


// A started asking process, as far as the game waits for it: the read end of
// its answer's channel, closed when the answer is read or when the probe is
// dropped unread.
struct DeviceProbe {
    int answerFd = -1;  // -1 when nobody waits for it

    DeviceProbe() = default;
    explicit DeviceProbe(int fd) : answerFd(fd) {}
    DeviceProbe(DeviceProbe&& other) noexcept : answerFd(other.answerFd) { other.answerFd = -1; }
    DeviceProbe& operator=(DeviceProbe&& other) noexcept;
    DeviceProbe(const DeviceProbe&) = delete;
    DeviceProbe& operator=(const DeviceProbe&) = delete;
    ~DeviceProbe();
};

// Closes the channel's descriptor as the platform does.
void closeAnswerChannel(int fd);

// In a process started as the asking process, whether it answers (or runs
// in the background), its mark taken out of its environment so that
// whatever it starts is no asking process; nothing in any other process.
std::optional<bool> takeProbeMode();

// In a process started as the asking process: puts it on its own footing (no
// console, its program's own name, the lowest priority in the background, its
// own end after kProbeGiveUpS whatever it waits for) and returns its answer's
// channel, -1 when nobody waits for an answer. Nothing in any other process.
std::optional<int> takeAskingRole();

// Ends the asking process at once, without taking anything down.
[[noreturn]] void endAskingProcess(bool answered);

// Starts this same program anew as the asking process, with answerFd as its
// answer's channel, or none (-1: it runs in the background). It inherits no
// other descriptor, no console and no signal mask of the game's; nobody has
// to wait for its end. Its id, or -1 when it could not be started (also in
// a process that was itself started to ask, and did not).
ProcessId startAskingProcess(int answerFd);

// Starts the asking process; with wantAnswer it answers on a channel of its
// own and runs at normal priority, without it only when the CPU has nothing
// else to do. Any thread may call it at any time.
DeviceProbe startDeviceProbe(bool wantAnswer);

// What a probe started with wantAnswer sends, read until it closes its
// channel, at most maxBytes or waitMs; closes the channel.
std::string readProbeAnswer(DeviceProbe& probe, int waitMs, std::size_t maxBytes);

// The platform's words for the display and the host that the remembered
// answer belongs to: the video driver asked for, the Wayland and X displays
// and the host name on POSIX systems; the video driver and the computer's
// name on Windows.
std::string displayIdentity();

// The remembered answer's file in the platform's cache folder:
// $XDG_CACHE_HOME/pelterwick/drawing-device, or under $HOME/.cache, on POSIX
// systems; %LOCALAPPDATA%\Pelterwick\drawing-device on Windows. Empty when
// there is no such folder (and in the browser, which never asks).
std::filesystem::path deviceRecordPath();
