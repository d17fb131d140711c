// Which device SDL's default renderer draws with on this display, asked in a
// short-lived process of its own: the game itself then never loads a
// graphics driver it will not draw with (on a machine without a GPU that is
// Mesa's llvmpipe, tens of megabytes and a tenth of a second). The answer is
// remembered per display in the user's cache folder, so later starts choose
// their renderer at once; each start still asks again in the background, at
// the lowest priority, so that a new graphics card or driver counts from
// the next start on.
//
// The asking process itself (its start, its footing, the channel) is the
// platform's (platform/asking_process.h); what it asks and the record it
// remembers are the same everywhere and live here.
#pragma once

#include "app/renderer_choice.h"
#include "platform/asking_process.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kProbeWaitMs = 5000;  // longest wait for an answer the game waits for
inline constexpr std::size_t kMaxDeviceRecordBytes = 4096;

// What the answer depends on besides the machine (the platform's
// displayIdentity), as it goes into a record.
std::string displayKey();

// The remembered answer for a display: a tag line, then key, renderer,
// vendor and device, one "name=value" line each.
std::string formatDeviceRecord(std::string_view key, const DrawingDevice& d);

// The device a record holds for key; nothing when the text is not a whole
// record or was written for another display.
std::optional<DrawingDevice> parseDeviceRecord(std::string_view text, std::string_view key);

// The remembered device for this display, if any. Reads at most
// kMaxDeviceRecordBytes of a regular file; anything else counts as none.
std::optional<DrawingDevice> rememberedDevice();

// The first call of main in every program that asks (the game, its tests,
// its benchmark): in a process started as the asking process, asks, answers,
// remembers and ends the process; anywhere else returns at once.
void runDeviceProbeIfAsked();

// The answer of a probe started with wantAnswer (startDeviceProbe), waiting
// at most kProbeWaitMs; nothing when it could not be had. Closes the pipe.
std::optional<DrawingDevice> awaitDeviceProbe(DeviceProbe& probe);

// The asking process's work, once it runs: SDL's default renderer on a
// hidden window of its own, its device written to answerFd (when it is not
// -1) and remembered. False when no renderer could be made.
bool askAsTheProbe(int answerFd);
