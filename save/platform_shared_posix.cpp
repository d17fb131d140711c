// The pieces of the save layer's POSIX side that the web page shares as they
// are: writing a whole text to a descriptor, paths from the environment, and
// text mode, which on both is the bytes themselves. It has no _web
// counterpart, so the web build keeps it; see platform.h.
#include "save/platform.h"

#if !defined(_WIN32)

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

bool writeAllWith(const WriteCall& write, std::string_view text) {
    while (!text.empty()) {
        const std::ptrdiff_t n = write(text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // Nothing written and no error: asking again would loop for ever.
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAllWith([fd](const char* data, std::size_t size) { return ::write(fd, data, size); }, text);
}

std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeWhereUnset() { return std::nullopt; }

std::string toPlatformText(std::string_view text) { return std::string(text); }

std::string fromPlatformText(std::string_view bytes) { return std::string(bytes); }

#endif
