// What every platform's asking process shares: the channel's ownership. See
// asking_process.h.
#include "platform/asking_process.h"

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
