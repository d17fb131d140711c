// Console lines. One lock serialises them, so that the save writer's thread
// and the main thread never clear a stream's error state under each other.
#include "platform/console.h"

#include <mutex>

namespace {

std::mutex gConsoleLock;

}  // namespace

void writeLine(std::ostream& stream, const std::string& text) {
    const std::lock_guard<std::mutex> hold(gConsoleLock);
    stream << text + "\n";
    // A failed write leaves the stream refusing every later line; only this
    // line is lost.
    if (!stream) stream.clear();
}
