// The benchmark's system calls on Linux: see bench_system.h.
#include "bench_system.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

// Answers the benchmark's questions through POSIX calls and Linux's own /proc and /dev/shm. No
// state is kept here, but enterGameFolder moves the whole process's working folder.
void prepareBenchOutput() {}

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux already counts ru_maxrss in KiB, so nothing is converted.
    return usage.ru_maxrss;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds plus microseconds: 1 s and 250000 us give 1.25.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path makeScratchFolder(const std::filesystem::path& base, const std::string& stem) {
    std::string pattern = (base / (stem + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the created folder's path.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

std::filesystem::path scratchBase() {
    std::error_code ec;
    // With ec, a failed lookup yields false instead of throwing.
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
}

const char* cacheFolderVariable() { return "XDG_CACHE_HOME"; }

bool enterGameFolder() { return chdir(PELTERWICK_GAME_DIR) == 0; }

std::filesystem::path thisProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::string commandLine(const std::filesystem::path& program, const std::string& arguments) {
    // Single quotes keep spaces in the path literal; arguments stay outside for the shell to
    // split.
    std::string line = "'";
    line += program.string();
    line += "' ";
    line += arguments;
    return line;
}

std::FILE* startCommand(const std::string& command) { return popen(command.c_str(), "r"); }

int closeCommand(std::FILE* output) { return pclose(output); }
