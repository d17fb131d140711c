// The remembered answer and the asking process's work, the same on every
// platform. See device_probe.h.
#include "app/device_probe.h"

#include "save/save_disk.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kRecordTag = "PELTERWICK_DRAWING_DEVICE_1";
constexpr std::string_view kKeyField = "key=";
constexpr std::string_view kRendererField = "renderer=";
constexpr std::string_view kVendorField = "vendor=";
constexpr std::string_view kDeviceField = "device=";
constexpr const char* kRecordDir = "pelterwick";
constexpr const char* kRecordName = "drawing-device";
constexpr const char* kProbeWindowTitle = "Pelterwick device probe";
constexpr int kProbeWindowSize = 1;

// A value as it goes into a record: printable ASCII on one line.
std::string recordValue(std::string_view s) {
    std::string out;
    for (char c : s) out += (c >= ' ' && c <= '~') ? c : ' ';
    return out;
}

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The next line of text (without its newline), consumed; nothing at the end.
std::optional<std::string_view> takeLine(std::string_view& text) {
    if (text.empty()) return std::nullopt;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a record ends every line
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

std::optional<std::string> field(std::string_view& text, std::string_view name) {
    const std::optional<std::string_view> line = takeLine(text);
    if (!line || line->substr(0, name.size()) != name) return std::nullopt;
    return std::string(line->substr(name.size()));
}

// Replaces the remembered answer; a failure only means the next start asks.
void remember(const std::string& record) {
    const std::filesystem::path path = deviceRecordPath();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A temporary name of this process's own: probes of two games may
    // remember at the same time.
    const std::filesystem::path temp = path.string() + "." + std::to_string(::getpid()) + ".tmp";
    replaceFileAtomically(path, temp, record);
}

}  // namespace

bool askAsTheProbe(int answerFd) {
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    SDL_Window* window = SDL_CreateWindow(kProbeWindowTitle, kProbeWindowSize, kProbeWindowSize, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    if (!renderer) return false;
    const std::string record = formatDeviceRecord(displayKey(), askDrawingDevice(renderer));
    if (answerFd >= 0) writeAll(answerFd, record);
    remember(record);
    return true;  // the process ends: SDL is not taken down
}

std::string displayKey() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return recordValue("video=" + envOr("SDL_VIDEO_DRIVER") + " wayland=" + envOr("WAYLAND_DISPLAY") +
                       " x11=" + envOr("DISPLAY") + " host=" + host);
}

std::filesystem::path deviceRecordPath() {
    const std::string cache = envOr("XDG_CACHE_HOME");
    if (!cache.empty()) return std::filesystem::path(cache) / kRecordDir / kRecordName;
    const std::string home = envOr("HOME");
    if (!home.empty()) return std::filesystem::path(home) / ".cache" / kRecordDir / kRecordName;
    return {};
}

std::string formatDeviceRecord(std::string_view key, const DrawingDevice& d) {
    std::string out(kRecordTag);
    out += '\n';
    for (const auto& [name, value] : {std::pair{kKeyField, key}, std::pair{kRendererField, std::string_view(d.renderer)},
                                      std::pair{kVendorField, std::string_view(d.vendor)},
                                      std::pair{kDeviceField, std::string_view(d.device)}}) {
        out += name;
        out += recordValue(value);
        out += '\n';
    }
    return out;
}

std::optional<DrawingDevice> parseDeviceRecord(std::string_view text, std::string_view key) {
    const std::optional<std::string_view> tag = takeLine(text);
    if (!tag || *tag != kRecordTag) return std::nullopt;
    const std::optional<std::string> recordKey = field(text, kKeyField);
    if (!recordKey || *recordKey != key) return std::nullopt;
    std::optional<std::string> renderer = field(text, kRendererField);
    std::optional<std::string> vendor = field(text, kVendorField);
    std::optional<std::string> device = field(text, kDeviceField);
    if (!renderer || !vendor || !device || renderer->empty()) return std::nullopt;
    return DrawingDevice{std::move(*renderer), std::move(*vendor), std::move(*device)};
}

std::optional<DrawingDevice> rememberedDevice() {
    const std::filesystem::path path = deviceRecordPath();
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text(kMaxDeviceRecordBytes, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    return parseDeviceRecord(text, displayKey());
}
