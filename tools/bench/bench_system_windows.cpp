// The benchmark's system calls on Windows: see bench_system.h. The
// benchmark's executable lives in the game's staged folder, beside the
// assets and the DLLs, as the game's does.
#include "bench_system.h"
#include "wine_rows.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "platform/system_windows.h"  // the system's header, its narrowing macros off

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

namespace {

constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr std::int64_t kEpochGapSeconds = 11644473600LL;     // from 1601 to 1970
constexpr int kScratchTries = 100;

std::uint64_t ticksOf(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

void prepareBenchOutput() { ::_setmode(::_fileno(stdout), _O_BINARY); }

long peakMemoryKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

double processCpuSeconds() {
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    return static_cast<double>(ticksOf(kernel) + ticksOf(user)) / static_cast<double>(kFileTimeTicksPerSecond);
}

std::int64_t wallClockNs() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<std::int64_t>(ticksOf(now)) - kEpochGapSeconds * static_cast<std::int64_t>(kFileTimeTicksPerSecond)) * 100;
}

std::filesystem::path makeScratchFolder(const std::filesystem::path& base, const std::string& stem) {
    std::random_device random;
    for (int i = 0; i < kScratchTries; ++i) {
        const std::filesystem::path folder = base / (stem + "-" + std::to_string(random()));
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

std::filesystem::path scratchBase() { return std::filesystem::temp_directory_path(); }

const char* cacheFolderVariable() { return "LOCALAPPDATA"; }

bool enterGameFolder() { return ::SetCurrentDirectoryW(thisProgram().parent_path().c_str()) != 0; }

std::filesystem::path thisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string commandLine(const std::filesystem::path& program, const std::string& arguments) {
    // cmd.exe takes the whole line in quotes when it begins with one.
    return "\"\"" + program.string() + "\" " + arguments + "\"";
}

std::FILE* startCommand(const std::string& command) { return ::_popen(command.c_str(), "rb"); }

int closeCommand(std::FILE* output) { return ::_pclose(output); }

// The real-window rows are made by the Linux side, which runs this build's
// children under Wine beside its own.
void printRealWindowRows(const std::filesystem::path&, const std::filesystem::path&, bool) {}
