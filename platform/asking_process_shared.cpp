// What every platform's asking process shares: the channel's ownership. See
// asking_process.h.
#include "platform/asking_process.h"

#include "platform/process.h"

#include <cstdlib>

// Moves an answer descriptor between probes so that one owner closes it, with -1 meaning none, and
// takes the asking mark out of the environment, so a second takeProbeMode finds nothing.
DeviceProbe& DeviceProbe::operator=(DeviceProbe&& other) noexcept {
    if (this != &other) {
        if (answerFd >= 0) closeAnswerChannel(answerFd);
        answerFd = other.answerFd;
        other.answerFd = -1;
    }
    return *this;
}

DeviceProbe::~DeviceProbe() {
    if (answerFd >= 0) closeAnswerChannel(answerFd);
}

std::optional<bool> takeProbeMode() {
    const char* mode = std::getenv(kProbeModeVariable);
    if (!mode) return std::nullopt;
    // Compared before the unset, which may invalidate mode; any value other than kProbeAnswers
    // gives false, not nullopt.
    const bool answers = std::string_view(mode) == kProbeAnswers;
    unsetEnvironment(kProbeModeVariable);
    return answers;
}
