// Which device SDL's default renderer draws with on this display, asked in a
// short-lived process of its own: the game itself then never loads a
// graphics driver it will not draw with (on a machine without a GPU that is
// Mesa's llvmpipe, tens of megabytes and a tenth of a second). The answer is
// remembered per display in the user's cache folder, so later starts choose
// their renderer at once; each start still asks again in the background, at
// the lowest priority, so that a new graphics card or driver counts from
// the next start on.
//
// The asking process is the game's own program started anew, told by the
// environment variable kProbeModeVariable what it is: it runs nothing of
// the game and shares nothing with it but the answer's channel, however
// many threads the game has when it asks. Starting it (startAskingProcess),
// waiting for its answer and its own set-up are the platform's part, all in
// device_probe_posix.cpp on POSIX systems and device_probe_windows.cpp on
// Windows; what it does once set up
// (askAsTheProbe) and the record are the same everywhere.
#pragma once

#include "app/renderer_choice.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kProbeWaitMs = 5000;      // longest wait for an answer the game waits for
inline constexpr unsigned kProbeGiveUpS = 20;  // the asking process ends itself after this
inline constexpr std::size_t kMaxDeviceRecordBytes = 4096;

// Set in the environment of the asking process only, to kProbeAnswers or
// kProbeInBackground; the game started with it does the asking and nothing
// else. The game takes no arguments, and a launcher may hand it any, so the
// mark is not an argument.
inline constexpr const char* kProbeModeVariable = "PELTERWICK_DEVICE_PROBE";
inline constexpr std::string_view kProbeAnswers = "answer";          // answers on its channel, normal priority
inline constexpr std::string_view kProbeInBackground = "background";  // answers nobody, lowest priority

// A process as the platform numbers it; -1 for none.
using ProcessId = std::int64_t;

// What the answer depends on besides the machine: the video driver asked
// for, the Wayland and X displays, and the host. Read from the environment.
std::string displayKey();

// The platform's words for the display and the host that displayKey puts
// into a record: the video driver asked for, the Wayland and X displays and
// the host name on POSIX systems; the video driver and the computer's name
// on Windows.
std::string displayIdentity();

// The record's file in the platform's cache folder:
// $XDG_CACHE_HOME/pelterwick/drawing-device, or under $HOME/.cache, on POSIX
// systems; %LOCALAPPDATA%\Pelterwick\drawing-device on Windows. Empty when
// there is no such folder.
std::filesystem::path deviceRecordPath();

// This process's id, as the platform numbers processes.
ProcessId currentProcessId();

// The remembered answer for a display: a tag line, then key, renderer,
// vendor and device, one "name=value" line each.
std::string formatDeviceRecord(std::string_view key, const DrawingDevice& d);

// The device a record holds for key; nothing when the text is not a whole
// record or was written for another display.
std::optional<DrawingDevice> parseDeviceRecord(std::string_view text, std::string_view key);

// The remembered device for this display, if any. Reads at most
// kMaxDeviceRecordBytes of a regular file; anything else counts as none.
std::optional<DrawingDevice> rememberedDevice();

// A started asking process, as far as the game waits for it. Its pipe is
// closed when the answer is read, or when the probe is dropped unread.
struct DeviceProbe {
    int answerFd = -1;  // read end of the answer's pipe; -1 when nobody waits for it

    DeviceProbe() = default;
    explicit DeviceProbe(int fd) : answerFd(fd) {}
    DeviceProbe(DeviceProbe&& other) noexcept : answerFd(other.answerFd) { other.answerFd = -1; }
    DeviceProbe& operator=(DeviceProbe&& other) noexcept;
    DeviceProbe(const DeviceProbe&) = delete;
    DeviceProbe& operator=(const DeviceProbe&) = delete;
    ~DeviceProbe();
};

// The first call of main in every program that asks (the game, its tests,
// its benchmark): in a process started as the asking process, asks, answers,
// remembers and ends the process; anywhere else returns at once.
void runDeviceProbeIfAsked();

// Starts this same program anew as the asking process, with answerFd as its
// answer's channel, or none (-1: it runs in the background). It inherits no
// other descriptor, no console and no signal mask of the game's; nobody has
// to wait for its end. Its id, or -1 when it could not be started (also in
// a process that was itself started to ask, and did not).
ProcessId startAskingProcess(int answerFd);

// Starts the asking process, which remembers what it finds. With
// wantAnswer it also sends the answer back and runs at normal priority;
// without, it runs only when the CPU has nothing else to do. Any thread may
// call it at any time.
DeviceProbe startDeviceProbe(bool wantAnswer);

// The answer of a probe started with wantAnswer, waiting at most
// kProbeWaitMs; nothing when it could not be had. Closes the pipe.
std::optional<DrawingDevice> awaitDeviceProbe(DeviceProbe& probe);

// The asking process's work, once it runs: SDL's default renderer on a
// hidden window of its own, its device written to answerFd (when it is not
// -1) and remembered. False when no renderer could be made.
bool askAsTheProbe(int answerFd);
