// The remembered answer and the asking process's work, the same on every
// platform. See device_probe.h.
#include "app/device_probe.h"

#include "platform/files.h"

#include <SDL3/SDL.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

constexpr std::string_view kRecordTag = "PELTERWICK_DRAWING_DEVICE_1";
constexpr std::string_view kKeyField = "key=";
constexpr std::string_view kRendererField = "renderer=";
constexpr std::string_view kVendorField = "vendor=";
constexpr std::string_view kDeviceField = "device=";
constexpr const char* kProbeWindowTitle = "Pelterwick device probe";
constexpr int kProbeWindowSize = 1;

// A value as it goes into a record: printable ASCII on one line.
std::string recordValue(std::string_view s) {
    // Works byte by byte, so a two-byte UTF-8 letter becomes two spaces. Newlines become spaces
    // too, which keeps a value from starting a line of its own. A second pass changes nothing, so
    // a key from displayKey still matches after formatDeviceRecord has cleaned it again.
    std::string out;
    for (char c : s) out += (c >= ' ' && c <= '~') ? c : ' ';
    return out;
}

// The next line of text (without its newline), consumed; nothing at the end.
std::optional<std::string_view> takeLine(std::string_view& text) {
    if (text.empty()) return std::nullopt;
    const std::size_t end = text.find('\n');
    // A record cut short in its last line is refused here instead of yielding a shortened value:
    // "device=ab" without its newline gives nothing.
    if (end == std::string_view::npos) return std::nullopt;  // a record ends every line
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

std::optional<std::string> field(std::string_view& text, std::string_view name) {
    // The line is consumed even when its name does not match, so fields must be asked for in the
    // order they were written.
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
    std::filesystem::path temp = path;
    temp += ".";
    temp += std::to_string(currentProcessId());
    temp += ".tmp";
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

void runDeviceProbeIfAsked() {
    if (const std::optional<int> answerFd = takeAskingRole()) endAskingProcess(askAsTheProbe(*answerFd));
}

std::optional<DrawingDevice> awaitDeviceProbe(DeviceProbe& probe) {
    return parseDeviceRecord(readProbeAnswer(probe, kProbeWaitMs, kMaxDeviceRecordBytes), displayKey());
}

std::string displayKey() { return recordValue(displayIdentity()); }

std::string formatDeviceRecord(std::string_view key, const DrawingDevice& d) {
    std::string out(kRecordTag);
    out += '\n';
    // The order here must be the one parseDeviceRecord reads: key, renderer, vendor, device.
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
    // Vendor and device may be empty, but a record without a renderer name counts as no answer.
    if (!renderer || !vendor || !device || renderer->empty()) return std::nullopt;
    return DrawingDevice{std::move(*renderer), std::move(*vendor), std::move(*device)};
}

std::optional<DrawingDevice> rememberedDevice() {
    const std::filesystem::path path = deviceRecordPath();
    if (path.empty()) return std::nullopt;
    const FileStart start = readFileStart(path, kMaxDeviceRecordBytes);
    if (start.kind != FileStartKind::Read) return std::nullopt;
    return parseDeviceRecord(start.text, displayKey());
}
